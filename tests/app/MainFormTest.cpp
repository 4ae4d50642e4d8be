/*
 * Tests the main window. It covers the window's fixed geometry, captions and menus, the log
 * toggle, and the borderless dialogs it owns. It also covers the save of the phrase base to
 * cnt.bt, f1.bt and f2.bt on close or on a confirmed exit. That includes saves that fail, bases
 * only partly read at start, and files changed on disk behind the window. Other tests cover the
 * HTML export of the main log and the colours of log lines. Each test works through the window's
 * menu handlers and the fixture's helpers, and reads the written files from the fixture's folder.
 */
#include "BotWindowsFixture.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/FlatButton.h"
#include "app/LedLine.h"
#include "bot/LogExport.h"
#include "app/LogList.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "app/ValisForm.h"
#include "bot/PhraseTable.h"
#include "common/TextCodec.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace {

using MainWindow = BotWindowsFixture;

// The captions as the menus show them: the mark of an Alt letter is not shown.
QStringList Captions(const QList<QAction*>& items)
{
    QStringList captions;
    for (const QAction* item : items) {
        // Separators become "-" and the ampersands that mark Alt letters are dropped, so the
        // expected lists hold the captions as seen.
        captions << (item->isSeparator() ? QStringLiteral("-") : QString(item->text()).remove(QLatin1Char('&')));
    }
    return captions;
}

TEST_F(MainWindow, HasTheCaptionSizeAndPlacesOfItsParts)
{
    EXPECT_EQ(Main().windowTitle(), QStringLiteral("Parrox by " PARROX_WEB_ADDRESS));
    EXPECT_EQ(Main().centralWidget()->size(), QSize(777, 540));
    EXPECT_EQ(Main().RzGroupBox1->geometry(), QRect(4, 4, 769, 533));
    EXPECT_EQ(Main().RzGroupBox1->title(), QStringLiteral("Фразы"));
    EXPECT_EQ(Main().grid->geometry(), QRect(4, 14, 757, 293));
    EXPECT_EQ(Main().grid->columnWidth(0), 181);
    EXPECT_EQ(Main().grid->columnWidth(1), 571);
    EXPECT_EQ(Main().Memo1->geometry(), QRect(6, 340, 569, 183));
    EXPECT_EQ(Main().Memo2->geometry(), QRect(578, 340, 183, 183));
    EXPECT_EQ(Main().Label3->pos(), QPoint(134, 309));
    EXPECT_EQ(Main().Label3->text(), QStringLiteral("0"));
    EXPECT_TRUE(Main().font().bold());
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(Main().minimumSize(), Main().maximumSize()) << "a fixed border";
    const Qt::WindowFlags flags = Main().windowFlags();
    // The window asks for none of the system menu, minimise and maximise, or close buttons.
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
}

TEST_F(MainWindow, MenusCarryTheirCaptionsTrailingBlanksIncluded)
{
    const QList<QAction*> bar = Main().menuBar()->actions();
    // The trailing blanks are part of each caption and must match exactly.
    EXPECT_EQ(Captions(bar), (QStringList{QStringLiteral("Подключение     "), QStringLiteral("Настройки сообщений     "),
                                          QStringLiteral("Фразы     "), QStringLiteral("Логи      "),
                                          QStringLiteral("Помощь     "), QStringLiteral("Выход из программы      ")}));
    const QList<QStringList> submenus = {
        {QStringLiteral("Настройки подключения")},
        {QStringLiteral("Настроить")},
        {QStringLiteral("Добавить фразу"), QStringLiteral("-"), QStringLiteral("Изменить фразу"),
         QStringLiteral("Удалить текущую")},
        {QStringLiteral("Просмотр логов"), QStringLiteral("-"), QStringLiteral("Сохранить лог как HTML ...")},
        {QStringLiteral("Справка"), QStringLiteral("О программе")},
    };
    // Five submenus for the six bar items; the sixth, the exit item, is checked only for its bold
    // face.
    for (int i = 0; i < submenus.size(); ++i) {
        ASSERT_NE(bar[i]->menu(), nullptr) << i;
        EXPECT_EQ(Captions(bar[i]->menu()->actions()), submenus[i]) << i;
    }
    EXPECT_TRUE(bar[5]->font().bold()) << "the exit item is the default item";
    EXPECT_EQ(Captions(Main().oxPopupMenu1->actions()),
              (QStringList{QStringLiteral("Добавить фразу"), QStringLiteral("-"), QStringLiteral("Удалить фразу"),
                           QStringLiteral("-"), QStringLiteral("Изменить фразу")}));
    EXPECT_EQ(Captions(Main().oxPopupMenu2->actions()),
              (QStringList{QStringLiteral("Добавить фразу в список фраз  "), QStringLiteral("-"),
                           QStringLiteral("Сохранить лог как HTML ...")}));
    EXPECT_TRUE(Main().oxPopupMenu2->actions()[0]->font().bold());
}

