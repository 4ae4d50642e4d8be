#include "app/StandardBoxes.h"

#include "app/Look.h"
#include "app/Pictures.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>

namespace {
const QString kProgramTitle = QStringLiteral("Parrox");

// The platform style's pictures for a box are drawn for a light surface; these are the program's.
class BoxPictureStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (which) {
        case SP_MessageBoxCritical:
            return pictures::BoxIcon(pictures::BoxPicture::Error);
        case SP_MessageBoxQuestion:
            return pictures::BoxIcon(pictures::BoxPicture::Question);
        default:
            return QProxyStyle::standardIcon(which, option, widget);
        }
    }
};

// One for the whole program; it goes with the application, after every window.
QStyle* BoxStyle()
{
    static QPointer<BoxPictureStyle> style;
    if (style == nullptr) {
        style = new BoxPictureStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// Black, lime texts and flat buttons that turn red under the pointer, like the program's own
// dialogs; `frame` is the colour of the rim.
void ApplyBoxLook(QMessageBox* box, const QColor& frame)
{
    box->setStyle(BoxStyle());
    look::ApplyDarkLook(box);
    box->setStyleSheet(QStringLiteral("QMessageBox { background: black; border: 1px solid %1; }"
                                      "QLabel { color: lime; }"
                                      "QPushButton { background: black; color: lime; border: 1px solid lime;"
                                      " padding: 3px 16px; min-width: 48px; }"
                                      "QPushButton:hover { color: red; border-color: red; }")
                           .arg(frame.name()));
}

QMessageBox* NewBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons)
{
    // No parent widget: a child window would be disabled along with a disabled owner.
    auto* box = new QMessageBox(icon, title, text, buttons);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    ApplyBoxLook(box, icon == QMessageBox::Critical ? look::kRed : look::kLime);
    // Some platforms put their light pictures on the buttons too; the captions say enough.
    for (QAbstractButton* button : box->buttons()) {
        button->setIcon(QIcon());
    }
    if (owner != nullptr) {
        look::KeepAboveOwner(box, owner);
        // Without a window manager nobody else hands the focus back when the box goes.
        QObject::connect(box, &QMessageBox::finished, owner, [owner] { owner->activateWindow(); });
    }
    return box;
}

void ShowInFront(QMessageBox* box, const QWidget* owner)
{
    box->show();
    look::CentreOn(box, owner);
    box->raise();
    box->activateWindow();
}
}  // namespace

QWidget* ShowErrorBox(QWidget* owner, const QString& text)
{
    QMessageBox* box = NewBox(owner, QMessageBox::Critical, kProgramTitle, text, QMessageBox::Ok);
    ShowInFront(box, owner);
    return box;
}

void AskYesNo(QWidget* owner, const QString& text, std::function<void()> onYes, const QString& detail)
{
    QMessageBox* box =
        NewBox(owner, QMessageBox::Question, kProgramTitle, text, QMessageBox::Yes | QMessageBox::No);
    if (!detail.isEmpty()) {
        box->setInformativeText(detail);
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, onYes = std::move(onYes)](int) {
        if (box->clickedButton() == box->button(QMessageBox::Yes)) {
            onYes();
        }
    });
    ShowInFront(box, owner);
}

QWidget* ShowPlainBox(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox* box = NewBox(owner, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    ShowInFront(box, owner);
    return box;
}
