/*
 * Runs a private Xvfb server for the duration of a test and, when asked, an openbox window manager
 * on it. The constructor blocks until the server reports its display number. It sets Display()
 * only on success and clears it again if openbox fails to start. The destructor stops both
 * processes, the manager first.
 */
#include "XServerSession.h"

#include "support/WaitUntil.h"

namespace parrox::test {

namespace {
// Upper bound on the wait for the server to report its display; if the wait runs out, Display()
// stays empty.
constexpr auto kStartLimit = std::chrono::seconds(60);

QProcessEnvironment WithDisplay(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Children inherit the rest of the test's own environment; only DISPLAY points them at the new
    // server.
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}
}  // namespace

XServerSession::XServerSession(WindowManager manager)
{
    // -displayfd picks a free display and writes its number once the server accepts clients.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    QByteArray number;
    const bool ready = WaitUntil(
        [&] {
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() == QProcess::NotRunning;
        },
        kStartLimit);
    if (!ready || !number.contains('\n')) {
        return;
    }
    // The line holds only the number, so "99\n" gives ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    if (manager == WindowManager::Openbox) {
        manager_.setProcessEnvironment(WithDisplay(display_));
        manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // Only the process start is awaited, not openbox taking over the screen;
        // x11::WindowManagerRunning can tell the latter.
        if (!manager_.waitForStarted()) {
            display_.clear();
        }
    }
}

XServerSession::~XServerSession()
{
    // The manager, a client of the server, is stopped before the server. Each process gets 30
    // seconds to exit after terminate() before it is killed.
    for (QProcess* process : {&manager_, &server_}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(30000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
}

}  // namespace parrox::test
