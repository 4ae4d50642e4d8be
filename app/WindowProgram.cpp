#include "app/WindowProgram.h"

#include "app/BotWindows.h"
#include "app/MainForm.h"
#include "app/QtTranslations.h"
#include "app/StandardBoxes.h"
#include "bot/BotSession.h"
#include "bot/CommandLine.h"
#include "bot/DataFolderLock.h"
#include "bot/TerminationWatcher.h"
#include "bot/Translation.h"

#include <QApplication>
#include <QSessionManager>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// An operator who started the program from the desktop sees no stderr: the box tells him too, and
// the program ends when it is closed (or on a signal).
int TellFolderInUse(const BotSession& session, const TerminationWatcher& termination)
{
    const QString inUse =
        QCoreApplication::translate("WindowProgram", "Папка данных уже занята другой копией Parrox.\n\n");
    QWidget* box = ShowErrorBox(nullptr, inUse + QString::fromLocal8Bit(session.DataFolderProblem()));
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
    TerminationWatcher termination;
    BotSession session(options, stderr);
    // Qt's own texts (the boxes' buttons, the edits' menus) are English unless translated.
    const std::unique_ptr<QTranslator> qtRussian =
        session.Language() == InterfaceLanguage::Russian ? LoadQtRussian() : nullptr;
    if (qtRussian) {
        QCoreApplication::installTranslator(qtRussian.get());
    }
    if (!session.HoldsDataFolder()) {
        return TellFolderInUse(session, termination);
    }
    BotWindows windows(session);
    Tmainfrm* mainfrm = windows.mainfrm.get();
    int status = 0;
    QObject::connect(mainfrm, &Tmainfrm::closed, &application, [&status] { QCoreApplication::exit(status); });
    QObject::connect(mainfrm, &Tmainfrm::stoppedForGood, mainfrm, [mainfrm, &status] {
        status = 1;
        mainfrm->close();
    });
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, mainfrm, [mainfrm, &session] {
        const PhraseBaseSave save = session.SavePhraseBase();
        mainfrm->TellChangedFilesKept(save);
        if (!save.saved) {
            std::fprintf(stderr, "%s\n",
                         WithArgs(BotText("WindowProgram", "parrox: the phrase base was not saved: %1"), {save.failure})
                             .c_str());
            QCoreApplication::exit(1);
            return;
        }
        mainfrm->CloseSaved();
    });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, mainfrm,
                     [mainfrm](QSessionManager&) { mainfrm->close(); });
    mainfrm->show();
    if (options.uin) {
        session.SignOn();
    }
    return QApplication::exec();
}
