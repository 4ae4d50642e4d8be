#pragma once

#include "common/ICQTypes.h"

#include <QLoggingCategory>

// The bot's log: the session's decisions (each sign-on with its server and proxy, never the
// password; each reconnect's delay and the reason the session ended; which row answered a
// message, or the default reply) and a warning for everything the bot passes over without a
// report (a settings line it does not know, a settings file it cannot read or write). Off by
// default, warnings included; QT_LOGGING_RULES="parrox.bot=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcBot)

// The reason's name as the log shows it ("connection lost", "login refused", ...).
const char* SessionEndName(TSessionEnd reason);
