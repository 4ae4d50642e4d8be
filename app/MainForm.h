#pragma once

#include "app/DialogHost.h"
#include "bot/BotSessionView.h"
#include "bot/PhraseTable.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class BorderlessDialog;
class BotSession;
class LogList;
class PhraseGrid;
class PhraseTableModel;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class Taboutfrm;
class Taddfrm;
class Tchangefrm;
class Tdeletefrm;
class Texceptionfrm;
class Texitfrm;
class Tloginfrm;
class Tvalisfrm;

// The bot's main window, a view on the running bot (BotSession): the phrase grid with its count,
// the two logs and the menus. Creating it loads the phrase base; closing it saves.
class Tmainfrm : public QMainWindow, public BotSessionView, public DialogHost {
    Q_OBJECT
public:
    // The other windows, which the main window opens; they are created after it.
    struct Dialogs {
        Texitfrm* exitfrm = nullptr;
        Taboutfrm* aboutfrm = nullptr;
        Tloginfrm* loginfrm = nullptr;
        Taddfrm* addfrm = nullptr;
        Tchangefrm* changefrm = nullptr;
        Tdeletefrm* deletefrm = nullptr;
        Texceptionfrm* exceptionfrm = nullptr;
        Tvalisfrm* valisfrm = nullptr;
    };

    explicit Tmainfrm(BotSession& session);
    ~Tmainfrm() override;

    void SetDialogs(const Dialogs& dialogs);

    // Loads the phrase base; a base that was not read whole is reported in an error box and on stderr.
    void LoadPhraseBase();
    bool SavePhraseBase() override;
    void WhenSaveTold(std::function<void()> then) override;
    // Tells the operator (stderr, a red log line and a box) which phrase files changed on disk
    // were kept aside by `save`; nothing when none were.
    void TellChangedFilesKept(const PhraseBaseSave& save);
    // Closes the window after the phrase base has been saved by other means, without saving again.
    void CloseSaved();

    const PhraseTable& Table() const { return table_; }
    int CurrentRow() const;

    // Menu commands.
    void N1Click();   // connection settings
    void N23Click();  // reply settings
    void N14Click();  // add a phrase
    void N5Click();   // change a phrase, from the main menu
    void N13Click();  // change a phrase, from the grid's menu
    void N4Click();   // delete the current phrase, from the main menu
    void N8Click();   // delete the current phrase, from the grid's menu
    void N7Click();   // show or hide the logs
    void N10Click();  // help
    void N11Click();  // about
    void N12Click();  // exit
    void N17Click();  // add a phrase from the main log
    void N21Click();  // export the main log as a page

    // The grid and its neighbours, under their designer names.
    QGroupBox* RzGroupBox1 = nullptr;
    PhraseGrid* grid = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    LogList* Memo1 = nullptr;
    LogList* Memo2 = nullptr;
    QAction* N7 = nullptr;
    QMenu* oxPopupMenu1 = nullptr;
    QMenu* oxPopupMenu2 = nullptr;

    // BotSessionView
    void AppendMainLog(const std::string& line) override;
    void AppendAdditionsLog(const std::string& line) override;
    // In red, in the main log.
    void AppendErrorLog(const std::string& line) override;
    void SetCaption(const std::string& caption) override;
    void ShowRowLimitBox(const std::string& caption, const std::string& text) override;
    void PhraseBaseLoading() override;
    void PhraseBaseLoaded(const PhraseBaseLoad& loaded) override;
    void BotStopped(TSessionEnd reason) override;
    // After the caption, in the window title.
    void BotStateChanged(BotState state) override;

    // DialogHost
    QWidget* HostWindow() override { return this; }
    void DialogClosed() override;
    bool AddPhrase(const std::string& phrase, const std::string& reply) override;
    void ReplacePhrase(const std::string& phrase, const std::string& reply) override;
    void ReturnToAddDialog() override;
    void ChangeCurrentPhrase(const std::string& phrase, const std::string& reply) override;
    void DeleteCurrentPhrase() override;

signals:
    // The window has closed and the phrase base is saved: the program may end.
    void closed();
    // The bot runs unattended (--reconnect) and has stopped for good: the program should end.
    void stoppedForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildPhrasePanel(QWidget* client);
    void BuildMenus();
    void BuildPopupMenus();
    void OpenDialog(BorderlessDialog* dialog);
    void DisableForDialog();
    // Sets the count label to the number of phrases.
    void RefreshPhraseCount();
    // Deletes a row of the phrase base; the rows below move up.
    void DeletePhraseRow(int row);
    void RemoveEmptyFirstEntry();
    void SetOuterHeight(int outerHeight);
    void ShowLogPageQuestion(const QString& pagePath);
    void ShowTitle();

    BotSession& session_;
    PhraseTable& table_;
    std::unique_ptr<PhraseTableModel> model_;
    Dialogs dialogs_;
    QWidget* clientArea_ = nullptr;
    QWidget* helpBox_ = nullptr;
    QPointer<QWidget> focusBeforeDialog_;
    QPointer<QWidget> rowLimitBox_;  // the row-limit box while it is open
    QPointer<QWidget> changedFilesBox_;  // the box about files kept aside while it is open
    QString caption_;
    QString stateText_;  // empty until the first sign-on
    bool saved_ = false;
};