TEST_F(MainWindow, LogToggleCutsOffTheLogsAndBringsThemBackAt535)
{
    // N7 is the log toggle, and it is checked at start.
    ASSERT_TRUE(Main().N7->isChecked());
    Main().N7->trigger();
    EXPECT_FALSE(Main().N7->isChecked());
    // Toggled off, the group box is 325 high and the central widget 390 − 54 = 336 high, which
    // cuts the logs off.
    EXPECT_EQ(Main().RzGroupBox1->height(), 325);
    EXPECT_EQ(Main().centralWidget()->height(), 390 - 54);

    Main().N7->trigger();
    EXPECT_TRUE(Main().N7->isChecked());
    // Toggled back on, the box is 535 high, not the 533 it has at start, while the central widget
    // returns to 540.
    EXPECT_EQ(Main().RzGroupBox1->height(), 535);
    EXPECT_EQ(Main().centralWidget()->height(), 540);
}

TEST_F(MainWindow, DialogsAreBorderlessWithTheirCaptionsAndSizes)
{
    // shaped tells whether the dialog has a window mask; the unshaped ones have an empty mask.
    const struct {
        QWidget* dialog;
        const char* caption;
        QSize size;
        bool shaped;
    } cases[] = {
        {windows->exitfrm.get(), "!!!!", {290, 85}, true},
        {windows->valisfrm.get(), "Данная фраза уже в списке !", {290, 85}, true},
        {windows->deletefrm.get(), "Удалить ?", {290, 85}, true},
        {windows->changefrm.get(), "Заменить фразу", {580, 85}, true},
        {windows->exceptionfrm.get(), "Настройки сообщений", {573, 145}, false},
        {windows->loginfrm.get(), "Настройки подключения", {334, 130 + Tloginfrm::kServerLineHeight}, false},
        {windows->addfrm.get(), "Добавление фразы", windows->addfrm->size(), false},
        {windows->aboutfrm.get(), "О программе", windows->aboutfrm->size(), false},
    };
    for (const auto& entry : cases) {
        const QString caption = QString::fromUtf8(entry.caption);
        EXPECT_EQ(entry.dialog->windowTitle(), caption);
        EXPECT_TRUE(entry.dialog->windowFlags() & Qt::FramelessWindowHint) << entry.caption;
        EXPECT_EQ(entry.dialog->size(), entry.size) << entry.caption;
        EXPECT_FALSE(entry.dialog->isVisible()) << entry.caption;
        ASSERT_NE(entry.dialog->windowHandle(), nullptr) << entry.caption;
        // Each dialog is transient for the main window, so it opens above it.
        EXPECT_EQ(entry.dialog->windowHandle()->transientParent(), Main().windowHandle()) << entry.caption;
        EXPECT_EQ(entry.dialog->mask().isEmpty(), !entry.shaped) << entry.caption;
        if (entry.shaped) {
            // A corner pixel lies outside the mask while the centre lies inside.
            EXPECT_FALSE(entry.dialog->mask().contains(QPoint(0, 0))) << "white corners are transparent";
            EXPECT_TRUE(entry.dialog->mask().contains(entry.dialog->rect().center())) << entry.caption;
        }
    }
}

