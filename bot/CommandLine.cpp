/*
 * Turns the arguments into CommandLineOptions in fixed passes, stopping at the first error line.
 * ParseArguments walks the arguments once, splits "--name=value", sets flags and hands each valued
 * option to ApplyOption, which parses it into the options or keeps a password file's path in
 * ParseState. CheckModes then weighs the one-shot modes against each other, and ReadPassword and
 * ReadProxyPassword read their files only once every option they depend on is known. A last check
 * ties --headless to --uin. On any error the options go back to their defaults and the result
 * carries one translated line instead.
 */
#include "bot/CommandLine.h"

#include "bot/Translation.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A password is one line; a file that goes on longer is read only this far.
constexpr size_t kPasswordReadLimit = 64 * 1024;
// The connection dialog takes a UIN as a signed 32-bit number; a larger one would only bring up
// its error box once the windows are open.
constexpr uint32_t kLargestUin = INT32_MAX;

// The result being built, plus the two password file paths. The paths are held apart until every
// argument has been read, because whether each file is wanted depends on options that may come
// later on the line (--uin, --register, --proxy).
struct ParseState {
    CommandLineResult result;
    std::optional<std::string> passwordFile;
    std::optional<std::string> proxyPasswordFile;
};

// Only plain decimal digits pass the first check, so a sign, a space or an empty text is refused
// before from_chars sees it.
std::optional<uint32_t> ParseUin(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint32_t uin = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uin);
    // from_chars reports an error for anything beyond uint32_t, such as "9999999999". kLargestUin
    // then narrows the range further: "2147483648" parses but is refused, while "2147483647" is
    // taken.
    if (error != std::errc() || end != text.data() + text.size() || uin > kLargestUin) {
        return std::nullopt;
    }
    return uin;
}

// Reads in 4096-byte chunks until a newline turns up, the file ends, or 64 KiB have been read,
// retrying reads cut short by a signal. Only a failed open or read gives nullopt; an empty file
// gives an empty password.
std::optional<std::string> ReadFirstLine(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char chunk[4096];
    bool failed = false;
    while (content.size() < kPasswordReadLimit && content.find('\n') == std::string::npos) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 is the end of the file and is not a failure; a negative one is.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    if (failed) {
        return std::nullopt;
    }
    // With no newline, find gives npos and the whole text read is kept. A file holding
    // "secret\r\n" gives "secret", so a password file saved with CRLF endings works the same.
    content = content.substr(0, content.find('\n'));
    if (!content.empty() && content.back() == '\r') {
        content.pop_back();
    }
    return content;
}

// stat follows symbolic links, so a link that points to a folder counts as a folder.
bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Shared by --uin and --info, so the message names whichever option was given.
std::string NotAUin(const std::string& name, const std::string& value)
{
    return WithArgs(BotText("CommandLine", "%1: '%2' is not a UIN (a number from 0 to 2147483647)"), {name, value});
}

// Applies one option and its value; returns the error line, empty when fine.
std::string ApplyOption(ParseState& state, const std::string& name, const std::string& value)
{
    // A repeated option overwrites the earlier value, so the last one on the line wins.
    CommandLineOptions& options = state.result.options;
    if (name == "--server") {
        options.server = ParseServerAddress(value);
        return options.server
                   ? ""
                   : WithArgs(BotText("CommandLine", "--server: '%1' is not HOST or HOST:PORT (port 1 to 65535)"),
                              {value});
    }
    if (name == "--uin") {
        options.uin = ParseUin(value);
        return options.uin ? "" : NotAUin(name, value);
    }
    if (name == "--info") {
        options.infoUin = ParseUin(value);
        return options.infoUin ? "" : NotAUin(name, value);
    }
    if (name == "--language") {
        options.language = ParseInterfaceLanguage(value);
        return options.language ? "" : WithArgs(BotText("CommandLine", "--language: '%1' is not ru or en"), {value});
    }
    // Only the path is kept here; ReadPassword reads the file after all options are known.
    if (name == "--password-file") {
        state.passwordFile = value;
        return "";
    }
    if (name == "--proxy-password-file") {
        state.proxyPasswordFile = value;
        return "";
    }
    // The value is not repeated: a password typed into it by mistake stays off the screen.
    if (name == "--proxy") {
        options.proxy = ParseProxySetting(value);
        return options.proxy ? ""
                             : BotText("CommandLine", "--proxy: not KIND://[USER@]HOST:PORT "
                                                      "(KIND socks4, socks4a, socks5, https or http)");
    }
    // The gateway is kept as given. ParseServerAddress only checks that the value is a valid host.
    // A colon is refused because the gateway takes a host alone, so "host:80" fails here even
    // though it would pass as HOST:PORT.
    if (name == "--gateway") {
        options.gateway = value;
        const auto host = ParseServerAddress(value);
        return host && value.find(':') == std::string::npos
                   ? ""
                   : WithArgs(BotText("CommandLine", "--gateway: '%1' is not a host name"), {value});
    }
    // Only --data-dir gets this far, because ParseArguments passes just the names that TakesValue
    // lists.
    options.dataDir = value;
    return IsDirectory(value) ? "" : WithArgs(BotText("CommandLine", "--data-dir: '%1' is not a directory"), {value});
}

