#include "app/WindowProgram.h"
#include "bot/CommandLine.h"
#include "bot/HeadlessBot.h"
#include "bot/ServiceQuery.h"
#include "bot/Translation.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int kNoDisplayStatus = 1;

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Without any display Qt would abort with a hint that does not help (status 134); a platform named
// in QT_QPA_PLATFORM (offscreen, vnc, ...) is Qt's to judge.
bool DisplayFound()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace

// Reads the command line and hands over to the windows or to the headless bot; the headless path
// never makes a GUI application, so it needs no display.
int main(int argc, char** argv)
{
    const CommandLineResult commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "%s\n", commandLine.error.c_str());
        return kCommandLineErrorStatus;
    }
    const CommandLineOptions& options = commandLine.options;
    if (options.help) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("parrox " PARROX_VERSION);
        return 0;
    }
    if (IsServiceQuery(options)) {
        QCoreApplication application(argc, argv);
        return RunServiceQuery(options, std::cout, std::cerr);
    }
    if (options.headless) {
        return HeadlessBot::Run(argc, argv, options);
    }
    if (!DisplayFound()) {
        std::fputs(BotText("main", "parrox: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                                   "parrox --headless runs the bot without one\n")
                       .c_str(),
                   stderr);
        return kNoDisplayStatus;
    }
    return RunWindowProgram(argc, argv, options);
}
