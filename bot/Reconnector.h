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
// A session that the server ended because another client signed on with the same UIN is not
// fought over: every wait is the longest one (ten minutes) until a session has lasted
// `settled`, so a login in between does not shorten the next wait. Two bots on one UIN then take
// turns every ten minutes instead of throwing each other off every few seconds.
//
// It listens to the client's OnLogin and OnConnectionFailed beside their handlers, so it must go
// before the client.
struct ReconnectBackoff {
    std::chrono::milliseconds first = std::chrono::seconds(5);
    std::chrono::milliseconds longest = std::chrono::minutes(10);
    // How long a session must last before a sign-on elsewhere stops holding the waits at the longest.
    std::chrono::milliseconds settled = std::chrono::minutes(10);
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

    // A wait before the given attempt begins; an attempt starts.
    Event<void(std::chrono::milliseconds delay, int attempt)> OnWaiting;
    Event<void(int attempt)> OnAttempt;

private:
    void Login();
    void SessionEnded(TSessionEnd reason);
    void SignOnAgain();
    std::chrono::milliseconds NextDelay(TSessionEnd reason);

    TICQClient& client_;
    std::function<void(const std::string&)> log_;
    std::function<void()> refused_;
    ReconnectBackoff backoff_;
    QTimer timer_;
    // Runs while a session lasts after a sign-on elsewhere; when it fires, the waits are ordinary again.
    QTimer settledTimer_;
    bool signedOnElsewhere_ = false;
    std::mt19937 random_;
    int attempt_ = 0;
    EventSubscription login_;
    EventSubscription sessionEnded_;
};
