/*
 * Builds the main window and serves as the session's view. It shows a phrase grid over the
 * session's phrase table, the bot log and the additions log, and the menus. Menu items disable the
 * window and open one of the dialogs given by SetDialogs; DialogClosed enables it again and
 * restores the focus. Dialog results come back through AddPhrase, ReplacePhrase,
 * ChangeCurrentPhrase and DeleteCurrentPhrase. These edit rows through model_, so the grid and the
 * table change together. Closing saves the phrase base first. A failed save keeps the window open,
 * and a notice of files kept aside delays the close until its box is gone.
 */
#include "app/MainForm.h"

#include "app/AboutForm.h"
#include "app/AddForm.h"
#include "app/ChangeForm.h"
#include "app/DeleteForm.h"
#include "app/ExceptionForm.h"
#include "app/ExitForm.h"
#include "app/ValisForm.h"
#include "app/LogList.h"
#include "app/LoginForm.h"
#include "app/Look.h"
#include "app/MainWindowKeys.h"
#include "app/PhraseGrid.h"
#include "app/PhraseTableModel.h"
#include "app/Pictures.h"
#include "app/StandardBoxes.h"
#include "app/WindowDrag.h"
#include "bot/BotSession.h"
#include "bot/LogExport.h"
#include "bot/Responder.h"
#include "common/TextCodec.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace {
// The client area's fixed width. The window's width is this too, because SetOuterHeight sets both.
constexpr int kClientWidth = 777;
// Small enough for the count label's fixed place beside its caption.
constexpr int kMainFontPixels = 10;
constexpr int kClientHeight = 540;
// The window's outer heights of the log toggle count the caption and menu bar; below the menu
// bar this much less is left for the phrase panel.
constexpr int kCaptionHeight = 594 - kClientHeight;
// The start height matches neither log height (535 or 325), so N7's check mark is first synced by
// a click.
constexpr int kFrameHeightAtStart = 533;
constexpr int kFrameHeightWithLogs = 535;
constexpr int kFrameHeightWithoutLogs = 325;
// 594 - 54 = 540 for the client area, which leaves room for the 535 frame at y 4.
constexpr int kOuterHeightWithLogs = 594;
// 390 - 54 = 336 for the client area. The 325 frame ends at y 329, above the logs at y 340, so the
// logs are cut off, not removed.
constexpr int kOuterHeightWithoutLogs = 390;
// A log line of a message starts with "MSG: ", which adding it as a phrase drops.
constexpr size_t kMessagePrefixLength = 5;
// A fresh base holds the header row and one empty entry row; the first add removes that row.
constexpr int kFreshBaseRowsAfterAdd = 3;

// Translated under the window's context, so its text shares a catalogue with tr() in Tmainfrm.
QString HelpText()
{
    return QCoreApplication::translate(
        "Tmainfrm",
        "Parrox отвечает на сообщения ICQ по списку фраз.\n\n"
        "1. «Подключение» → «Настройки подключения»: введите UIN, пароль и сервер, нажмите «Подключиться».\n"
        "2. «Фразы»: добавляйте, изменяйте и удаляйте пары «фраза — ответ». Сообщение ищется в списке "
        "целиком, без учёта регистра букв.\n"
        "3. «Настройки сообщений»: ответ на фразу, которой нет в списке, и приветствие для того, "
        "кто добавил бота в контакт лист.\n"
        "4. «Логи»: строку лога можно добавить в список фраз (правая кнопка мыши), а лог — сохранить как HTML.\n"
        "5. Клавиши в списке фраз: Insert — добавить, Delete — удалить, Enter или двойной щелчок — изменить; "
        "F1 — справка, Ctrl+Q — выход.\n\n"
        "Список фраз сохраняется при выходе из программы.");
}

// How long the box about files kept aside holds up the end of the program at most.
constexpr int kChangedFilesBoxMilliseconds = 60 * 1000;

QString StateText(BotState state)
{
    switch (state) {
    case BotState::SigningOn:
        return QCoreApplication::translate("Tmainfrm", "подключение…");
    case BotState::SignedOn:
        return QCoreApplication::translate("Tmainfrm", "в сети");
    // Both the off state and the wait before signing on again fall through to the same text.
    case BotState::Off:
    case BotState::WaitingToSignOnAgain:
        break;
    }
    return QCoreApplication::translate("Tmainfrm", "нет связи");
}

