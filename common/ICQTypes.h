#pragma once

// The small enumerations that the engine and the bot share.

enum TProxyType { P_NONE, P_SOCKS4, P_SOCKS5, P_HTTPS, P_HTTP };

enum TErrorType { ERR_SOCKET, ERR_INTERNAL, ERR_WARNING, ERR_PROXY, ERR_PROTOCOL, ERR_CONNTIMEOUT, ERR_LOGIN };

enum TICQLangType { LANG_EN, LANG_RU, LANG_HU, LANG_NO, LANG_DE };

enum TInfoType { INFO_GENERAL, INFO_MORE, INFO_ABOUT, INFO_PASSWORD };

// Why a session, or an attempt at one, ended: what program logic decides by (the error texts are
// for people).
enum TSessionEnd {
    END_CONNECTION_LOST,    // the connection could not be made, failed or was closed
    END_PROTOCOL,           // an answer of the server could not be followed
    END_TIMEOUT,            // the login time-out or the sign-on limit ran out
    END_LOGIN_REFUSED,      // the server refused the UIN or the password
    END_RATE_LIMITED,       // the server refused the login because logins came too often
    END_SERVER_NOTICE,      // the server's disconnect notice ended the session
    END_SIGNED_ON_ELSEWHERE // that notice said another client signed on with this UIN
};
