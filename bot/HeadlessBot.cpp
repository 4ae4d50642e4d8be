/*
 * Implements the windowless view: the session calls back with log lines, load results, connection
 * stages and its stop, and these become time-stamped UTF-8 lines on the out and err streams or
 * notifications to a service manager. Run builds the core application, the signal watcher and the
 * bot. Start then signs on, and the event loop runs until a signal or BotStopped calls exit. Stop
 * saves the table last, after the loop has ended. Windows-1251 texts go through WriteLine, which
 * converts them before WriteUtf8Line stamps, escapes and flushes them.
 */
#include "bot/HeadlessBot.h"

#include "bot/DataFolderLock.h"
#include "bot/PhraseTable.h"
#include "bot/ServiceNotifier.h"
#include "bot/SessionEndWords.h"
#include "bot/TerminationWatcher.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"

#include <QCoreApplication>
#include <QDateTime>

#include <filesystem>

namespace {

std::string ThroughProxyInLog()
{
    return Utf8ToAnsi(BotText("HeadlessBot", " через прокси "));
}

// Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, 1 ms gives 1, and only 0 ms
// gives 0.
std::string Seconds(std::chrono::milliseconds time)
{
    return std::to_string((time.count() + 999) / 1000);
}

// Control bytes from a message would break the line or forge the next one: they are written as
// \xHH escapes.
std::string PrintableLine(const std::string& utf8)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so multibyte UTF-8 stays whole; a newline 0x0A
        // becomes \x0A, the high nibble 0 and the low nibble A.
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
    : out_(out),
      err_(err),
      finished_(std::move(finished)),
      session_(options, err),
      notifier_(ServiceNotifier::FromEnvironment())
{
    // The view is set before the base is loaded, so whatever that load reports to the view reaches
    // this object.
    session_.SetView(this);
    session_.LoadPhraseBase();
    WriteFirstStartBase();
}

// A folder without a base gets the table as loaded, so that the operator finds the files to edit
// and a later reload has something to read. Files that appear later are the operator's.
void HeadlessBot::WriteFirstStartBase()
{
    // Nothing is written when the session does not hold the data folder, in which case Run exits
    // with the in-use status, or when the folder already holds phrase files.
    if (!session_.HoldsDataFolder() || HoldsPhraseFiles(session_.DataDirectory())) {
        return;
    }
    const PhraseBaseSave save = session_.SavePhraseBase();
    if (!save.saved) {
        WriteLine(err_, WithArgs(Utf8ToAnsi(BotText("HeadlessBot", "parrox: the phrase base was not written: %1")),
                                 {save.failure}));
    }
}

std::string HeadlessBot::ServerText(const std::string& throughProxy) const
{
    const ConnectionSettings& connection = session_.Connection();
    std::string text = ServerAddressText(connection.server);
    if (connection.proxy) {
        text += throughProxy + ProxySettingText(*connection.proxy);
    }
    return text;
}

HeadlessBot::~HeadlessBot()
{
    // session_ is destroyed after this body runs, so clearing the view keeps any call it makes
    // while ending from reaching this object.
    session_.SetView(nullptr);
}

void HeadlessBot::Start()
{
    // The folder's name is the file system's own bytes, not Windows-1251.
    const std::string started =
        BotText("HeadlessBot", "Parrox %1 запущен : сервер %2 , номер бота # %3 , папка данных %4");
    // ServerText and the UIN are Windows-1251 and are converted, while the folder name goes as is,
    // so the line bypasses WriteLine.
    WriteUtf8Line(out_, WithArgs(started, {PARROX_VERSION, AnsiToUtf8(ServerText(ThroughProxyInLog())),
                                           AnsiToUtf8(session_.Connection().uinText),
                                           session_.DataDirectory().string()}));
    session_.SignOn();
}

bool HeadlessBot::Stop()
{
    if (notifier_) {
        notifier_->Stopping();
    }
    // An unchanged table is not saved, so phrase files edited during the run are not overwritten.
    if (!session_.Table().Changed()) {
        WriteLine(out_, Utf8ToAnsi(BotText("HeadlessBot", "Бот остановлен , база фраз не изменялась .")));
        return true;
    }
    const PhraseBaseSave save = session_.SavePhraseBase();
    if (!save.saved) {
        WriteLine(err_, WithArgs(Utf8ToAnsi(BotText("HeadlessBot", "parrox: the phrase base was not saved: %1")),
                                 {save.failure}));
        return false;
    }
    // A save that succeeded can still report files in changedAside; they are described on the
    // error stream and the stop still counts as a success.
    if (!save.changedAside.empty()) {
        WriteLine(err_, "parrox: " + save.DescribeChangedFiles(session_.DataDirectory()));
    }
    WriteLine(out_, Utf8ToAnsi(BotText("HeadlessBot", "Бот остановлен , база фраз сохранена .")));
    return true;
}

void HeadlessBot::Reload()
{
    const PhraseBaseLoad loaded = session_.ReloadFiles();
    if (!loaded.whole) {
        WriteLine(err_, WithArgs(Utf8ToAnsi(BotText("HeadlessBot", "parrox: the phrase base in %1 was not reloaded "
                                                                   "(%2); the bot goes on with the phrases it had")),
                                 {session_.DataDirectory().string(), loaded.problem}));
        return;
    }
    WriteLine(out_, WithArgs(Utf8ToAnsi(BotText("HeadlessBot", "База фраз и parrox.ini перечитаны : фраз %1 .")),
                             {std::to_string(session_.Table().RowCount() - 1)}));
}

void HeadlessBot::AppendMainLog(const std::string& line)
{
    WriteLine(out_, line);
}

// The window shows these lines under a label of their own; here the label's words go with them.
void HeadlessBot::AppendAdditionsLog(const std::string& line)
{
    WriteLine(out_, Utf8ToAnsi(BotText("HeadlessBot", "Бота добавили в контакт лист : ")) + line);
}

void HeadlessBot::AppendErrorLog(const std::string& line)
{
    WriteLine(err_, line);
}

// There is no caption; the login has its own log line.
void HeadlessBot::SetCaption(const std::string&) {}

void HeadlessBot::ShowRowLimitBox(const std::string& caption, const std::string& text)
{
    // CR and LF become spaces so the box reads as one line instead of \x0D\x0A escapes: "Limit"
    // and "a\r\nb" give "Limit a  b".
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
    WriteUtf8Line(stream, AnsiToUtf8(ansiLine));
}

// In UTC, so that lines of bots on machines in different zones, or across a change of summer
// time, compare as they are.
void HeadlessBot::WriteUtf8Line(std::FILE* stream, const std::string& utf8Line)
{
    const std::string stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    std::fprintf(stream, "%s %s\n", stamp.c_str(), PrintableLine(utf8Line).c_str());
    // Flushing each line makes it visible at once to a reader of a pipe or a log file.
    std::fflush(stream);
}

void HeadlessBot::PhraseBaseLoaded(const PhraseBaseLoad& loaded)
{
    if (!loaded.whole) {
        WriteLine(err_, "parrox: " + loaded.Describe(session_.DataDirectory()));
    }
}

// Every reason the bot stops for ends the run as a failure: the session was meant to last.
void HeadlessBot::BotStopped(TSessionEnd reason)
{
    // finished_ set by Run calls QCoreApplication::exit, which makes exec return so that Stop and
    // its save run.
    finished_(reason == END_LOGIN_REFUSED ? RefusedStatus : StoppedStatus);
}

void HeadlessBot::ConnectionChanged(const ConnectionChange& change)
{
    const std::string uin = session_.Connection().uinText;
    // Only the Ended stage is written to a stream; the other three stages reach just the notifier
    // and are dropped when there is none.
    switch (change.stage) {
    case ConnectionChange::SigningOn:
        if (notifier_) {
            notifier_->Status(WithArgs(BotText("HeadlessBot", "signing on as %1 at %2"),
                                       {uin, AnsiToUtf8(ServerText(BotText("HeadlessBot", " through the proxy ")))}));
        }
        break;
    case ConnectionChange::SignedOn:
        if (notifier_) {
            notifier_->Ready(WithArgs(BotText("HeadlessBot", "signed on as %1"), {uin}));
        }
        break;
    case ConnectionChange::WaitingToSignOn:
        if (notifier_) {
            notifier_->Status(
                WithArgs(BotText("HeadlessBot", "waiting %1 s to sign on again"), {Seconds(change.wait)}));
        }
        break;
    case ConnectionChange::Ended:
        WriteLine(err_, WithArgs(Utf8ToAnsi(BotText("HeadlessBot", "Нет подключения к серверу %1 : %2")),
                                 {ServerText(ThroughProxyInLog()), SessionEndWords(change.reason)}) +
                            (change.error.empty() ? "" : " (" + change.error + ")"));
        break;
    }
}

int HeadlessBot::Run(int argc, char** argv, const CommandLineOptions& options)
{
    QCoreApplication application(argc, argv);
    TerminationWatcher termination(TerminationWatcher::HangUp::Reloads);
    HeadlessBot bot(options, stdout, stderr, [](int status) { QCoreApplication::exit(status); });
    // Without the data folder the program returns before signing on or entering the loop, so no
    // save is attempted.
    if (!bot.session_.HoldsDataFolder()) {
        return DataFolderLock::InUseStatus;
    }
    // A termination signal ends the loop with status 0; the save still follows in Stop after exec
    // returns.
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, [] { QCoreApplication::exit(0); });
    QObject::connect(&termination, &TerminationWatcher::reloadRequested, [&bot] { bot.Reload(); });
    bot.Start();
    const int status = QCoreApplication::exec();
    // A failed save turns any status into 1, even the 0 of a termination signal.
    return bot.Stop() ? status : 1;
}