QString StartCaption()
{
    return QCoreApplication::translate("Tmainfrm", "Parrox by %1").arg(AnsiToQString(MakerWebAddress));
}

// The receiver must be a Tmainfrm, since the lambda casts it to one. The connection dies with the
// receiver.
QAction* AddItem(QMenu* menu, const QString& caption, QObject* receiver, void (Tmainfrm::*handler)(),
                 bool isDefault = false)
{
    QAction* item = menu->addAction(caption);
    QObject::connect(item, &QAction::triggered, receiver, [receiver, handler] {
        (static_cast<Tmainfrm*>(receiver)->*handler)();
    });
    if (isDefault) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
    }
    return item;
}
}  // namespace

Tmainfrm::Tmainfrm(BotSession& session)
    : session_(session), table_(session.Table()), model_(std::make_unique<PhraseTableModel>(table_))
{
    // Only the title hint is added to the customised flags, so the title bar has no close button.
    // The program is left through the menu or the keys.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    caption_ = StartCaption();
    ShowTitle();
    setWindowIcon(pictures::ProgramIcon());
    look::ApplyDarkLook(this);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(kMainFontPixels);
    // A bold 10 px face for everything the window builds after this point.
    setFont(bold);
    clientArea_ = new QWidget(this);
    setCentralWidget(clientArea_);
    MakeDragSurface(clientArea_);
    BuildPhrasePanel(clientArea_);
    BuildMenus();
    BuildPopupMenus();
    BindMainWindowKeys(*this);
    // The destructor clears this view again.
    session_.SetView(this);
    SetOuterHeight(kCaptionHeight + kClientHeight);
    RzGroupBox1->setFixedHeight(kFrameHeightAtStart);
    look::CentreOn(this, nullptr);
    // Runs last, once the model, grid and count label exist, since PhraseBaseLoaded updates all
    // three.
    FormCreate();
}

Tmainfrm::~Tmainfrm()
{
    session_.SetView(nullptr);
}

void Tmainfrm::SetDialogs(const Dialogs& dialogs)
{
    dialogs_ = dialogs;
}

void Tmainfrm::FormCreate()
{
    LoadPhraseBase();
}

