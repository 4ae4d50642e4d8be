/*
 * Starts the built parrox executable as a child process in a temporary data folder and checks it
 * only from outside: exit statuses and one-line messages for bad command lines, the base files
 * cnt.bt, f1.bt and f2.bt saved on SIGTERM, SIGINT and SIGHUP, the lock on the data folder,
 * sign-on and replies against an OscarTestServer, reconnects, the headless log and messages to a
 * service manager. The Program fixture gives every child an offscreen platform and the folder as
 * working directory, and kills a child still running at teardown. A signal is sent only once
 * CatchesTerm sees the SIGTERM handler, because before that the default action would end the child
 * without a save. HeadlessProgram clears the display variables and writes a password file.
 */
#include "common/TextCodec.h"
#include "support/LossyNamespace.h"
#include "support/NotifyListener.h"
#include "support/OscarTestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <fstream>
#include <memory>

namespace {

// The program under test is built beside the test programs' folder.
QString ProgramPath()
{
    // The executable is looked up as ../parrox from the folder of the running test program.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../parrox"));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, so expectations on it fail as a
    // plain mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process has its own handler for SIGTERM yet (Linux shows caught signals in /proc);
// the handlers of SIGINT and SIGHUP are installed in the same step.
bool CatchesTerm(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The SigCgt value is a hexadecimal mask in which bit n-1 stands for signal n; substr(7)
        // skips "SigCgt:" and stoull skips the tab. SIGTERM is 15 on Linux, so bit 14 is tested: a
        // mask of 0x4000 gives 1.
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (SIGTERM - 1)) & 1u;
        }
    }
    // A finished process has no status file, which also reads as not caught, so callers go on
    // waiting until their time runs out.
    return false;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test at once when the program was not built beside the tests.
        ASSERT_TRUE(QFile::exists(ProgramPath()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window program run with no display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // Paths relative to the child's working directory resolve inside the temporary folder.
        process.setWorkingDirectory(folder.path());
    }
    void TearDown() override
    {
        // A child that a failed assertion left running is killed here so it does not outlive the
        // folder it writes in.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QString InFolder(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    void WriteInFolder(const char* name, const QByteArray& bytes) const
    {
        QFile file(InFolder(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Starts the window program signed on from its command line to `server` as 123456, with a
    // password file that holds `passwordFile`, and waits until it has signed on.
    void StartSignedOn(const parrox::test::OscarTestServer& server, const QByteArray& passwordFile)
    {
        WriteInFolder("password", passwordFile);
        // The password travels in a file named on the command line, and the server is reached on
        // loopback at its login port.
        process.start(ProgramPath(),
                      {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(server.LoginPort()),
                       QStringLiteral("--uin"), QStringLiteral("123456"), QStringLiteral("--password-file"),
                       InFolder("password"), QStringLiteral("--data-dir"), folder.path()});
        ASSERT_TRUE(process.waitForStarted(30000));
        // The server's count of ready clients reaching 1 is the sign that the sign-on finished.
        ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    }

    QTemporaryDir folder;
    QProcess process;
};

TEST_F(Program, BadCommandLineSaysWhatIsWrongAndEndsWithStatus2BeforeWritingFiles)
{
    QFile password(InFolder("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("secret\n");
    password.close();
    const QStringList folderOption = {QStringLiteral("--data-dir"), folder.path()};
    // Three command lines that must fail: an unknown option, a UIN with a letter in it, and a
    // password file that does not exist; each also names the data folder, so a stray write would
    // show there.
    const QList<QStringList> cases = {
        folderOption + QStringList{QStringLiteral("--bogus")},
        folderOption + QStringList{QStringLiteral("--uin"), QStringLiteral("12x"), QStringLiteral("--password-file"),
                                   InFolder("password")},
        folderOption + QStringList{QStringLiteral("--uin"), QStringLiteral("12"), QStringLiteral("--password-file"),
                                   InFolder("missing")},
    };
    for (const QStringList& arguments : cases) {
        process.start(ProgramPath(), arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        // A bad command line ends with a normal exit and status 2, not by a crash or a signal.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
        const QByteArray error = process.readAllStandardError();
        EXPECT_TRUE(error.startsWith("parrox: ")) << error.toStdString();
        // The whole complaint is one line, prefixed with the program's name.
        EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
        // QDir::Files without QDir::Hidden lists visible files only; just the password written
        // above may be among them.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("password")});
    }
}

TEST_F(Program, HelpAndVersionPrintAndEndWithStatus0)
{
    // Version and help go to standard output, not standard error, and end with status 0.
    process.start(ProgramPath(), {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("parrox "));
    process.start(ProgramPath(), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("Usage: parrox"));
}

TEST_F(Program, EndSignalsSaveThePhraseBaseAndEndNormally)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // The base files are removed before each signal so every round has to write them afresh.
        for (const char* name : {"cnt.bt", "f1.bt", "f2.bt"}) {
            QFile::remove(InFolder(name));
        }
        process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
        ASSERT_TRUE(process.waitForStarted(30000));
        ASSERT_TRUE(
            parrox::test::WaitUntil([this] { return CatchesTerm(process.processId()); }, std::chrono::seconds(30)));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(30000)) << signal;

        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(process.exitCode(), 0) << signal;
        // A fresh base is saved as two lines, the header and one empty entry, so cnt.bt holds 2
        // and f1.bt and f2.bt hold their header line and an empty line, each ended by CR LF, in
        // the 8-bit encoding.
        EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "2") << signal;
        EXPECT_EQ(ReadFile(InFolder("f1.bt")), QByteArray::fromStdString(Utf8ToAnsi("Фраза:\r\n\r\n")));
        EXPECT_EQ(ReadFile(InFolder("f2.bt")), QByteArray::fromStdString(Utf8ToAnsi("        Ответ бота :\r\n\r\n")));
    }
}

TEST_F(Program, EndSignalWhoseSaveFailsSaysSoAndEndsWithStatus1)
{
    // Files may not grow past 4 bytes: cnt.bt fits, f1.bt does not (as on a full disk).
    process.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit alike, so the child cannot raise it again; with SIGXFSZ ignored
        // above, a write past it fails with EFBIG, reported as File too large, instead of the
        // signal ending the process. The modifier runs in the child before the program starts.
        rlimit small{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return CatchesTerm(process.processId()); }, std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A failed save still ends with a normal exit, but with status 1.
    EXPECT_EQ(process.exitCode(), 1);
    // Earlier lines of standard error may hold other messages, so only the last is checked.
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    EXPECT_TRUE(lines.back().startsWith("parrox: the phrase base was not saved: ")) << lines.back().toStdString();
    EXPECT_TRUE(lines.back().contains("File too large")) << lines.back().toStdString();
    // Even with hidden files listed the folder ends empty: no base file, not even cnt.bt that
    // would have fit, and no lock left.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A file edited behind the running window's back is kept under a name that says so, and the
// end by a signal says where.
TEST_F(Program, AnEndSignalKeepsFilesEditedOnDiskAsideAndSaysSo)
{
    // The sign-on follows the load of the phrase base, so the edit comes after it.
    parrox::test::OscarTestServer server;
    server.AcceptAccount(123456, "pw");
    // StartSignedOn asserts inside a helper, which on failure returns only from the helper;
    // ASSERT_NO_FATAL_FAILURE stops the test here too.
    ASSERT_NO_FATAL_FAILURE(StartSignedOn(server, "pw\n"));
    ASSERT_TRUE(CatchesTerm(process.processId()));
    // Overwrites f1.bt with content the program did not write, after it was loaded.
    std::ofstream(InFolder("f1.bt").toStdString(), std::ios::binary) << "edited\r\n";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // cnt.bt still holds the fresh base's count.
    EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "2");
    // The kept copy's name carries a suffix after changed-on-disk-, so it is matched by pattern
    // and must be the only match.
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("f1.bt.changed-on-disk-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << QDir(folder.path()).entryList().join(' ').toStdString();
    EXPECT_EQ(ReadFile(QDir(folder.path()).filePath(kept[0])), "edited\r\n");
    const QByteArray errors = process.readAllStandardError();
    EXPECT_TRUE(errors.contains("changed on disk")) << errors.toStdString();
    // The message on standard error names the kept file.
    EXPECT_TRUE(errors.contains(kept[0].toUtf8())) << errors.toStdString();
}

TEST_F(Program, ABaseNotReadWholeIsToldOnStandardErrorAtStart)
{
    // Only f2.bt exists, two lines, with no cnt.bt, so the base cannot be read whole.
    std::ofstream(InFolder("f2.bt").toStdString()) << "H\r\nA\r\n";
    process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return CatchesTerm(process.processId()); }, std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));

    // The incomplete base is reported but the start goes on, and the end by SIGTERM still has
    // status 0.
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray errors = process.readAllStandardError();
    EXPECT_TRUE(errors.contains("parrox: the phrase base in ")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("(cnt.bt is missing); its files were kept as f2.bt.not-read-whole-"))
        << errors.toStdString();
}

TEST_F(Program, SignsOnFromTheCommandLineAnswersAndSavesOnTermSignal)
{
    parrox::test::OscarTestServer server;
    server.AcceptAccount(123456, "secret word");
    // Only the first line of the password file is the password; the second must be ignored for the
    // sign-on to be accepted.
    ASSERT_NO_FATAL_FAILURE(StartSignedOn(server, "secret word\nnot this line\n"));
    // A phrase the fresh base does not know gets the default reply, sent back as 8-bit text to UIN
    // 777.
    server.SendChannel1Message(777, "hello?");
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return !server.TextMessages().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(server.TextMessages()[0].UIN, 777u);
    EXPECT_EQ(server.TextMessages()[0].Text, Utf8ToAnsi("Я умный , но не настолько :)"));

    // Checked, not awaited: after a finished sign-on the SIGTERM handler is expected to be in
    // place.
    ASSERT_TRUE(CatchesTerm(process.processId()));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "2");
    EXPECT_EQ(ReadFile(InFolder("f1.bt")), QByteArray::fromStdString(Utf8ToAnsi("Фраза:\r\n\r\n")));
    EXPECT_EQ(ReadFile(InFolder("f2.bt")), QByteArray::fromStdString(Utf8ToAnsi("        Ответ бота :\r\n\r\n")));
}

TEST_F(Program, WindowWithReconnectSignsOnAgainAfterAServerRestart)
{
    // The server lives on the heap so it can be destroyed and replaced while the program runs.
    auto server = std::make_unique<parrox::test::OscarTestServer>();
    server->AcceptAccount(123456, "secret");
    const uint16_t port = server->LoginPort();
    WriteInFolder("password", "secret\n");
    process.start(ProgramPath(), {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(port),
                                  QStringLiteral("--uin"), QStringLiteral("123456"),
                                  QStringLiteral("--password-file"), InFolder("password"),
                                  QStringLiteral("--data-dir"), folder.path(), QStringLiteral("--reconnect")});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server->ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    // Destroying the server drops the program's connection; the new server listens on the same
    // port, the one the program was given.
    server.reset();
    server = std::make_unique<parrox::test::OscarTestServer>(port);
    server->AcceptAccount(123456, "secret");
    // Up to 60 s are allowed for the program to notice the loss and sign on to the new server.
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server->ClientReadyCount() == 1; }, std::chrono::seconds(60)));
    ASSERT_TRUE(CatchesTerm(process.processId()));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
}

