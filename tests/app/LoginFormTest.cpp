/*
 * Tests the connection dialog that the main window opens. It covers the dialog's starting fields
 * and how Connect parses the UIN, password, server and proxy fields into the client and starts a
 * login. It also covers how texts that are not numbers stop the connect with an error box, and how
 * Cancel leaves the client untouched. The fixture opens the dialog through the main window's menu
 * handler and sets an unreachable server. Tests that change the options call Restart and then read
 * a fresh dialog.
 */
#include "BotWindowsFixture.h"

#include "app/FlatButton.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// The client is pointed at a port where nothing listens: a login that starts goes nowhere.
class ConnectionDialog : public BotWindowsFixture {
protected:
    void SetUp() override
    {
        BotWindowsFixture::SetUp();
        // Opening the dialog disables the main window until the dialog closes, which several tests
        // check.
        Main().N1Click();
        windows->loginfrm->ServerEdit->setText(QStringLiteral("127.0.0.1:9"));
    }
    Tloginfrm& Dialog() { return *windows->loginfrm; }
    TICQClient& Client() { return Session().Client(); }
    // Connect is the dialog's first button; Cancel is EncartaButton2.
    void Connect() { Click(Dialog().EncartaButton1); }
};

TEST_F(ConnectionDialog, StartsEmptyWithAMaskedPasswordAndTheClientsServer)
{
    // Restart gives a dialog that N1Click has not opened, so the fixture's server text is gone and
    // the defaults show.
    Restart();
    const Tloginfrm& fresh = Dialog();
    EXPECT_EQ(fresh.RzEdit1->text(), QString());
    EXPECT_EQ(fresh.RzEdit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(fresh.ServerEdit->text(), QStringLiteral("login.icq.com:5190"));
    EXPECT_FALSE(fresh.RzCheckBox1->isChecked());
    EXPECT_TRUE(fresh.RzGroupBox1->isHidden());
    EXPECT_EQ(fresh.Edit1->text(), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(fresh.Edit2->text(), QStringLiteral("8080"));

    // A server from the options is shown in the field and is already set on the client before any
    // connect.
    options.server = ServerAddress{"10.0.0.1", 5191};
    Restart();
    EXPECT_EQ(Dialog().ServerEdit->text(), QStringLiteral("10.0.0.1:5191"));
    EXPECT_EQ(Client().ICQServer, "10.0.0.1");
}

TEST_F(ConnectionDialog, ConnectHandsUinPasswordAndServerToTheClientAndStartsTheLogin)
{
    EXPECT_FALSE(Main().isEnabled());
    // The leading blank is dropped when the UIN is read as a number but kept for the caption, as
    // the last check shows.
    Dialog().RzEdit1->setText(QStringLiteral(" 123456"));
    Dialog().RzEdit2->setText(QStringLiteral("пароль"));
    Connect();

    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Client().UIN, 123456u);
    EXPECT_EQ(Client().Password, "\xEF\xE0\xF0\xEE\xEB\xFC");
    EXPECT_EQ(Client().ICQServer, "127.0.0.1");
    EXPECT_EQ(Client().ICQPort, 9);
    EXPECT_EQ(Client().ProxyHost, "") << "no proxy field is touched without the check box";
    EXPECT_FALSE(Client().ProxyResolve);
    EXPECT_EQ(Session().Connection().uinText, " 123456") << "the caption will show the UIN as typed";
}

TEST_F(ConnectionDialog, ConnectSignsTheBotOnAndTheCaptionShowsTheUinAsTyped)
{
    // A local test server that accepts this one account lets the whole sign-on run.
    parrox::test::OscarTestServer server;
    server.AcceptAccount(4242, "pw");
    Dialog().ServerEdit->setText(QStringLiteral("127.0.0.1:%1").arg(server.LoginPort()));
    Dialog().RzEdit1->setText(QStringLiteral("  4242"));
    Dialog().RzEdit2->setText(QStringLiteral("pw"));
    Connect();

    // First waits for the server to see one ready client, then for the caption to show the online
    // state with the UIN as typed, padding included.
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }));
    ASSERT_TRUE(parrox::test::WaitUntil([this] {
        return Main().windowTitle() == QStringLiteral("Parrox by " PARROX_WEB_ADDRESS "   Номер бота #   4242 — в сети");
    })) << Main().windowTitle().toStdString();
    // Exactly one login packet, so Connect starts one login and no more.
    EXPECT_EQ(server.LoginPackets(), 1);
}

