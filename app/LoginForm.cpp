/*
 * Runs the connection dialog: edits for UIN, password and server, a check box that shows a hidden
 * frame of proxy fields, and buttons to connect or cancel. The constructor places every widget at
 * a fixed position, builds the proxy frame, then fills all fields from the session's current
 * settings. On connect, the dialog first closes to its host. TypedSettings then starts from the
 * session's settings and reads the server, the proxy and the UIN in that order. The first text
 * that fails to parse ends the reading with an error box, and only fully read settings reach
 * session_.SignOn.
 */
#include "app/LoginForm.h"

#include "app/DialogHost.h"
#include "app/Look.h"
#include "app/StandardBoxes.h"
#include "bot/BotSession.h"
#include "bot/ConnectionSettings.h"
#include "bot/StrictInteger.h"
#include "common/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

namespace {
constexpr int kWidth = 334;
// The edits start at x 96 and are 230 wide, so their right edge is at 326, leaving 8 px inside the
// 334-wide dialog.
constexpr int kEditX = 96;
constexpr int kEditWidth = 230;

// Quotes the field's text exactly as typed, so the box shows what StrictTextToInt rejected.
QString NotAnInteger(const QString& text)
{
    return Tloginfrm::tr("'%1' is not a valid integer value.").arg(text);
}

QString NotAServer(const QString& text)
{
    return Tloginfrm::tr("'%1' is not a valid server address (HOST or HOST:PORT).").arg(text);
}

// No layout manages these edits; the fixed geometry is their only placement.
QLineEdit* PlaceEdit(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(geometry);
    return edit;
}
}  // namespace

Tloginfrm::Tloginfrm(DialogHost& host, BotSession& session)
    : BorderlessDialog(host, tr("Настройки подключения")), session_(session)
{
    // Before any field exists: a style sheet set again later gives the fields the default face
    // instead of the dialog's.
    setStyleSheet(styleSheet() +
                  QStringLiteral("#RzGroupBox1 { border: 1px solid lime; margin-top: 6px; background: black; }"
                                 "#RzGroupBox1::title { subcontrol-origin: margin; left: 8px; color: lime; }"));
    // The height is 130 + 24 = 154 while the proxy frame is hidden; RzCheckBox1Click enlarges it.
    setFixedSize(kWidth, kHeight);

    Label1 = look::PlaceLabel(this, tr("UIN#"), 8, 10);
    RzEdit1 = PlaceEdit(this, QString(), QRect(kEditX, 8, kEditWidth, 20));
    Label2 = look::PlaceLabel(this, tr("PASSWORD#"), 8, 34);
    RzEdit2 = PlaceEdit(this, QString(), QRect(kEditX, 32, kEditWidth, 20));
    RzEdit2->setEchoMode(QLineEdit::Password);
    ServerLabel = look::PlaceLabel(this, tr("SERVER#"), 8, 58);
    ServerEdit = PlaceEdit(this, QString(), QRect(kEditX, 56, kEditWidth, 20));

    RzCheckBox1 = new QCheckBox(tr("Использовать прокси"), this);
    RzCheckBox1->setGeometry(8, 82, 150, 20);
    connect(RzCheckBox1, &QCheckBox::toggled, this, &Tloginfrm::RzCheckBox1Click);

    EncartaButton1 =
        AddButton(this, tr("Подключиться"), QRect(160, 80, 96, 22), [this] { EncartaButton1Click(); });
    EncartaButton2 =
        AddButton(this, tr("Отмена"), QRect(262, 80, 64, 22), [this] { EncartaButton2Click(); });
    SetKeys(RzEdit1, EncartaButton1, EncartaButton2);

    // The proxy frame is created after this label at nearly the same place (y 104). As a later
    // sibling it stacks above the warning and covers it when shown.
    Label5 = new QLabel(tr("Внимание если UIN или пароль неверны ,\r\n"
                           " то перезапустите программу во избежание ошибок !"),
                        this);
    look::MakeRed(Label5, true);
    Label5->setGeometry(8, 110, 320, 30);

    // Must come before ShowSettings and the tab order, which both use the frame's fields.
    BuildProxyFrame();
    ShowSettings(session_.Connection());
    // The proxy fields follow the check box in the chain. Qt skips them while they are hidden.
    setTabOrder(RzEdit1, RzEdit2);
    setTabOrder(RzEdit2, ServerEdit);
    setTabOrder(ServerEdit, RzCheckBox1);
    setTabOrder(RzCheckBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, ProxyKindBox);
    setTabOrder(ProxyKindBox, ProxyUserEdit);
    setTabOrder(ProxyUserEdit, ProxyPasswordEdit);
    setTabOrder(ProxyPasswordEdit, GatewayEdit);
}

