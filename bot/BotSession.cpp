/*
 * Wires one ICQ client to the bot's data folder, settings, phrase table, responder and optional
 * reconnector, and turns the client's events into reports for a view. Client events flow through
 * ListenToTheConnection into Report, which tells the view the ConnectionChange and then derives
 * the BotState through StateAfter; SetState passes on only real changes. The constructor's order
 * matters: members are built in declaration order, so the folder lock and translation exist before
 * the settings, and the connection listeners are registered before the reconnector's or the stop
 * listener. lastError_ collects the engine's newest error text between a sign-on and its end.
 */
#include "bot/BotSession.h"

#include "bot/BotLog.h"
#include "bot/BotSessionView.h"
#include "bot/CommandLine.h"
#include "bot/DataDirectory.h"
#include "bot/PhraseFileSource.h"
#include "bot/Reconnector.h"
#include "bot/Responder.h"
#include "bot/SessionEndWords.h"
#include "icq/ICQClient.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Where no view listens, what the session reports goes nowhere.
class NoView : public BotSessionView {
public:
    void AppendMainLog(const std::string&) override {}
    void AppendAdditionsLog(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    void ShowRowLimitBox(const std::string&, const std::string&) override {}
    void PhraseBaseLoaded(const PhraseBaseLoad&) override {}
    void BotStopped(TSessionEnd) override {}
};

NoView noView;

// The program's folder in the local file-name encoding, handed to ChooseDataDirectory together
// with --data-dir.
std::filesystem::path ProgramDirectory()
{
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

// A session that ends leaves the bot off, unless --reconnect will sign on again: a refused UIN or
// password ends its retries too.
BotState StateAfter(const ConnectionChange& change, bool reconnects)
{
    switch (change.stage) {
    case ConnectionChange::SigningOn:
        return BotState::SigningOn;
    case ConnectionChange::SignedOn:
        return BotState::SignedOn;
    case ConnectionChange::WaitingToSignOn:
        return BotState::WaitingToSignOnAgain;
    case ConnectionChange::Ended:
        break;
    }
    // Example: Ended with END_CONNECTION_LOST gives WaitingToSignOnAgain under --reconnect and Off
    // without it; Ended with END_LOGIN_REFUSED gives Off either way.
    return reconnects && change.reason != END_LOGIN_REFUSED ? BotState::WaitingToSignOnAgain : BotState::Off;
}

}  // namespace

// Members initialize in declaration order, so HoldsDataFolder() already answers when translation_
// and settings_ are built; without the folder lock neither of them reads parrox.ini.
BotSession::BotSession(const CommandLineOptions& options, std::FILE* err)
    : dataDir_(ChooseDataDirectory(options.dataDir, ProgramDirectory())),
      dataFolderLock_(dataDir_, err),
      translation_(ChooseInterfaceLanguage(options.language,
                                           HoldsDataFolder() ? ReadInterfaceLanguage(dataDir_) : std::nullopt,
                                           LocaleVariables::FromEnvironment())),
      settings_(HoldsDataFolder() ? LoadBotSettings(dataDir_) : DefaultBotSettings()),
      client_(std::make_unique<TICQClient>()),
      view_(&noView)
{
    // ConfigureClient reads Language(), so translation_ must already be in place; only after it do
    // the command line's connection settings reach the client.
    ConfigureClient();
    connection_ = ConnectionFromCommandLine(options, *client_);
    ApplyConnectionSettings(*client_, connection_);
    // The responder first reports to noView; SetView replaces it with one that reports to the real
    // view.
    responder_ = std::make_unique<Responder>(*client_, table_, settings_, connection_, *view_);
    // Before the reconnector's listeners: the end of a session is told before the wait or the stop.
    ListenToTheConnection();
    if (options.reconnect) {
        // The reconnector's stop callback always reports END_LOGIN_REFUSED, the one end that makes
        // StateAfter give Off under --reconnect.
        reconnector_ = std::make_unique<Reconnector>(
            *client_, [this](const std::string& line) { view_->AppendMainLog(line); },
            [this] { Stopped(END_LOGIN_REFUSED); });
        reconnectWaiting_ = reconnector_->OnWaiting.Listen([this](std::chrono::milliseconds delay, int) {
            Report({.stage = ConnectionChange::WaitingToSignOn, .wait = delay});
        });
        reconnectAttempt_ = reconnector_->OnAttempt.Listen([this](int) {
            // Each new attempt clears lastError_, so the Ended report of this attempt carries only
            // its own error text, and the view sees SigningOn just as after a manual SignOn.
            lastError_.clear();
            Report({.stage = ConnectionChange::SigningOn});
        });
    } else {
        // Without --reconnect every failed session stops the bot; this listener is registered
        // after failed_, so the Ended report comes first.
        sessionEnded_ = client_->OnConnectionFailed.Listen([this](TICQClient*, TSessionEnd reason) { Stopped(reason); });
    }
}

BotSession::~BotSession() = default;

// The settings the bot runs with beyond the connection's; every other property keeps the
// client's default.
void BotSession::ConfigureClient()
{
    client_->SetErrorLanguage(ErrorLanguageFor(Language()));
    // The port range goes through static setters, so it holds for every TICQClient in the process,
    // not only client_.
    TICQClient::SetPortRangeFirst(3000);
    TICQClient::SetPortRangeLast(50000);
    client_->ConvertToPlaintext = true;
    client_->ConnectionTimeout = 0;
    client_->SignOnLimit = SignOnLimitSeconds;
    client_->KeepAliveSeconds = KeepAliveSeconds;
}

void BotSession::ListenToTheConnection()
{
    // A login clears the text gathered during the sign-on, so it cannot appear in the report of a
    // later end.
    loggedIn_ = client_->OnLogin.Listen([this](TICQClient*) {
        lastError_.clear();
        Report({.stage = ConnectionChange::SignedOn});
    });
    // Keeps only the newest error text; failed_ copies it into the Ended report.
    error_ = client_->OnError.Listen([this](TICQClient*, TErrorType, const std::string& text, int) { lastError_ = text; });
    serverNotice_ = client_->OnServerDisconnect.Listen(
        [this](TICQClient*, int reason, const std::string&) { view_->AppendErrorLog(ServerNoticeLine(reason)); });
    failed_ = client_->OnConnectionFailed.Listen([this](TICQClient*, TSessionEnd reason) {
        Report({.stage = ConnectionChange::Ended, .reason = reason, .error = lastError_});
    });
}

void BotSession::Report(const ConnectionChange& change)
{
    // The view hears the change before the state it leads to, so BotStateChanged follows
    // ConnectionChanged for the same event.
    view_->ConnectionChanged(change);
    SetState(StateAfter(change, Reconnects()));
}

void BotSession::SetState(BotState state)
{
    // Repeated reports of one stage, such as SigningOn from both SignOn and a reconnect attempt,
    // reach BotStateChanged only once.
    if (state != state_) {
        state_ = state;
        view_->BotStateChanged(state_);
    }
}

void BotSession::SetView(BotSessionView* view)
{
    // view_ changes before the new responder is built, because the responder is handed *view_ at
    // construction.
    view_ = view != nullptr ? view : &noView;
    // The old responder takes its handlers off the client before the new one puts its own there.
    responder_.reset();
    responder_ = std::make_unique<Responder>(*client_, table_, settings_, connection_, *view_);
}

void BotSession::LoadPhraseBase()
{
    // Without the folder lock the table stays as it is and the view hears nothing.
    if (!HoldsDataFolder()) {
        return;
    }
    view_->PhraseBaseLoading();
    const PhraseBaseLoad loaded = table_.Load(dataDir_);
    view_->PhraseBaseLoaded(loaded);
}

PhraseBaseSave BotSession::SavePhraseBase()
{
    // Without the folder lock the save fails with the lock's problem text and nothing is written.
    if (!HoldsDataFolder()) {
        PhraseBaseSave refused;
        refused.failure = DataFolderProblem();
        return refused;
    }
    return table_.SaveKeepingChangedFiles(dataDir_);
}

PhraseBaseLoad BotSession::ReloadFiles()
{
    if (!HoldsDataFolder()) {
        // Without the folder the result is a default PhraseBaseLoad and neither the settings nor
        // the table change.
        return {};
    }
    // parrox.ini is reread even when the phrase files are then refused, so new settings take
    // effect either way.
    settings_ = LoadBotSettings(dataDir_);
    PhraseTable fresh;
    PhraseBaseLoad loaded = fresh.LoadFrom(PhraseFolder(dataDir_));
    // A load that reports itself whole without running to its end counts as finding no phrase
    // files and is refused, so the table in use stays.
    if (loaded.whole && !loaded.ranToEnd) {
        loaded.whole = false;
        loaded.problem = BotText("BotSession", "no phrase files were found");
    }
    qCDebug(lcBot) << "reload of" << dataDir_.c_str() << (loaded.whole ? "taken" : "refused:") << loaded.problem.c_str();
    if (loaded.whole) {
        view_->PhraseBaseLoading();
        // The move happens between PhraseBaseLoading and PhraseBaseLoaded, the only moment the
        // table in use changes here.
        table_ = std::move(fresh);
        view_->PhraseBaseLoaded(loaded);
    }
    return loaded;
}

void BotSession::SetSettings(const BotSettings& settings)
{
    settings_ = settings;
}

bool BotSession::SaveSettings()
{
    // Short-circuit: without the folder lock SaveBotSettings is never called and the result is
    // false.
    const bool saved = HoldsDataFolder() && SaveBotSettings(dataDir_, settings_);
    if (!saved) {
        qCWarning(lcBot) << "parrox.ini could not be written in" << dataDir_.c_str()
                         << "- the replies hold for this run only";
    }
    return saved;
}

void BotSession::SignOn(const ConnectionSettings& settings)
{
    // The new settings become Connection() and reach the client before the login starts.
    connection_ = settings;
    ApplyConnectionSettings(*client_, connection_);
    SignOn();
}

void BotSession::SignOn()
{
    // The previous session's error text is dropped and SigningOn is reported before the client
    // starts, so the view hears it before anything the client reports for this attempt.
    lastError_.clear();
    Report({.stage = ConnectionChange::SigningOn});
    qCDebug(lcBot).noquote() << "signing on as" << connection_.uin << "at"
                             << ServerAddressText(connection_.server).c_str() << "through"
                             << (connection_.proxy ? ProxySettingText(*connection_.proxy) : "no proxy").c_str();
    client_->SignOn(0, false);
}

void BotSession::Stopped(TSessionEnd reason)
{
    // Only logs and tells the view; state_ is not changed here.
    qCDebug(lcBot) << "the bot stops:" << SessionEndName(reason);
    view_->BotStopped(reason);
}