void Tmainfrm::BuildPhrasePanel(QWidget* client)
{
    RzGroupBox1 = new QGroupBox(tr("Фразы"), client);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setStyleSheet(QStringLiteral(
        "#RzGroupBox1 { border: 1px solid red; margin-top: 6px; }"
        "#RzGroupBox1::title { subcontrol-origin: margin; left: 8px; color: lime; }"
        "QLabel { color: lime; }"
        "QListWidget { background: black; color: lime; border: 1px solid #008000; }"
        "QListWidget::item:selected { background: red; color: black; }") +
                               look::ControlStyle());
    // 4 + 769 = 773, leaving 4 px to the client width of 777.
    RzGroupBox1->setGeometry(4, 4, 769, kFrameHeightAtStart);

    grid = new PhraseGrid(*model_, RzGroupBox1);
    // The grid ends at y 307, just above the count caption at 308.
    grid->setGeometry(4, 14, 757, 293);
    MakeDragSurface(grid->viewport());
    grid->setContextMenuPolicy(Qt::CustomContextMenu);

    Label2 = look::PlaceLabel(RzGroupBox1, tr("Всего фраз в списке :"), 8, 308);
    Label3 = look::PlaceLabel(RzGroupBox1, QStringLiteral("0"), 134, 309);
    look::MakeRed(Label3);
    // Widened beyond the width adjustSize gave for "0", so longer counts fit after setText.
    Label3->resize(120, Label3->height());

    Label1 = look::PlaceLabel(RzGroupBox1, tr("Лог бота :"), 8, 324);
    Memo1 = new LogList(RzGroupBox1);
    Memo1->setGeometry(6, 340, 569, 183);
    Label4 = look::PlaceLabel(RzGroupBox1, tr("Бота добавили в контакт лист :"), 580, 324);
    Memo2 = new LogList(RzGroupBox1);
    Memo2->setGeometry(578, 340, 183, 183);
    for (LogList* log : {Memo1, Memo2}) {
        log->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // The frame's style sheet would give its children the program's default face.
    for (QWidget* part : RzGroupBox1->findChildren<QWidget*>()) {
        part->setFont(font());
    }
    // Sized again because the new face changes their widths.
    Label2->adjustSize();
    Label1->adjustSize();
    Label4->adjustSize();
}

void Tmainfrm::BuildMenus()
{
    using pictures::MenuPicture;
    QMenuBar* oxMenu1 = menuBar();
    oxMenu1->setStyleSheet(QStringLiteral("QMenuBar { background: black; color: lime; }"
                                          "QMenuBar::item:selected { background: red; color: black; }") +
                           look::ControlStyle());

    // A menu bar shows a picture instead of the caption, so the pictures go on the items. The
    // marked letters are the menus' Alt keys.
    QMenu* rtr1 = oxMenu1->addMenu(tr("&Подключение     "));
    AddItem(rtr1, tr("&Настройки подключения"), this, &Tmainfrm::N1Click)
        ->setIcon(pictures::MenuIcon(MenuPicture::Connection));

    QMenu* N22 = oxMenu1->addMenu(tr("&Настройки сообщений     "));
    AddItem(N22, tr("&Настроить"), this, &Tmainfrm::N23Click)->setIcon(pictures::MenuIcon(MenuPicture::Messages));

    QMenu* jk1 = oxMenu1->addMenu(tr("&Фразы     "));
    AddItem(jk1, tr("&Добавить фразу"), this, &Tmainfrm::N14Click)
        ->setIcon(pictures::MenuIcon(MenuPicture::Phrases));
    jk1->addSeparator();
    AddItem(jk1, tr("&Изменить фразу"), this, &Tmainfrm::N5Click);
    AddItem(jk1, tr("&Удалить текущую"), this, &Tmainfrm::N4Click);

    QMenu* N6 = oxMenu1->addMenu(tr("&Логи      "));
    N7 = N6->addAction(tr("&Просмотр логов"));
    N7->setCheckable(true);
    N7->setChecked(true);
    // The item's check mark follows the panel's height, not the click.
    connect(N7, &QAction::triggered, this, [this](bool nowChecked) {
        // Undoes the automatic toggle, so N7Click sees the state from before the click: checked
        // means the logs were shown.
        N7->setChecked(!nowChecked);
        N7Click();
    });
    N6->addSeparator();
    AddItem(N6, tr("&Сохранить лог как HTML ..."), this, &Tmainfrm::N21Click)
        ->setIcon(pictures::MenuIcon(MenuPicture::Logs));

    QMenu* N9 = oxMenu1->addMenu(tr("П&омощь     "));
    AddItem(N9, tr("&Справка"), this, &Tmainfrm::N10Click)->setIcon(pictures::MenuIcon(MenuPicture::Help));
    AddItem(N9, tr("&О программе"), this, &Tmainfrm::N11Click);

    // A bare action on the bar, which triggers on click without opening a menu.
    QAction* N12 = oxMenu1->addAction(tr("&Выход из программы      "));
    connect(N12, &QAction::triggered, this, &Tmainfrm::N12Click);
    QFont bold = N12->font();
    bold.setBold(true);
    N12->setFont(bold);
}

void Tmainfrm::BuildPopupMenus()
{
    oxPopupMenu1 = new QMenu(this);
    oxPopupMenu1->setStyleSheet(look::ControlStyle());
    AddItem(oxPopupMenu1, tr("&Добавить фразу"), this, &Tmainfrm::N14Click);
    oxPopupMenu1->addSeparator();
    AddItem(oxPopupMenu1, tr("&Удалить фразу"), this, &Tmainfrm::N8Click);
    oxPopupMenu1->addSeparator();
    AddItem(oxPopupMenu1, tr("&Изменить фразу"), this, &Tmainfrm::N13Click);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { oxPopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });

    oxPopupMenu2 = new QMenu(this);
    oxPopupMenu2->setStyleSheet(look::ControlStyle());
    AddItem(oxPopupMenu2, tr("&Добавить фразу в список фраз  "), this, &Tmainfrm::N17Click, true);
    oxPopupMenu2->addSeparator();
    AddItem(oxPopupMenu2, tr("&Сохранить лог как HTML ..."), this, &Tmainfrm::N21Click);
    // Both logs share this menu, but its handlers N17Click and N21Click read only Memo1, whichever
    // log was clicked.
    for (LogList* log : {Memo1, Memo2}) {
        connect(log, &QWidget::customContextMenuRequested, this,
                [this, log](const QPoint& at) { oxPopupMenu2->popup(log->viewport()->mapToGlobal(at)); });
    }
}

void Tmainfrm::LoadPhraseBase()
{
    session_.LoadPhraseBase();
}

