#include "app/WindowProgram.h"
#include "bot/CommandLine.h"
#include "bot/HeadlessBot.h"
#include "bot/ServiceQuery.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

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
    return options.headless ? HeadlessBot::Run(argc, argv, options) : RunWindowProgram(argc, argv, options);
}
