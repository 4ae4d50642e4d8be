#pragma once

#include "common/ICQTypes.h"

#include <string>

// Why a session ended, in the words of the bot's log (Windows-1251, as the log's other lines):
// the line for the server's disconnect notice, and the cause that a failure line names.

// The log line for the server's disconnect notice: in words when another client signed on with
// the bot's UIN, otherwise with the notice's reason code.
std::string ServerNoticeLine(int reasonCode);

// The reason a session ended, as a phrase that follows a colon.
std::string SessionEndWords(TSessionEnd reason);
