#include "app/WindowProgram.h"

#include "app/BotWindows.h"
#include "app/MainForm.h"
#include "app/QtTranslations.h"
#include "app/StandardBoxes.h"
#include "bot/CommandLine.h"
#include "bot/DataFolderLock.h"
#include "bot/DataDirectory.h"
#include "bot/Reconnector.h"
#include "bot/TerminationWatcher.h"

#include <QApplication>
#include <QFile>
#include <QSessionManager>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// An operator who started the program from the desktop sees no stderr: the box tells him too, and
// the program ends when it is closed (or on a signal).
int TellFolderInUse(const DataFolderLock& lock, const TerminationWatcher& termination)
{
    QWidget* box = ShowErrorBox(nullptr, QStringLiteral("Папка данных уже занята другой копией Parrox.\n\n") +
                                             QString::fromLocal8Bit(lock.Problem()));
    QObject::connect(box, &QObject::destroyed, [] { QCoreApplication::exit(DataFolderLock::InUseStatus); });
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, box, &QWidget::close);
    return QApplication::exec();
}

}  // namespace

int RunWindowProgram(int argc, char** argv, const CommandLineOptions& options)
{
    QApplication application(argc, argv);
    // The dialogs are windows of their own; the program ends when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<QTranslator> qtRussian = LoadQtRussian();
    if (qtRussian) {
        QCoreApplication::installTranslator(qtRussian.get());
    }
    TerminationWatcher termination;
    const std::filesystem::path dataDir = ChooseDataDirectory(
        options.dataDir, std::filesystem::path(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()));
    const DataFolderLock lock(dataDir, stderr);
    if (!lock.Held()) {
        return TellFolderInUse(lock, termination);
    }
    BotWindows windows(dataDir, options.server);
    Tmainfrm* mainfrm = windows.mainfrm.get();
    mainfrm->Client().DisableDirectConnections = options.noDirect;
    int status = 0;
    QObject::connect(mainfrm, &Tmainfrm::closed, &application, [&status] { QCoreApplication::exit(status); });
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, mainfrm, [mainfrm] {
        const PhraseBaseSave save = mainfrm->WritePhraseBase();
        if (!save.saved) {
            std::fprintf(stderr, "parrox: the phrase base was not saved: %s\n", save.failure.c_str());
            QCoreApplication::exit(1);
            return;
        }
        mainfrm->CloseSaved();
    });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, mainfrm,
                     [mainfrm](QSessionManager&) { mainfrm->close(); });
    windows.UseProxy(options.proxy, options.gateway);
    std::unique_ptr<Reconnector> reconnector;
    if (options.reconnect) {
        reconnector = std::make_unique<Reconnector>(
            mainfrm->Client(), [mainfrm](const std::string& line) { mainfrm->AppendMainLog(line); },
            [mainfrm, &status] {
                status = 1;
                mainfrm->close();
            });
    }
    mainfrm->show();
    if (options.uin) {
        windows.SignOnAtStart(*options.uin, options.password);
    }
    return QApplication::exec();
}