void Tmainfrm::PhraseBaseLoading()
{
    // Together with EndReset, this brackets the load so the grid holds no rows from before it.
    model_->BeginReset();
}

void Tmainfrm::PhraseBaseLoaded(const PhraseBaseLoad& loaded)
{
    model_->EndReset();
    // The count is refreshed only when the load ran to its end; the grid's rows are synced in
    // every case.
    if (loaded.ranToEnd) {
        RefreshPhraseCount();
    }
    grid->SyncFixedRows();
    if (!loaded.whole) {
        const std::string problem = loaded.Describe(session_.DataDirectory());
        std::fprintf(stderr, "parrox: %s\n", problem.c_str());
        ShowErrorBox(this, tr("База фраз прочитана не полностью, поэтому её файлы не будут перезаписаны.\n\n") +
                     QString::fromLocal8Bit(problem));
    }
}

bool Tmainfrm::SavePhraseBase()
{
    // The kept-aside notice is shown even when the save itself failed.
    const PhraseBaseSave save = session_.SavePhraseBase();
    TellChangedFilesKept(save);
    if (!save.saved) {
        ShowErrorBox(this, tr("Не удалось сохранить базу фраз; старые файлы остались как были.\n\n") +
                     QString::fromLocal8Bit(save.failure));
    }
    return save.saved;
}

void Tmainfrm::TellChangedFilesKept(const PhraseBaseSave& save)
{
    if (save.changedAside.empty()) {
        return;
    }
    std::fprintf(stderr, "parrox: %s\n", save.DescribeChangedFiles(session_.DataDirectory()).c_str());
    std::string names;
    for (const std::string& name : save.changedAside) {
        // For example, "a" and "b" become "a, b".
        names += (names.empty() ? "" : ", ") + name;
    }
    AppendErrorLog(QStringToAnsi(tr("Файлы базы фраз были изменены на диске после загрузки; они сохранены как ")) +
                   names);
    // Only one box is shown at a time. Each later save that keeps files aside still writes its red
    // log line.
    if (changedFilesBox_ == nullptr) {
        changedFilesBox_ = ShowPlainBox(
            this, QStringLiteral("Parrox"),
            tr("Файлы базы фраз в папке %1 были изменены на диске после загрузки.\n\n"
               "Изменённые файлы сохранены как %2, а список фраз записан заново.")
                .arg(QString::fromLocal8Bit(session_.DataDirectory().c_str()), AnsiToQString(names)));
        // The box is the timer's context, so a box closed earlier cancels the timer.
        QTimer::singleShot(kChangedFilesBoxMilliseconds, changedFilesBox_, &QWidget::close);
    }
}

void Tmainfrm::WhenSaveTold(std::function<void()> then)
{
    if (changedFilesBox_ == nullptr) {
        then();
        return;
    }
    // Runs once the box is destroyed, which is at most 60 s away because of the timer.
    connect(changedFilesBox_, &QObject::destroyed, this, [then = std::move(then)] { then(); });
}

void Tmainfrm::CloseSaved()
{
    // Marks the save as already done, so the closeEvent that close() triggers does not save a
    // second time.
    saved_ = true;
    close();
}

void Tmainfrm::RefreshPhraseCount()
{
    Label3->setText(QString::number(table_.PhraseCount()));
}

void Tmainfrm::DeletePhraseRow(int row)
{
    model_->DeleteRow(row);
    grid->SyncFixedRows();
}

int Tmainfrm::CurrentRow() const
{
    return grid->CurrentRow();
}

void Tmainfrm::OpenDialog(BorderlessDialog* dialog)
{
    DisableForDialog();
    dialog->Open();
}

void Tmainfrm::DisableForDialog()
{
    // Disabling takes the focus away; it goes back where it was when the dialog closes.
    focusBeforeDialog_ = focusWidget();
    setEnabled(false);
}

void Tmainfrm::N1Click()
{
    OpenDialog(dialogs_.loginfrm);
}

void Tmainfrm::N23Click()
{
    OpenDialog(dialogs_.exceptionfrm);
}

void Tmainfrm::N14Click()
{
    OpenDialog(dialogs_.addfrm);
}

void Tmainfrm::N5Click()
{
    N13Click();
}

