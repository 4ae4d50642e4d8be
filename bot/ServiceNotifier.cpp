/*
 * Sends the service manager's state notifications as datagrams over an AF_UNIX socket.
 * FromEnvironment reads NOTIFY_SOCKET and the watchdog variables. The constructor turns the name
 * into the raw bytes of a sockaddr_un kept in address_, opens a non-blocking datagram socket and,
 * given a positive interval, starts the ping timer. Every message then goes through Notify, which
 * sends to the stored address. When the socket cannot be opened, Notify sends nothing and
 * FromEnvironment returns no notifier.
 */
#include "bot/ServiceNotifier.h"

#include "bot/BotLog.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The socket address for `name`, or empty when the name is none or too long to be one.
std::string SocketAddress(const std::string& name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name needs a '/' or '@' and at least one more byte, and must be shorter than sun_path. A
    // path therefore keeps room for the NUL that the zeroed address already holds.
    if (name.size() < 2 || (name[0] != '/' && name[0] != '@') || name.size() >= sizeof address.sun_path) {
        return {};
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    // A leading NUL in sun_path marks an abstract name: "@bot" becomes a NUL and "bot", four
    // bytes, with no terminator counted.
    if (name[0] == '@') {
        address.sun_path[0] = '\0';
    }
    // An abstract name is exactly as long as given; a path ends at its NUL.
    const size_t length = offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '/' ? 1 : 0);
    return std::string(reinterpret_cast<const char*>(&address), length);
}

std::chrono::microseconds WatchdogInterval()
{
    const std::string pid = Variable("WATCHDOG_PID");
    // When WATCHDOG_PID names another process, the interval is not this one's to keep, so no pings
    // are sent.
    if (!pid.empty() && pid != std::to_string(::getpid())) {
        return {};
    }
    const std::string text = Variable("WATCHDOG_USEC");
    uint64_t usec = 0;
    // An empty or non-numeric WATCHDOG_USEC makes from_chars fail and gives zero, which the
    // constructor treats as no watchdog. A value above INT64_MAX is clamped so the signed count
    // cannot turn negative.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), usec);
    if (error != std::errc() || end != text.data() + text.size()) {
        return {};
    }
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(std::min<uint64_t>(usec, INT64_MAX)));
}

}  // namespace

std::unique_ptr<ServiceNotifier> ServiceNotifier::FromEnvironment()
{
    const std::string name = Variable("NOTIFY_SOCKET");
    if (name.empty()) {
        return nullptr;
    }
    auto notifier = std::make_unique<ServiceNotifier>(name, WatchdogInterval());
    if (!notifier->Usable()) {
        qCWarning(lcBot) << "NOTIFY_SOCKET" << name.c_str() << "names no usable socket: the service manager is not told";
        return nullptr;
    }
    return notifier;
}

ServiceNotifier::ServiceNotifier(const std::string& socketName, std::chrono::microseconds watchdog)
    : address_(SocketAddress(socketName))
{
    if (address_.empty()) {
        return;
    }
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0 || watchdog <= std::chrono::microseconds::zero()) {
        return;
    }
    // Half the manager's interval, so that one late tick is never a missed ping.
    const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(watchdog / 2);
    // For example, WATCHDOG_USEC=30000000 gives a 15000 ms timer. Halves under 1 ms truncate to
    // zero and are raised to 1 ms.
    watchdog_.setInterval(std::max(half, std::chrono::milliseconds(1)));
    QObject::connect(&watchdog_, &QTimer::timeout, [this] { Notify("WATCHDOG=1"); });
    watchdog_.start();
}

ServiceNotifier::~ServiceNotifier()
{
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void ServiceNotifier::Ready(std::string_view status)
{
    const std::string line = "STATUS=" + std::string(status);
    // On the first call, READY=1 and the status travel in one datagram as two lines.
    Notify(ready_ ? line : "READY=1\n" + line);
    ready_ = true;
}

void ServiceNotifier::Status(std::string_view status)
{
    Notify("STATUS=" + std::string(status));
}

void ServiceNotifier::Stopping()
{
    // The timer stops first so that no WATCHDOG=1 follows STOPPING=1.
    watchdog_.stop();
    Notify("STOPPING=1");
}

bool ServiceNotifier::Notify(std::string_view state)
{
    if (socket_ < 0) {
        return false;
    }
    const auto* address = reinterpret_cast<const sockaddr*>(address_.data());
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE. On the non-blocking socket, a full
    // queue makes the send fail at once instead of waiting. A short or failed send is only logged
    // at debug level.
    const ssize_t sent = ::sendto(socket_, state.data(), state.size(), MSG_NOSIGNAL, address,
                                  static_cast<socklen_t>(address_.size()));
    if (sent != static_cast<ssize_t>(state.size())) {
        qCDebug(lcBot) << "the service manager was not told" << std::string(state).c_str();
        return false;
    }
    return true;
}
