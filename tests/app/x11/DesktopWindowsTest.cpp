#include "X11Windows.h"
#include "XServerSession.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/BotWindows.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "app/QtTranslations.h"
#include "app/ValisForm.h"
#include "common/TextCodec.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

namespace {

using parrox::test::WaitUntil;
using parrox::test::XServerSession;
namespace x11 = parrox::test::x11;

// A loaded machine can take its time to map, stack and focus a window.
constexpr auto kWindowLimit = std::chrono::seconds(60);
const char kShotsVariable[] = "PARROX_X11_SHOTS";
const char kManagerVariable[] = "PARROX_X11_MANAGER";

// The offscreen platform knows nothing of stacking or of the focus between windows, so the
// windows are checked under a real X server: this test starts one (bare, and with openbox) and
// runs the checks below in a child process on it, which writes one screenshot per window.
class RealXServer : public ::testing::TestWithParam<XServerSession::WindowManager> {};

TEST_P(RealXServer, EveryBoxOpensOnTopWithTheFocusAndItsKeysCloseIt)
{
    const bool openbox = GetParam() == XServerSession::WindowManager::Openbox;
    XServerSession session(GetParam());
    ASSERT_FALSE(session.Display().isEmpty()) << "Xvfb and openbox start";
    const QString shots = QDir(QCoreApplication::applicationDirPath())
                              .absoluteFilePath(QStringLiteral("screenshots/") +
                                                (openbox ? QStringLiteral("openbox") : QStringLiteral("bare")));
    ASSERT_TRUE(QDir().mkpath(shots));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), session.Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kShotsVariable), shots);
    if (openbox) {
        environment.insert(QString::fromLatin1(kManagerVariable), QStringLiteral("openbox"));
    }
    QProcess checks;
    checks.setProcessEnvironment(environment);
    checks.setProcessChannelMode(QProcess::MergedChannels);
    checks.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UnderX.*")});
    QByteArray output;
    ASSERT_TRUE(WaitUntil(
        [&] {
            output += checks.readAll();
            return checks.state() == QProcess::NotRunning;
        },
        std::chrono::minutes(8)))
        << output.toStdString();
    output += checks.readAll();
    EXPECT_EQ(checks.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(checks.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, RealXServer,
                         ::testing::Values(XServerSession::WindowManager::None, XServerSession::WindowManager::Openbox),
                         [](const auto& info) {
                             return info.param == XServerSession::WindowManager::None ? "Bare" : "Openbox";
                         });

// The checks themselves, which run only in the child process on the X server.
class UnderX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kShotsVariable) || !x11::Available()) {
            GTEST_SKIP() << "runs on the X server that RealXServer starts";
        }
        if (qEnvironmentVariableIsSet(kManagerVariable)) {
            ASSERT_TRUE(WaitUntil(x11::WindowManagerRunning, kWindowLimit));
        }
        ASSERT_TRUE(folder.isValid());
        // As the program does, so that the screenshots show what an operator sees.
        qtRussian = LoadQtRussian();
        if (qtRussian) {
            QCoreApplication::installTranslator(qtRussian.get());
        }
        windows = std::make_unique<BotWindows>(std::filesystem::path(folder.path().toStdString()));
        windows->exitfrm->SetProcessEnd([] {});
        Main().show();
        Main().activateWindow();
        // A window manager may refuse a program the focus that it asks for late, as on a loaded
        // machine; there the operator's own click (a pager's request) brings the window forward.
        ASSERT_TRUE(WaitUntil(
            [this] {
                if (WaitUntil([this] { return x11::HasInputFocus(&Main()); }, std::chrono::seconds(5))) {
                    return true;
                }
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowactivate"), QString::number(Main().winId())});
                return false;
            },
            kWindowLimit));
        ASSERT_TRUE(OnTopWithFocus(&Main()));
    }

    Tmainfrm& Main() { return *windows->mainfrm; }

    std::vector<const QWidget*> OurWindows() const
    {
        std::vector<const QWidget*> ours;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                ours.push_back(window);
            }
        }
        return ours;
    }

    bool OnTopWithFocus(const QWidget* window)
    {
        return WaitUntil([&] { return x11::IsOnTopOf(window, OurWindows()) && x11::HasInputFocus(window); },
                         kWindowLimit);
    }

    // A real key press through the X server (XTEST), which goes to the window with the input focus.
    static void Press(const char* key)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)}), 0);
    }

    // Runs xdotool while the program goes on taking its events, as it would under a real pointer.
    static void RunWhileTheProgramRuns(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, kWindowLimit));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    // A real click (XTEST) on the main window, away from `dialog`, as an operator who looks for the
    // way back would make; the window manager and the program get a moment to act on it.
    void ClickMainWindowBeside(const QWidget* dialog)
    {
        const QPoint at = Main().mapToGlobal(QPoint(12, Main().height() - 12));
        ASSERT_FALSE(dialog->frameGeometry().contains(at));
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                     QStringLiteral("click"), QStringLiteral("1")}),
                  0);
        QTest::qWait(1000);
    }

    // The whole screen as the X server shows it.
    static void Shoot(const char* name)
    {
        QApplication::processEvents();
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QString path = qEnvironmentVariable(kShotsVariable) + QStringLiteral("/%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(screen.save(path)) << path.toStdString();
    }

    static QMessageBox* ShownBox()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    // Opens a window, checks it is on top with the focus, a transient of the main window that a
    // click on the main window does not bury, photographs it and closes it with a key.
    void Visit(const char* name, const std::function<void()>& open, const std::function<QWidget*()>& window,
               const char* key)
    {
        open();
        QWidget* shown = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (shown = window()) != nullptr; }, kWindowLimit)) << name;
        ASSERT_TRUE(OnTopWithFocus(shown)) << name;
        EXPECT_TRUE(x11::IsTransientFor(shown, &Main())) << name << " carries WM_TRANSIENT_FOR the main window";
        ClickMainWindowBeside(shown);
        ASSERT_TRUE(OnTopWithFocus(shown)) << name << ": a click on the main window leaves it on top with the focus";
        Shoot(name);
        Press(key);
        ASSERT_TRUE(WaitUntil([&] { return window() != shown || !shown->isVisible(); }, kWindowLimit)) << name;
    }

    std::unique_ptr<QTranslator> qtRussian;
    QTemporaryDir folder;
    std::unique_ptr<BotWindows> windows;
};