void Tmainfrm::N13Click()
{
    const int row = CurrentRow();
    DisableForDialog();
    // The cells of the current row seed the change dialog; the row is read again when the result
    // arrives.
    dialogs_.changefrm->Open(std::string(table_.Cell(PhraseTable::PhraseColumn, row)),
                             std::string(table_.Cell(PhraseTable::ReplyColumn, row)));
}

void Tmainfrm::N4Click()
{
    N8Click();
}

void Tmainfrm::N8Click()
{
    OpenDialog(dialogs_.deletefrm);
}

void Tmainfrm::N7Click()
{
    // A checked item means the logs were shown, so this branch hides them by shrinking the frame
    // and the window.
    if (N7->isChecked()) {
        RzGroupBox1->setFixedHeight(kFrameHeightWithoutLogs);
        SetOuterHeight(kOuterHeightWithoutLogs);
    } else {
        RzGroupBox1->setFixedHeight(kFrameHeightWithLogs);
        SetOuterHeight(kOuterHeightWithLogs);
    }
    // The check mark follows the resulting height: 535 checks the item and 325 unchecks it.
    if (RzGroupBox1->height() == kFrameHeightWithLogs) {
        N7->setChecked(true);
    } else if (RzGroupBox1->height() == kFrameHeightWithoutLogs) {
        N7->setChecked(false);
    }
}

void Tmainfrm::SetOuterHeight(int outerHeight)
{
    // The client area's height is the outer height minus 54, so 390 gives 336. The window adds the
    // menu bar's hint height, not the 54 px assumed.
    clientArea_->setFixedSize(kClientWidth, outerHeight - kCaptionHeight);
    setFixedSize(kClientWidth, menuBar()->sizeHint().height() + clientArea_->height());
}

void Tmainfrm::N10Click()
{
    // Only one help box at a time; once it is destroyed, the pointer is reset and F1 opens a new
    // one.
    if (helpBox_ == nullptr) {
        helpBox_ = ShowPlainBox(this, tr("Справка"), HelpText());
        connect(helpBox_, &QObject::destroyed, this, [this] { helpBox_ = nullptr; });
    }
}

void Tmainfrm::N11Click()
{
    OpenDialog(dialogs_.aboutfrm);
}

void Tmainfrm::N12Click()
{
    OpenDialog(dialogs_.exitfrm);
}

void Tmainfrm::N17Click()
{
    const auto line = Memo1->SelectedLine();
    if (!line) {
        return;
    }
    // The first five bytes are dropped whatever they are, so a line of five bytes or fewer gives
    // an empty phrase. For example, "MSG: hi" gives "hi".
    const std::string phrase = line->size() > kMessagePrefixLength ? line->substr(kMessagePrefixLength) : "";
    DisableForDialog();
    dialogs_.addfrm->OpenWithPhrase(phrase);
}

void Tmainfrm::N21Click()
{
    const std::filesystem::path& dataDir = session_.DataDirectory();
    // Exports only the main log, with the count of dropped lines, into the data directory.
    if (!WriteLogPage(dataDir, Memo1->Lines(), Memo1->DroppedLines())) {
        const QString path = QString::fromStdString(LogPagePath(dataDir).string());
        ShowErrorBox(this, tr("Cannot create file \"%1\".").arg(path));
        return;
    }
    ShowLogPageQuestion(QString::fromStdString(LogPagePath(dataDir).string()));
}

void Tmainfrm::ShowLogPageQuestion(const QString& pagePath)
{
    AskYesNo(
        this, tr("Просмотреть лог в обозревателе ?"),
        [pagePath] { QDesktopServices::openUrl(QUrl::fromLocalFile(pagePath)); },
        tr("Лог сохранён в файл %1").arg(pagePath));
}

void Tmainfrm::AppendMainLog(const std::string& line)
{
    Memo1->AppendLine(line);
}

void Tmainfrm::AppendErrorLog(const std::string& line)
{
    Memo1->AppendLine(line, LogList::Line::Error);
}

void Tmainfrm::AppendAdditionsLog(const std::string& line)
{
    Memo2->AppendLine(line);
}

void Tmainfrm::SetCaption(const std::string& caption)
{
    caption_ = AnsiToQString(caption);
    ShowTitle();
}

void Tmainfrm::BotStateChanged(BotState state)
{
    stateText_ = StateText(state);
    ShowTitle();
}

void Tmainfrm::ShowTitle()
{
    // Until the first state change, the title is the caption alone; after it, for example, "Parrox
    // by … — в сети".
    setWindowTitle(stateText_.isEmpty() ? caption_ : caption_ + QStringLiteral(" — ") + stateText_);
}

