#include "BotWindowsFixture.h"

#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/FlatButton.h"
#include "app/LogList.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QWindow>

#include <memory>

namespace {

using Look = BotWindowsFixture;

// Pixels of the platform's own light surfaces, which the program's black, lime and red never make,
// where `part` shows in its window.
int LightPixels(QWidget* part)
{
    QWidget* window = part->window();
    window->ensurePolished();
    const QImage image = window->grab(QRect(part->mapTo(window, QPoint(0, 0)), part->size())).toImage();
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            light += colour.red() > 160 && colour.green() > 160 && colour.blue() > 160 ? 1 : 0;
        }
    }
    return light;
}

TEST_F(Look, CheckBoxScrollBarsAndContextMenusAreDrawnInTheProgramsColours)
{
    for (int i = 0; i < 40; ++i) {
        Main().Memo1->AppendLine("line");
    }
    windows->loginfrm->RzCheckBox1->setChecked(true);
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
        entry.part->adjustSize();
        EXPECT_EQ(LightPixels(entry.part), 0) << entry.name;
    }
}

TEST_F(Look, ChangeDialogsButtonsSitClearOfTheRedRule)
{
    Tchangefrm& dialog = *windows->changefrm;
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
    Main().N21Click();
    QMessageBox* question = ShownBox();
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->windowHandle(), nullptr);
    EXPECT_EQ(question->windowHandle()->transientParent(), Main().windowHandle());
    EXPECT_TRUE(parrox::test::WaitUntil([question] { return QApplication::activeWindow() == question; }));
    EXPECT_LE((question->geometry().center() - Main().frameGeometry().center()).manhattanLength(), 2)
        << "centred on the main window";
}

}  // namespace
