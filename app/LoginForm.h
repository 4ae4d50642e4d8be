#pragma once

#include "app/BorderlessDialog.h"
#include "common/ICQTypes.h"

#include <string>

class FlatButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The connection settings: UIN, password, login server and an optional proxy: its address, kind,
// user name and masked password, and for the HTTP tunnel the gateway. "Подключиться" hands them
// to the main window's client and starts the login.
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

    explicit Tloginfrm(DialogHost& host);

    // The UIN edit's text as typed (Windows-1251), which the caption shows after a login.
    std::string UinText() const;
    // Shows the client's proxy in the frame, the box checked when it uses one.
    void ShowClientProxy();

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

    // Whether the proxy resolves the server's name: always, except for a SOCKS4 proxy without
    // the 4a form that the command line named.
    bool proxyResolve = true;
    bool ApplyServer();
    bool ApplyProxy();
};
