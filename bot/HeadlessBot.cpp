#include "bot/HeadlessBot.h"

#include "bot/DataFolderLock.h"
#include "bot/TerminationWatcher.h"
#include "common/TextCodec.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// Control bytes from a message would break the line or forge the next one: they are written as
// \xHH escapes.
std::string PrintableLine(const std::string& utf8)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += Hex[byte >> 4];
            line += Hex[byte & 0x0F];
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

HeadlessBot::HeadlessBot(const CommandLineOptions& options, std::FILE* out, std::FILE* err,
                         std::function<void(int status)> finished)
    : out_(out), err_(err), finished_(std::move(finished)), session_(options, err)
{
    session_.SetView(this);
    session_.LoadPhraseBase();
}

HeadlessBot::~HeadlessBot()
{
    session_.SetView(nullptr);
}

void HeadlessBot::Start()
{
    session_.SignOn();
}

bool HeadlessBot::Save()
{
    const PhraseBaseSave save = session_.SavePhraseBase();
    if (!save.saved) {
        WriteLine(err_, "parrox: the phrase base was not saved: " + save.failure);
    }
    return save.saved;
}

void HeadlessBot::AppendMainLog(const std::string& line)
{
    WriteLine(out_, line);
}

void HeadlessBot::AppendAdditionsLog(const std::string& line)
{
    WriteLine(out_, line);
}

void HeadlessBot::AppendErrorLog(const std::string& line)
{
    WriteLine(err_, line);
}

// There is no caption; the login has its own log line.
void HeadlessBot::SetCaption(const std::string&) {}

void HeadlessBot::ShowRowLimitBox(const std::string& caption, const std::string& text)
{
    std::string line = caption + " " + text;
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    WriteLine(out_, line);
}

void HeadlessBot::WriteLine(std::FILE* stream, const std::string& ansiLine)
{
    const QDateTime now = QDateTime::currentDateTime();
    const std::string stamp = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
    std::fprintf(stream, "%s %s\n", stamp.c_str(), PrintableLine(AnsiToUtf8(ansiLine)).c_str());
    std::fflush(stream);
}

void HeadlessBot::PhraseBaseLoaded(const PhraseBaseLoad& loaded)
{
    if (!loaded.whole) {
        WriteLine(err_, "parrox: " + loaded.Describe(session_.DataDirectory()));
    }
}

// Every reason the bot stops for ends the run as a failure: the session was meant to last.
void HeadlessBot::BotStopped(TSessionEnd)
{
    finished_(StoppedStatus);
}

int HeadlessBot::Run(int argc, char** argv, const CommandLineOptions& options)
{
    QCoreApplication application(argc, argv);
    TerminationWatcher termination;
    HeadlessBot bot(options, stdout, stderr, [](int status) { QCoreApplication::exit(status); });
    if (!bot.session_.HoldsDataFolder()) {
        return DataFolderLock::InUseStatus;
    }
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, [] { QCoreApplication::exit(0); });
    bot.Start();
    const int status = QCoreApplication::exec();
    return bot.Save() ? status : 1;
}
