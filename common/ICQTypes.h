#pragma once

// The small enumerations that the engine and the bot share.

enum TProxyType { P_NONE, P_SOCKS4, P_SOCKS5, P_HTTPS, P_HTTP };

enum TErrorType { ERR_SOCKET, ERR_INTERNAL, ERR_WARNING, ERR_PROXY, ERR_PROTOCOL, ERR_CONNTIMEOUT, ERR_LOGIN };

enum TICQLangType { LANG_EN, LANG_RU, LANG_HU, LANG_NO, LANG_DE };

enum TInfoType { INFO_GENERAL, INFO_MORE, INFO_ABOUT, INFO_PASSWORD };
