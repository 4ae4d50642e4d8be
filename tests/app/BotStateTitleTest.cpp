/*
 * Checks that the main window's title follows the session's state against a local OSCAR test
 * server: the start caption before any sign-on, a connecting suffix, the bot's number with an
 * online suffix once signed on, and a no-connection suffix after the server drops or refuses the
 * password. With PARROX_STATE_SHOTS set, each state is also saved as a picture.
 */
#include "BotWindowsFixture.h"

#include "app/MainForm.h"
#include "bot/ConnectionSettings.h"
#include "support/OscarTestServer.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

using parrox::test::OscarTestServer;
using parrox::test::WaitUntil;

constexpr uint32_t BotUin = 4242;
const QString kStartCaption = QStringLiteral("Parrox by " PARROX_WEB_ADDRESS);
// The number appears only once a sign-on has succeeded; a password refused before that keeps the
// plain start caption.
const QString kNumberCaption = kStartCaption + QStringLiteral("   Номер бота # 4242");

// The window on a session that signs on to the test server as BotUin.
class StateInTheTitle : public BotWindowsFixture {
protected:
    void SetUp() override
    {
        // These options are filled before the base SetUp because its Restart builds the session
        // from them.
        server.AcceptAccount(BotUin, "pw");
        options.server = ServerAddress{"127.0.0.1", server.LoginPort()};
        options.uin = BotUin;
        options.password = "pw";
        BotWindowsFixture::SetUp();
    }

    void SignOnWithPassword(const std::string& password)
    {
        // Copies the current settings so only the password differs from the accepted account.
        ConnectionSettings settings = Session().Connection();
        settings.password = password;
        Session().SignOn(settings);
    }

    bool TitleBecomes(const QString& title)
    {
        return WaitUntil([&] { return Main().windowTitle() == title; });
    }

    // With PARROX_STATE_SHOTS naming a folder, the window is saved there as the screen shows it:
    // on a real X server with a window manager, its title bar included.
    void Shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("PARROX_STATE_SHOTS");
        if (folder.isEmpty()) {
            return;
        }
        // The wait lets the window repaint; the offscreen platform has no screen to grab from, so
        // there the widget paints itself without a title bar.
        QTest::qWait(500);
        const QRect frame = Main().frameGeometry();
        const QPixmap shot =
            QGuiApplication::platformName() == QStringLiteral("offscreen")
                ? Main().grab()
                : Main().screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(shot.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    OscarTestServer server;
};

TEST_F(StateInTheTitle, BeforeTheFirstSignOnTheTitleIsTheStartCaption)
{
    EXPECT_EQ(Main().windowTitle(), kStartCaption);
}

TEST_F(StateInTheTitle, SigningOnThenSignedOnThenTheServerGone)
{
    // The first sign-on is checked for the connecting suffix right after the call; the hello is
    // turned back on before the second, which must reach online.
    server.SetLoginHello(false);
    Session().SignOn();
    EXPECT_EQ(Main().windowTitle(), kStartCaption + QStringLiteral(" — подключение…"));
    Shot(QStringLiteral("signing-on"));

    server.SetLoginHello(true);
    Session().SignOn();
    ASSERT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — в сети"))) << Main().windowTitle().toStdString();
    Shot(QStringLiteral("signed-on"));

    server.DropConnections();
    ASSERT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — нет связи"))) << Main().windowTitle().toStdString();
    Shot(QStringLiteral("server-gone"));

    SignOnWithPassword("pw");
    // After the loss, the title keeps the number while connecting again.
    EXPECT_EQ(Main().windowTitle(), kNumberCaption + QStringLiteral(" — подключение…")) << "the number stays";
    EXPECT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — в сети"))) << Main().windowTitle().toStdString();
}

// A refused password must not leave the window looking as if the bot were signed on, also after an
// earlier session that did sign on.
TEST_F(StateInTheTitle, ARefusedPasswordShowsNoConnection)
{
    SignOnWithPassword("wrong");
    ASSERT_TRUE(TitleBecomes(kStartCaption + QStringLiteral(" — нет связи"))) << Main().windowTitle().toStdString();
    Shot(QStringLiteral("password-refused"));

    SignOnWithPassword("pw");
    ASSERT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — в сети")));
    // A refusal after a successful session keeps the number but still shows no connection.
    SignOnWithPassword("wrong");
    EXPECT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — нет связи"))) << Main().windowTitle().toStdString();
}

TEST_F(StateInTheTitle, WithReconnectAnEndedSessionWaitsWithoutConnection)
{
    // The reconnect option takes effect only through Restart, because the session reads `options`
    // when it is built.
    options.reconnect = true;
    Restart();
    Session().SignOn();
    ASSERT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — в сети")));
    server.DropConnections();
    ASSERT_TRUE(TitleBecomes(kNumberCaption + QStringLiteral(" — нет связи"))) << Main().windowTitle().toStdString();
    EXPECT_EQ(Session().State(), BotState::WaitingToSignOnAgain);
}

}  // namespace
