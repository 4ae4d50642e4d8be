/*
 * Signs the client on again on a single-shot timer after each session end. The constructor
 * subscribes to the client's login and session-end events. A session end counts the attempt, picks
 * the delay and arms timer_, whose timeout calls SignOnAgain. A login stops that timer and resets
 * the count. A sign-on elsewhere sets signedOnElsewhere_, which pins every delay at the longest.
 * settledTimer_, started at login, clears that flag after `settled`, and any session end stops it
 * first. A refused login stops the timer and arms nothing.
 */
#include "bot/Reconnector.h"

#include "bot/BotLog.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"

#include <algorithm>

Reconnector::Reconnector(TICQClient& client, std::function<void(const std::string&)> log,
                         std::function<void()> refused, ReconnectBackoff backoff)
    : client_(client),
      log_(std::move(log)),
      refused_(std::move(refused)),
      backoff_(backoff),
      random_(std::random_device{}())
{
    // Only a zero timeout is replaced; a nonzero one set on the client stays.
    if (client_.ConnectionTimeout == 0) {
        client_.ConnectionTimeout = LoginTimeoutSeconds;
    }
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { SignOnAgain(); });
    settledTimer_.setSingleShot(true);
    QObject::connect(&settledTimer_, &QTimer::timeout, [this] { signedOnElsewhere_ = false; });
    login_ = client_.OnLogin.Listen([this](TICQClient*) { Login(); });
    sessionEnded_ = client_.OnConnectionFailed.Listen([this](TICQClient*, TSessionEnd reason) { SessionEnded(reason); });
}

Reconnector::~Reconnector() = default;

std::chrono::milliseconds Reconnector::PlainDelay(int attempt) const
{
    std::chrono::milliseconds delay = backoff_.first;
    // Doubling stops once the delay reaches the longest, so a large attempt number cannot
    // overflow. With 5 s and 10 min: attempt 1 gives 5 s, attempt 3 gives 20 s, and attempt 8
    // gives 640 s, which is cut to 600 s.
    for (int i = 1; i < attempt && delay < backoff_.longest; ++i) {
        delay *= 2;
    }
    return std::min(delay, backoff_.longest);
}

void Reconnector::Login()
{
    timer_.stop();
    attempt_ = 0;
    // When the session ends before `settled` has passed, NextDelay stops this timer and the hold
    // at the longest wait goes on.
    if (signedOnElsewhere_) {
        settledTimer_.start(backoff_.settled);
    }
}

void Reconnector::SessionEnded(TSessionEnd reason)
{
    if (reason == END_LOGIN_REFUSED) {
        qCDebug(lcBot) << "session ended:" << SessionEndName(reason) << "- no more attempts";
        timer_.stop();
        log_(Utf8ToAnsi(
            BotText("Reconnector", "Сервер не принял номер или пароль : повторных подключений не будет !")));
        refused_();
        return;
    }
    // Counted before NextDelay, because PlainDelay counts attempts from 1.
    ++attempt_;
    const auto delay = NextDelay(reason);
    qCDebug(lcBot) << "session ended:" << SessionEndName(reason) << "- attempt" << attempt_ << "in"
                   << delay.count() << "ms" << (signedOnElsewhere_ ? "(held at the longest: signed on elsewhere)" : "");
    log_(WithArgs(Utf8ToAnsi(BotText("Reconnector", "Повторное подключение через %1 с (попытка %2) ...")),
                  {std::to_string((delay.count() + 999) / 1000), std::to_string(attempt_)}));
    timer_.start(delay);
    OnWaiting(delay, attempt_);
}

// After a sign-on elsewhere, the longest wait as it is: spreading it could bring it below the
// minutes that keep two bots from fighting over the UIN.
std::chrono::milliseconds Reconnector::NextDelay(TSessionEnd reason)
{
    settledTimer_.stop();
    if (reason == END_SIGNED_ON_ELSEWHERE) {
        signedOnElsewhere_ = true;
    }
    if (signedOnElsewhere_) {
        return backoff_.longest;
    }
    // The spread delay is clamped. Attempt 1 at 5 s times 0.9 gives 4.5 s, which comes back up to
    // 5 s, so no wait is shorter than the first.
    std::uniform_real_distribution<double> spread(0.8, 1.2);
    const auto plain = PlainDelay(attempt_);
    return std::clamp(std::chrono::milliseconds(static_cast<long long>(plain.count() * spread(random_))),
                      backoff_.first, backoff_.longest);
}

void Reconnector::SignOnAgain()
{
    log_(WithArgs(Utf8ToAnsi(BotText("Reconnector", "Подключение к серверу (попытка %1) ...")),
                  {std::to_string(attempt_)}));
    OnAttempt(attempt_);
    client_.SignOn(0, false);
}