// The folder's lock names the process that holds it.
bool LockedBy(const QString& folder, qint64 pid)
{
    // The lock file starts with the holder's process id and a line break; a process 4242 writes
    // "4242\n" before anything else.
    return ReadFile(QDir(folder).filePath(QStringLiteral(".parrox.lock"))).startsWith(QByteArray::number(pid) + '\n');
}

QStringList HeadlessArguments(const QString& folder, const QString& passwordFile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--server"), QStringLiteral("127.0.0.1:9"),
            QStringLiteral("--uin"), QStringLiteral("123456"), QStringLiteral("--password-file"), passwordFile,
            QStringLiteral("--data-dir"), folder};
}

// A second window or headless bot on a folder in use says which process holds it and ends with
// status 1; the first one goes on and saves as ever.
TEST_F(Program, OneProgramPerDataFolder)
{
    WriteInFolder("password", "secret\n");
    // The first program, a window, takes the lock; the wait ends once the lock names its process
    // id.
    process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return LockedBy(folder.path(), process.processId()); },
                                        std::chrono::seconds(30)));
    // The part of the refusal that both later starts must print, with the holder's id in it.
    const QByteArray holder = "is in use by parrox (process " + QByteArray::number(process.processId()) + " on ";

    QProcess headless;
    headless.setProcessEnvironment(process.processEnvironment());
    headless.start(ProgramPath(), HeadlessArguments(folder.path(), InFolder("password")));
    ASSERT_TRUE(headless.waitForFinished(30000));
    EXPECT_EQ(headless.exitCode(), 1);
    const QByteArray refusal = headless.readAllStandardError();
    // The folder path is printed as its local 8-bit file name, which QFile::encodeName produces.
    EXPECT_TRUE(refusal.startsWith("parrox: the data folder " + QFile::encodeName(folder.path()) + " " + holder))
        << refusal.toStdString();
    EXPECT_EQ(refusal.count('\n'), 1) << refusal.toStdString();
    EXPECT_TRUE(headless.readAllStandardOutput().isEmpty()) << "the second bot never signed on";

    // The window also shows it in a box, which a signal closes as well as the operator.
    QProcess window;
    window.setProcessEnvironment(process.processEnvironment());
    window.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    QByteArray windowRefusal;
    // Standard error is read in pieces while waiting, so each read is appended; a single read
    // would see only what came since the one before.
    ASSERT_TRUE(parrox::test::WaitUntil(
        [&] { return (windowRefusal += window.readAllStandardError()).contains(holder); }, std::chrono::seconds(30)))
        << windowRefusal.toStdString();
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return CatchesTerm(window.processId()); }, std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    // The refusing window, once its box is ended by the signal, exits normally with status 1.
    EXPECT_EQ(window.exitCode(), 1);

    EXPECT_TRUE(LockedBy(folder.path(), process.processId())) << "the lock stays with its holder";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    // The holder saves at its end as for any fresh base.
    EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "2");
    EXPECT_FALSE(QFile::exists(InFolder(".parrox.lock"))) << "an ended program lets the folder go";
}