// The fields sit at fixed places sized for the dialog's small face; a field in the default face
// is cut off by the next one.
TEST_F(ConnectionDialog, EveryFieldAndTheProxyFramesFieldsUseTheDialogsFace)
{
    // Ticking the box shows the proxy frame, so its fields are among the children checked.
    Dialog().RzCheckBox1->click();
    const QFontInfo face(Dialog().font());
    for (QWidget* field : Dialog().findChildren<QWidget*>()) {
        // Top-level windows, widgets of other windows and Qt's inner parts named with "qt_" are
        // skipped, so only the dialog's own fields must match its face.
        if (field->isWindow() || field->window() != &Dialog() || field->objectName().startsWith(QStringLiteral("qt_"))) {
            continue;
        }
        const QFontInfo shown(field->font());
        EXPECT_EQ(shown.family(), face.family()) << field->metaObject()->className();
        EXPECT_EQ(shown.pixelSize(), face.pixelSize()) << field->metaObject()->className();
    }
}

TEST_F(ConnectionDialog, ProxyFieldsKeepTheLow16BitsOfThePort)
{
    Dialog().RzCheckBox1->click();
    EXPECT_TRUE(Dialog().RzGroupBox1->isVisible());
    Dialog().Edit1->setText(QStringLiteral("10.1.2.3"));
    // 70000 does not fit in 16 bits: 70000 − 65536 = 4464, which is what the client keeps.
    Dialog().Edit2->setText(QStringLiteral("70000"));
    Dialog().RzEdit1->setText(QStringLiteral("1"));
    Connect();

    // Resolving is set here although the kind is SOCKS4, while a SOCKS4 proxy given in the options
    // keeps it off.
    EXPECT_TRUE(Client().ProxyResolve);
    EXPECT_EQ(Client().ProxyHost, "10.1.2.3");
    EXPECT_EQ(Client().ProxyPort, 4464);
    EXPECT_EQ(Client().ProxyType, P_SOCKS4) << "the first kind the box offers";
    // No user was typed, so no authentication is asked for.
    EXPECT_FALSE(Client().ProxyAuth);
}

// One entry of the proxy kind box: its index, the kind the client gets, and whether the gateway
// field shows.
struct KindCase {
    int index;
    TProxyType type;
    bool gatewayShown;
};

TEST_F(ConnectionDialog, ProxyKindUserAndMaskedPasswordReachTheClient)
{
    Dialog().RzCheckBox1->click();
    EXPECT_EQ(Dialog().ProxyPasswordEdit->echoMode(), QLineEdit::Password);
    Dialog().RzEdit1->setText(QStringLiteral("1"));
    Dialog().ProxyUserEdit->setText(QStringLiteral("bob"));
    Dialog().ProxyPasswordEdit->setText(QStringLiteral("пароль"));
    Dialog().GatewayEdit->setText(QStringLiteral("gw.example"));
    // Only HTTP, the last kind, shows the gateway field, and only with it does the typed gateway
    // reach the client. The other kinds leave the client's default gateway.
    const KindCase cases[] = {{0, P_SOCKS4, false}, {1, P_SOCKS5, false}, {2, P_HTTPS, false}, {3, P_HTTP, true}};
    for (const KindCase& c : cases) {
        // Each case reopens the dialog, because Connect hides it.
        Main().N1Click();
        Dialog().ProxyKindBox->setCurrentIndex(c.index);
        EXPECT_EQ(Dialog().GatewayEdit->isVisible(), c.gatewayShown) << c.index;
        Connect();
        EXPECT_EQ(Client().ProxyType, c.type) << c.index;
        EXPECT_TRUE(Client().ProxyAuth);
        EXPECT_EQ(Client().ProxyUserID, "bob");
        EXPECT_EQ(Client().ProxyPass, "\xEF\xE0\xF0\xEE\xEB\xFC");
        EXPECT_EQ(Client().ICQServerViaHTTP, c.gatewayShown ? "gw.example" : "http.proxy.icq.com") << c.index;
    }
}

TEST_F(ConnectionDialog, UncheckedBoxConnectsDirectlyAndKeepsTheProxyFields)
{
    Dialog().RzCheckBox1->click();
    Dialog().ProxyKindBox->setCurrentIndex(2);
    Dialog().Edit1->setText(QStringLiteral("10.1.2.3"));
    Dialog().ProxyUserEdit->setText(QStringLiteral("bob"));
    Dialog().RzEdit1->setText(QStringLiteral("1"));
    Connect();
    // The second connect, with the box unchecked again, sets no proxy kind but leaves the host,
    // user and chosen kind from the first one.
    Main().N1Click();
    Dialog().RzCheckBox1->click();
    Connect();
    EXPECT_EQ(Client().ProxyType, P_NONE);
    EXPECT_EQ(Client().ProxyHost, "10.1.2.3");
    EXPECT_EQ(Client().ProxyUserID, "bob");
    EXPECT_EQ(Dialog().ProxyKindBox->currentIndex(), 2);
}

