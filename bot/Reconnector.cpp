#include "bot/Reconnector.h"

#include "common/ICQLang.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"

#include <algorithm>

Reconnector::Reconnector(TICQClient& client, std::function<void(const std::string&)> log,
                         std::function<void()> refused, ReconnectBackoff backoff)
    : client_(client),
      log_(std::move(log)),
      refused_(std::move(refused)),
      backoff_(backoff),
      previousLogin_(client.OnLogin),
      previousError_(client.OnError),
      previousConnectionFailed_(client.OnConnectionFailed),
      random_(std::random_device{}())
{
    if (client_.ConnectionTimeout == 0) {
        client_.ConnectionTimeout = LoginTimeoutSeconds;
    }
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { SignOnAgain(); });
    client_.OnLogin = [this](TICQClient* sender) {
        if (previousLogin_)
            previousLogin_(sender);
        Login();
    };
    client_.OnError = [this](TICQClient* sender, TErrorType type, std::string text) {
        if (previousError_)
            previousError_(sender, type, text);
        Error(type, text);
    };
    client_.OnConnectionFailed = [this](TICQClient* sender) {
        if (previousConnectionFailed_)
            previousConnectionFailed_(sender);
        SessionEnded();
    };
}

Reconnector::~Reconnector()
{
    client_.OnLogin = previousLogin_;
    client_.OnError = previousError_;
    client_.OnConnectionFailed = previousConnectionFailed_;
}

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
    loginRefused_ = false;
}

// Of the login refusals, only "too many logins" is worth waiting out.
void Reconnector::Error(TErrorType type, const std::string& text)
{
    if (type == ERR_LOGIN && text != ErrorText(client_.ErrorLanguage(), ErrorTextNumber::TooOftenLogins)) {
        loginRefused_ = true;
    }
}

void Reconnector::SessionEnded()
{
    if (loginRefused_) {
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
    log_(Utf8ToAnsi("Повторное подключение через ") + std::to_string((delay.count() + 999) / 1000) +
         Utf8ToAnsi(" с (попытка ") + std::to_string(attempt_) + ") ...");
    timer_.start(delay);
}

void Reconnector::SignOnAgain()
{
    log_(Utf8ToAnsi("Подключение к серверу (попытка ") + std::to_string(attempt_) + ") ...");
    client_.SignOn(0, false);
}