TEST_F(UnderX, EveryWindow)
{
    BotWindows& w = *windows;
    Shoot("main");
    Main().grid->SelectRow(1);
    const struct {
        const char* name;
        std::function<void()> open;
        QWidget* dialog;
        const char* key;
    } dialogs[] = {
        {"connection", [&] { Main().N1Click(); }, w.loginfrm.get(), "Escape"},
        {"reply-settings", [&] { Main().N23Click(); }, w.exceptionfrm.get(), "Return"},
        {"add", [&] { Main().N14Click(); }, w.addfrm.get(), "Escape"},
        {"change", [&] { Main().N13Click(); }, w.changefrm.get(), "Escape"},
        {"delete", [&] { Main().N8Click(); }, w.deletefrm.get(), "Escape"},
        {"about", [&] { Main().N11Click(); }, w.aboutfrm.get(), "Return"},
        {"exit", [&] { Main().N12Click(); }, w.exitfrm.get(), "Escape"},
    };
    for (const auto& dialog : dialogs) {
        Visit(dialog.name, dialog.open, [&] { return dialog.dialog; }, dialog.key);
        ASSERT_TRUE(OnTopWithFocus(&Main())) << dialog.name << ": the main window takes the focus back";
    }

    // A real double click on a row, which is also where the window is dragged from: it opens the
    // change dialog and leaves the window where it was.
    const QPoint placed = Main().pos();
    Visit("change-by-double-click",
          [&] {
              PhraseGrid& grid = *Main().grid;
              const QPoint at = grid.viewport()->mapToGlobal(grid.visualRect(grid.model()->index(0, 1)).center());
              ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                          {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                           QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                           QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("1")}),
                        0);
          },
          [&] { return w.changefrm->isVisible() ? w.changefrm.get() : nullptr; }, "Escape");
    ASSERT_TRUE(OnTopWithFocus(&Main()));
    EXPECT_EQ(Main().pos(), placed);
    if (x11::WindowManagerRunning()) {
        // Pressed and moved, the grid carries the window along from where the move began: the
        // first few pixels only tell a drag from a click.
        PhraseGrid& grid = *Main().grid;
        const QPoint from = grid.viewport()->mapToGlobal(grid.visualRect(grid.model()->index(0, 0)).center());
        const QPoint begun = from + QPoint(10, 5);
        const QPoint to = begun + QPoint(40, 30);
        RunWhileTheProgramRuns({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                                QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                                QString::number(begun.x()), QString::number(begun.y()), QStringLiteral("sleep"),
                                QStringLiteral("0.5"), QStringLiteral("mousemove"), QString::number(to.x()),
                                QString::number(to.y()), QStringLiteral("sleep"), QStringLiteral("0.5"),
                                QStringLiteral("mouseup"), QStringLiteral("1")});
        EXPECT_TRUE(WaitUntil([&] { return Main().pos() == placed + QPoint(40, 30); }, kWindowLimit))
            << Main().pos().x() << "," << Main().pos().y();
        ASSERT_TRUE(OnTopWithFocus(&Main()));
    }

    // The header row's phrase is already in the list: the question comes up over the add dialog.
    Visit("already-in-list",
          [&] {
              Main().N14Click();
              w.addfrm->RzEdit1->setText(QString::fromUtf8("Фраза:"));
              ASSERT_TRUE(OnTopWithFocus(w.addfrm.get()));
              Press("Return");
          },
          [&] { return w.valisfrm.get(); }, "Escape");
    ASSERT_TRUE(OnTopWithFocus(w.addfrm.get())) << "Escape leads back to the add dialog";
    Press("Escape");
    ASSERT_TRUE(OnTopWithFocus(&Main()));

    Visit("log-question", [&] { Main().N21Click(); }, [] { return static_cast<QWidget*>(ShownBox()); }, "Escape");
    ASSERT_TRUE(OnTopWithFocus(&Main()));

    // The responder's texts, as a phrase beyond the answered rows brings them up.
    Visit("row-limit-box",
          [&] {
              Main().ShowRowLimitBox(
                  Utf8ToAnsi("Внимание сработало ограничение !"),
                  Utf8ToAnsi("Извините , но Вы не можете работать со списком в котором более 1000 фраз !\n\r"
                             "Обратитесь к разработчику !"));
          },
          [] { return static_cast<QWidget*>(ShownBox()); }, "Return");
    ASSERT_TRUE(OnTopWithFocus(&Main()));

    Visit("error-box",
          [&] {
              Main().N1Click();
              w.loginfrm->RzEdit1->clear();
              ASSERT_TRUE(OnTopWithFocus(w.loginfrm.get()));
              Press("Return");
          },
          [] { return static_cast<QWidget*>(ShownBox()); }, "Return");
    ASSERT_TRUE(OnTopWithFocus(&Main()));
}

}  // namespace
