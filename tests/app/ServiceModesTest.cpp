/*
 * Runs the built parrox program as a child process, with no display, against an OscarTestServer,
 * and checks its standard output, standard error and exit status in the info and register modes.
 * SetUp lets the server accept one account and writes that account's password to a file in a
 * temporary folder. Run adds the server's port and that file to the arguments, so each test only
 * scripts the server's replies and passes its mode arguments.
 */
#include "support/OscarTestServer.h"
#include "support/PacketHex.h"
#include "wire/InfoServiceNumbers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace parrox::test {
namespace {

constexpr uint32_t OwnUin = 123456;

// Runs the program without a display, as a user would from a terminal, against a test server.
class ServiceModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server.AcceptAccount(OwnUin, "secret");
        QFile password(folder.filePath(QStringLiteral("password")));
        ASSERT_TRUE(password.open(QIODevice::WriteOnly));
        password.write("secret\n");
    }

    // Runs parrox with these arguments and the server and password options; returns its exit status.
    int Run(QStringList arguments)
    {
        arguments << QStringLiteral("--server") << QStringLiteral("127.0.0.1:%1").arg(Server.LoginPort())
                  << QStringLiteral("--password-file") << folder.filePath(QStringLiteral("password"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        // The program is looked up one folder above the test binary's folder.
        process.start(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../parrox")),
                      arguments);
        // A timeout fails the test but does not stop it; the output read below is whatever the
        // program wrote so far.
        EXPECT_TRUE(process.waitForFinished(60000));
        out = process.readAllStandardOutput().toStdString();
        errors = process.readAllStandardError().toStdString();
        // A crash returns -1, which no test expects, so it can never pass as success (0) or as a
        // reported failure (1).
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QStringList InfoArguments(uint32_t uin) const
    {
        // The number to look up comes after --info; --uin names the account the program signs on
        // with.
        return {QStringLiteral("--info"), QString::number(uin), QStringLiteral("--uin"), QString::number(OwnUin)};
    }

    OscarTestServer Server;
    QTemporaryDir folder;
    QProcess process;
    std::string out;
    std::string errors;
};

TEST_F(ServiceModes, InfoPrintsOneLinePerFieldInUtf8)
{
    // Each call gives the server the packets it returns for one kind of info request; the
    // full-info request gets seven.
    Server.ScriptInfoReplies(MetaShortInfo, {BytesOf("04 01 0A | 02 00 6E 00 | 00 00 | 00 00 | 00 00 | 01")});
    Server.ScriptInfoReplies(
        MetaFullInfo,
        {BytesOf("C8 00 0A | 02 00 6E 00 | 03 00 CF E5 00 | 00 00 | 00 00 | 00 00 | 00 00 | 00 00 | 00 00 | 00 00 | "
                 "00 00 | 00 00 | 07 00 | FD | 01"),
         BytesOf("D2 00 32"), BytesOf("DC 00 0A | 1E 00 | 02 | 00 00 | C6 07 | 05 | 06 | 26 0C 00"),
         BytesOf("E6 00 0A | 03 00 68 69 00"), BytesOf("EB 00 0A | 00"), BytesOf("F0 00 0A | 01 | 64 00 02 00 78 00"),
         BytesOf("FA 00 0A | 00 | 00")});
    ASSERT_EQ(Run(InfoArguments(1001)), 0) << errors;
    EXPECT_EQ(errors, "");
    // One line per field, in a fixed order, with empty fields still printed as "Name: " lines.
    EXPECT_EQ(out, "UIN: 1001\nNickname: n\nFirst name: \xD0\x9F\xD0\xB5\nLast name: \nE-mail: \nCity: \nState: \n"
                   "Phone: \nFax: \nStreet: \nCellular: \nZip: \nCountry: Russia\nTime zone: -3\n"
                   "Publish e-mail: yes\nAge: 30\nGender: male\nHome page: \nBirthday: 1990-5-6\n"
                   "Languages: Russian, English\nAbout: hi\nMore e-mails: \nInterests: Art=x\nPast: \n"
                   "Affiliations: \n");
}

TEST_F(ServiceModes, InfoOnAUserThatDoesNotExistSaysSoAndFails)
{
    Server.ScriptInfoReplies(MetaShortInfo, {BytesOf("04 01 32")});
    Server.ScriptInfoReplies(MetaFullInfo, {BytesOf("C8 00 32")});
    EXPECT_EQ(Run(InfoArguments(1001)), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "parrox: user 1001 does not exist\n");
}

TEST_F(ServiceModes, InfoWithARefusedLoginFails)
{
    // The account now expects a different password from the one in the file, so the login is
    // refused.
    Server.AcceptAccount(OwnUin, "other");
    EXPECT_EQ(Run(InfoArguments(1001)), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "parrox: the server refused: Bad password\n");
}

TEST_F(ServiceModes, RegisterPrintsTheNewNumber)
{
    // Scripts the server's answer to the registration request; the program must print the number
    // that answer carries.
    Server.ScriptSnacReply(0x17, 4, 0x17, 5, 0, BytesOf("00 01 | 00 2E") + std::string(42, '\0') + BytesOf("E9 03 00 00"));
    ASSERT_EQ(Run({QStringLiteral("--register")}), 0) << errors;
    EXPECT_EQ(out, "1001\n");
    EXPECT_EQ(errors, "");
}

TEST_F(ServiceModes, RefusedRegistrationFails)
{
    // The same request is answered with a different reply and no body, which the program must
    // report as a refusal.
    Server.ScriptSnacReply(0x17, 4, 0x17, 1, 0, "");
    EXPECT_EQ(Run({QStringLiteral("--register")}), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "parrox: the server refused the registration\n");
}

}  // namespace
}  // namespace parrox::test
