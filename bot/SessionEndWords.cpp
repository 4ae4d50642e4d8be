/*
 * Maps how a session ended to the bot log's Windows-1251 phrases. Each text is looked up through
 * BotText in the interface language, then converted from UTF-8 to the log's encoding.
 * ServerNoticeLine gives a whole sentence for a server disconnect notice, and SessionEndWords
 * gives a bare phrase for a TSessionEnd value.
 */
#include "bot/SessionEndWords.h"

#include "bot/Translation.h"
#include "common/TextCodec.h"
#include "wire/ProtocolConstants.h"

std::string ServerNoticeLine(int reasonCode)
{
    if (reasonCode == DisconnectOtherLogin) {
        return Utf8ToAnsi(
            BotText("SessionEndWords", "Сервер закрыл подключение : с этим номером подключился другой клиент !"));
    }
    // The code is substituted after the conversion, so its ASCII digits go straight into bytes
    // already in the log's encoding; for example, code 5 fills %1 with "5".
    return WithArgs(Utf8ToAnsi(BotText("SessionEndWords", "Сервер закрыл подключение (код %1) !")),
                    {std::to_string(reasonCode)});
}

std::string SessionEndWords(TSessionEnd reason)
{
    switch (reason) {
    case END_CONNECTION_LOST:
        return Utf8ToAnsi(BotText("SessionEndWords", "подключение не установлено или потеряно"));
    case END_PROTOCOL:
        return Utf8ToAnsi(BotText("SessionEndWords", "ответ сервера не удалось разобрать"));
    case END_TIMEOUT:
        return Utf8ToAnsi(BotText("SessionEndWords", "сервер не ответил вовремя"));
    case END_LOGIN_REFUSED:
        return Utf8ToAnsi(BotText("SessionEndWords", "сервер не принял номер или пароль"));
    case END_RATE_LIMITED:
        return Utf8ToAnsi(BotText("SessionEndWords", "сервер отказал : слишком частые подключения"));
    case END_SERVER_NOTICE:
        return Utf8ToAnsi(BotText("SessionEndWords", "сервер закрыл подключение"));
    case END_SIGNED_ON_ELSEWHERE:
        return Utf8ToAnsi(BotText("SessionEndWords", "с этим номером подключился другой клиент"));
    }
    // A value outside the listed cases gives an empty phrase.
    return {};
}