void Tloginfrm::BuildProxyFrame()
{
    auto* frame = new QGroupBox(tr("Настройки прокси"), this);
    // In the dialog's style sheet: one of the frame's own would give its fields the default face.
    frame->setObjectName(QStringLiteral("RzGroupBox1"));
    // The frame is 48 + 72 = 120 high, from y 104 to 224. That fits under the enlarged height of
    // 147 + 24 + 72 = 243.
    frame->setGeometry(4, 104, 326, 48 + kProxyRowsHeight);
    RzGroupBox1 = frame;
    Label3 = look::PlaceLabel(frame, tr("IP"), 10, 22);
    // These starting texts stay in place when the settings name no proxy or a kind that the box
    // does not offer.
    Edit1 = PlaceEdit(frame, QStringLiteral("255.255.255.255"), QRect(28, 20, 140, 20));
    Label4 = look::PlaceLabel(frame, tr("Порт"), 180, 22);
    Edit2 = PlaceEdit(frame, QStringLiteral("8080"), QRect(214, 20, 100, 20));
    ProxyKindLabel = look::PlaceLabel(frame, tr("Тип"), 10, 46);
    ProxyKindBox = new QComboBox(frame);
    ProxyKindBox->addItems({QStringLiteral("SOCKS4"), QStringLiteral("SOCKS5"), QStringLiteral("HTTPS"),
                            tr("HTTP-туннель")});
    ProxyKindBox->setGeometry(56, 44, 112, 20);
    connect(ProxyKindBox, &QComboBox::currentIndexChanged, this, &Tloginfrm::ShowGatewayForKind);
    ProxyUserLabel = look::PlaceLabel(frame, tr("Логин"), 10, 70);
    ProxyUserEdit = PlaceEdit(frame, QString(), QRect(56, 68, 112, 20));
    ProxyPasswordLabel = look::PlaceLabel(frame, tr("Пароль"), 176, 70);
    ProxyPasswordEdit = PlaceEdit(frame, QString(), QRect(228, 68, 86, 20));
    ProxyPasswordEdit->setEchoMode(QLineEdit::Password);
    GatewayLabel = look::PlaceLabel(frame, tr("Шлюз"), 10, 94);
    GatewayEdit = PlaceEdit(frame, QString(), QRect(56, 92, 258, 20));
    // Called once by hand so the gateway row matches the first kind before any change signal
    // fires.
    ShowGatewayForKind();
    // A frame under the dialog's style sheet does not hand the dialog's face down to its fields.
    for (QWidget* field : frame->findChildren<QWidget*>()) {
        field->setFont(font());
    }
    // Hidden until the check box is ticked, whether by the user or by ShowSettings.
    frame->hide();
}

void Tloginfrm::ShowGatewayForKind()
{
    // The box always holds four items, so the index (0 to 3) picks the matching entry of
    // kProxyKinds. Only the fourth item, the HTTP tunnel, shows the gateway.
    const bool tunnel = kProxyKinds[ProxyKindBox->currentIndex()] == P_HTTP;
    GatewayLabel->setVisible(tunnel);
    GatewayEdit->setVisible(tunnel);
}

