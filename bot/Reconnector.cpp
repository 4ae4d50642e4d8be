#include "bot/Reconnector.h"

#include "bot/BotLog.h"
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
    if (client_.ConnectionTimeout == 0) {
        client_.ConnectionTimeout = LoginTimeoutSeconds;
    }
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { SignOnAgain(); });
    login_ = client_.OnLogin.Listen([this](TICQClient*) { Login(); });
    sessionEnded_ = client_.OnConnectionFailed.Listen([this](TICQClient*, TSessionEnd reason) { SessionEnded(reason); });
}

Reconnector::~Reconnector() = default;

std::chrono::milliseconds Reconnector::PlainDelay(int attempt) const
{
    std::chrono::milliseconds delay = backoff_.first;
    for (int i = 1; i < attempt && delay < backoff_.longest; ++i) {
        delay *= 2;
    }
    return std::min(delay, backoff_.longest);
}

void Reconnector::Login()
{
    timer_.stop();
    attempt_ = 0;
}

void Reconnector::SessionEnded(TSessionEnd reason)
{
    if (reason == END_LOGIN_REFUSED) {
        qCDebug(lcBot) << "session ended:" << SessionEndName(reason) << "- no more attempts";
        timer_.stop();
        log_(Utf8ToAnsi("Сервер не принял номер или пароль : повторных подключений не будет !"));
        refused_();
        return;
    }
    ++attempt_;
    const auto plain = PlainDelay(attempt_);
    std::uniform_real_distribution<double> spread(0.8, 1.2);
    const auto delay = std::clamp(std::chrono::milliseconds(static_cast<long long>(plain.count() * spread(random_))),
                                  backoff_.first, backoff_.longest);
    qCDebug(lcBot) << "session ended:" << SessionEndName(reason) << "- attempt" << attempt_ << "in"
                   << delay.count() << "ms";
    log_(Utf8ToAnsi("Повторное подключение через ") + std::to_string((delay.count() + 999) / 1000) +
         Utf8ToAnsi(" с (попытка ") + std::to_string(attempt_) + ") ...");
    timer_.start(delay);
}

void Reconnector::SignOnAgain()
{
    log_(Utf8ToAnsi("Подключение к серверу (попытка ") + std::to_string(attempt_) + ") ...");
    client_.SignOn(0, false);
}
