/*
 * Checks what the bot's windows show a reader. An English start must leave no Cyrillic letter in
 * any window, menu or open message box, and the Russian start must show the specified texts. In
 * both languages each text must fit its widget, stay inside its window or frame, and overlap no
 * neighbour. AllShownTexts walks every widget Qt knows and gathers its readable texts, each with a
 * description that locates it. CheckPlaces walks each window's widget tree, splitting it into
 * containers to descend into and leaves to measure, with NeededSize, Extent and Name as helpers.
 * OpenTheBoxes runs before the text checks so that the boxes are counted too.
 */
#include "BotWindowsFixture.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/FlatButton.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/PhraseGrid.h"
#include "app/ValisForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <vector>

namespace {

class WindowTexts : public BotWindowsFixture {
protected:
    // A first start in English, in a folder of its own: the files of the fixture's Russian start
    // would keep their Russian texts.
    void StartInEnglish()
    {
        options.dataDir = englishFolder.path().toStdString();
        options.language = InterfaceLanguage::English;
        // Restart builds the windows again from options, so Main() and windows refer to the
        // English ones afterwards.
        Restart();
    }

    QTemporaryDir englishFolder;
};

struct ShownText {
    QString where;
    QString text;
};

// Walks a menu tree depth first; each submenu's entries are recorded with " > " and the submenu's
// own text appended to where, and separators add their empty text.
void AddMenuTexts(const QString& where, const QList<QAction*>& items, std::vector<ShownText>& texts)
{
    for (const QAction* item : items) {
        texts.push_back({where, item->text()});
        if (item->menu() != nullptr) {
            AddMenuTexts(where + QStringLiteral(" > ") + item->text(), item->menu()->actions(), texts);
        }
    }
}

// Every text a person can read in the program's windows and its open boxes.
std::vector<ShownText> AllShownTexts()
{
    std::vector<ShownText> texts;
    // allWidgets includes hidden widgets, so the texts of windows not shown at the moment are
    // checked too.
    for (QWidget* widget : QApplication::allWidgets()) {
        // The class name, object name and window title locate a failing text in the test's output.
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                              widget->objectName() + QStringLiteral(" in ") + widget->window()->windowTitle();
        if (widget->isWindow()) {
            texts.push_back({where, widget->windowTitle()});
        }
        // The chain gives each widget one kind of text: a QCheckBox is caught as a button, and for
        // item views only the column headers count, not the cells.
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            texts.push_back({where, label->text()});
        } else if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts.push_back({where, button->text()});
        } else if (const auto* frame = qobject_cast<QGroupBox*>(widget)) {
            texts.push_back({where, frame->title()});
        } else if (const auto* edit = qobject_cast<QLineEdit*>(widget)) {
            texts.push_back({where, edit->text()});
        } else if (const auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            texts.push_back({where, plain->toPlainText()});
        } else if (const auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i) {
                texts.push_back({where, box->itemText(i)});
            }
        } else if (const auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                texts.push_back({where, view->model()->headerData(column, Qt::Horizontal).toString()});
            }
        }
        // Menu bars and menus are tested separately from the chain above, since none of its types
        // matches them.
        if (const auto* bar = qobject_cast<QMenuBar*>(widget)) {
            AddMenuTexts(where, bar->actions(), texts);
        } else if (const auto* menu = qobject_cast<QMenu*>(widget)) {
            AddMenuTexts(where, menu->actions(), texts);
        }
    }
    return texts;
}

// The boxes that the windows' own commands bring up, open at once.
void OpenTheBoxes(Tmainfrm& main)
{
    // Both boxes are opened while the other windows exist, so AllShownTexts and ShownBoxes see
    // them.
    main.N10Click();
    main.N21Click();
}