TEST_F(MainWindow, AboutBoxScrollsItsLedLineOnlyWhileShown)
{
    // N11Click opens the about box and disables the main window.
    Main().N11Click();
    EXPECT_FALSE(Main().isEnabled());
    ASSERT_TRUE(windows->aboutfrm->isVisible());
    EXPECT_TRUE(windows->aboutfrm->RzLEDDisplay1->IsScrolling());
    const int start = windows->aboutfrm->RzLEDDisplay1->Offset();
    // An offset that changes over time shows that the line really moves, not only that it is
    // flagged as scrolling.
    EXPECT_TRUE(parrox::test::WaitUntil([&] { return windows->aboutfrm->RzLEDDisplay1->Offset() != start; }));
    EXPECT_EQ(windows->aboutfrm->Label1->text(), QStringLiteral("Версия " PARROX_VERSION));

    Click(windows->aboutfrm->EncartaButton1);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->aboutfrm->isVisible());
    // Closing the box stops the scrolling.
    EXPECT_FALSE(windows->aboutfrm->RzLEDDisplay1->IsScrolling());
}

TEST_F(MainWindow, FlatButtonTurnsRedUnderThePointer)
{
    Main().N12Click();
    FlatButton* ok = windows->exitfrm->EncartaButton1;
    EXPECT_FALSE(ok->IsHot());
    // An enter event sent by hand makes the button hot without moving the real pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), ok->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(ok, &enter);
    EXPECT_TRUE(ok->IsHot());
    // The pixel in the middle of the top edge turns red while the button is hot.
    EXPECT_EQ(ok->grab().toImage().pixelColor(ok->width() / 2, 0), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(ok, &leave);
    EXPECT_FALSE(ok->IsHot());
}

TEST_F(MainWindow, ReplySettingsHoldTheStartTextsAndGiveTheMainWindowBack)
{
    // The settings hold texts in the form Utf8ToAnsi gives, so the comparison is made in those
    // bytes.
    EXPECT_EQ(Session().Settings().defaultReply, Utf8ToAnsi("Я умный , но не настолько :)"));
    EXPECT_EQ(Session().Settings().greeting,
              Utf8ToAnsi("Спасибо что меня добавили в контакт лист ! Думаю Вам будет приятно со мной общаться !"));
    Main().N23Click();
    EXPECT_FALSE(Main().isEnabled());
    windows->exceptionfrm->RzEdit1->setText(QStringLiteral("Не понял"));
    EXPECT_EQ(Session().Settings().defaultReply, Utf8ToAnsi("Не понял")) << "read live, before OK";
    Click(windows->exceptionfrm->EncartaButton1);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->exceptionfrm->isVisible());
}

TEST_F(MainWindow, ConfirmedExitSavesThePhraseBaseAndEndsTheProcess)
{
    // cnt.bt holds the row count, caption row included, and f1.bt and f2.bt each hold their
    // column's caption and then its cells, one per CRLF-ended line.
    AddThroughDialog(QStringLiteral("привет"), QStringLiteral("здравствуй"));
    Main().N12Click();
    EXPECT_FALSE(Main().isEnabled());
    EXPECT_EQ(windows->exitfrm->Label1->text(), QStringLiteral("Вы действительно хотите выйти из программы ?"));

    Click(windows->exitfrm->EncartaButton1);
    EXPECT_EQ(processEnds, 1);
    EXPECT_EQ(ReadFile("cnt.bt"), "2");
    EXPECT_EQ(ReadFile("f1.bt"), Utf8ToAnsi("Фраза:\r\nпривет\r\n"));
    EXPECT_EQ(ReadFile("f2.bt"), Utf8ToAnsi("        Ответ бота :\r\nздравствуй\r\n"));
}

TEST_F(MainWindow, CancelledExitGivesTheMainWindowBackAndSavesNothing)
{
    Main().N12Click();
    Click(windows->exitfrm->EncartaButton2);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->exitfrm->isVisible());
    EXPECT_EQ(processEnds, 0);
    // A cancelled exit writes no file at all.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "cnt.bt"));
}

TEST_F(MainWindow, ClosingTheMainWindowSavesThePhraseBase)
{
    bool closed = false;
    // closed is emitted only once the window really closes, which the tests of failing saves rely
    // on.
    QObject::connect(&Main(), &Tmainfrm::closed, [&closed] { closed = true; });
    Main().close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadFile("cnt.bt"), "2");
    // An untouched table still saves its caption row and one blank row.
    EXPECT_EQ(ReadFile("f1.bt"), Utf8ToAnsi("Фраза:\r\n\r\n"));
    EXPECT_EQ(ReadFile("f2.bt"), Utf8ToAnsi("        Ответ бота :\r\n\r\n"));
}

