#pragma once

#include "bot/BotSession.h"
#include "bot/BotSessionView.h"
#include "bot/CommandLine.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

class ServiceNotifier;

// The bot without windows: a view on the session that writes every log line to a stream as one
// UTF-8 line after an ISO 8601 time stamp in UTC (failures to the error stream). It loads the
// phrase base at once (writing the first-start base when the folder holds none), signs on when
// started and ends the program when the bot stops for good. The phrase base is saved at the end
// only when the run changed the table, so files that the operator edited meanwhile stay as they
// are; SIGHUP reads them and parrox.ini again. When a service manager listens (NOTIFY_SOCKET), it
// hears where the connection stands (ServiceNotifier).
class HeadlessBot : public BotSessionView {
public:
    // The exit status when the bot has stopped: without --reconnect at the first end of a session.
    static constexpr int StoppedStatus = 1;
    // The exit status when the server refused the UIN or password, with or without --reconnect:
    // starting again cannot mend it, so a service manager can be told not to (the LSB's "program
    // is not configured").
    static constexpr int RefusedStatus = 6;

    // `finished` is called with the program's exit status once the bot cannot go on.
    HeadlessBot(const CommandLineOptions& options, std::FILE* out, std::FILE* err,
                std::function<void(int status)> finished);
    ~HeadlessBot() override;
    HeadlessBot(const HeadlessBot&) = delete;
    HeadlessBot& operator=(const HeadlessBot&) = delete;

    // Writes the start line and signs on.
    void Start();
    // Saves the phrase base all-or-nothing if this run changed it, and writes the stop line;
    // returns false when a save was needed and failed.
    bool Stop();
    // Reads the phrase base and parrox.ini again (SIGHUP); a base not read whole leaves the table
    // as it is and says why on the error stream.
    void Reload();

    // Runs the whole headless program: a core application (no display is needed), the bot,
    // SIGTERM and SIGINT ending it with status 0 after the save, and SIGHUP reloading the files.
    static int Run(int argc, char** argv, const CommandLineOptions& options);

    void AppendMainLog(const std::string& line) override;
    void AppendAdditionsLog(const std::string& line) override;
    void AppendErrorLog(const std::string& line) override;
    void SetCaption(const std::string& caption) override;
    void ShowRowLimitBox(const std::string& caption, const std::string& text) override;
    void PhraseBaseLoaded(const PhraseBaseLoad& loaded) override;
    void BotStopped(TSessionEnd reason) override;
    void ConnectionChanged(const ConnectionChange& change) override;

private:
    void WriteLine(std::FILE* stream, const std::string& ansiLine);
    void WriteUtf8Line(std::FILE* stream, const std::string& utf8Line);
    void WriteFirstStartBase();
    // The login server, and the proxy after `throughProxy` when there is one (Windows-1251).
    std::string ServerText(const std::string& throughProxy) const;

    std::FILE* out_;
    std::FILE* err_;
    std::function<void(int)> finished_;
    BotSession session_;
    std::unique_ptr<ServiceNotifier> notifier_;
};