TEST_F(WindowTexts, EnglishLeavesNoRussianLetterInAnyWindowMenuOrBox)
{
    StartInEnglish();
    OpenTheBoxes(Main());
    QStringList titles;
    // The title changes with the bot's state, so each state is set in turn and its title read.
    for (const BotState state : {BotState::SigningOn, BotState::SignedOn, BotState::WaitingToSignOnAgain}) {
        Main().BotStateChanged(state);
        titles << Main().windowTitle();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Parrox by " PARROX_WEB_ADDRESS " — signing on…"),
                                   QStringLiteral("Parrox by " PARROX_WEB_ADDRESS " — online"),
                                   QStringLiteral("Parrox by " PARROX_WEB_ADDRESS " — offline")}));
    // The Unicode script property matches any Cyrillic letter, so a single stray letter inside a
    // longer text is enough to fail.
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    const std::vector<ShownText> texts = AllShownTexts();
    // A floor on the count keeps the loop below from passing when the walk finds next to nothing.
    EXPECT_GT(texts.size(), 80u);
    for (const ShownText& shown : texts) {
        EXPECT_FALSE(shown.text.contains(cyrillic)) << shown.where.toStdString() << ": " << shown.text.toStdString();
    }
    EXPECT_EQ(Main().RzGroupBox1->title(), QStringLiteral("Phrases"));
    EXPECT_EQ(Main().grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Phrase:"));
    EXPECT_EQ(windows->loginfrm->EncartaButton1->text(), QStringLiteral("Connect"));
    EXPECT_EQ(windows->exceptionfrm->RzEdit1->text(), QStringLiteral("I'm smart, but not that smart :)"));
}

// The texts the windows are specified with, where no other test of a window reads them.
TEST_F(WindowTexts, RussianShowsTheSpecifiedTexts)
{
    OpenTheBoxes(Main());
    const Tloginfrm& login = *windows->loginfrm;
    const Texceptionfrm& replies = *windows->exceptionfrm;
    const Taddfrm& add = *windows->addfrm;
    const Tchangefrm& change = *windows->changefrm;
    // Each shown text is read once, when the table is built, and compared with the specified text
    // given as UTF-8 in the source.
    const struct {
        QString shown;
        const char* specified;
    } cases[] = {
        {Main().Label2->text(), "Всего фраз в списке :"},
        {Main().Label1->text(), "Лог бота :"},
        {Main().Label4->text(), "Бота добавили в контакт лист :"},
        {Main().grid->model()->headerData(0, Qt::Horizontal).toString(), "Фраза:"},
        {Main().grid->model()->headerData(1, Qt::Horizontal).toString(), "        Ответ бота :"},
        {login.Label1->text(), "UIN#"},
        {login.Label2->text(), "PASSWORD#"},
        {login.RzCheckBox1->text(), "Использовать прокси"},
        {login.RzGroupBox1->title(), "Настройки прокси"},
        {login.Label3->text(), "IP"},
        {login.Label4->text(), "Порт"},
        {login.EncartaButton1->text(), "Подключиться"},
        {login.EncartaButton2->text(), "Отмена"},
        {login.Label5->text(),
         "Внимание если UIN или пароль неверны ,\r\n то перезапустите программу во избежание ошибок !"},
        {replies.Label1->text(), "Если фраза не найдена в списке фраз , то бот напишет следующее :"},
        {replies.Label2->text(), "Если Вас добавят в контакт лист , то бот напишет следующее :"},
        {replies.EncartaButton1->text(), "OK"},
        {add.Label1->text(), "Фраза :"},
        {add.Label2->text(), "Ответ бота :"},
        {add.EncartaButton1->text(), "Добавить"},
        {add.EncartaButton2->text(), "Отмена"},
        {change.Label1->text(), "Заменить фразу :"},
        {change.Label3->text(), "На :"},
        {change.EncartaButton1->text(), "Заменить"},
        {change.EncartaButton2->text(), "Отмена"},
        {windows->valisfrm->Label1->text(), "Данная фраза уже есть в списке ! Заменить её ?"},
        {windows->valisfrm->EncartaButton1->text(), "Заменить"},
        {windows->valisfrm->EncartaButton2->text(), "Отмена"},
        {windows->deletefrm->Label1->text(), "Удалить выбранную фразу ?"},
        {windows->deletefrm->EncartaButton1->text(), "Удалить"},
        {windows->deletefrm->EncartaButton2->text(), "Отмена"},
        {windows->exitfrm->EncartaButton1->text(), "OK"},
        {windows->exitfrm->EncartaButton2->text(), "Cancel"},
        {windows->aboutfrm->Memo1->toPlainText(),
         "Parrox - простой бот для аськи !\nПросто введите номер ICQ и пароль .\n\n"
         "При получении сообщения бот проверит его по своей базе \n"
         "фраз , если фраза найдена в списке ,тогда бот автоматически \nответит  !\n\n"
         "Бот идеально подходит для создания справочной системы !"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, QString::fromUtf8(c.specified));
    }
    QStringList boxes;
    for (const QMessageBox* box : ShownBoxes()) {
        // Only the first line of each box's text is compared, and the list is sorted so that the
        // order in which ShownBoxes returns the boxes does not matter.
        boxes << box->windowTitle() + QStringLiteral(": ") + box->text().section(QLatin1Char('\n'), 0, 0);
    }
    boxes.sort();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Parrox: Просмотреть лог в обозревателе ?"),
                                  QStringLiteral("Справка: Parrox отвечает на сообщения ICQ по списку фраз.")}));
}