// A program that was killed leaves its lock behind; the next one takes it over.
TEST_F(Program, TheLockOfADeadProgramIsTakenOver)
{
    process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return LockedBy(folder.path(), process.processId()); },
                                        std::chrono::seconds(30)));
    // QProcess::kill sends SIGKILL, so no handler runs and the lock file stays behind.
    process.kill();
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(InFolder(".parrox.lock")));

    process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return LockedBy(folder.path(), process.processId()); },
                                        std::chrono::seconds(30)));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return CatchesTerm(process.processId()); }, std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    // The new program took the old lock without reporting the folder in use.
    EXPECT_FALSE(process.readAllStandardError().contains("in use"));
}

TEST_F(Program, WithoutADisplayTheWindowSaysSoInOneLineAndEndsWithStatus1)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed too, undoing the offscreen platform, so the window finds no
    // display at all.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    process.start(ProgramPath(), {QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray error = process.readAllStandardError();
    EXPECT_TRUE(error.startsWith("parrox: no display found")) << error.toStdString();
    EXPECT_TRUE(error.contains("--headless")) << error.toStdString();
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    // Nothing is left in the folder, the hidden lock file included.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The program installed in a system folder (here one that anyone may write, as root may write
// /usr/bin) keeps its files in the user's data folder and leaves its own folder as it was.
TEST_F(Program, AProgramInASystemFolderKeepsItsFilesInTheUsersDataFolder)
{
    // QTemporaryDir replaces the trailing X's with a unique name and removes the folder when the
    // test ends.
    QTemporaryDir installed(QStringLiteral("/var/tmp/parrox-installed-XXXXXX"));
    ASSERT_TRUE(installed.isValid());
    const QString program = QDir(installed.path()).filePath(QStringLiteral("parrox"));
    ASSERT_TRUE(QFile::copy(ProgramPath(), program));
    QProcessEnvironment environment = process.processEnvironment();
    // XDG_DATA_HOME points the user's data folder at the temporary folder, so the program's files
    // are expected in its parrox subfolder.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.path());
    process.setProcessEnvironment(environment);
    // No --data-dir is given, so the program picks its folder by itself.
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(parrox::test::WaitUntil([this] { return CatchesTerm(process.processId()); }, std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);

    // The copied program is the only file in its folder: nothing was written beside it.
    EXPECT_EQ(QDir(installed.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("parrox")});
    EXPECT_EQ(ReadFile(QDir(folder.path()).filePath(QStringLiteral("parrox/cnt.bt"))), "2");
}

// The headless program, started with no display at all.
class HeadlessProgram : public Program {
protected:
    void SetUp() override
    {
        Program::SetUp();
        // The environment starts again from the system one, so the offscreen platform set by
        // Program::SetUp is dropped along with the display variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        WriteInFolder("password", "secret\n");
    }
    void Start(uint16_t loginPort, const QStringList& more = {})
    {
        // Every start goes headless to the loopback login port as 123456 with the password file;
        // extra options are appended at the end.
        process.start(ProgramPath(), QStringList{QStringLiteral("--headless"), QStringLiteral("--server"),
                                                 QStringLiteral("127.0.0.1:%1").arg(loginPort),
                                                 QStringLiteral("--uin"), QStringLiteral("123456"),
                                                 QStringLiteral("--password-file"), InFolder("password"),
                                                 QStringLiteral("--data-dir"), folder.path()} +
                                         more);
        ASSERT_TRUE(process.waitForStarted(30000));
    }
    void EndWithTermSignal()
    {
        // The same wait for the handler as elsewhere, then a normal end with status 0 is required.
        ASSERT_TRUE(
            parrox::test::WaitUntil([this] { return CatchesTerm(process.processId()); }, std::chrono::seconds(30)));
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
};

TEST_F(HeadlessProgram, AnswersFromTheSettingsFileLogsTimeStampedLinesAndSavesOnTermSignal)
{
    parrox::test::OscarTestServer server;
    server.AcceptAccount(123456, "secret");
    // The default reply comes from parrox.ini in the data folder, written before the start.
    WriteInFolder("parrox.ini", "[Replies]\nDefaultReply=Не знаю, спросите позже\n");

    Start(server.LoginPort());
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    // The message holds a line feed, which the log writes as the four characters \x0A so the entry
    // stays on one line.
    server.SendChannel1Message(777, Utf8ToAnsi("привет\nвсем"));
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return !server.TextMessages().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(server.TextMessages()[0].Text, Utf8ToAnsi("Не знаю, спросите позже"));
    EndWithTermSignal();

    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Each line must begin with a date and time to the second in ISO 8601 form, with Z or a signed
    // hh:mm offset, then a space.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d) "));
    QStringList texts;
    for (const QString& line : lines) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        // section(' ', 1) keeps everything after the first space, that is the line without its
        // stamp.
        texts.append(line.section(' ', 1));
    }
    // PARROX_VERSION is a string literal joined at compile time; %1 and %2 are filled with the
    // port and the folder.
    const QString started = QStringLiteral("Parrox " PARROX_VERSION " запущен : сервер 127.0.0.1:%1 , номер бота # "
                                           "123456 , папка данных %2")
                                .arg(server.LoginPort())
                                .arg(folder.path());
    // The run's whole log in order: the start line, the sign-on, the sender and the message, and
    // the stop, which reports an unchanged base.
    EXPECT_EQ(texts, (QStringList{started, QStringLiteral("Бот успешно запущен ..."), QStringLiteral("UIN: 777:"),
                                  QStringLiteral("MSG: привет\\x0Aвсем"),
                                  QStringLiteral("Бот остановлен , база фраз не изменялась .")}));
    EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "2");
}

