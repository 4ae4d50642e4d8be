/*
 * Tests ParseCommandLine, which turns the arguments into a CommandLineResult that holds either the
 * options or a single-line error. Passwords are never given as arguments: they come from the first
 * line of a file named by an option, and the fixture gives each test its own temporary folder for
 * such files. The tests also check that the CommandLineUsage text and the OPTIONS section of the
 * man page list the same set of options, and that the parser knows each of them.
 */
#include "bot/CommandLine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// A named argument list that must be refused, with a fragment the error message has to contain.
struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* errorPart;
};

class CommandLine : public ::testing::Test {
protected:
    // Gives a path inside the test's folder without creating anything, which the "missing file"
    // cases rely on.
    std::string PathOf(const char* name) const { return folder_.filePath(QString::fromLatin1(name)).toStdString(); }
    // Writes the bytes unchanged in binary mode, always to the same "password" file, so a second
    // call replaces the first.
    std::string WritePasswordFile(const std::string& bytes) const
    {
        const std::string path = PathOf("password");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Folder() const { return folder_.path().toStdString(); }

private:
    // One temporary folder per test, removed with the fixture.
    QTemporaryDir folder_;
};

TEST_F(CommandLine, BadCommandLinesGiveOneLineNamingTheFault)
{
    const std::string password = WritePasswordFile("secret\n");
    const std::vector<BadCase> cases = {
        {"unknown option", {"--verbose"}, "unknown option '--verbose'"},
        {"stray argument", {"extra"}, "unexpected argument 'extra'"},
        {"missing value", {"--server"}, "--server needs a value"},
        {"uin not a number", {"--uin", "12ab", "--password-file", password}, "--uin: '12ab'"},
        {"uin negative", {"--uin", "-5", "--password-file", password}, "--uin: '-5'"},
        {"uin beyond 32 bits", {"--uin", "4294967296", "--password-file", password}, "--uin: '4294967296'"},
        {"uin the connection dialog refuses", {"--uin", "2147483648", "--password-file", password},
         "--uin: '2147483648'"},
        {"uin alone", {"--uin", "123"}, "--uin needs --password-file"},
        {"password file alone", {"--password-file", password}, "--password-file needs --uin"},
        {"password file missing", {"--uin", "1", "--password-file", PathOf("none")}, "cannot read"},
        {"password file a folder", {"--uin", "1", "--password-file", Folder()}, "cannot read"},
        {"server port zero", {"--server", "host:0"}, "--server: 'host:0'"},
        {"server port beyond range", {"--server=host:65536"}, "--server: 'host:65536'"},
        {"server without host", {"--server", ":5190"}, "--server: ':5190'"},
        {"data dir missing", {"--data-dir", PathOf("none")}, "--data-dir:"},
        {"help with value", {"--help=yes"}, "--help takes no value"},
        {"info without sign-on", {"--info", "1001"}, "--info needs --uin and --password-file"},
        {"info not a uin", {"--info", "x", "--uin", "1", "--password-file", password}, "--info: 'x'"},
        {"register without password", {"--register"}, "--register needs --password-file and no --uin"},
        {"register with uin", {"--register", "--uin", "1", "--password-file", password},
         "--register needs --password-file and no --uin"},
        {"info and register", {"--register", "--info", "5", "--password-file", password},
         "--info and --register exclude each other"},
        {"no-direct with value", {"--no-direct=1"}, "--no-direct takes no value"},
        {"proxy kind unknown", {"--proxy", "ftp://h:21"}, "--proxy: not KIND://"},
        {"proxy without port", {"--proxy", "socks5://h"}, "--proxy: not KIND://"},
        {"proxy with a password in it", {"--proxy", "https://bob:secret@h:3128"}, "--proxy: not KIND://"},
        {"proxy password file without proxy", {"--proxy-password-file", password}, "needs --proxy with a user"},
        {"proxy password file without user", {"--proxy", "socks5://h:1080", "--proxy-password-file", password},
         "needs --proxy with a user"},
        {"proxy password file missing", {"--proxy", "socks5://u@h:1080", "--proxy-password-file", PathOf("none")},
         "--proxy-password-file: cannot read"},
        {"gateway with port", {"--gateway", "gw:80"}, "--gateway: 'gw:80'"},
        {"headless without a UIN", {"--headless", "--reconnect"}, "--headless needs --uin and --password-file"},
        {"language unknown", {"--language", "de"}, "--language: 'de' is not ru or en"},
        {"language without value", {"--language"}, "--language needs a value"},
        {"reconnect with value", {"--reconnect=1"}, "--reconnect takes no value"},
    };
    for (const BadCase& bad : cases) {
        const CommandLineResult result = ParseCommandLine(bad.arguments);
        // Every failure must name its fault on one line, leave uin and proxy unset, and never
        // repeat the password file's content.
        EXPECT_NE(result.error.find(bad.errorPart), std::string::npos) << bad.name << ": " << result.error;
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << bad.name;
        EXPECT_FALSE(result.options.uin) << bad.name;
        EXPECT_FALSE(result.options.proxy) << bad.name;
        EXPECT_EQ(result.error.find("secret"), std::string::npos) << bad.name;
    }
}

TEST_F(CommandLine, ProxyTakesItsPasswordFromTheFirstLineOfItsFile)
{
    // Only the first line of the proxy's password file is taken, and its inner space is kept.
    const std::string password = WritePasswordFile("proxy pw\nmore\n");
    const CommandLineResult result = ParseCommandLine(
        {"--proxy", "socks5://bob@127.0.0.1:1080", "--proxy-password-file", password, "--gateway=gw.example"});
    ASSERT_EQ(result.error, "");
    ASSERT_TRUE(result.options.proxy);
    // The "socks5" kind maps to P_SOCKS5, and the part before '@' becomes the user.
    EXPECT_EQ(result.options.proxy->type, P_SOCKS5);
    EXPECT_EQ(result.options.proxy->host, "127.0.0.1");
    EXPECT_EQ(result.options.proxy->port, 1080);
    EXPECT_EQ(result.options.proxy->user, "bob");
    EXPECT_EQ(result.options.proxy->password, "proxy pw");
    EXPECT_EQ(result.options.gateway, "gw.example");
}

TEST_F(CommandLine, SignOnOptionsTakeThePasswordFromTheFirstLineOfTheFile)
{
    // From "pa ss\r\n" the first line is taken with the CR dropped and the inner space kept.
    const std::string password = WritePasswordFile("pa ss\r\nsecond line\n");
    const CommandLineResult result = ParseCommandLine(
        {"--server", "127.0.0.1:5191", "--uin", "123456", "--password-file", password, "--data-dir=" + Folder()});
    ASSERT_EQ(result.error, "");
    ASSERT_TRUE(result.options.server);
    EXPECT_EQ(result.options.server->host, "127.0.0.1");
    EXPECT_EQ(result.options.server->port, 5191);
    EXPECT_EQ(result.options.uin, 123456u);
    EXPECT_EQ(result.options.password, "pa ss");
    EXPECT_EQ(result.options.dataDir, Folder());
}

TEST_F(CommandLine, OneShotModesTakeTheirUinAndPassword)
{
    const std::string password = WritePasswordFile("secret\n");
    // --info carries the UIN to look up, which is separate from the UIN used to sign on.
    const CommandLineResult info = ParseCommandLine({"--info", "1001", "--uin", "123456", "--password-file", password});
    ASSERT_EQ(info.error, "");
    EXPECT_EQ(info.options.infoUin, 1001u);
    EXPECT_EQ(info.options.uin, 123456u);
    EXPECT_EQ(info.options.password, "secret");
    // Registration signs on without a UIN but still reads the password from the file.
    const CommandLineResult registration = ParseCommandLine({"--register", "--password-file", password});
    ASSERT_EQ(registration.error, "");
    EXPECT_TRUE(registration.options.registerNew);
    EXPECT_FALSE(registration.options.uin);
    EXPECT_EQ(registration.options.password, "secret");
}

TEST_F(CommandLine, EmptyPasswordFileGivesEmptyPassword)
{
    // 2147483647 is the largest UIN accepted. An empty file gives an empty password, not an error.
    const CommandLineResult result =
        ParseCommandLine({"--uin", "2147483647", "--password-file", WritePasswordFile("")});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.uin, 2147483647u);
    EXPECT_EQ(result.options.password, "");
}

