/*
 * Drives the add, change, delete and already-exists dialogs through the main window's handlers and
 * button clicks on BotWindowsFixture, then checks the phrase table, the phrase count in Label3 and
 * whether the main window is enabled. Table row 0 is the header row, and a fresh base has one
 * empty entry row below it, so a fresh table counts two rows. Added and changed text is expected
 * lowercased, while a replacement confirmed in the already-exists dialog keeps the text as typed;
 * cells are compared in the 8-bit encoding Utf8ToAnsi produces.
 */
#include "BotWindowsFixture.h"

#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/FlatButton.h"
#include "app/LogList.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "app/ValisForm.h"
#include "common/TextCodec.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using PhraseDialogs = BotWindowsFixture;

// Turns a UTF-8 literal into the 8-bit text the table's cells hold, so expectations read as plain
// Russian.
std::string Ansi(const char* utf8)
{
    return Utf8ToAnsi(utf8);
}

TEST_F(PhraseDialogs, FirstAddTakesThePlaceOfTheEmptyEntryRow)
{
    Main().N14Click();
    EXPECT_FALSE(Main().isEnabled());
    EXPECT_TRUE(windows->addfrm->isVisible());

    windows->addfrm->RzEdit1->setText(QStringLiteral("Как Дела?"));
    windows->addfrm->RzEdit2->setText(QStringLiteral("Отлично, СПАСИБО"));
    Click(windows->addfrm->EncartaButton1);

    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->addfrm->isVisible());
    // The first phrase fills the empty entry row instead of adding a row: two rows before, two
    // after, and Label3 counts one phrase.
    ASSERT_EQ(Main().Table().RowCount(), 2);
    EXPECT_EQ(Main().Table().Cell(0, 1), Ansi("как дела?"));
    EXPECT_EQ(Main().Table().Cell(1, 1), Ansi("отлично, спасибо"));
    EXPECT_EQ(Main().Label3->text(), QStringLiteral("1"));

    Main().N14Click();
    // Reopening shows the texts typed last time, as typed and not lowercased.
    EXPECT_EQ(windows->addfrm->RzEdit1->text(), QStringLiteral("Как Дела?")) << "the dialog keeps its texts";
}

TEST_F(PhraseDialogs, PhraseDifferingOnlyInCaseIsReplacedAsTyped)
{
    AddThroughDialog(QStringLiteral("привет"), QStringLiteral("здравствуй"));
    // ПРИВЕТ matches привет ignoring case, so the already-exists dialog opens in place of an add
    // and the count stays at 1.
    AddThroughDialog(QStringLiteral("ПРИВЕТ"), QStringLiteral("Добрый День"));

    EXPECT_FALSE(windows->addfrm->isVisible());
    EXPECT_TRUE(windows->valisfrm->isVisible());
    EXPECT_FALSE(Main().isEnabled());
    EXPECT_EQ(Main().Label3->text(), QStringLiteral("1"));

    // EncartaButton1 confirms the replacement, which keeps the new phrase and reply in their typed
    // case.
    Click(windows->valisfrm->EncartaButton1);
    EXPECT_FALSE(windows->valisfrm->isVisible());
    EXPECT_TRUE(Main().isEnabled());
    ASSERT_EQ(Main().Table().RowCount(), 2);
    EXPECT_EQ(Main().Table().Cell(0, 1), Ansi("ПРИВЕТ"));
    EXPECT_EQ(Main().Table().Cell(1, 1), Ansi("Добрый День"));
}

TEST_F(PhraseDialogs, CancelInAlreadyExistsReturnsToTheAddDialogWithItsTexts)
{
    AddThroughDialog(QStringLiteral("фраза:"), QStringLiteral("ответ"));  // the header row's phrase
    ASSERT_TRUE(windows->valisfrm->isVisible());

    // EncartaButton2 goes back to the add dialog, not to the main window, with both texts kept.
    Click(windows->valisfrm->EncartaButton2);
    EXPECT_FALSE(windows->valisfrm->isVisible());
    EXPECT_TRUE(windows->addfrm->isVisible());
    EXPECT_FALSE(Main().isEnabled());
    EXPECT_EQ(windows->addfrm->RzEdit1->text(), QStringLiteral("фраза:"));
    EXPECT_EQ(windows->addfrm->RzEdit2->text(), QStringLiteral("ответ"));
}