TEST_F(MainWindow, ASaveThatFailsShowsWhyAndKeepsTheWindowOpen)
{
    // A reply file that cannot be replaced, as a full or broken disk would refuse it.
    std::filesystem::create_directory(Folder() / "f2.bt");
    bool closed = false;
    QObject::connect(&Main(), &Tmainfrm::closed, [&closed] { closed = true; });
    Main().close();
    // The failed save keeps the window open and shows a Critical box whose text names the cause.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Main().isVisible());
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().contains(QStringLiteral("not a regular file"))) << box->text().toStdString();
    box->close();

    // Once the folder is removed, the next close saves and closes.
    std::filesystem::remove(Folder() / "f2.bt");
    Main().close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadFile("cnt.bt"), "2");
}

TEST_F(MainWindow, AConfirmedExitWhoseSaveFailsKeepsTheProgramRunning)
{
    std::filesystem::create_directory(Folder() / "f2.bt");
    Main().N12Click();
    Click(windows->exitfrm->EncartaButton1);
    // The process does not end when the save fails; the main window comes back and an error box
    // shows.
    EXPECT_EQ(processEnds, 0);
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_FALSE(windows->exitfrm->isVisible());
    ASSERT_NE(ShownBox(), nullptr);
}

TEST_F(MainWindow, ABaseNotReadWholeIsReportedAtStartAndKeptAside)
{
    // The windows are dropped before the files are written, so the restart reads these files.
    windows.reset();
    // A row count of 2000000000 against files of two lines each gives a base that cannot be read
    // whole.
    std::ofstream(Folder() / "cnt.bt") << "2000000000";
    std::ofstream(Folder() / "f1.bt") << "h\r\na\r\n";
    std::ofstream(Folder() / "f2.bt") << "H\r\nA\r\n";
    Restart();
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().contains(QStringLiteral("cannot be held"))) << box->text().toStdString();
    box->close();

    // Closing saves the base. Each of the three files read only in part is first kept under a name
    // with ".not-read-whole-", and the new cnt.bt holds 2.
    Main().close();
    int keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        // The bool adds as 0 or 1.
        keptAside += entry.path().filename().string().find(".not-read-whole-") != std::string::npos;
    }
    EXPECT_EQ(keptAside, 3);
    EXPECT_EQ(ReadFile("cnt.bt"), "2");
}

// A base on disk of one phrase, loaded by a fresh start; then one phrase added in the window and
// f1.bt edited behind its back, as by hand or by another program.
class FilesEditedBehindTheWindow : public BotWindowsFixture {
protected:
    void SetUp() override
    {
        BotWindowsFixture::SetUp();
        // The base is built and saved directly, so the restart loads the caption row and one
        // phrase, a count of 2.
        PhraseTable base;
        base.SetCell(PhraseTable::PhraseColumn, 1, "old");
        base.SetCell(PhraseTable::ReplyColumn, 1, "reply");
        ASSERT_TRUE(base.Save(Folder()).saved);
        Restart();
        AddThroughDialog(QStringLiteral("привет"), QStringLiteral("здравствуй"));
        // f1.bt gains one line on disk after the window loaded it, so the file no longer matches
        // what the window last read.
        edited = ReadFile("f1.bt") + "edited by hand\r\n";
        std::ofstream(Folder() / "f1.bt", std::ios::binary) << edited;
    }

    // The files of the folder whose names say that they changed on disk, by their contents.
    std::map<std::string, std::string> KeptAside() const
    {
        std::map<std::string, std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".changed-on-disk-") != std::string::npos) {
                // The key is the name before the ".changed-on-disk-" mark, so each kept copy is
                // found by its file name.
                kept[name.substr(0, name.find(".changed-on-disk-"))] = ReadFile(name.c_str());
            }
        }
        return kept;
    }

    void ExpectTheTableWrittenAndTheEditsKept()
    {
        // The window's table, the caption row and two phrases, is written over the edited set.
        EXPECT_EQ(ReadFile("cnt.bt"), "3");
        EXPECT_EQ(ReadFile("f1.bt"), Utf8ToAnsi("Фраза:\r\nold\r\nпривет\r\n"));
        const auto kept = KeptAside();
        // All three files of the set on disk are kept aside, not only the edited f1.bt.
        ASSERT_EQ(kept.size(), 3u) << "the set that was on disk stays together";
        EXPECT_EQ(kept.at("f1.bt"), edited);
        // The kept cnt.bt still holds the count from before the phrase added in the window.
        EXPECT_EQ(kept.at("cnt.bt"), "2");
    }

    std::string edited;
};

