#pragma once

#include "bot/CommandLine.h"
#include "bot/ServerAddress.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// The two one-shot modes of the command line, run without a window on the caller's Qt event loop
// (a QCoreApplication must exist). Each returns the process's exit status: 0 when it got its
// answer, 1 when the login or the registration was refused, the user does not exist or nothing
// came within the time allowed; the one line that says why goes to `errors`.

// Signs `ownUin` on, asks for the full information of `uin` and writes it as "field: value" lines
// in UTF-8.
int RunInfoQuery(const std::optional<ServerAddress>& server, uint32_t ownUin, const std::string& password,
                 uint32_t uin, std::chrono::milliseconds allowed, std::ostream& out, std::ostream& errors);

// Registers a new number with `password` and writes it.
int RunRegistration(const std::optional<ServerAddress>& server, const std::string& password,
                    std::chrono::milliseconds allowed, std::ostream& out, std::ostream& errors);

// Whether the command line asks for one of the two modes.
bool IsServiceQuery(const CommandLineOptions& options);
// Runs the mode the command line asks for, allowing the server 30 seconds.
int RunServiceQuery(const CommandLineOptions& options, std::ostream& out, std::ostream& errors);