TEST_F(PhraseDialogs, EmptyPhraseMatchesTheEmptyEntryRowOfAFreshBase)
{
    // Nothing is added while the already-exists dialog is up, so the fresh table stays at header
    // plus empty row.
    AddThroughDialog(QString(), QStringLiteral("ответ"));
    EXPECT_TRUE(windows->valisfrm->isVisible());
    EXPECT_EQ(Main().Table().RowCount(), 2);
}

TEST_F(PhraseDialogs, AfterARestartTheSavedEmptyRowHoldsBlanksAndStays)
{
    // The saved empty row comes back from disk holding a blank and no longer matches as the empty
    // entry row, so the add appends: three rows, two phrases counted.
    Main().SavePhraseBase();
    Restart();
    AddThroughDialog(QStringLiteral("раз"), QStringLiteral("два"));
    ASSERT_EQ(Main().Table().RowCount(), 3);
    EXPECT_EQ(Main().Table().Cell(0, 1), " ");
    EXPECT_EQ(Main().Label3->text(), QStringLiteral("2"));
}

TEST_F(PhraseDialogs, ChangeStoresThePhraseAndTheNewReplyLowerCased)
{
    AddThroughDialog(QStringLiteral("а"), QStringLiteral("1"));
    // Б is stored lowercased as б in row 2, so the next two adds match it ignoring case.
    AddThroughDialog(QStringLiteral("Б"), QStringLiteral("2"));
    AddThroughDialog(QStringLiteral("б"), QStringLiteral("Два"));
    Click(windows->valisfrm->EncartaButton1);  // row 2 now holds "б" / "Два" as typed
    AddThroughDialog(QStringLiteral("Б"), QStringLiteral("ДВА"));
    Click(windows->valisfrm->EncartaButton1);  // and now "Б" / "ДВА"
    Main().grid->SelectRow(2);

    Main().N5Click();
    EXPECT_FALSE(Main().isEnabled());
    ASSERT_TRUE(windows->changefrm->isVisible());
    EXPECT_EQ(windows->changefrm->Label2->text(), QStringLiteral("Б"));
    EXPECT_EQ(windows->changefrm->Edit1->text(), QStringLiteral("ДВА"));
    EXPECT_EQ(windows->changefrm->Edit1->selectedText(), QStringLiteral("ДВА"));

    windows->changefrm->Edit1->setText(QStringLiteral("Новый Ответ"));
    Click(windows->changefrm->EncartaButton1);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->changefrm->isVisible());
    // Column 0 is the phrase: the change stored it lowercased though only the reply was edited,
    // and row 1 is untouched.
    EXPECT_EQ(Main().Table().Cell(0, 2), Ansi("б"));
    EXPECT_EQ(Main().Table().Cell(1, 2), Ansi("новый ответ"));
    EXPECT_EQ(Main().Table().Cell(1, 1), "1");
}

TEST_F(PhraseDialogs, PhraseShownForChangeIsPlainText)
{
    AddThroughDialog(QStringLiteral("<b>жирно</b>"), QStringLiteral("x"));
    Main().grid->SelectRow(1);
    Main().N13Click();
    // Plain text shows a phrase with markup as its characters instead of rendering it.
    EXPECT_EQ(windows->changefrm->Label2->textFormat(), Qt::PlainText);
    EXPECT_EQ(windows->changefrm->Label2->text(), QStringLiteral("<b>жирно</b>"));
}

TEST_F(PhraseDialogs, DeleteRemovesTheCurrentRowAndTheRowsBelowMoveUp)
{
    for (const char* phrase : {"один", "два", "три"}) {
        AddThroughDialog(QString::fromUtf8(phrase), QStringLiteral("ответ"));
    }
    Main().grid->SelectRow(2);
    Main().N4Click();  // the main menu's "Удалить текущую" does what the grid's item does
    EXPECT_FALSE(Main().isEnabled());
    ASSERT_TRUE(windows->deletefrm->isVisible());

    Click(windows->deletefrm->EncartaButton1);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->deletefrm->isVisible());
    // Header plus один, два, три made four rows; deleting row 2, два, leaves three with три moved
    // up to row 2 and Label3 down to 2.
    ASSERT_EQ(Main().Table().RowCount(), 3);
    EXPECT_EQ(Main().Table().Cell(0, 1), Ansi("один"));
    EXPECT_EQ(Main().Table().Cell(0, 2), Ansi("три"));
    EXPECT_EQ(Main().Label3->text(), QStringLiteral("2"));
}