TEST_F(CommandLine, NoArgumentsAskForNothing)
{
    // With no arguments there is no error, every optional value stays unset and every flag stays
    // false.
    const CommandLineResult result = ParseCommandLine({});
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.options.server || result.options.uin || result.options.dataDir);
    EXPECT_FALSE(result.options.help || result.options.version || result.options.noDirect);
}

TEST_F(CommandLine, HelpAndVersionAreFlags)
{
    const CommandLineResult result = ParseCommandLine({"--version", "--help"});
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.options.help);
    EXPECT_TRUE(result.options.version);
    // The usage text names the value each option expects.
    EXPECT_NE(CommandLineUsage().find("--password-file PATH"), std::string::npos);
    EXPECT_NE(CommandLineUsage().find("--proxy KIND://[USER@]HOST:PORT"), std::string::npos);
    EXPECT_NE(CommandLineUsage().find("--proxy-password-file PATH"), std::string::npos);
    EXPECT_NE(CommandLineUsage().find("--gateway HOST"), std::string::npos);
}

TEST_F(CommandLine, LanguageIsRussianOrEnglish)
{
    // Both the space-separated and the '=' forms are read, and without the option no language is
    // set.
    EXPECT_EQ(ParseCommandLine({"--language", "en"}).options.language, InterfaceLanguage::English);
    EXPECT_EQ(ParseCommandLine({"--language=ru"}).options.language, InterfaceLanguage::Russian);
    EXPECT_EQ(ParseCommandLine({}).options.language, std::nullopt);
}

