#include "bot/HeadlessBot.h"

#include "bot/DataDirectory.h"
#include "bot/DataFolderLock.h"
#include "bot/ProxySetting.h"
#include "bot/Reconnector.h"
#include "bot/Responder.h"
#include "bot/TerminationWatcher.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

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

HeadlessBot::HeadlessBot(const CommandLineOptions& options, const std::filesystem::path& dataDir, std::FILE* out,
                         std::FILE* err, std::function<void(int status)> finished)
    : options_(options),
      dataDir_(dataDir),
      out_(out),
      err_(err),
      finished_(std::move(finished)),
      settings_(LoadBotSettings(dataDir)),
      client_(std::make_unique<TICQClient>())
{
    const PhraseBaseLoad loaded = table_.Load(dataDir_);
    if (!loaded.whole) {
        WriteLine(err_, "parrox: " + loaded.Describe(dataDir_));
    }
    ConfigureResponderClient(*client_);
    if (options_.server) {
        client_->ICQServer = options_.server->host;
        client_->ICQPort = options_.server->port;
    }
    if (options_.proxy) {
        ApplyProxySetting(*client_, *options_.proxy);
    }
    if (options_.gateway) {
        client_->ICQServerViaHTTP = *options_.gateway;
    }
    client_->UIN = options_.uin.value_or(0);
    client_->Password = options_.password;
    client_->DisableDirectConnections = options_.noDirect;
    responder_ = std::make_unique<Responder>(*client_, table_, *this);
    if (options_.reconnect) {
        reconnector_ = std::make_unique<Reconnector>(
            *client_, [this](const std::string& line) { AppendMainLog(line); },
            [this] { finished_(StoppedStatus); });
    } else {
        sessionLost_ = client_->OnConnectionFailed.Listen([this](TICQClient*, TSessionEnd) { SessionLost(); });
    }
}

// The reconnector and the responder go before the client whose handlers they hold.
HeadlessBot::~HeadlessBot()
{
    reconnector_.reset();
    responder_.reset();
}

void HeadlessBot::Start()
{
    client_->SignOn(0, false);
}

bool HeadlessBot::Save()
{
    const PhraseBaseSave save = table_.Save(dataDir_);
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

std::string HeadlessBot::DefaultReply() const
{
    return settings_.defaultReply;
}

std::string HeadlessBot::Greeting() const
{
    return settings_.greeting;
}

std::string HeadlessBot::UinEditText() const
{
    return std::to_string(options_.uin.value_or(0));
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

void HeadlessBot::SessionLost()
{
    finished_(StoppedStatus);
}

int HeadlessBot::Run(int argc, char** argv, const CommandLineOptions& options)
{
    QCoreApplication application(argc, argv);
    TerminationWatcher termination;
    const std::filesystem::path dataDir = ChooseDataDirectory(
        options.dataDir, std::filesystem::path(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()));
    const DataFolderLock lock(dataDir, stderr);
    if (!lock.Held()) {
        return DataFolderLock::InUseStatus;
    }
    HeadlessBot bot(options, dataDir, stdout, stderr, [](int status) { QCoreApplication::exit(status); });
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, [] { QCoreApplication::exit(0); });
    bot.Start();
    const int status = QCoreApplication::exec();
    return bot.Save() ? status : 1;
}