TEST_F(PhraseDialogs, PressOnTheGridSelectsTheRowUnderThePointer)
{
    for (const char* phrase : {"один", "два", "три"}) {
        AddThroughDialog(QString::fromUtf8(phrase), QStringLiteral("ответ"));
    }
    PhraseGrid* grid = Main().grid;
    const QModelIndex third = grid->model()->index(2, 1);
    // Press and release go separately to the centre of model row 2, the third entry.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
    EXPECT_EQ(Main().CurrentRow(), 3) << "the third entry is table row 3, below the fixed row";
}

TEST_F(PhraseDialogs, DeletingTheOnlyEntryLeavesTheHeaderRowAsAnOrdinaryRow)
{
    AddThroughDialog(QStringLiteral("один"), QStringLiteral("ответ"));
    Main().grid->SelectRow(1);
    Main().N8Click();
    Click(windows->deletefrm->EncartaButton1);

    // Deleting the last phrase leaves only the header row, which the table no longer treats as
    // fixed: no fixed rows, the grid's header hidden and a count of 0.
    EXPECT_EQ(Main().Table().RowCount(), 1);
    EXPECT_EQ(Main().Table().FixedRows(), 0);
    EXPECT_EQ(Main().Label3->text(), QStringLiteral("0"));
    EXPECT_TRUE(Main().grid->horizontalHeader()->isHidden());
    EXPECT_EQ(Main().CurrentRow(), 0) << "the header row can now be selected";
}

TEST_F(PhraseDialogs, AddFromTheLogTakesTheSelectedMainLogLineWithoutItsFirstFiveCharacters)
{
    // The first five characters are dropped whatever they are: "MSG: " from the first line, "Бот
    // у" from the second, and the four-character "MSG:" leaves an empty phrase.
    const struct {
        const char* line;
        const char* phrase;
    } cases[] = {
        {"MSG: как дела", "как дела"},
        {"Бот успешно запущен ...", "спешно запущен ..."},
        {"MSG:", ""},
    };
    // The reply edit is set once; each case checks that opening from the log leaves it alone.
    windows->addfrm->RzEdit2->setText(QStringLiteral("прежний ответ"));
    for (const auto& entry : cases) {
        // Lines go into the log as 8-bit text, and the newest line is made current so N17Click has
        // a selected line to take.
        Main().Memo1->AppendLine(Ansi(entry.line));
        Main().Memo1->setCurrentRow(Main().Memo1->count() - 1);
        Main().N17Click();
        EXPECT_FALSE(Main().isEnabled()) << entry.line;
        EXPECT_TRUE(windows->addfrm->isVisible()) << entry.line;
        EXPECT_EQ(windows->addfrm->RzEdit1->text(), QString::fromUtf8(entry.phrase)) << entry.line;
        EXPECT_EQ(windows->addfrm->RzEdit2->text(), QStringLiteral("прежний ответ")) << entry.line;
        Click(windows->addfrm->EncartaButton2);
        EXPECT_TRUE(Main().isEnabled());
    }
}

TEST_F(PhraseDialogs, AddFromTheLogWithoutASelectedMainLogLineDoesNothing)
{
    Main().Memo1->AppendLine("MSG: x");
    Main().Memo2->AppendLine("UIN# 1");
    // Only Memo2 has a current line; Memo1's line is not selected, so N17Click opens nothing.
    Main().Memo2->setCurrentRow(0);
    Main().N17Click();
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->addfrm->isVisible());
}

TEST_F(PhraseDialogs, CancelButtonsGiveTheMainWindowBack)
{
    const struct {
        const char* name;
        void (Tmainfrm::*open)();
        QWidget* dialog;
        QAbstractButton* cancel;
    } cases[] = {
        {"add", &Tmainfrm::N14Click, windows->addfrm.get(), windows->addfrm->EncartaButton2},
        {"change", &Tmainfrm::N13Click, windows->changefrm.get(), windows->changefrm->EncartaButton2},
        {"delete", &Tmainfrm::N8Click, windows->deletefrm.get(), windows->deletefrm->EncartaButton2},
    };
    for (const auto& path : cases) {
        (Main().*path.open)();
        EXPECT_FALSE(Main().isEnabled()) << path.name;
        EXPECT_TRUE(path.dialog->isVisible()) << path.name;
        Click(path.cancel);
        EXPECT_TRUE(Main().isEnabled()) << path.name;
        EXPECT_FALSE(path.dialog->isVisible()) << path.name;
    }
    // None of the three cancels changed the fresh table of header and empty row.
    EXPECT_EQ(Main().Table().RowCount(), 2);
}

}  // namespace
