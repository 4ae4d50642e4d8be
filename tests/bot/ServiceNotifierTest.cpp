/*
 * Tests ServiceNotifier, which sends the service manager's notify datagrams such as STATUS=,
 * READY=1, WATCHDOG=1 and STOPPING=1. NotifyListener plays the manager: it binds a socket and Take
 * returns the datagrams received so far. One test checks the datagrams each call sends, and one
 * checks the timed watchdog pings. The last checks that FromEnvironment builds a notifier only
 * from usable NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID values.
 */
#include "bot/ServiceNotifier.h"

#include "support/NotifyListener.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace parrox::test {
namespace {

using namespace std::chrono_literals;
using Datagrams = std::vector<std::string>;

// Counts only exact "WATCHDOG=1" datagrams, so status datagrams are not counted.
int Pings(const Datagrams& datagrams)
{
    return static_cast<int>(std::count(datagrams.begin(), datagrams.end(), "WATCHDOG=1"));
}

// Only the variables a test sets: none of the manager's that the test runs under.
constexpr std::initializer_list<const char*> ManagerVariables = {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"};

TEST(ServiceNotifier, SendsEachStateAsOneDatagramAndReadyOnlyOnce)
{
    // Runs once with a socket at a file path and once with an abstract socket name.
    for (const auto kind : {NotifyListener::Kind::Path, NotifyListener::Kind::Abstract}) {
        NotifyListener manager(kind);
        ASSERT_FALSE(manager.Name().empty());
        SCOPED_TRACE(manager.Name());
        // An interval of 0 sends no pings, so only the datagrams from the calls below arrive.
        ServiceNotifier notifier(manager.Name(), 0us);
        ASSERT_TRUE(notifier.Usable());
        notifier.Status("signing on as 123456 at 127.0.0.1:5190");
        notifier.Ready("signed on as 123456");
        notifier.Status("waiting 5 s to sign on again");
        notifier.Ready("signed on as 123456");
        notifier.Stopping();
        // The first Ready joins READY=1 and its status in one datagram, separated by a newline.
        // The second Ready sends only the status.
        EXPECT_EQ(manager.Take(), (Datagrams{"STATUS=signing on as 123456 at 127.0.0.1:5190",
                                             "READY=1\nSTATUS=signed on as 123456", "STATUS=waiting 5 s to sign on again",
                                             "STATUS=signed on as 123456", "STOPPING=1"}));
    }
}

TEST(ServiceNotifier, PingsTheWatchdogAtHalfItsIntervalWhileTheLoopRunsAndNotAfterStopping)
{
    NotifyListener manager;
    // A 200 ms watchdog is pinged every 100 ms, about ten pings in the one-second wait.
    ServiceNotifier notifier(manager.Name(), 200ms);
    // A condition that never holds makes WaitUntil a plain wait of the full time.
    WaitUntil([] { return false; }, 1s);
    const int pings = Pings(manager.Take());
    EXPECT_GE(pings, 5) << "one every 100 ms, a few late on a busy machine";
    EXPECT_LE(pings, 11);
    notifier.Stopping();
    WaitUntil([] { return false; }, 300ms);
    // After Stopping, 300 ms pass with no ping, so the timer has ended.
    EXPECT_EQ(manager.Take(), Datagrams{"STOPPING=1"});
}

TEST(ServiceNotifier, TakesItsSocketAndWatchdogFromTheEnvironment)
{
    NotifyListener manager;
    {
        const ScopedEnvironment none(ManagerVariables, {});
        EXPECT_EQ(ServiceNotifier::FromEnvironment(), nullptr);
    }
    // A relative path, "@" with no abstract name after it, and a path of 201 characters, too long
    // for a Unix socket address.
    for (const std::string& unusable : {std::string("relative/notify"), std::string("@"), "/" + std::string(200, 'x')}) {
        const ScopedEnvironment bad(ManagerVariables, {{"NOTIFY_SOCKET", unusable}});
        EXPECT_EQ(ServiceNotifier::FromEnvironment(), nullptr) << unusable;
    }
    struct Case {
        std::string pid;
        bool pings;
    };
    // An empty WATCHDOG_PID or this process's id leaves the pings on. PID 1, another process,
    // turns them off, but a notifier is still made.
    for (const Case& c : {Case{"", true}, Case{std::to_string(::getpid()), true}, Case{"1", false}}) {
        SCOPED_TRACE(c.pid);
        const ScopedEnvironment set(ManagerVariables,
                                   {{"NOTIFY_SOCKET", manager.Name()}, {"WATCHDOG_USEC", "100000"}, {"WATCHDOG_PID", c.pid}});
        const auto notifier = ServiceNotifier::FromEnvironment();
        ASSERT_NE(notifier, nullptr);
        WaitUntil([] { return false; }, 300ms);
        EXPECT_EQ(Pings(manager.Take()) > 0, c.pings);
    }
}

}  // namespace
}  // namespace parrox::test
