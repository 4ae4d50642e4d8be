/*
 * Defines the bot's log category and turns each session-end reason into the words the log prints.
 */
#include "bot/BotLog.h"

// QtFatalMsg as the threshold keeps the category's debug and warning messages off until logging
// rules enable them.
Q_LOGGING_CATEGORY(lcBot, "parrox.bot", QtFatalMsg)

const char* SessionEndName(TSessionEnd reason)
{
    switch (reason) {
    case END_CONNECTION_LOST:
        return "connection lost";
    case END_PROTOCOL:
        return "protocol error";
    case END_TIMEOUT:
        return "time-out";
    case END_LOGIN_REFUSED:
        return "login refused";
    case END_RATE_LIMITED:
        return "rate limited";
    case END_SERVER_NOTICE:
        return "server's notice";
    case END_SIGNED_ON_ELSEWHERE:
        return "signed on elsewhere";
    }
    return "unknown";
}