// The option that only switches something on, or nullptr.
bool* FlagOption(CommandLineOptions& options, const std::string& name)
{
    if (name == "--help")
        return &options.help;
    if (name == "--version")
        return &options.version;
    if (name == "--headless")
        return &options.headless;
    if (name == "--reconnect")
        return &options.reconnect;
    if (name == "--no-direct")
        return &options.noDirect;
    if (name == "--register")
        return &options.registerNew;
    return nullptr;
}

// Must name exactly the options that ApplyOption handles, because ApplyOption treats any other
// name as --data-dir.
bool TakesValue(const std::string& name)
{
    return name == "--server" || name == "--uin" || name == "--password-file" || name == "--data-dir" ||
           name == "--proxy" || name == "--proxy-password-file" || name == "--gateway" ||
           name == "--info" || name == "--language";
}

std::string ParseArguments(ParseState& state, const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // "--uin=123" becomes name "--uin" with value "123". Only arguments that start with "--"
        // are split, so a bare "a=b" stays whole and is reported as an unexpected argument.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (bool* flag = FlagOption(state.result.options, name)) {
            if (value) {
                return WithArgs(BotText("CommandLine", "%1 takes no value"), {name});
            }
            *flag = true;
            continue;
        }
        // A name starting with '-' is reported as an unknown option; anything else is reported as
        // a stray argument.
        if (!TakesValue(name)) {
            return WithArgs(name.rfind("-", 0) == 0 ? BotText("CommandLine", "unknown option '%1'")
                                                    : BotText("CommandLine", "unexpected argument '%1'"),
                            {name});
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return WithArgs(BotText("CommandLine", "%1 needs a value"), {name});
            }
            // The next argument is taken as the value even when it starts with "--". For example,
            // "--password-file --uin" takes "--uin" as the path.
            value = arguments[++i];
        }
        if (std::string error = ApplyOption(state, name, *value); !error.empty()) {
            return error;
        }
    }
    return "";
}

// The one-shot modes: --info signs on as --uin; --register has no UIN yet, only the password.
std::string CheckModes(const ParseState& state)
{
    const CommandLineOptions& options = state.result.options;
    // This is checked first, so --info --register reports the clash rather than a missing UIN.
    if (options.infoUin && options.registerNew) {
        return BotText("CommandLine", "--info and --register exclude each other");
    }
    // The password file is not checked here, because ReadPassword already refuses a --uin that has
    // no --password-file.
    if (options.infoUin && !options.uin) {
        return BotText("CommandLine", "--info needs --uin and --password-file");
    }
    if (options.registerNew && (options.uin || !state.passwordFile)) {
        return BotText("CommandLine", "--register needs --password-file and no --uin");
    }
    return "";
}

std::string ReadPassword(ParseState& state)
{
    CommandLineOptions& options = state.result.options;
    // For a normal run, --uin and --password-file come as a pair. --register is left out because
    // CheckModes has already asked it for the file and no UIN. For example, "--uin 5" alone gives
    // "--uin needs --password-file".
    if (!options.registerNew && options.uin.has_value() != state.passwordFile.has_value()) {
        return options.uin ? BotText("CommandLine", "--uin needs --password-file")
                           : BotText("CommandLine", "--password-file needs --uin");
    }
    // No UIN and no file: there is no password to read, and options.password stays empty.
    if (!state.passwordFile) {
        return "";
    }
    const auto password = ReadFirstLine(*state.passwordFile);
    if (!password) {
        return WithArgs(BotText("CommandLine", "%1: cannot read '%2'"), {"--password-file", *state.passwordFile});
    }
    options.password = *password;
    return "";
}

