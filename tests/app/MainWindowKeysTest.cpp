/*
 * Exercises the main window's keys and mouse with Qt test events: grid keys, Ctrl+Q and F1 open
 * their dialog or help box, Delete and Enter act on the selected row, a double click opens the
 * change dialog, the same keys in the log open nothing, and each menu-bar letter opens its menu.
 * The MainWindowKeys fixture builds on BotWindowsFixture, adds two phrases through the add dialog
 * and puts the focus in the grid. Between keys a test hides what opened, calls DialogClosed and
 * waits for the main window to be active again, so the next key reaches the grid.
 */
#include "BotWindowsFixture.h"

#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExitForm.h"
#include "app/FlatButton.h"
#include "app/LogList.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "common/TextCodec.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <functional>

namespace {

using parrox::test::WaitUntil;

// The main window with two phrases, the second one selected, active with the focus in the grid.
class MainWindowKeys : public BotWindowsFixture {
protected:
    void SetUp() override
    {
        BotWindowsFixture::SetUp();
        AddThroughDialog(QStringLiteral("привет"), QStringLiteral("здравствуй"));
        AddThroughDialog(QStringLiteral("пока"), QStringLiteral("до встречи"));
        // Table row 0 is the fixed header row, so row 2 holds the second phrase, пока.
        Main().grid->SelectRow(2);
        Main().activateWindow();
        // Focus is set only once the window is active, and the wait on focusWidget allows for the
        // focus change arriving after setFocus returns.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        Main().grid->setFocus();
        ASSERT_TRUE(WaitUntil([this] { return QApplication::focusWidget() == Main().grid; }));
    }

    // Alt and a Cyrillic letter, as a Russian keyboard sends them to the main window.
    void PressMnemonic(const QKeySequence& key)
    {
        // Only the first combination of the sequence is used. QKeySequence::mnemonic keeps the
        // letter upper-cased as its code point, so the cast gives the capital letter and toLower
        // gives the text a keyboard sends with Alt held.
        const QKeyCombination letter = key[0];
        const QString text(QChar(static_cast<char16_t>(letter.key())));
        for (const QTest::KeyAction action : {QTest::Press, QTest::Release}) {
            QTest::sendKeyEvent(action, &Main(), letter.key(), text.toLower(), letter.keyboardModifiers());
        }
    }
};

// Each key opens what its menu item opens, with the main window disabled behind a dialog.
TEST_F(MainWindowKeys, GridAndWindowKeysOpenTheirDialogs)
{
    // The function that finds the opened widget runs only after the key, so F1's box is looked up
    // once it is shown. The keypad case sends Key_Enter with KeypadModifier, as a keypad does.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget*()> opened;
    } cases[] = {
        {"Insert", Qt::Key_Insert, Qt::NoModifier, [this] { return windows->addfrm.get(); }},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, [this] { return windows->deletefrm.get(); }},
        {"Enter", Qt::Key_Return, Qt::NoModifier, [this] { return windows->changefrm.get(); }},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, [this] { return windows->changefrm.get(); }},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, [this] { return windows->exitfrm.get(); }},
        {"F1", Qt::Key_F1, Qt::NoModifier, [] { return static_cast<QWidget*>(ShownBox()); }},
    };
    for (const auto& c : cases) {
        QTest::keyClick(Main().grid, c.key, c.modifiers);
        QWidget* opened = c.opened();
        ASSERT_NE(opened, nullptr) << c.name;
        EXPECT_TRUE(opened->isVisible()) << c.name;
        // Only the help box is a QMessageBox here; it is checked by its title and closed, while
        // every dialog must leave the main window disabled.
        if (qobject_cast<QMessageBox*>(opened) != nullptr) {
            EXPECT_EQ(opened->windowTitle(), QStringLiteral("Справка"));
            opened->close();
        } else {
            EXPECT_FALSE(Main().isEnabled()) << c.name << ": the main window waits for the dialog";
            opened->hide();
            Main().DialogClosed();
        }
        ASSERT_TRUE(WaitUntil([this] { return QApplication::activeWindow() == &Main(); })) << c.name;
        Main().grid->setFocus();
    }
}

