#include "app/BotWindows.h"
#include "bot/CommandLine.h"
#include "bot/ServiceQuery.h"
#include "app/MainForm.h"
#include "app/QtTranslations.h"
#include "app/TerminationWatcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSessionManager>
#include <QTranslator>

#include <cstdio>
#include <iostream>

namespace {

std::filesystem::path BaseDirectory(const CommandLineOptions& options)
{
    const QString directory = options.dataDir ? QDir(QFile::decodeName(options.dataDir->c_str())).absolutePath()
                                              : QCoreApplication::applicationDirPath();
    return std::filesystem::path(QFile::encodeName(directory).toStdString());
}

}  // namespace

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

    QApplication application(argc, argv);
    // The dialogs are windows of their own; the program ends when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<QTranslator> qtRussian = LoadQtRussian();
    if (qtRussian) {
        QCoreApplication::installTranslator(qtRussian.get());
    }
    TerminationWatcher termination;
    BotWindows windows(BaseDirectory(options), options.server);
    Tmainfrm* mainfrm = windows.mainfrm.get();
    QObject::connect(mainfrm, &Tmainfrm::closed, &application, &QCoreApplication::quit);
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, mainfrm, &QWidget::close);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, mainfrm,
                     [mainfrm](QSessionManager&) { mainfrm->close(); });
    mainfrm->show();
    if (options.uin) {
        windows.SignOnAtStart(*options.uin, options.password);
    }
    return QApplication::exec();
}
