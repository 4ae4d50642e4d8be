#pragma once

#include "bot/BotSessionView.h"
#include "bot/BotSettings.h"
#include "bot/ConnectionSettings.h"
#include "bot/DataFolderLock.h"
#include "bot/PhraseTable.h"
#include "bot/Translation.h"
#include "common/Event.h"
#include "common/ICQTypes.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

class Reconnector;
class Responder;
class TICQClient;
struct CommandLineOptions;
struct ConnectionChange;

// The running bot, whichever face shows it: the ICQ client and the settings it signs on with, the
// phrase table, the responder that answers through the client, the reconnector (--reconnect), the
// data folder and the values of parrox.ini. The window and the headless mode are two views on it
// (BotSessionView): they show what it reports and hand it what the operator asks for, and neither
// holds the bot's state or touches the client. Main thread only.
//
// The client is configured once, in the constructor; its connection settings come from the
// command line there and from the connection dialog at each SignOn, both through
// ApplyConnectionSettings.
class BotSession {
public:
    // A sign-on that has not logged in by then ends as failed: an unattended bot must not wait
    // forever for a server that never answers or never finishes the set-up.
    static constexpr uint16_t SignOnLimitSeconds = 60;
    // A session that nothing has been sent on for this long sends a keep-alive frame: the server
    // and every NAT on the way keep it, and a dead path shows up within the connection's own limits.
    static constexpr uint16_t KeepAliveSeconds = 60;

    // Chooses the data folder (ChooseDataDirectory, from --data-dir and the program's folder) and
    // locks it for its life (DataFolderLock, which tells `err` when it cannot), puts the texts of
    // the interface language in place for its life (from --language, parrox.ini or the locale),
    // reads parrox.ini (writing it with the defaults at the first start, in that language) and
    // gives the client the command line's settings. A QCoreApplication must exist. The phrase base
    // is loaded by LoadPhraseBase, once a view hears it.
    explicit BotSession(const CommandLineOptions& options, std::FILE* err = stderr);
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    // The view that hears the session from now on, or none (nullptr); a view sets none before it
    // goes. Without one the bot still answers, and what it reports is lost.
    void SetView(BotSessionView* view);

    // Where the phrase files, parrox.ini and the exported log live; chosen once, at start.
    const std::filesystem::path& DataDirectory() const { return dataDir_; }
    // False when another live program holds the data folder: then the session reads and writes
    // nothing there (the replies are the defaults, a load does nothing, a save fails), and the
    // program is to end at once, saying DataFolderProblem().
    bool HoldsDataFolder() const { return dataFolderLock_.Held(); }
    const std::string& DataFolderProblem() const { return dataFolderLock_.Problem(); }

    // The language of every text the program shows, and of the engine's error texts.
    InterfaceLanguage Language() const { return translation_.Language(); }

    // The phrase table; the window edits it through its grid's model.
    PhraseTable& Table() { return table_; }
    // Loads the table from the data folder; the view hears before the table changes and after.
    void LoadPhraseBase();
    // Saves the table to the data folder, all-or-nothing. Files that someone else changed there
    // since the table was loaded or saved are first moved aside (the result's changedAside), so
    // that no edit made outside the program is lost.
    PhraseBaseSave SavePhraseBase();
    // Reads the phrase base and parrox.ini again while the bot runs, without signing off. The
    // base goes into a fresh table, which replaces the one in use only when all three files were
    // read whole; otherwise the table stays and the result says why. Nothing is moved aside: the
    // operator may be between two edits. The view hears the load only when the table changes.
    PhraseBaseLoad ReloadFiles();

    // The values of parrox.ini, which the responder reads at each event.
    const BotSettings& Settings() const { return settings_; }
    // New values, from the next event on; parrox.ini keeps the old ones until SaveSettings.
    void SetSettings(const BotSettings& settings);
    // Writes the values to parrox.ini; false when it cannot be written (they last for this run).
    bool SaveSettings();

    // The settings of the last sign-on, or those of the command line before the first.
    const ConnectionSettings& Connection() const { return connection_; }
    // Gives the client these settings and starts a login; a running session is dropped first.
    void SignOn(const ConnectionSettings& settings);
    // Starts a login with the settings the client has.
    void SignOn();
    // Whether it signs on again by itself after a session ends (--reconnect).
    bool Reconnects() const { return reconnector_ != nullptr; }
    // Where the bot stands with the server; the view hears every change.
    BotState State() const { return state_; }

    // The client, for tests and benchmarks; the views never touch it.
    TICQClient& Client() { return *client_; }

private:
    void ConfigureClient();
    void ListenToTheConnection();
    void Stopped(TSessionEnd reason);
    void Report(const ConnectionChange& change);
    void SetState(BotState state);

    std::filesystem::path dataDir_;
    DataFolderLock dataFolderLock_;
    // Before everything that makes a text: the settings' defaults, the table's header row.
    InterfaceTranslation translation_;
    BotSettings settings_;
    ConnectionSettings connection_;
    PhraseTable table_;
    std::unique_ptr<TICQClient> client_;
    BotSessionView* view_;
    // The responder reports to the view, so a new view gets a new one; it and the reconnector go
    // before the client whose events they hold.
    std::unique_ptr<Responder> responder_;
    std::unique_ptr<Reconnector> reconnector_;
    EventSubscription sessionEnded_;
    // What ConnectionChanged reports, and the server's disconnect notice in words.
    EventSubscription loggedIn_;
    EventSubscription failed_;
    EventSubscription error_;
    EventSubscription serverNotice_;
    EventSubscription reconnectWaiting_;
    EventSubscription reconnectAttempt_;
    std::string lastError_;
    BotState state_ = BotState::Off;  // what the last report left the bot in
};
