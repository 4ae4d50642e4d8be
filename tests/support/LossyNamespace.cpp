/*
 * Builds a throwaway network namespace by running `ip` and `nft` through a shell. Each command
 * goes through Run, which keeps only the first failure for Failure(). The constructor creates the
 * namespace, brings loopback up, adds an nft table with an output chain that accepts everything,
 * and only when all of that worked moves the calling thread in with setns. LosePackets adds a drop
 * rule to that chain and DeliverPackets flushes it. The destructor moves the thread back and
 * deletes the namespace.
 */
#include "support/LossyNamespace.h"

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace parrox::test {

namespace {

// The programs live in the administrator's folders, which a plain PATH may lack.
const std::string Shell = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
// An nft table of the inet family, so its rules apply to both IPv4 and IPv6.
const std::string Table = "inet parrox_loss";

// Runs a shell command; returns its output (errors included) when it fails.
bool RunShell(const std::string& command, std::string& output)
{
    output.clear();
    // Standard error is merged into the pipe so a failure's message ends up in `output`.
    FILE* pipe = ::popen((Shell + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        output = "cannot start: " + command;
        return false;
    }
    char chunk[512];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, got);
    const int status = ::pclose(pipe);
    // pclose gives the shell's wait status, which is 0 only when the command exited with status 0.
    return status == 0;
}

std::string FreshName()
{
    static std::atomic<int> made{0};
    // Pairing the process id with a per-process counter keeps names apart between fixtures and
    // between test processes running in parallel.
    return "parrox-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

}  // namespace

std::string LossyNamespace::Unavailable()
{
    if (::geteuid() != 0)
        return "a network namespace of the test's own needs root (ip netns, nft)";
    std::string output;
    for (const char* program : {"ip", "nft"}) {
        // `command -v` fails when the program is not on the PATH, including the administrator
        // folders added by Shell.
        if (!RunShell(std::string("command -v ") + program, output))
            return std::string("the program ") + program + " is missing (Debian: " +
                   (std::string(program) == "ip" ? "iproute2" : "nftables") + ")";
    }
    return {};
}

LossyNamespace::LossyNamespace() : name(FreshName())
{
    const std::string inside = "ip netns exec " + name + " ";
    // The steps depend on one another in this order. The first failure stops the loop before
    // Enter, so Failure() names the command that failed and the thread stays where it was.
    for (const std::string& command :
         {"ip netns add " + name, inside + "ip link set lo up", inside + "nft add table " + Table,
          inside + "nft 'add chain " + Table + " out { type filter hook output priority 0 ; policy accept ; }'"}) {
        if (!Run(command))
            return;
    }
    Enter();
}

LossyNamespace::~LossyNamespace()
{
    // The thread is only moved back when it was moved in. The namespace is deleted in every case,
    // and the result of the delete is ignored.
    if (entered)
        ::setns(home, CLONE_NEWNET);
    if (home >= 0)
        ::close(home);
    std::string output;
    RunShell("ip netns delete " + name, output);
}

bool LossyNamespace::LosePackets()
{
    // On loopback, both directions of a connection leave through lo, so one drop rule on the
    // output hook loses packets both ways.
    return Run("ip netns exec " + name + " nft add rule " + Table + " out oif lo drop");
}

bool LossyNamespace::DeliverPackets()
{
    // Flushing removes the drop rule but keeps the chain, so LosePackets can be called again
    // later.
    return Run("ip netns exec " + name + " nft flush chain " + Table + " out");
}

bool LossyNamespace::Run(const std::string& command)
{
    std::string output;
    if (RunShell(command, output))
        return true;
    // Only the first failure is kept, because later failures usually follow from it.
    if (failure.empty())
        failure = command + ": " + output;
    return false;
}

void LossyNamespace::Enter()
{
    // thread-self rather than self, because setns moves only the calling thread. This descriptor
    // stays open so the destructor can return to it.
    home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    // `ip netns add` makes the namespace reachable under /run/netns by its name.
    const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    entered = home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
    if (!entered)
        failure = "cannot move the thread into the namespace " + name;
}

}  // namespace parrox::test
