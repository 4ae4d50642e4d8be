/*
 * Checks how the program draws its parts. It grabs each part as drawn inside its window and counts
 * pixels by colour. This shows that check boxes, scroll bars, menus and message boxes use the
 * black, lime and red look, with no light platform surfaces. Other tests check fonts, placement
 * and focus in some dialogs.
 */
#include "BotWindowsFixture.h"

#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/FlatButton.h"
#include "app/LogList.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

using Look = BotWindowsFixture;

// Pixels of the platform's own light surfaces, which the program's black, lime and red never make,
// where `part` shows in its window.
int CountPixels(QWidget* part, const std::function<bool(const QColor&)>& counted)
{
    // Grabbing from the window at the part's place shows the part as its window draws it, and
    // polishing first applies the window's style before the grab.
    QWidget* window = part->window();
    window->ensurePolished();
    // The rectangle is the part's own area mapped into window coordinates.
    const QImage image = window->grab(QRect(part->mapTo(window, QPoint(0, 0)), part->size())).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += counted(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

int LightPixels(QWidget* part)
{
    // A pixel counts as light only when all three channels are above 160. Black, lime and red each
    // have a channel at zero, so they never count.
    return CountPixels(part, [](const QColor& c) { return c.red() > 160 && c.green() > 160 && c.blue() > 160; });
}

int RedPixels(QWidget* part)
{
    // Strong red with little green and blue; lime and black fail the red test.
    return CountPixels(part, [](const QColor& c) { return c.red() > 160 && c.green() < 100 && c.blue() < 100; });
}

TEST_F(Look, CheckBoxScrollBarsAndContextMenusAreDrawnInTheProgramsColours)
{
    // Forty lines are enough to give the main log a scroll bar.
    for (int i = 0; i < 40; ++i) {
        Main().Memo1->AppendLine("line");
    }
    windows->loginfrm->RzCheckBox1->setChecked(true);
    // The edit makes a new standard menu, and the unique_ptr owns it and deletes it at the end of
    // the test.
    const std::unique_ptr<QMenu> editMenu(windows->addfrm->RzEdit1->createStandardContextMenu());
    const struct {
        const char* name;
        QWidget* part;
    } parts[] = {
        {"proxy check box", windows->loginfrm->RzCheckBox1},
        {"main log's scroll bar", Main().Memo1->verticalScrollBar()},
        {"grid's menu", Main().oxPopupMenu1},
        {"logs' menu", Main().oxPopupMenu2},
        {"an edit's context menu", editMenu.get()},
    };
    for (const auto& entry : parts) {
        // adjustSize gives menus and hidden parts a real size before they are grabbed.
        entry.part->adjustSize();
        EXPECT_EQ(LightPixels(entry.part), 0) << entry.name;
    }
}

TEST_F(Look, ChangeDialogsButtonsSitClearOfTheRedRule)
{
    Tchangefrm& dialog = *windows->changefrm;
    // The test takes the red rule to run six pixels above the dialog's bottom edge, and the
    // buttons must lie between the edit and the rule.
    const int rule = dialog.height() - 6;
    for (const FlatButton* button : {dialog.EncartaButton1, dialog.EncartaButton2}) {
        EXPECT_LT(button->geometry().bottom(), rule);
        EXPECT_GT(button->geometry().top(), dialog.Edit1->geometry().bottom());
    }
}

TEST_F(Look, ProxyFieldsUseTheFontOfTheOtherFields)
{
    const Tloginfrm& dialog = *windows->loginfrm;
    for (const QLineEdit* proxyField : {dialog.Edit1, dialog.Edit2}) {
        EXPECT_EQ(proxyField->font().family(), dialog.RzEdit1->font().family());
        EXPECT_EQ(proxyField->font().pixelSize(), dialog.RzEdit1->font().pixelSize());
        EXPECT_EQ(proxyField->font().bold(), dialog.RzEdit1->font().bold());
    }
}

TEST_F(Look, StandardBoxesOpenAboveTheMainWindowWithTheFocus)
{
    // N21Click writes the log page and asks whether to view it, which shows a standard box.
    Main().N21Click();
    QMessageBox* question = ShownBox();
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->windowHandle(), nullptr);
    // The box's window is transient for the main window, so it opens above it.
    EXPECT_EQ(question->windowHandle()->transientParent(), Main().windowHandle());
    EXPECT_TRUE(parrox::test::WaitUntil([question] { return QApplication::activeWindow() == question; }));
    // Up to two pixels away is allowed, for rounding of the centres.
    EXPECT_LE((question->geometry().center() - Main().frameGeometry().center()).manhattanLength(), 2)
        << "centred on the main window";
}

// The error box, the log's question and the row-limit box, each as the program shows it: black
// with lime texts and buttons, and red only where an error is told.
TEST_F(Look, StandardBoxesAreDrawnInTheProgramsColours)
{
    const struct {
        const char* name;
        std::function<void()> open;
        bool red;
    } boxes[] = {
        {"error box",
         [this] {
             Main().N1Click();
             windows->loginfrm->RzEdit1->clear();
             Click(windows->loginfrm->EncartaButton1);
         },
         true},
        {"log question", [this] { Main().N21Click(); }, false},
        {"row-limit box",
         [this] { Main().ShowRowLimitBox("Parrox", "Извините , но Вы не можете работать со списком"); }, false},
    };
    for (const auto& entry : boxes) {
        entry.open();
        QMessageBox* box = ShownBox();
        ASSERT_NE(box, nullptr) << entry.name;
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::black)) << entry.name;
        EXPECT_EQ(LightPixels(box), 0) << entry.name;
        // Red must appear exactly when the case says an error is told.
        EXPECT_EQ(RedPixels(box) > 0, entry.red) << entry.name;
        for (const QAbstractButton* button : box->buttons()) {
            // const_cast because LightPixels takes a non-const widget to grab.
            EXPECT_EQ(LightPixels(const_cast<QAbstractButton*>(button)), 0) << entry.name;
        }
        box->close();
        // Waits until the box is gone, so that the next case's ShownBox finds its own box.
        ASSERT_TRUE(parrox::test::WaitUntil([] { return ShownBox() == nullptr; })) << entry.name;
    }
}

}  // namespace