TEST_F(MainWindowKeys, DeleteAndEnterActOnTheSelectedRow)
{
    QTest::keyClick(Main().grid, Qt::Key_Return);
    ASSERT_TRUE(windows->changefrm->isVisible());
    EXPECT_EQ(windows->changefrm->Label2->text(), QStringLiteral("пока"));
    // EncartaButton2 cancels the change, so the next part starts from the same two phrases.
    Click(windows->changefrm->EncartaButton2);

    Main().grid->SelectRow(1);
    Main().grid->setFocus();
    QTest::keyClick(Main().grid, Qt::Key_Delete);
    ASSERT_TRUE(windows->deletefrm->isVisible());
    Click(windows->deletefrm->EncartaButton1);
    // Header plus two phrases made three rows; deleting row 1, привет, leaves two, and пока moves
    // up to row 1.
    ASSERT_EQ(Main().Table().RowCount(), 2);
    EXPECT_EQ(Main().Table().Cell(PhraseTable::PhraseColumn, 1), Utf8ToAnsi("пока"));
}

TEST_F(MainWindowKeys, DoubleClickOnARowOpensTheChangeDialogForIt)
{
    PhraseGrid& grid = *Main().grid;
    // Model row 0 of the grid holds the first phrase, привет, as the expected label below bears
    // out.
    const QPoint firstRow = grid.visualRect(grid.model()->index(0, 1)).center();
    // As the window system sends it: a click, then the second press as a double click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, firstRow);
    ASSERT_TRUE(windows->changefrm->isVisible());
    EXPECT_EQ(windows->changefrm->Label2->text(), QStringLiteral("привет"));
    EXPECT_FALSE(Main().isEnabled());
}

// The grid's keys are the grid's: Delete in a log deletes no phrase.
TEST_F(MainWindowKeys, GridKeysDoNothingElsewhere)
{
    Main().Memo1->AppendLine("MSG: x");
    Main().Memo1->setFocus();
    ASSERT_TRUE(WaitUntil([this] { return QApplication::focusWidget() == Main().Memo1; }));
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Return}) {
        QTest::keyClick(Main().Memo1, key);
        EXPECT_TRUE(Main().isEnabled()) << key;
    }
    EXPECT_FALSE(windows->deletefrm->isVisible());
    EXPECT_FALSE(windows->addfrm->isVisible());
    EXPECT_FALSE(windows->changefrm->isVisible());
}

// Each menu of the bar opens with Alt and its own letter; the items of a menu have letters of
// their own too.
TEST_F(MainWindowKeys, EveryMenuOpensWithItsOwnAltLetter)
{
    // QKeySequence::mnemonic gives the Alt+letter marked by & in a text, or an empty sequence when
    // there is none; bar letters are checked against each other, item letters only within their
    // own menu.
    const QList<QAction*> bar = Main().menuBar()->actions();
    QList<QKeySequence> barKeys;
    for (QAction* item : bar) {
        const QKeySequence key = QKeySequence::mnemonic(item->text());
        ASSERT_FALSE(key.isEmpty()) << item->text().toStdString();
        EXPECT_FALSE(barKeys.contains(key)) << item->text().toStdString();
        barKeys.append(key);
        // A bar action without a menu, such as the exit item, still has its letter counted but
        // opens no menu here.
        if (item->menu() == nullptr) {
            continue;
        }
        QList<QKeySequence> itemKeys;
        for (const QAction* entry : item->menu()->actions()) {
            if (entry->isSeparator()) {
                continue;
            }
            const QKeySequence entryKey = QKeySequence::mnemonic(entry->text());
            EXPECT_FALSE(entryKey.isEmpty()) << entry->text().toStdString();
            EXPECT_FALSE(itemKeys.contains(entryKey)) << entry->text().toStdString();
            itemKeys.append(entryKey);
        }
        PressMnemonic(key);
        EXPECT_TRUE(WaitUntil([&] { return item->menu()->isVisible(); })) << item->text().toStdString();
        // The menu is closed and the main window made active again, so the next Alt letter goes to
        // the bar and not to the closed popup.
        item->menu()->close();
        Main().activateWindow();
        ASSERT_TRUE(WaitUntil([this] { return QApplication::activeWindow() == &Main(); }));
    }
    // The last bar letter is expected to be the exit item's, which opens the exit dialog directly.
    PressMnemonic(barKeys.last());
    EXPECT_TRUE(windows->exitfrm->isVisible()) << "the exit item sits on the bar itself";
}

}  // namespace
