#pragma once

#include "app/BotWindows.h"
#include "bot/BotSession.h"
#include "bot/CommandLine.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

class QAbstractButton;
class QMessageBox;
class Tmainfrm;

// The nine windows on a session over a fresh, empty data folder, with the main window shown. A
// confirmed exit only counts instead of ending the test program.
class BotWindowsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program again from `options` (the folder is their data folder): a new session and
    // new windows, which load the phrase base from the folder again.
    void Restart();

    std::filesystem::path Folder() const;
    std::string ReadFile(const char* name) const;
    Tmainfrm& Main() { return *windows->mainfrm; }
    BotSession& Session() { return *session; }

    // Adds a pair through the add dialog, as an operator would.
    void AddThroughDialog(const QString& phrase, const QString& reply);
    static void Click(QAbstractButton* button);
    // The message boxes on screen.
    static QList<QMessageBox*> ShownBoxes();
    // The message box on screen, if any.
    static QMessageBox* ShownBox();

    QTemporaryDir folder;
    CommandLineOptions options;
    std::unique_ptr<BotSession> session;
    std::unique_ptr<BotWindows> windows;
    int processEnds = 0;
};
