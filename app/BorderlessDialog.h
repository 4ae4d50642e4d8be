#pragma once

#include <QWidget>

#include <functional>

class DialogHost;
class FlatButton;
class QLabel;

// The look and the ways of every dialog of the bot: a borderless black window that stays above
// the main window, is centred each time it is shown, and hands the main window back when one of
// its buttons closes it.
class BorderlessDialog : public QWidget {
    Q_OBJECT
public:
    enum class Centre { OnHost, OnScreen };

    // Shows the dialog in front. The window that opens it has already disabled itself.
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

    // Hides the dialog and gives the main window back.
    void CloseToHost();

    void showEvent(QShowEvent* event) override;

private:
    DialogHost& host_;
    Centre centre_;
};