// Shown without waiting, so the receive path goes on and everyone else is still answered; a
// stranger repeating the phrase gets no pile of boxes.
void Tmainfrm::ShowRowLimitBox(const std::string& caption, const std::string& text)
{
    if (rowLimitBox_ == nullptr) {
        // A second request while this box is held is dropped, its text included.
        rowLimitBox_ = ShowPlainBox(this, AnsiToQString(caption), AnsiToQString(text));
    }
}

// Without --reconnect the operator signs on again from the connection dialog; with it the window
// runs unattended, and a bot that cannot come back ends the program.
void Tmainfrm::BotStopped(TSessionEnd)
{
    if (session_.Reconnects()) {
        emit stoppedForGood();
    }
}

void Tmainfrm::closeEvent(QCloseEvent* event)
{
    // std::exchange clears the flag, so a later close saves again.
    if (!std::exchange(saved_, false)) {
        if (!SavePhraseBase()) {
            // A failed save keeps the window open and the old files untouched.
            event->ignore();
            return;
        }
        if (changedFilesBox_ != nullptr) {
            // The window stays until the operator has read which files were kept aside.
            event->ignore();
            // CloseSaved closes again without repeating the save.
            WhenSaveTold([this] { CloseSaved(); });
            return;
        }
    }
    event->accept();
    // Emitted only once the close is accepted.
    emit closed();
}

void Tmainfrm::DialogClosed()
{
    setEnabled(true);
    // The window is shown and raised as well as enabled, since the dialog may have left it behind
    // other windows.
    show();
    raise();
    activateWindow();
    (focusBeforeDialog_ != nullptr ? focusBeforeDialog_.data() : static_cast<QWidget*>(grid))->setFocus();
}

bool Tmainfrm::AddPhrase(const std::string& phrase, const std::string& reply)
{
    // A phrase already in the table opens the duplicate dialog with both texts, and this returns
    // false.
    const bool isNew = table_.Find(phrase) < 0;
    if (isNew) {
        model_->AppendRow();
        const int last = table_.RowCount() - 1;
        // New rows are stored in lower case, both phrase and reply.
        model_->SetCell(PhraseTable::PhraseColumn, last, AnsiLowerCase(phrase));
        model_->SetCell(PhraseTable::ReplyColumn, last, AnsiLowerCase(reply));
    } else {
        dialogs_.valisfrm->Open(phrase, reply);
    }
    // Runs on both paths. A fresh base of a header and one empty row has 3 rows after the first
    // append, so empty row 1 is deleted and the new row moves up to 1.
    RemoveEmptyFirstEntry();
    RefreshPhraseCount();
    return isNew;
}

void Tmainfrm::RemoveEmptyFirstEntry()
{
    if (table_.RowCount() == kFreshBaseRowsAfterAdd && table_.Cell(PhraseTable::PhraseColumn, 1).empty() &&
        table_.Cell(PhraseTable::ReplyColumn, 1).empty()) {
        DeletePhraseRow(1);
    }
}

void Tmainfrm::ReplacePhrase(const std::string& phrase, const std::string& reply)
{
    const int row = table_.Find(phrase);
    // The main window stayed disabled since the add, so the row is still there; a base edited
    // some other way in between is left alone.
    if (row >= 0) {
        // The texts are stored as given, not lower-cased as in AddPhrase.
        model_->SetCell(PhraseTable::PhraseColumn, row, phrase);
        model_->SetCell(PhraseTable::ReplyColumn, row, reply);
    }
}

void Tmainfrm::ReturnToAddDialog()
{
    // Reopened without DisableForDialog, since the window is still disabled from the first add.
    dialogs_.addfrm->Open();
}

void Tmainfrm::ChangeCurrentPhrase(const std::string& phrase, const std::string& reply)
{
    // Uses the grid's current row at the time of the call; the texts are lower-cased like a new
    // row.
    const int row = CurrentRow();
    model_->SetCell(PhraseTable::PhraseColumn, row, AnsiLowerCase(phrase));
    model_->SetCell(PhraseTable::ReplyColumn, row, AnsiLowerCase(reply));
}

void Tmainfrm::DeleteCurrentPhrase()
{
    DeletePhraseRow(CurrentRow());
    // The count follows the deletion; DeletePhraseRow also syncs the grid's fixed rows.
    RefreshPhraseCount();
}
