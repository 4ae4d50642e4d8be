/*
 * Checks that, once the Russian translator from LoadQtRussian is installed, Qt's own widget texts
 * come out in Russian: standard message box buttons and the line edit's built-in context menu. The
 * translator is installed globally for the test and removed before the test returns.
 */
#include "app/QtTranslations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTranslator>

#include <memory>

namespace {

TEST(QtTranslations, QtsOwnTextsAreRussian)
{
    const std::unique_ptr<QTranslator> russian = LoadQtRussian();
    // A null translator stops the test here, since every later check depends on it being
    // installed.
    ASSERT_NE(russian, nullptr) << "Debian's Qt 6 translations are installed with the program's packages";
    QCoreApplication::installTranslator(russian.get());

    QMessageBox question(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    // The '&' mnemonic markers are stripped so the check does not depend on where the translation
    // puts the accelerator.
    EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(question.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QMessageBox note(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(note.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));

    QLineEdit edit(QStringLiteral("текст"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    for (const QAction* item : menu->actions()) {
        // Menu captions may carry a tab followed by the shortcut text, so only the part before the
        // first tab is kept.
        captions << item->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_TRUE(captions.contains(QStringLiteral("Копировать"))) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Вставить"))) << captions.join(QLatin1Char('|')).toStdString();

    // Removal must come before the unique_ptr destroys the translator, and it keeps later tests
    // from seeing Russian texts.
    QCoreApplication::removeTranslator(russian.get());
}

}  // namespace
