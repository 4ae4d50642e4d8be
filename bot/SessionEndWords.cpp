#include "bot/SessionEndWords.h"

#include "common/TextCodec.h"
#include "wire/ProtocolConstants.h"

std::string ServerNoticeLine(int reasonCode)
{
    if (reasonCode == DisconnectOtherLogin) {
        return Utf8ToAnsi("Сервер закрыл подключение : с этим номером подключился другой клиент !");
    }
    return Utf8ToAnsi("Сервер закрыл подключение (код ") + std::to_string(reasonCode) + ") !";
}

std::string SessionEndWords(TSessionEnd reason)
{
    switch (reason) {
    case END_CONNECTION_LOST:
        return Utf8ToAnsi("подключение не установлено или потеряно");
    case END_PROTOCOL:
        return Utf8ToAnsi("ответ сервера не удалось разобрать");
    case END_TIMEOUT:
        return Utf8ToAnsi("сервер не ответил вовремя");
    case END_LOGIN_REFUSED:
        return Utf8ToAnsi("сервер не принял номер или пароль");
    case END_RATE_LIMITED:
        return Utf8ToAnsi("сервер отказал : слишком частые подключения");
    case END_SERVER_NOTICE:
        return Utf8ToAnsi("сервер закрыл подключение");
    case END_SIGNED_ON_ELSEWHERE:
        return Utf8ToAnsi("с этим номером подключился другой клиент");
    }
    return {};
}