bool IsContainer(const QWidget* widget)
{
    // Only a plain QFrame counts, matched by exact meta-object: QLabel and QPlainTextEdit derive
    // from QFrame but are leaves to measure.
    return qobject_cast<const QGroupBox*>(widget) != nullptr || widget->metaObject() == &QFrame::staticMetaObject;
}

// What a leaf's text needs, beyond which it is cut off or runs into its neighbours.
QSize NeededSize(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A word-wrapped label may use any width, so it needs only the height its text takes at
        // its present width; a needed width of 0 never fails.
        return label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    }
    if (qobject_cast<const QCheckBox*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr) {
        // Their indicator or arrow adds to the text's size, and sizeHint includes it.
        return widget->sizeHint();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // Room for the focus frame that FlatButton draws two pixels in.
        return metrics.size(0, button->text()) + QSize(8, 0);
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        const QStringList lines = plain->toPlainText().split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        // For 3 lines, a line spacing of 15 and a document margin of 4, the need is 3×15+8 = 53
        // pixels high and the widest line plus 8 wide.
        const int margin = 2 * static_cast<int>(plain->document()->documentMargin());
        return {widest + margin, static_cast<int>(lines.size()) * metrics.lineSpacing() + margin};
    }
    // QSize() is -1 by -1, so line edits and other leaves never fail the fit check.
    return {};
}

std::string Name(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    }
    const QRect place = widget->geometry();
    const QString at =
        QStringLiteral(" at %1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
    // The text is cut to 40 characters to keep each problem line short.
    return (QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + text.left(40) +
            QStringLiteral("\"") + at + QStringLiteral(" in ") + widget->window()->windowTitle())
        .toStdString();
}

