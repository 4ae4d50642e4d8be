#pragma once

#include "common/Event.h"
#include "common/ICQTypes.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <random>
#include <string>

class TICQClient;

// Signs the client on again after every end of a session, waiting longer after each failed
// attempt: the first delay, then twice as long each time up to the longest, each delay spread by
// up to a fifth either way (within those bounds) so that many bots do not return at one moment.
// A login brings the delay back to the first one. A refused UIN or password ends the retries:
// trying again cannot help and would only trip the service's rate limit.
//
// It listens to the client's OnLogin and OnConnectionFailed beside their handlers, so it must go
// before the client.
struct ReconnectBackoff {
    std::chrono::milliseconds first = std::chrono::seconds(5);
    std::chrono::milliseconds longest = std::chrono::minutes(10);
};

class Reconnector {
public:
    // A login that never gets an answer must end too, or the retries would stop there.
    static constexpr uint16_t LoginTimeoutSeconds = 60;

    // `log` takes one Windows-1251 line per attempt; `refused` is called once, after the line that
    // says the retries end.
    Reconnector(TICQClient& client, std::function<void(const std::string&)> log, std::function<void()> refused,
                ReconnectBackoff backoff = {});
    Reconnector(const Reconnector&) = delete;
    Reconnector& operator=(const Reconnector&) = delete;
    ~Reconnector();

    // The delay before the given attempt (counted from 1), before it is spread.
    std::chrono::milliseconds PlainDelay(int attempt) const;

private:
    void Login();
    void SessionEnded(TSessionEnd reason);
    void SignOnAgain();

    TICQClient& client_;
    std::function<void(const std::string&)> log_;
    std::function<void()> refused_;
    ReconnectBackoff backoff_;
    QTimer timer_;
    std::mt19937 random_;
    int attempt_ = 0;
    EventSubscription login_;
    EventSubscription sessionEnded_;
};