TEST_F(FilesEditedBehindTheWindow, AreKeptAsideAtCloseAndTheOperatorIsToldBeforeTheWindowGoes)
{
    bool closed = false;
    QObject::connect(&Main(), &Tmainfrm::closed, [&closed] { closed = true; });
    Main().close();
    ExpectTheTableWrittenAndTheEditsKept();
    // The log's last line tells of the change and names the kept file. Log lines are held in ANSI
    // bytes and converted before the search.
    const std::string logLine = AnsiToUtf8(Main().Memo1->Lines().back());
    EXPECT_NE(logLine.find("изменены на диске"), std::string::npos) << logLine;
    EXPECT_NE(logLine.find("f1.bt.changed-on-disk-"), std::string::npos) << logLine;
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("f1.bt.changed-on-disk-"))) << box->text().toStdString();
    EXPECT_FALSE(closed) << "the window waits until the box is read";

    box->close();
    // Closing the box lets the delayed close finish.
    EXPECT_TRUE(parrox::test::WaitUntil([&] { return closed; }));
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(KeptAside().size(), 3u) << "no second save moved anything";
}

TEST_F(FilesEditedBehindTheWindow, AreKeptAsideByAConfirmedExitThatEndsOnceTheBoxIsRead)
{
    Main().N12Click();
    Click(windows->exitfrm->EncartaButton1);
    ExpectTheTableWrittenAndTheEditsKept();
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    // The process ends only after the box is closed.
    EXPECT_EQ(processEnds, 0);
    box->close();
    EXPECT_TRUE(parrox::test::WaitUntil([&] { return processEnds == 1; }));
}

TEST_F(MainWindow, AnUnchangedBaseIsSavedWithoutKeepingAnythingAside)
{
    AddThroughDialog(QStringLiteral("привет"), QStringLiteral("здравствуй"));
    // A save right after the first add makes the files on disk the window's own, so the close
    // after the second add finds nothing changed behind it and keeps nothing aside.
    ASSERT_TRUE(Main().SavePhraseBase());
    AddThroughDialog(QStringLiteral("пока"), QStringLiteral("до свидания"));
    bool closed = false;
    QObject::connect(&Main(), &Tmainfrm::closed, [&closed] { closed = true; });
    Main().close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ShownBox(), nullptr);
    EXPECT_EQ(ReadFile("cnt.bt"), "3");
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        EXPECT_EQ(entry.path().filename().string().find(".changed-on-disk-"), std::string::npos) << entry.path();
    }
}

TEST_F(MainWindow, LogExportWritesThePageAndAsksBeforeOpeningIt)
{
    // The lines carry markup, an ampersand and quotes in ANSI bytes, to show the page is built
    // from the lines as they came.
    const std::deque<std::string> lines = {Utf8ToAnsi("UIN: 42:"), Utf8ToAnsi("MSG: <b>жирно</b> & \"кавычки\"")};
    for (const std::string& line : lines) {
        Main().Memo1->AppendLine(line);
    }
    // A line in the second log must not reach the page.
    Main().Memo2->AppendLine("UIN# 7");
    Main().N21Click();

    EXPECT_EQ(ReadFile("temp_log.html"), BuildLogPage(lines)) << "the main log only, its bytes as they came";
    QMessageBox* question = ShownBox();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Просмотреть лог в обозревателе ?"));
    EXPECT_NE(question->button(QMessageBox::Yes), nullptr);
    // Answering No closes the box without opening the page.
    Click(question->button(QMessageBox::No));
    EXPECT_TRUE(parrox::test::WaitUntil([] { return ShownBox() == nullptr; }));
}