// Where a leaf shows: a label only as far as its text goes (its words start at its left edge), so
// that a label sized before its face was set is judged by what it draws.
QRect Extent(const QWidget* leaf)
{
    const auto* label = qobject_cast<const QLabel*>(leaf);
    // A wrapped label, or one not aligned left, may draw anywhere in its box, so its whole
    // geometry counts.
    if (label == nullptr || label->wordWrap() || (label->alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignLeft) {
        return leaf->geometry();
    }
    // Example: a left-aligned label 200 wide whose text needs 80 occupies only 80 from its left
    // edge, so a field starting 100 pixels to its right is no overlap.
    return {leaf->pos(), label->sizeHint().boundedTo(leaf->size())};
}

// Within one container: each leaf (a labelled or editable part) holds its text, stays inside the
// container and keeps clear of every other leaf shown beside it.
void CheckPlaces(QWidget* container, std::string& problems)
{
    std::vector<QWidget*> leaves;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo ignores whether the window itself is shown, so hidden dialogs are checked
        // too.
        if (!child->isVisibleTo(container)) {
            continue;
        }
        if (IsContainer(child)) {
            // A container's children are checked against it and against each other, not against
            // the leaves at this level.
            CheckPlaces(child, problems);
            if (const auto* frame = qobject_cast<QGroupBox*>(child)) {
                // Width check only: the title's text width plus 8 pixels must not exceed the
                // frame's width.
                const int title = QFontMetrics(frame->font()).horizontalAdvance(frame->title()) + 8;
                if (title > frame->width()) {
                    problems += "frame title too wide: " + Name(frame) + "\n";
                }
            }
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label != nullptr && label->text().isEmpty()) {
            continue;  // a picture or the phrase label, which cuts its text off by design
        }
        leaves.push_back(child);
        const QSize needed = NeededSize(child);
        if (needed.width() > child->width() || needed.height() > child->height()) {
            problems += "text does not fit (" + std::to_string(needed.width()) + "x" +
                        std::to_string(needed.height()) + " in " + std::to_string(child->width()) + "x" +
                        std::to_string(child->height()) + "): " + Name(child) + "\n";
        }
        // Geometry is in the container's coordinates and rect() starts at 0,0, so this tests that
        // the leaf lies wholly inside the container.
        if (!container->rect().contains(child->geometry())) {
            problems += "outside its window or frame: " + Name(child) + "\n";
        }
    }
    // Each pair of leaves is compared once, by Extent rather than by full geometry.
    for (size_t i = 0; i < leaves.size(); ++i) {
        for (size_t j = i + 1; j < leaves.size(); ++j) {
            if (Extent(leaves[i]).intersects(Extent(leaves[j]))) {
                problems += "overlap: " + Name(leaves[i]) + " and " + Name(leaves[j]) + "\n";
            }
        }
    }
}

std::string PlaceProblems(BotWindows& windows)
{
    // Every field of the connection dialog shown: the proxy frame and the tunnel's gateway.
    windows.loginfrm->RzCheckBox1->setChecked(true);
    windows.loginfrm->ProxyKindBox->setCurrentIndex(3);
    std::string problems;
    for (QWidget* window : std::initializer_list<QWidget*>{
             windows.mainfrm.get(), windows.exitfrm.get(), windows.aboutfrm.get(), windows.loginfrm.get(),
             windows.addfrm.get(), windows.valisfrm.get(), windows.changefrm.get(), windows.deletefrm.get(),
             windows.exceptionfrm.get()}) {
        // ensurePolished applies style and font before measuring, since the windows may never have
        // been shown.
        window->ensurePolished();
        // For the main window only its central widget is walked, so the menu bar and other frame
        // parts are not measured as leaves.
        CheckPlaces(window == windows.mainfrm.get() ? windows.mainfrm->centralWidget() : window, problems);
    }
    // The menu bar holds every menu in one row, none pushed into its overflow.
    QMenuBar* bar = windows.mainfrm->menuBar();
    const QRect last = bar->actionGeometry(bar->actions().last());
    // An empty geometry for the last menu, or one reaching the bar's right edge, means that menu
    // was pushed into the overflow.
    if (last.isEmpty() || last.right() >= bar->width()) {
        problems += "the menu bar does not hold every menu\n";
    }
    return problems;
}

TEST_F(WindowTexts, EveryTextFitsItsPlaceInRussianAndInEnglish)
{
    // Problems are gathered into one string so that a failure lists them all; the English run
    // measures the windows built by the restart.
    EXPECT_EQ(PlaceProblems(*windows), "") << "Russian";
    StartInEnglish();
    EXPECT_EQ(PlaceProblems(*windows), "") << "English";
}

}  // namespace