// The options that lines of `text` start with, after `indent`.
std::set<std::string> OptionsOfLines(const std::string& text, const std::string& indent)
{
    // Each option name is taken once, however many lines mention it.
    std::set<std::string> options;
    std::istringstream lines(text);
    // The option must come right after the indent, so lines indented further do not count. For
    // example, with indent "  ", the line "  --server HOST:PORT" gives "--server".
    const std::regex option("^" + indent + "(--[a-z][a-z-]*)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, option)) {
            options.insert(match[1]);
        }
    }
    return options;
}

// The entries of the man page's OPTIONS, in roff: ".TP" and then ".BR \-\-server ..." or ".B \-\-help".
std::set<std::string> ManPageOptions()
{
    // PARROX_SOURCE_DIR comes from the build definitions and points at the source tree holding
    // dist/parrox.1.
    std::ifstream file(PARROX_SOURCE_DIR "/dist/parrox.1");
    std::string page(std::istreambuf_iterator<char>(file), {});
    // The page is cut from the OPTIONS heading to the next .SH heading, so options named in other
    // sections are not counted.
    const size_t start = page.find("\n.SH OPTIONS\n");
    EXPECT_NE(start, std::string::npos);
    page = page.substr(start, page.find("\n.SH ", start + 1) - start);
    // roff writes a hyphen as \-, which is turned back into a plain '-'.
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    // Only entry headings are marked: "\n.TP\n.BR \-\-server HOST:PORT" becomes "\nOPTION --server
    // HOST:PORT" and yields "--server", while options mentioned in the body text stay unmarked.
    page = std::regex_replace(page, std::regex("\n\\.TP\n\\.BR? "), "\nOPTION ");
    return OptionsOfLines(page, "OPTION ");
}

// --help and the man page list the same options, and the command line reads every one of them.
TEST_F(CommandLine, HelpAndTheManPageListTheOptionsTheCommandLineReads)
{
    // Usage lines that start an option entry are indented by two spaces.
    const std::set<std::string> help = OptionsOfLines(CommandLineUsage(), "  ");
    // The lower bound stops two empty sets from matching by accident.
    EXPECT_GT(help.size(), 10u);
    EXPECT_EQ(help, ManPageOptions());
    for (const std::string& option : help) {
        // An option given alone may fail for other reasons, such as a missing value, but it must
        // never be unknown.
        EXPECT_EQ(ParseCommandLine({option}).error.find("unknown option"), std::string::npos) << option;
    }
}

TEST_F(CommandLine, NoDirectIsAFlag)
{
    EXPECT_TRUE(ParseCommandLine({"--no-direct"}).options.noDirect);
    EXPECT_NE(CommandLineUsage().find("--no-direct"), std::string::npos);
}

TEST_F(CommandLine, HeadlessAndReconnectAreFlagsAndHeadlessHelpNeedsNoUin)
{
    // --headless is accepted together with a full sign-on.
    const CommandLineResult signOn = ParseCommandLine(
        {"--headless", "--uin", "1", "--password-file", WritePasswordFile("x\n"), "--reconnect"});
    ASSERT_EQ(signOn.error, "");
    EXPECT_TRUE(signOn.options.headless);
    EXPECT_TRUE(signOn.options.reconnect);

    // With --help, --headless needs no UIN, and --reconnect stays off unless it is given.
    const CommandLineResult help = ParseCommandLine({"--headless", "--help"});
    ASSERT_EQ(help.error, "");
    EXPECT_TRUE(help.options.headless && help.options.help);
    EXPECT_FALSE(help.options.reconnect);
}

}  // namespace
