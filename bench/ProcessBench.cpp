// The real program from outside, against the test server on loopback: the time from its start to
// the service server's client-ready packet, and its resident memory once signed on, headless and
// in the window (offscreen), with the first-start base and with a million rows. PARROX_PROGRAM
// names another build of the program to measure the same way; by default it is the one built
// beside this benchmark.

#include "BenchSupport.h"
#include "bot/PhraseTable.h"
#include "support/OscarTestServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using parrox::test::OscarTestServer;

constexpr int MillionRows = 1'000'000;

enum class Face { Headless, Window };
enum class Base { FirstStart, MillionRows };

std::filesystem::path Folder(const QTemporaryDir& dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

// A million rows saved once per run; the program is killed, never saves, so every start finds it as it was.
const QTemporaryDir& MillionRowBase()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir made;
        PhraseTable table;
        FillNumberedBase(table, MillionRows);
        table.Save(Folder(made));
        return made;
    }();
    return dir;
}

// Sleeps on the server's arrival signal until the client has declared itself ready.
bool WaitForClientReady(OscarTestServer& server, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (server.ClientReadyCount() == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd arrival{server.ArrivalDescriptor(), POLLIN, 0};
        if (::poll(&arrival, 1, static_cast<int>(left.count())) > 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(arrival.fd, &count, sizeof count);
        }
    }
    return true;
}

void StartToSignedOn(benchmark::State& state, Face face, Base base)
{
    const QString program = qEnvironmentVariableIsEmpty("PARROX_PROGRAM")
                                ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../parrox"))
                                : qEnvironmentVariable("PARROX_PROGRAM");
    QTemporaryDir passwordDir;
    std::ofstream(Folder(passwordDir) / "password") << "secret\n";
    long residentKiB = 0;
    for (auto _ : state) {
        OscarTestServer server;
        server.AcceptAccount(BenchUin, "secret");
        QTemporaryDir firstStart;
        const QString dataDir = base == Base::MillionRows ? MillionRowBase().path() : firstStart.path();
        QStringList arguments{QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(server.LoginPort()),
                              QStringLiteral("--uin"), QString::number(BenchUin), QStringLiteral("--password-file"),
                              passwordDir.filePath(QStringLiteral("password")), QStringLiteral("--data-dir"), dataDir};
        if (face == Face::Headless) {
            arguments.prepend(QStringLiteral("--headless"));
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());

        const auto started = Clock::now();
        process.start(program, arguments);
        if (!process.waitForStarted(30000) || !WaitForClientReady(server, std::chrono::seconds(60))) {
            state.SkipWithError("the program did not sign on");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        // What is resident once the start's work has settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        residentKiB = std::max(residentKiB, StatusField(std::to_string(process.processId()), "VmRSS:"));
        process.kill();
        process.waitForFinished(30000);
    }
    state.counters["rss_MB"] = static_cast<double>(residentKiB) * 1024.0 / 1e6;
}

void Register(const char* name, Face face, Base base)
{
    benchmark::RegisterBenchmark(name, StartToSignedOn, face, base)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

const bool registered = [] {
    Register("BM_StartToSignedOn/headless/first_start", Face::Headless, Base::FirstStart);
    Register("BM_StartToSignedOn/headless/million_rows", Face::Headless, Base::MillionRows);
    Register("BM_StartToSignedOn/window/first_start", Face::Window, Base::FirstStart);
    Register("BM_StartToSignedOn/window/million_rows", Face::Window, Base::MillionRows);
    return true;
}();

}  // namespace