// An English locale, and nothing else, makes the whole run English: the log, the first start's
// files and the default reply.
TEST_F(HeadlessProgram, SpeaksEnglishInAnEnglishLocaleFromItsFirstStart)
{
    // LC_ALL and LANGUAGE are removed because they take precedence over LANG, leaving LANG as the
    // only locale setting.
    QProcessEnvironment environment = process.processEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    process.setProcessEnvironment(environment);
    parrox::test::OscarTestServer server;
    server.AcceptAccount(123456, "secret");

    Start(server.LoginPort());
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    server.SendChannel1Message(777, "hello");
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return !server.TextMessages().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(server.TextMessages()[0].Text, "I'm smart, but not that smart :)");
    EndWithTermSignal();

    QStringList texts;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        texts.append(line.section(' ', 1));
    }
    const QString started =
        QStringLiteral("Parrox " PARROX_VERSION " started: server 127.0.0.1:%1, bot UIN 123456, data folder %2")
            .arg(server.LoginPort())
            .arg(folder.path());
    EXPECT_EQ(texts, (QStringList{started, QStringLiteral("The bot has signed on..."), QStringLiteral("UIN: 777:"),
                                  QStringLiteral("MSG: hello"),
                                  QStringLiteral("The bot stopped; the phrase base was not changed.")}));
    // The first start writes the header in English and puts the English default reply into a new
    // parrox.ini.
    EXPECT_EQ(ReadFile(InFolder("f1.bt")), "Phrase:\r\n\r\n");
    EXPECT_TRUE(ReadFile(InFolder("parrox.ini")).contains("\nDefaultReply=I'm smart, but not that smart :)\n"));
}