std::string ReadProxyPassword(ParseState& state)
{
    CommandLineOptions& options = state.result.options;
    if (!state.proxyPasswordFile) {
        return "";
    }
    // Relies on --proxy already being parsed, which ParseArguments finished before this runs. The
    // file's line replaces whatever password ParseProxySetting left.
    if (!options.proxy || options.proxy->user.empty()) {
        return BotText("CommandLine", "--proxy-password-file needs --proxy with a user name");
    }
    const auto password = ReadFirstLine(*state.proxyPasswordFile);
    if (!password) {
        return WithArgs(BotText("CommandLine", "%1: cannot read '%2'"),
                        {"--proxy-password-file", *state.proxyPasswordFile});
    }
    options.proxy->password = *password;
    return "";
}

}  // namespace

// The order of the passes matters: each check reads state that an earlier pass completed, and a
// later pass runs only while `error` is still empty.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParseState state;
    std::string error = ParseArguments(state, arguments);
    if (error.empty()) {
        error = CheckModes(state);
    }
    if (error.empty()) {
        error = ReadPassword(state);
    }
    if (error.empty()) {
        error = ReadProxyPassword(state);
    }
    const CommandLineOptions& options = state.result.options;
    // --help and --version end the program before any sign-on, so with them --headless needs no
    // UIN.
    if (error.empty() && options.headless && !options.uin && !options.help && !options.version) {
        error = BotText("CommandLine", "--headless needs --uin and --password-file");
    }
    if (!error.empty()) {
        // Resetting the options means nothing from a rejected command line reaches the caller,
        // including a password that was already read.
        state.result.options = CommandLineOptions{};
        state.result.error = WithArgs(BotText("CommandLine", "parrox: %1 (see parrox --help)"), {error});
    }
    return state.result;
}

// The whole text is a single BotText entry, so a translation replaces it as one unit.
std::string CommandLineUsage()
{
    return BotText(
        "CommandLine",
        "Usage: parrox [--server HOST[:PORT]] [--uin N --password-file PATH] [--data-dir DIR] [--reconnect]\n"
        "       parrox --headless --uin N --password-file PATH [--server HOST[:PORT]] [--data-dir DIR] [--reconnect]\n"
        "  either with [--proxy KIND://[USER@]HOST:PORT [--proxy-password-file PATH]] [--gateway HOST]\n"
        "              [--no-direct] [--language ru|en]\n"
        "       parrox --info UIN --uin N --password-file PATH [--server HOST[:PORT]]\n"
        "       parrox --register --password-file PATH [--server HOST[:PORT]]\n"
        "  --server HOST[:PORT]  the login server (port 5190 when not given)\n"
        "  --uin N               sign the bot on at start with this UIN ...\n"
        "  --password-file PATH  ... and the password on the first line of this file\n"
        "  --data-dir DIR        keep the phrase files, parrox.ini and the exported log in DIR\n"
        "                        (default: the program's own folder when it may be written and\n"
        "                        holds phrase files or is not a system folder (/ or one under\n"
        "                        /usr, /bin, /sbin, /lib*, /opt, /etc, /var); else\n"
        "                        $XDG_DATA_HOME/parrox, by default ~/.local/share/parrox)\n"
        "  --headless            run without windows: the log goes to stdout, errors to stderr,\n"
        "                        the replies come from parrox.ini; SIGTERM and SIGINT end the\n"
        "                        program, SIGHUP reads the phrase files and parrox.ini again\n"
        "  --reconnect           sign on again after every end of a session, waiting 5 s at\n"
        "                        first and up to 10 min\n"
        "  --language ru|en      the language of the window and the log: Russian or English\n"
        "                        (default: Language= under [Interface] in parrox.ini, else the\n"
        "                        locale's: Russian for ru, uk, be and the C locale, else English)\n"
        "  --proxy KIND://[USER@]HOST:PORT\n"
        "                        connect through a proxy; KIND is socks4, socks4a, socks5,\n"
        "                        https (CONNECT) or http (the ICQ HTTP tunnel)\n"
        "  --proxy-password-file PATH\n"
        "                        the proxy user's password on the first line of this file\n"
        "  --gateway HOST        the HTTP tunnel's gateway (default http.proxy.icq.com)\n"
        "  --no-direct           do not listen for direct connections from other ICQ clients\n"
        "  --info UIN            sign on, print that user's information (UTF-8) and end, without a window\n"
        "  --register            register a new UIN with the password of the file, print it and end\n"
        "  --help                show this text\n"
        "  --version             show the version\n"
        "A headless bot whose UIN or password the server refuses ends with status 6, which no\n"
        "restart can mend; see man parrox.\n");
}
