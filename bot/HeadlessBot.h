#pragma once

#include "bot/BotSettings.h"
#include "bot/CommandLine.h"
#include "bot/PhraseTable.h"
#include "bot/ResponderView.h"
#include "common/Event.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class Reconnector;
class Responder;
class TICQClient;

// The bot without windows: the same phrase files and responder as the window, the replies from
// parrox.ini, and every log line written to a stream as one UTF-8 line after an ISO 8601 time
// stamp (failures to the error stream). It signs on when started and, with --reconnect, again
// after every end of a session.
class HeadlessBot : public ResponderView {
public:
    // The exit status when the session ended for good: without --reconnect at the first end,
    // with it when the server refused the UIN or password.
    static constexpr int StoppedStatus = 1;

    // `finished` is called with the program's exit status once the bot cannot go on.
    HeadlessBot(const CommandLineOptions& options, const std::filesystem::path& dataDir, std::FILE* out,
                std::FILE* err, std::function<void(int status)> finished);
    ~HeadlessBot() override;
    HeadlessBot(const HeadlessBot&) = delete;
    HeadlessBot& operator=(const HeadlessBot&) = delete;

    void Start();
    // Saves the phrase base all-or-nothing; returns whether it was written.
    bool Save();

    // Runs the whole headless program: a core application (no display is needed), the bot, and
    // SIGTERM, SIGINT and SIGHUP ending it with status 0 after the save.
    static int Run(int argc, char** argv, const CommandLineOptions& options);

    void AppendMainLog(const std::string& line) override;
    void AppendAdditionsLog(const std::string& line) override;
    void AppendErrorLog(const std::string& line) override;
    std::string DefaultReply() const override;
    std::string Greeting() const override;
    std::string UinEditText() const override;
    void SetCaption(const std::string& caption) override;
    void ShowRowLimitBox(const std::string& caption, const std::string& text) override;

private:
    void WriteLine(std::FILE* stream, const std::string& ansiLine);
    void SessionLost();

    CommandLineOptions options_;
    std::filesystem::path dataDir_;
    std::FILE* out_;
    std::FILE* err_;
    std::function<void(int)> finished_;
    BotSettings settings_;
    PhraseTable table_;
    std::unique_ptr<TICQClient> client_;
    std::unique_ptr<Responder> responder_;
    std::unique_ptr<Reconnector> reconnector_;
    EventSubscription sessionLost_;
};
