#pragma once

#include "bot/CommandLine.h"

#include <ostream>

// The two one-shot modes of the command line, run without a window on the caller's Qt event loop
// (a QCoreApplication must exist): --info signs on, asks for a user's full information and writes
// it as "field: value" lines in UTF-8; --register registers a new number with the password and
// writes it. Each returns the process's exit status: 0 when it got its answer, 1 when the login or
// the registration was refused, the user does not exist or nothing came within 30 seconds; the
// one line that says why goes to `errors`, in the language of --language or the locale. The
// fields' names and the engine's error texts are English, so that what the lines hold does not
// change with the locale. Both go through the command line's proxy.

// Whether the command line asks for one of the two modes.
bool IsServiceQuery(const CommandLineOptions& options);
int RunServiceQuery(const CommandLineOptions& options, std::ostream& out, std::ostream& errors);
