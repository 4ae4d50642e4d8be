/*
 * Turns SIGTERM, SIGINT and SIGHUP into Qt signals through a pipe the process writes to itself.
 * OnSignal only writes the signal's number as one byte, and a QSocketNotifier on the read end runs
 * Drain on the event loop, which empties the pipe and emits one request. The pipe is file-scope
 * state shared by the handler and the watcher: the handlers are installed only after it exists,
 * and reset to the defaults before it is closed.
 */
#include "bot/TerminationWatcher.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kWatchedSignals{SIGTERM, SIGINT, SIGHUP};

int selfPipe[2] = {-1, -1};

void OnSignal(int signal)
{
    // write may change errno, and the code the signal interrupted may be about to read errno.
    const int savedErrno = errno;
    const auto byte = static_cast<char>(signal);
    // Only a pipe that already holds thousands of unread requests is full; this one is lost then.
    [[maybe_unused]] const ssize_t written = ::write(selfPipe[1], &byte, 1);
    errno = savedErrno;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that the signal interrupts are restarted rather than failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kWatchedSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

TerminationWatcher::TerminationWatcher(HangUp hangUp, QObject* parent) : QObject(parent), hangUp_(hangUp)
{
    // A second watcher, or one whose pipe2 fails, gets no notifier and installs no handlers, so
    // its destructor does nothing.
    if (selfPipe[0] >= 0 || ::pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(selfPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationWatcher::Drain);
    SetHandler(OnSignal);
}

TerminationWatcher::~TerminationWatcher()
{
    if (!notifier_) {
        return;
    }
    SetHandler(SIG_DFL);
    notifier_.reset();
    ::close(selfPipe[0]);
    ::close(selfPipe[1]);
    selfPipe[0] = selfPipe[1] = -1;
}

// An end asked for among reloads wins; reloads asked for together are one.
void TerminationWatcher::Drain()
{
    bool reload = false;
    bool end = false;
    char bytes[64];
    // The read end does not block, so the loop stops once read returns -1 with the pipe empty.
    for (ssize_t got; (got = ::read(selfPipe[0], bytes, sizeof bytes)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            const bool reloads = bytes[i] == SIGHUP && hangUp_ == HangUp::Reloads;
            reload = reload || reloads;
            end = end || !reloads;
        }
    }
    if (end) {
        emit terminationRequested();
    } else if (reload) {
        emit reloadRequested();
    }
}
