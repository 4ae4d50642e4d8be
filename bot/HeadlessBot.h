#pragma once

#include "bot/BotSession.h"
#include "bot/BotSessionView.h"
#include "bot/CommandLine.h"

#include <cstdio>
#include <functional>
#include <string>

// The bot without windows: a view on the session that writes every log line to a stream as one
// UTF-8 line after an ISO 8601 time stamp (failures to the error stream). It loads the phrase base
// at once, signs on when started and ends the program when the bot stops for good.
class HeadlessBot : public BotSessionView {
public:
    // The exit status when the bot has stopped: without --reconnect at the first end of a session,
    // with it when the server refused the UIN or password.
    static constexpr int StoppedStatus = 1;

    // `finished` is called with the program's exit status once the bot cannot go on.
    HeadlessBot(const CommandLineOptions& options, std::FILE* out, std::FILE* err,
                std::function<void(int status)> finished);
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
    void SetCaption(const std::string& caption) override;
    void ShowRowLimitBox(const std::string& caption, const std::string& text) override;
    void PhraseBaseLoaded(const PhraseBaseLoad& loaded) override;
    void BotStopped(TSessionEnd reason) override;

private:
    void WriteLine(std::FILE* stream, const std::string& ansiLine);

    std::FILE* out_;
    std::FILE* err_;
    std::function<void(int)> finished_;
    BotSession session_;
};