TEST_F(MainWindow, LogExportOfAFloodedLogWritesTheNewestLinesAndCountsTheRest)
{
    std::deque<std::string> newest;
    // KeptLines + 2 lines make the log drop its two oldest, so the page gets the newest KeptLines
    // lines and the count 2.
    for (size_t i = 0; i < LogList::KeptLines + 2; ++i) {
        const std::string line = "MSG: " + std::to_string(i);
        Main().Memo1->AppendLine(line);
        newest.push_back(line);
    }
    newest.erase(newest.begin(), newest.begin() + 2);
    Main().N21Click();
    EXPECT_EQ(ReadFile("temp_log.html"), BuildLogPage(newest, 2));
}

TEST_F(MainWindow, LogExportThatCannotWriteShowsAnErrorAndNoQuestion)
{
    // The data folder exists at restart but is removed before the export, so temp_log.html cannot
    // be written.
    const std::filesystem::path gone = Folder() / "gone";
    std::filesystem::create_directory(gone);
    options.dataDir = gone.string();
    Restart();
    std::filesystem::remove_all(gone);

    Main().N21Click();
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().contains(QStringLiteral("temp_log.html")));
    // No Yes button, because the question is not asked after a failed write.
    EXPECT_EQ(box->button(QMessageBox::Yes), nullptr);
}

TEST_F(MainWindow, HelpShowsAShortTextInTheProgramsLook)
{
    // N10Click is the help item.
    Main().N10Click();
    QMessageBox* help = ShownBox();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Справка"));
    EXPECT_TRUE(help->text().contains(QStringLiteral("Подключиться")));
    EXPECT_EQ(help->palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(MainWindow, LogExportQuestionNamesTheFileItWrote)
{
    Main().Memo1->AppendLine("MSG: x");
    Main().N21Click();
    QMessageBox* question = ShownBox();
    ASSERT_NE(question, nullptr);
    const QString written = QString::fromStdString((Folder() / "temp_log.html").string());
    // The full path of the written page appears in the question's informative text.
    EXPECT_TRUE(question->informativeText().contains(written)) << question->informativeText().toStdString();
    EXPECT_TRUE(std::filesystem::exists(Folder() / "temp_log.html"));
}

// The lines of the log in the colours they are drawn in, as text pixels: lime ones and red ones.
std::pair<int, int> LimeAndRedPixels(LogList& log, int row)
{
    // Grabs only the item's rectangle in the viewport, so each row is counted on its own.
    const QImage image = log.viewport()->grab(log.visualItemRect(log.item(row))).toImage();
    std::pair<int, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // High green with low red counts as lime, and the reverse as red; black counts as
            // neither.
            counts.first += c.green() > 150 && c.red() < 100 ? 1 : 0;
            counts.second += c.red() > 150 && c.green() < 100 ? 1 : 0;
        }
    }
    return counts;
}

// A login that cannot connect (nothing listens on the port) reports its failure in the log.
TEST_F(MainWindow, FailuresInTheLogAreDrawnInRed)
{
    Main().Memo1->AppendLine(Utf8ToAnsi("UIN: 42:"));
    Main().N1Click();
    windows->loginfrm->ServerEdit->setText(QStringLiteral("127.0.0.1:9"));
    windows->loginfrm->RzEdit1->setText(QStringLiteral("4242"));
    windows->loginfrm->RzEdit2->setText(QStringLiteral("pw"));
    Click(windows->loginfrm->EncartaButton1);
    // The failed login adds at least one line after the first.
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return Main().Memo1->count() >= 2; }));

    const auto [plainLime, plainRed] = LimeAndRedPixels(*Main().Memo1, 0);
    EXPECT_GT(plainLime, 0);
    EXPECT_EQ(plainRed, 0);
    // Every line after the first is a failure report, so it must show red and no lime.
    for (int row = 1; row < Main().Memo1->count(); ++row) {
        const auto [lime, red] = LimeAndRedPixels(*Main().Memo1, row);
        EXPECT_EQ(lime, 0) << Main().Memo1->item(row)->text().toStdString();
        EXPECT_GT(red, 0) << Main().Memo1->item(row)->text().toStdString();
    }
}

}  // namespace