void Tloginfrm::ShowSettings(const ConnectionSettings& settings)
{
    RzEdit1->setText(AnsiToQString(settings.uinText));
    RzEdit2->setText(AnsiToQString(settings.password));
    ServerEdit->setText(AnsiToQString(ServerAddressText(settings.server)));
    // Starting at the end means "no proxy". A proxy of a kind not in kProxyKinds also leaves it at
    // the end, so the box stays unchecked.
    const auto* kind = std::end(kProxyKinds);
    if (settings.proxy) {
        const ProxySetting& proxy = *settings.proxy;
        kind = std::find(std::begin(kProxyKinds), std::end(kProxyKinds), proxy.type);
        if (kind != std::end(kProxyKinds)) {
            ProxyKindBox->setCurrentIndex(static_cast<int>(kind - std::begin(kProxyKinds)));
            Edit1->setText(AnsiToQString(proxy.host));
            Edit2->setText(QString::number(proxy.port));
            ProxyUserEdit->setText(AnsiToQString(proxy.user));
            ProxyPasswordEdit->setText(AnsiToQString(proxy.password));
            // No field shows this flag. It is kept here so that TypeProxy can write it back
            // unchanged.
            proxyResolve = proxy.resolveByProxy;
        }
    }
    // The gateway is filled even without a proxy, so a later switch to the tunnel shows the stored
    // value.
    GatewayEdit->setText(AnsiToQString(settings.gateway));
    // Checking emits toggled and runs RzCheckBox1Click. Leaving the box unchecked emits nothing,
    // so the dialog keeps its short height.
    RzCheckBox1->setChecked(kind != std::end(kProxyKinds));
}

void Tloginfrm::RzCheckBox1Click()
{
    // The height is set on either toggle and never set back, so after unchecking, the dialog stays
    // tall with the frame hidden.
    setFixedHeight(kHeightAfterProxyClick);
    RzGroupBox1->setVisible(RzCheckBox1->isChecked());
}

std::optional<ConnectionSettings> Tloginfrm::TypedSettings()
{
    // Starting from the session's settings carries over every value this dialog does not edit.
    ConnectionSettings typed = session_.Connection();
    // The server is read before the proxy and the UIN, so its error box takes precedence over
    // theirs.
    const auto server = ParseServerAddress(QStringToAnsi(ServerEdit->text()));
    if (!server) {
        ShowErrorBox(Host().HostWindow(), NotAServer(ServerEdit->text()));
        return std::nullopt;
    }
    typed.server = *server;
    if (!TypeProxy(typed)) {
        return std::nullopt;
    }
    const auto uin = StrictTextToInt(QStringToAnsi(RzEdit1->text()));
    if (!uin) {
        ShowErrorBox(Host().HostWindow(), NotAnInteger(RzEdit1->text()));
        return std::nullopt;
    }
    typed.uin = static_cast<uint32_t>(*uin);
    // The UIN text is kept as typed beside its number, and ShowSettings shows that text.
    typed.uinText = QStringToAnsi(RzEdit1->text());
    typed.password = QStringToAnsi(RzEdit2->text());
    return typed;
}

// Unchecked, the bot connects directly; the tunnel's gateway is taken only for the tunnel.
bool Tloginfrm::TypeProxy(ConnectionSettings& settings)
{
    if (!RzCheckBox1->isChecked()) {
        // Only the proxy is dropped; the gateway keeps its previous value.
        settings.proxy.reset();
        return true;
    }
    const auto port = StrictTextToInt(QStringToAnsi(Edit2->text()));
    if (!port) {
        ShowErrorBox(Host().HostWindow(), NotAnInteger(Edit2->text()));
        return false;
    }
    ProxySetting proxy;
    proxy.type = kProxyKinds[ProxyKindBox->currentIndex()];
    // Carries over the flag read by ShowSettings. The dialog cannot change it.
    proxy.resolveByProxy = proxyResolve;
    proxy.host = QStringToAnsi(Edit1->text());
    // Only the low 16 bits are kept: 70000 becomes 4464.
    proxy.port = static_cast<uint16_t>(static_cast<uint32_t>(*port) & 0xFFFF);
    proxy.user = QStringToAnsi(ProxyUserEdit->text());
    proxy.password = QStringToAnsi(ProxyPasswordEdit->text());
    // An empty gateway field keeps the previous gateway instead of clearing it.
    if (proxy.type == P_HTTP && !GatewayEdit->text().isEmpty()) {
        settings.gateway = QStringToAnsi(GatewayEdit->text());
    }
    settings.proxy = proxy;
    return true;
}

void Tloginfrm::EncartaButton1Click()
{
    // The dialog is already closed when an error box appears. Nothing from the typed text is
    // applied until all of it parses.
    CloseToHost();
    if (const auto typed = TypedSettings()) {
        session_.SignOn(*typed);
    }
}

void Tloginfrm::EncartaButton2Click()
{
    CloseToHost();
}