TEST_F(HeadlessProgram, WithReconnectSurvivesAServerRestart)
{
    auto server = std::make_unique<parrox::test::OscarTestServer>();
    server->AcceptAccount(123456, "secret");
    const uint16_t port = server->LoginPort();
    Start(port, {QStringLiteral("--reconnect")});
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server->ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    server.reset();
    server = std::make_unique<parrox::test::OscarTestServer>(port);
    server->AcceptAccount(123456, "secret");
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server->ClientReadyCount() == 1; }, std::chrono::seconds(60)));
    server->SendChannel1Message(777, "hello?");
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return !server->TextMessages().empty(); }, std::chrono::seconds(30)));
    EndWithTermSignal();
    const QByteArray out = process.readAllStandardOutput();
    // The log counts the connection attempts, and the lost connection is reported on standard
    // error.
    EXPECT_TRUE(out.contains(QStringLiteral("Подключение к серверу (попытка 1) ...").toUtf8())) << out.toStdString();
    EXPECT_TRUE(process.readAllStandardError().contains(
        QStringLiteral("Не удалось установить подключение с сервером !").toUtf8()));
}

// With the bot's own settings, on the loopback of a namespace of the test's own: the server
// forgets the session while every packet is lost, so nothing of its end ever arrives. The bot
// notices by itself within about two minutes, and once the path returns it signs on again.
TEST_F(HeadlessProgram, WithReconnectNoticesADeadPathWithinTwoMinutesAndSignsOnAgainOnceItReturns)
{
    using Clock = std::chrono::steady_clock;
    // Unavailable gives a reason when such a namespace cannot be made here, and the test is
    // skipped with it; an empty reason means it can.
    const std::string unavailable = parrox::test::LossyNamespace::Unavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    parrox::test::LossyNamespace space;
    // Failure is empty when the namespace was set up.
    ASSERT_EQ(space.Failure(), "");
    parrox::test::OscarTestServer server;
    server.AcceptAccount(123456, "secret");
    Start(server.LoginPort(), {QStringLiteral("--reconnect")});
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    server.SendChannel1Message(777, "hello?");
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.TextMessageCount() == 1; }, std::chrono::seconds(30)));
    // A predicate that is never true makes this a one-second pause; its result is ignored.
    parrox::test::WaitUntil([] { return false; }, std::chrono::seconds(1));

    // From here on packets are lost, and the time is taken to measure how long the program needs
    // to notice.
    ASSERT_TRUE(space.LosePackets());
    const Clock::time_point lost = Clock::now();
    server.ResetConnections();
    const QByteArray failed = QStringLiteral("Не удалось установить подключение с сервером !").toUtf8();
    QByteArray errors;
    // Standard error is gathered across polls for up to 150 s, longer than the 130 s allowed
    // below, so a late notice is measured instead of timing out.
    ASSERT_TRUE(parrox::test::WaitUntil(
        [&] {
            errors += process.readAllStandardError();
            return errors.contains(failed);
        },
        std::chrono::seconds(150)))
        << errors.toStdString();
    const double noticed = std::chrono::duration<double>(Clock::now() - lost).count();
    // The limit gives the two minutes of the test's comment ten seconds of margin.
    EXPECT_LE(noticed, 130.0);

    ASSERT_TRUE(space.DeliverPackets());
    const Clock::time_point returned = Clock::now();
    // The second ready client on the same server is the new sign-on once packets flow again.
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 2; }, std::chrono::seconds(60)));
    const double signedOn = std::chrono::duration<double>(Clock::now() - returned).count();
    server.SendChannel1Message(778, "back?");
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.TextMessageCount() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(server.TextMessages()[1].UIN, 778u);
    // The two times are printed and also recorded as test properties in milliseconds: 97.5 s
    // becomes 97500.
    std::printf("dead path noticed after %.1f s; signed on again %.1f s after the path returned\n", noticed, signedOn);
    RecordProperty("NoticedAfterMs", static_cast<int>(noticed * 1000));
    RecordProperty("SignOnAfterReturnMs", static_cast<int>(signedOn * 1000));
    EndWithTermSignal();
}

