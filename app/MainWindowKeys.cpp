/*
 * Binds the main window's keys to the same Tmainfrm commands its menus run. Each key is a
 * QShortcut that calls a member through a pointer to member. Insert and Delete fire only while the
 * grid has focus, and F1 and Ctrl+Q fire anywhere in the window.
 */
#include "app/MainWindowKeys.h"

#include "app/MainForm.h"
#include "app/PhraseGrid.h"

#include <QKeySequence>
#include <QShortcut>

namespace {

void Bind(Tmainfrm& window, QWidget* scope, Qt::ShortcutContext context, const QKeySequence& key,
          void (Tmainfrm::*command)())
{
    // The shortcut is a child of `scope` and dies with it. Using the window as the connection's
    // context ends the call when the window goes.
    auto* shortcut = new QShortcut(key, scope);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window, command] { (window.*command)(); });
}

}  // namespace

void BindMainWindowKeys(Tmainfrm& window)
{
    Bind(window, window.grid, Qt::WidgetShortcut, QKeySequence(Qt::Key_Insert), &Tmainfrm::N14Click);
    Bind(window, window.grid, Qt::WidgetShortcut, QKeySequence(Qt::Key_Delete), &Tmainfrm::N8Click);
    // A view activates its current row on Enter and on a double click.
    QObject::connect(window.grid, &PhraseGrid::activated, &window, [&window] { window.N13Click(); });
    Bind(window, &window, Qt::WindowShortcut, QKeySequence(Qt::Key_F1), &Tmainfrm::N10Click);
    Bind(window, &window, Qt::WindowShortcut, QKeySequence(Qt::CTRL | Qt::Key_Q), &Tmainfrm::N12Click);
}
