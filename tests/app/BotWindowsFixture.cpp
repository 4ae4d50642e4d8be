/*
 * Gives each test a session and its windows over a temporary data folder, rebuilt together by
 * Restart. The windows are built on the session, so Restart and TearDown both destroy the windows
 * before the session. A confirmed exit only increments processEnds.
 */
#include "BotWindowsFixture.h"

#include "app/AddForm.h"
#include "app/ExitForm.h"
#include "app/FlatButton.h"
#include "app/MainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <fstream>

void BotWindowsFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    options.dataDir = Folder().string();
    Restart();
}

void BotWindowsFixture::TearDown()
{
    // Each shown box is closed and events are processed before looking again, so boxes a test left
    // open are gone before the windows are destroyed.
    while (QMessageBox* box = ShownBox()) {
        box->close();
        QApplication::processEvents();
    }
    windows.reset();
    session.reset();
}

void BotWindowsFixture::Restart()
{
    windows.reset();
    session.reset();
    session = std::make_unique<BotSession>(options);
    windows = std::make_unique<BotWindows>(*session);
    windows->exitfrm->SetProcessEnd([this] { ++processEnds; });
    windows->mainfrm->show();
}

std::filesystem::path BotWindowsFixture::Folder() const
{
    return std::filesystem::path(folder.path().toStdString());
}

std::string BotWindowsFixture::ReadFile(const char* name) const
{
    std::ifstream in(Folder() / name, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BotWindowsFixture::AddThroughDialog(const QString& phrase, const QString& reply)
{
    // Opens the add dialog and fills both fields directly, so only the confirming click goes
    // through input events.
    Main().N14Click();
    windows->addfrm->RzEdit1->setText(phrase);
    windows->addfrm->RzEdit2->setText(reply);
    Click(windows->addfrm->EncartaButton1);
}

void BotWindowsFixture::Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QList<QMessageBox*> BotWindowsFixture::ShownBoxes()
{
    QList<QMessageBox*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            shown.append(box);
        }
    }
    return shown;
}

QMessageBox* BotWindowsFixture::ShownBox()
{
    const QList<QMessageBox*> shown = ShownBoxes();
    return shown.isEmpty() ? nullptr : shown.first();
}
