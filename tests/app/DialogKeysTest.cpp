/*
 * Drives the dialogs with the keyboard the way an operator would. Each test starts with one pair
 * added, its row selected and the main window active; the table then counts 2 rows, so a third
 * means a second pair. Keys go to whichever widget has the focus, and HasFocus waits until both
 * the active window and the focused widget are the expected ones.
 */
#include "BotWindowsFixture.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/FlatButton.h"
#include "app/LogList.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "app/ValisForm.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

using parrox::test::WaitUntil;

class DialogKeys : public BotWindowsFixture {
protected:
    void SetUp() override
    {
        BotWindowsFixture::SetUp();
        AddThroughDialog(QStringLiteral("привет"), QStringLiteral("здравствуй"));
        // Selecting the pair's row gives delete and change something to act on; waiting for
        // activation makes the later focus checks meaningful.
        Main().grid->SelectRow(1);
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }

    // The key goes where the keyboard would send it: to the widget that has the focus.
    static void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    static bool HasFocus(QWidget* window, QWidget* widget)
    {
        return WaitUntil([&] { return QApplication::activeWindow() == window && QApplication::focusWidget() == widget; });
    }
};

// Every dialog opens with the focus in its first field (on a button where it has no field);
// Enter presses the confirming button and Escape the cancelling one, and the focus goes back to
// the main window.
TEST_F(DialogKeys, EnterConfirmsEscapeCancelsAndTheFocusComesBack)
{
    BotWindows& w = *windows;
    const struct {
        const char* name;
        std::function<void()> open;
        QWidget* dialog;
        QWidget* firstField;
        Qt::Key key;
        std::function<bool()> done;
    } cases[] = {
        {"about, Enter", [&] { Main().N11Click(); }, w.aboutfrm.get(), w.aboutfrm->EncartaButton1, Qt::Key_Return,
         [] { return true; }},
        {"about, Escape", [&] { Main().N11Click(); }, w.aboutfrm.get(), w.aboutfrm->EncartaButton1, Qt::Key_Escape,
         [] { return true; }},
        {"exit, Escape", [&] { Main().N12Click(); }, w.exitfrm.get(), w.exitfrm->EncartaButton1, Qt::Key_Escape,
         [&] { return processEnds == 0; }},
        {"delete, Escape", [&] { Main().N8Click(); }, w.deletefrm.get(), w.deletefrm->EncartaButton1, Qt::Key_Escape,
         [&] { return Main().Table().RowCount() == 2; }},
        {"change, Escape", [&] { Main().N13Click(); }, w.changefrm.get(), w.changefrm->Edit1, Qt::Key_Escape,
         [&] { return Main().Table().Cell(1, 1) == Utf8ToAnsi("здравствуй"); }},
        {"change, Enter", [&] {
             // The check expects the typed text back in lower case as the row's reply.
             Main().N13Click();
             QTest::keyClicks(w.changefrm->Edit1, QStringLiteral("Hello-World"));
         },
         w.changefrm.get(), w.changefrm->Edit1, Qt::Key_Return,
         [&] { return Main().Table().Cell(1, 1) == "hello-world"; }},
        {"add, Escape", [&] { Main().N14Click(); }, w.addfrm.get(), w.addfrm->RzEdit1, Qt::Key_Escape,
         [&] { return Main().Table().RowCount() == 2; }},
        {"add, Enter", [&] {
             // This case uses Key_Enter rather than Key_Return, so both keys are covered; the new
             // pair makes the count 3, and "delete, Enter" below brings it back to 2.
             Main().N14Click();
             w.addfrm->RzEdit1->setText(QStringLiteral("пока"));
         },
         w.addfrm.get(), w.addfrm->RzEdit1, Qt::Key_Enter, [&] { return Main().Table().RowCount() == 3; }},
        {"reply settings, Escape", [&] { Main().N23Click(); }, w.exceptionfrm.get(), w.exceptionfrm->RzEdit1,
         Qt::Key_Escape, [] { return true; }},
        {"connection, Escape", [&] { Main().N1Click(); }, w.loginfrm.get(), w.loginfrm->RzEdit1, Qt::Key_Escape,
         [&] { return Session().Client().UIN == 0; }},
        {"connection, Enter", [&] {
             Main().N1Click();
             // The UIN typed here must reach the client on Enter, while the Escape case above
             // leaves it at 0.
             w.loginfrm->RzEdit1->setText(QStringLiteral("77"));
             w.loginfrm->ServerEdit->setText(QStringLiteral("127.0.0.1:9"));
         },
         w.loginfrm.get(), w.loginfrm->RzEdit1, Qt::Key_Return, [&] { return Session().Client().UIN == 77; }},
        {"delete, Enter", [&] { Main().N8Click(); }, w.deletefrm.get(), w.deletefrm->EncartaButton1, Qt::Key_Return,
         [&] { return Main().Table().RowCount() == 2; }},
        {"exit, Enter", [&] { Main().N12Click(); }, w.exitfrm.get(), w.exitfrm->EncartaButton1, Qt::Key_Return,
         [&] { return processEnds == 1; }},
    };
    // The cases run in order and the confirmed exit comes last, because nothing follows it; each
    // case starts with the focus on the grid so its return can be checked.
    for (const auto& path : cases) {
        Main().grid->setFocus();
        path.open();
        ASSERT_TRUE(HasFocus(path.dialog, path.firstField)) << path.name;
        Press(path.key);
        EXPECT_TRUE(path.done()) << path.name;
        if (processEnds > 0) {
            break;  // the confirmed exit does not come back
        }
        EXPECT_FALSE(path.dialog->isVisible()) << path.name;
        EXPECT_TRUE(Main().isEnabled()) << path.name;
        EXPECT_TRUE(HasFocus(&Main(), Main().grid)) << path.name;
    }
    // Only the last case confirms the exit, so exactly one end is counted.
    EXPECT_EQ(processEnds, 1);
}

