#pragma once

#include "app/BorderlessDialog.h"
#include "common/ICQTypes.h"

#include <optional>

class BotSession;
class FlatButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct ConnectionSettings;

// The connection settings: UIN, password, login server and an optional proxy: its address, kind,
// user name and masked password, and for the HTTP tunnel the gateway. It starts with the session's
// settings (the command line's); "Подключиться" hands the typed ones to the session, which signs on.
class Tloginfrm : public BorderlessDialog {
    Q_OBJECT
public:
    // The server line that this dialog has beyond UIN and password makes it this much higher.
    static constexpr int kServerLineHeight = 24;
    static constexpr int kHeight = 130 + kServerLineHeight;
    // The proxy frame's rows for kind, user name and password, and the tunnel's gateway.
    static constexpr int kProxyRowsHeight = 72;
    static constexpr int kHeightAfterProxyClick = 147 + kServerLineHeight + kProxyRowsHeight;
    // The kinds in the order the kind box offers them.
    static constexpr TProxyType kProxyKinds[] = {P_SOCKS4, P_SOCKS5, P_HTTPS, P_HTTP};

    Tloginfrm(DialogHost& host, BotSession& session);

    void RzCheckBox1Click();
    void EncartaButton1Click();  // connect
    void EncartaButton2Click();  // cancel

    QLabel* Label1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;  // UIN
    QLabel* Label2 = nullptr;
    QLineEdit* RzEdit2 = nullptr;  // password
    QLabel* ServerLabel = nullptr;
    QLineEdit* ServerEdit = nullptr;  // HOST or HOST:PORT
    QCheckBox* RzCheckBox1 = nullptr;
    QGroupBox* RzGroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // proxy host
    QLabel* Label4 = nullptr;
    QLineEdit* Edit2 = nullptr;  // proxy port
    QLabel* ProxyKindLabel = nullptr;
    QComboBox* ProxyKindBox = nullptr;
    QLabel* ProxyUserLabel = nullptr;
    QLineEdit* ProxyUserEdit = nullptr;
    QLabel* ProxyPasswordLabel = nullptr;
    QLineEdit* ProxyPasswordEdit = nullptr;  // masked
    QLabel* GatewayLabel = nullptr;
    QLineEdit* GatewayEdit = nullptr;  // shown for the tunnel only
    FlatButton* EncartaButton1 = nullptr;
    FlatButton* EncartaButton2 = nullptr;
    QLabel* Label5 = nullptr;

private:
    void BuildProxyFrame();
    void ShowGatewayForKind();
    // Fills the fields from the settings, the box checked when they name a proxy.
    void ShowSettings(const ConnectionSettings& settings);
    // The settings as typed, or none after the error box that names the first text that is wrong.
    std::optional<ConnectionSettings> TypedSettings();
    bool TypeProxy(ConnectionSettings& settings);

    BotSession& session_;
    // Whether the proxy resolves the server's name: always, except for a SOCKS4 proxy without
    // the 4a form that the command line named.
    bool proxyResolve = true;
};
