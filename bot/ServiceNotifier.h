#pragma once

#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// Tells the service manager how the program stands, in its notification protocol: one datagram
// of `NAME=value` lines to the AF_UNIX socket that NOTIFY_SOCKET names (a leading '@' names an
// abstract socket). READY=1 goes once, STATUS= at every change, STOPPING=1 at the end, and
// WATCHDOG=1 from a main-thread timer at half the interval that the manager asked for, so that
// a main loop that stops turning stops the pings. A datagram that cannot be sent is dropped: the
// manager's absence must never hold up the bot. Main thread only.
class ServiceNotifier {
public:
    // None when NOTIFY_SOCKET is not set or names no usable socket. The watchdog runs when
    // WATCHDOG_USEC is set and WATCHDOG_PID, if set, names this process.
    static std::unique_ptr<ServiceNotifier> FromEnvironment();

    // `watchdog` zero: no pings.
    ServiceNotifier(const std::string& socketName, std::chrono::microseconds watchdog);
    ~ServiceNotifier();
    ServiceNotifier(const ServiceNotifier&) = delete;
    ServiceNotifier& operator=(const ServiceNotifier&) = delete;

    // Whether the socket's name could be used.
    bool Usable() const { return socket_ >= 0; }

    // READY=1 with the status, the first time; later only the status.
    void Ready(std::string_view status);
    void Status(std::string_view status);
    void Stopping();
    // Sends `state` (one or more NAME=value lines) as one datagram; false when it was not sent.
    bool Notify(std::string_view state);

private:
    int socket_ = -1;
    std::string address_;  // a whole sockaddr_un, as long as the name needs
    bool ready_ = false;
    QTimer watchdog_;
};