TEST_F(DialogKeys, AlreadyInTheListAsksWithTheFocusOnReplaceAndEscapeGoesBackToAdd)
{
    Main().N14Click();
    // The same phrase in capitals counts as already in the list, so Enter opens the confirmation
    // window with the focus on its first button.
    windows->addfrm->RzEdit1->setText(QStringLiteral("ПРИВЕТ"));
    windows->addfrm->RzEdit2->setText(QStringLiteral("Хай"));
    ASSERT_TRUE(HasFocus(windows->addfrm.get(), windows->addfrm->RzEdit1));
    Press(Qt::Key_Return);
    ASSERT_TRUE(HasFocus(windows->valisfrm.get(), windows->valisfrm->EncartaButton1));

    // Escape returns to the still-open add dialog, so the main window stays disabled.
    Press(Qt::Key_Escape);
    ASSERT_TRUE(HasFocus(windows->addfrm.get(), windows->addfrm->RzEdit1));
    EXPECT_FALSE(Main().isEnabled());

    Press(Qt::Key_Return);
    ASSERT_TRUE(HasFocus(windows->valisfrm.get(), windows->valisfrm->EncartaButton1));
    // Enter on the confirmation replaces the reply, which keeps its capital letter.
    Press(Qt::Key_Return);
    EXPECT_EQ(Main().Table().Cell(1, 1), Utf8ToAnsi("Хай"));
    EXPECT_TRUE(HasFocus(&Main(), Main().grid));
}

TEST_F(DialogKeys, EnterPressesTheButtonThatHasTheFocus)
{
    Main().N8Click();
    ASSERT_TRUE(HasFocus(windows->deletefrm.get(), windows->deletefrm->EncartaButton1));
    // Tab moves the focus to the second button, and Enter then presses that button instead of the
    // first.
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), windows->deletefrm->EncartaButton2);
    Press(Qt::Key_Return);
    EXPECT_FALSE(windows->deletefrm->isVisible());
    EXPECT_EQ(Main().Table().RowCount(), 2) << "Enter on Cancel cancels";
}

TEST_F(DialogKeys, TheFocusGoesBackToTheLogAPhraseWasTakenFrom)
{
    Main().Memo1->AppendLine("MSG: x");
    Main().Memo1->setCurrentRow(0);
    Main().Memo1->setFocus();
    // The phrase comes from the selected log line, so Escape must return the focus to the log
    // rather than to the grid.
    Main().N17Click();
    ASSERT_TRUE(HasFocus(windows->addfrm.get(), windows->addfrm->RzEdit1));
    Press(Qt::Key_Escape);
    EXPECT_TRUE(HasFocus(&Main(), Main().Memo1));
}

}  // namespace