// A refusal that no retry can mend has a status of its own, which a service manager is told not
// to restart on.
TEST_F(HeadlessProgram, EndsWithTheRefusalStatusWhenTheServerRefusesThePassword)
{
    parrox::test::OscarTestServer server;
    // The server accepts the account only with another password, so the sign-on is refused.
    server.AcceptAccount(123456, "other password");
    for (const QStringList& more : {QStringList{}, QStringList{QStringLiteral("--reconnect")}}) {
        Start(server.LoginPort(), more);
        ASSERT_TRUE(process.waitForFinished(60000)) << more.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // Status 6 marks the refusal; with --reconnect the program still ends with it instead of
        // going on retrying.
        EXPECT_EQ(process.exitCode(), 6) << more.join(' ').toStdString();
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
        // The fresh base is saved even on this end.
        EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "2");
    }
}

// The operator edits the files of a running service: SIGHUP reads them without a new login (a
// half-done edit is refused and the files stay where they are), and SIGTERM writes nothing over
// them, as the run changed nothing.
TEST_F(HeadlessProgram, HangUpReloadsTheEditedFilesWithoutSigningOffAndTermKeepsThem)
{
    const QByteArray header = QByteArray::fromStdString(Utf8ToAnsi("Фраза:\r\n"));
    const QByteArray replyHeader = QByteArray::fromStdString(Utf8ToAnsi("        Ответ бота :\r\n"));
    // The starting base: the header and one phrase, old, with the reply "old reply"; cnt.bt counts
    // the header line too, so 2.
    WriteInFolder("cnt.bt", "2");
    WriteInFolder("f1.bt", header + "old\r\n");
    WriteInFolder("f2.bt", replyHeader + "old reply\r\n");
    parrox::test::OscarTestServer server;
    server.AcceptAccount(123456, "secret");
    Start(server.LoginPort());
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return server.ClientReadyCount() == 1; }, std::chrono::seconds(30)));
    // Sends one message, waits until the server has seen count replies in all, then returns the
    // latest.
    const auto replyTo = [&](const char* text, int count) {
        server.SendChannel1Message(777, text);
        EXPECT_TRUE(parrox::test::WaitUntil([&] { return server.TextMessageCount() == count; },
                                            std::chrono::seconds(30)));
        return server.TextMessages().back().Text;
    };
    QByteArray out;
    QByteArray errors;
    // Sends SIGHUP and reads the given channel, appending every read, until the text turns up or
    // 30 s pass.
    const auto hangUpAndWaitFor = [&](QByteArray& stream, QProcess::ProcessChannel channel, const QString& text) {
        ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
        process.setReadChannel(channel);
        return parrox::test::WaitUntil(
            [&] { return (stream += process.readAll()).contains(text.toUtf8()); }, std::chrono::seconds(30));
    };

    // f1.bt now has three lines (header, old, new) while cnt.bt still says 2, so the reload is
    // refused.
    WriteInFolder("f1.bt", header + "old\r\nnew\r\n");
    ASSERT_TRUE(hangUpAndWaitFor(errors, QProcess::StandardError, QStringLiteral("was not reloaded"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains("(f1.bt holds 3 lines, cnt.bt says 2); the bot goes on with the phrases it had"))
        << errors.toStdString();
    EXPECT_EQ(replyTo("old", 1), "old reply");
    // A refused reload keeps no copies aside: only the three base files match *.bt*.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.bt*")}, QDir::Files),
              (QStringList{QStringLiteral("cnt.bt"), QStringLiteral("f1.bt"), QStringLiteral("f2.bt")}));

    // With cnt.bt at 3 and f2.bt holding the second reply, the files agree: three lines, two
    // phrases.
    WriteInFolder("cnt.bt", "3");
    WriteInFolder("f2.bt", replyHeader + "old reply\r\nnew reply\r\n");
    ASSERT_TRUE(hangUpAndWaitFor(out, QProcess::StandardOutput, QStringLiteral("База фраз и parrox.ini перечитаны : фраз 2 .")))
        << out.toStdString();
    EXPECT_EQ(replyTo("new", 2), "new reply");
    EXPECT_EQ(server.ClientReadyCount(), 1) << "no new login";

    // This edit comes after the last reload; as the run changed nothing, SIGTERM leaves cnt.bt and
    // f1.bt as the operator wrote them.
    const QByteArray lastEdit = header + "old\r\nnew\r\nnewest\r\n";
    WriteInFolder("cnt.bt", "4");
    WriteInFolder("f1.bt", lastEdit);
    EndWithTermSignal();
    EXPECT_EQ(ReadFile(InFolder("cnt.bt")), "4");
    EXPECT_EQ(ReadFile(InFolder("f1.bt")), lastEdit);
    process.setReadChannel(QProcess::StandardOutput);
    // The end of the log joins what was read during the hang-ups with what is left to read.
    EXPECT_TRUE((out + process.readAll()).trimmed().endsWith(QStringLiteral("Бот остановлен , база фраз не изменялась .").toUtf8()));
}

