#pragma once

#include <QWidget>

#include <functional>

class DialogHost;
class FlatButton;
class QLabel;

// The look and the ways of every dialog of the bot: a borderless black window that stays above
// the main window, is centred each time it is shown, and hands the main window back when one of
// its buttons closes it. Enter presses the button that has the focus, or else the confirming
// one; Escape presses the cancelling one.
class BorderlessDialog : public QWidget {
    Q_OBJECT
public:
    enum class Centre { OnHost, OnScreen };

    // Shows the dialog in front, with the focus in its first field. The window that opens it has
    // already disabled itself.
    void Open();

protected:
    BorderlessDialog(DialogHost& host, const QString& caption, Centre centre = Centre::OnHost);

    DialogHost& Host() { return host_; }

    // A black plate with rounded corners fills the window; its white corners are transparent.
    // Returns the label that shows the plate.
    QLabel* LayPlate(QSize size);
    // The centred question of the small plates (290 x 85).
    QLabel* PlaceQuestion(const QString& text);
    FlatButton* AddButton(QWidget* parent, const QString& caption, const QRect& geometry, std::function<void()> click);

    // The field that takes the focus when the dialog opens, and the buttons that Enter and Escape
    // press; a dialog with one button gives it for both.
    void SetKeys(QWidget* firstField, FlatButton* confirm, FlatButton* cancel);

    // Hides the dialog and gives the main window back.
    void CloseToHost();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogHost& host_;
    Centre centre_;
    QWidget* firstField_ = nullptr;
    FlatButton* confirm_ = nullptr;
    FlatButton* cancel_ = nullptr;
};