TEST_F(ConnectionDialog, CommandLineProxyIsShownAndKeptByConnect)
{
    // A proxy and a gateway from the options fill the proxy frame and tick its box at start.
    options.proxy = ProxySetting{P_SOCKS4, false, "127.0.0.1", 1080, "bob", "pw"};
    options.gateway = "gw.example";
    Restart();
    Main().N1Click();
    // The fresh dialog from Restart lost the fixture's unreachable server, so it is set again.
    Dialog().ServerEdit->setText(QStringLiteral("127.0.0.1:9"));
    EXPECT_TRUE(Dialog().RzCheckBox1->isChecked());
    EXPECT_EQ(Dialog().Edit1->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Dialog().Edit2->text(), QStringLiteral("1080"));
    EXPECT_EQ(Dialog().ProxyUserEdit->text(), QStringLiteral("bob"));
    EXPECT_EQ(Dialog().GatewayEdit->text(), QStringLiteral("gw.example"));
    Dialog().RzEdit1->setText(QStringLiteral("1"));
    Connect();
    EXPECT_EQ(Client().ProxyType, P_SOCKS4);
    EXPECT_FALSE(Client().ProxyResolve) << "plain SOCKS4 stays plain";
    EXPECT_EQ(Client().ProxyPass, "pw");
    EXPECT_EQ(Client().ICQServerViaHTTP, "gw.example");
}

TEST_F(ConnectionDialog, ProxyCheckBoxLeavesTheDialogAtOneHeightEitherWay)
{
    // After the first click the height stays kHeightAfterProxyClick whether the frame shows or
    // not.
    EXPECT_EQ(Dialog().height(), Tloginfrm::kHeight);
    Dialog().RzCheckBox1->click();
    EXPECT_EQ(Dialog().height(), Tloginfrm::kHeightAfterProxyClick);
    EXPECT_TRUE(Dialog().RzGroupBox1->isVisible());
    Dialog().RzCheckBox1->click();
    EXPECT_EQ(Dialog().height(), Tloginfrm::kHeightAfterProxyClick);
    EXPECT_FALSE(Dialog().RzGroupBox1->isVisible());
    EXPECT_LE(Dialog().RzGroupBox1->geometry().bottom(), Tloginfrm::kHeightAfterProxyClick) << "the frame fits";
}

TEST_F(ConnectionDialog, TextsThatAreNotNumbersStopTheConnectWithAnErrorBox)
{
    // Each case has one field that fails to parse, and its message is checked only as a prefix of
    // the box text.
    const struct {
        const char* name;
        const char* uin;
        bool proxy;
        const char* port;
        const char* server;
        const char* message;
    } cases[] = {
        {"empty uin", "", false, "8080", "127.0.0.1:9", "'' is not a valid integer value."},
        {"uin with letters", "12ab", false, "8080", "127.0.0.1:9", "'12ab' is not a valid integer value."},
        {"bad port", "77", true, "80 80", "127.0.0.1:9", "'80 80' is not a valid integer value."},
        {"bad server", "77", false, "8080", "host:port", "'host:port' is not a valid server address"},
    };
    // Values set beforehand show that a failed connect writes nothing to the client.
    Client().UIN = 5;
    Client().Password = "old";
    for (const auto& bad : cases) {
        Main().N1Click();
        Dialog().RzEdit1->setText(QString::fromUtf8(bad.uin));
        Dialog().RzEdit2->setText(QStringLiteral("new"));
        // Only the "bad port" case ticks the proxy box, so its port field is the one in question.
        Dialog().RzCheckBox1->setChecked(bad.proxy);
        Dialog().Edit2->setText(QString::fromUtf8(bad.port));
        Dialog().ServerEdit->setText(QString::fromUtf8(bad.server));
        Connect();

        // The dialog closes and the main window comes back even though the connect failed.
        EXPECT_TRUE(Main().isEnabled()) << bad.name;
        EXPECT_FALSE(Dialog().isVisible()) << bad.name;
        QMessageBox* box = ShownBox();
        ASSERT_NE(box, nullptr) << bad.name;
        EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(bad.message))) << bad.name << ": " << box->text().toStdString();
        box->close();
        EXPECT_EQ(Client().UIN, 5u) << bad.name;
        EXPECT_EQ(Client().Password, "old") << bad.name;
    }
    // Once the last box is closed, no box stays shown.
    EXPECT_TRUE(parrox::test::WaitUntil([] { return ShownBox() == nullptr; }));
}

TEST_F(ConnectionDialog, CancelGivesTheMainWindowBackAndTouchesNothing)
{
    Dialog().RzEdit1->setText(QStringLiteral("99"));
    Click(Dialog().EncartaButton2);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(Dialog().isVisible());
    // The UIN stays 0 and the server stays the client's default.
    EXPECT_EQ(Client().UIN, 0u);
    EXPECT_EQ(Client().ICQServer, "login.icq.com");
}

}  // namespace