// Under a service manager: nothing is ready before the first login (here the server is down at
// first), the watchdog is pinged from the start, and SIGTERM says it stops.
TEST_F(HeadlessProgram, TellsTheServiceManagerReadyOnlyOnceSignedOnAndStoppingAtTheEnd)
{
    parrox::test::NotifyListener manager;
    ASSERT_FALSE(manager.Name().empty());
    QProcessEnvironment environment = process.processEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(manager.Name()));
    // WATCHDOG_USEC asks for pings within 0.4 s; WATCHDOG_PID is removed because, by the service
    // manager's convention, an inherited one naming another process would tell the program the
    // watchdog is not its own.
    environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    environment.remove(QStringLiteral("WATCHDOG_PID"));
    process.setProcessEnvironment(environment);
    // A server is made only to get a free login port, then destroyed so nothing listens there at
    // the start.
    auto server = std::make_unique<parrox::test::OscarTestServer>();
    const uint16_t port = server->LoginPort();
    server.reset();

    Start(port, {QStringLiteral("--reconnect")});
    // Whether any datagram the listener got so far begins with the given text.
    const auto received = [&](const std::string& start) {
        const std::vector<std::string>& all = manager.All();
        return std::any_of(all.begin(), all.end(), [&](const std::string& d) { return d.rfind(start, 0) == 0; });
    };
    // While the server is down the program reports waiting and must not have said READY=1.
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return received("STATUS=waiting "); }, std::chrono::seconds(30)));
    EXPECT_FALSE(received("READY=1"));
    server = std::make_unique<parrox::test::OscarTestServer>(port);
    server->AcceptAccount(123456, "secret");
    // READY=1 and the signed-on status arrive in one datagram, once the new server on the same
    // port accepts the login.
    ASSERT_TRUE(parrox::test::WaitUntil([&] { return received("READY=1\nSTATUS=signed on as 123456"); },
                                        std::chrono::seconds(30)));
    EndWithTermSignal();
    const std::vector<std::string>& all = manager.All();
    // The first datagram announces the sign-on attempt, before any watchdog ping; the last is
    // STOPPING=1 from the SIGTERM end.
    EXPECT_EQ(all.front(), "STATUS=signing on as 123456 at 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(all.back(), "STOPPING=1");
    EXPECT_GE(std::count(all.begin(), all.end(), "WATCHDOG=1"), 5) << "one every 200 ms for seconds";
}

}  // namespace
