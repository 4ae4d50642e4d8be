#pragma once

#include "bot/InterfaceLanguage.h"
#include "bot/ProxySetting.h"
#include "bot/ServerAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the operator asked for on the command line.
struct CommandLineOptions {
    std::optional<ServerAddress> server;
    std::optional<uint32_t> uin;
    std::string password;  // the first line of the password file; set only with `uin` or `registerNew`
    std::optional<std::string> dataDir;
    std::optional<uint32_t> infoUin;  // print this user's information and end
    bool registerNew = false;         // register a new UIN and end
    bool noDirect = false;  // no listening port for direct connections
    std::optional<ProxySetting> proxy;  // its password from --proxy-password-file
    std::optional<std::string> gateway;  // the HTTP tunnel's gateway host
    std::optional<InterfaceLanguage> language;  // over parrox.ini's and the locale's
    bool help = false;
    bool version = false;
    bool headless = false;   // run without windows; needs `uin`
    bool reconnect = false;  // sign on again whenever a session ends
};

struct CommandLineResult {
    CommandLineOptions options;
    std::string error;  // one line for stderr; empty when the command line is sound
};

// The exit status of a program stopped by a bad command line.
inline constexpr int kCommandLineErrorStatus = 2;

// Reads the arguments that follow the program name. It reads the password file but writes nothing.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string CommandLineUsage();
