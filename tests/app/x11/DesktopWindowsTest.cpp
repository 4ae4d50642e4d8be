#include "X11Windows.h"
#include "XServerSession.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/BotWindows.h"
#include "bot/BotSession.h"
#include "bot/CommandLine.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "app/QtTranslations.h"
#include "app/ValisForm.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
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
        CommandLineOptions options;
        options.dataDir = folder.path().toStdString();
        session = std::make_unique<BotSession>(options);
        windows = std::make_unique<BotWindows>(*session);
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

    // Opens a window, checks it is on top with the focus, photographs it and closes it with a key.
    void Visit(const char* name, const std::function<void()>& open, const std::function<QWidget*()>& window,
               const char* key)
    {
        open();
        QWidget* shown = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (shown = window()) != nullptr; }, kWindowLimit)) << name;
        ASSERT_TRUE(OnTopWithFocus(shown)) << name;
        Shoot(name);
        Press(key);
        ASSERT_TRUE(WaitUntil([&] { return window() != shown || !shown->isVisible(); }, kWindowLimit)) << name;
    }

    std::unique_ptr<QTranslator> qtRussian;
    QTemporaryDir folder;
    std::unique_ptr<BotSession> session;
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
