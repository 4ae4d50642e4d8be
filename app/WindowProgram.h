#pragma once

struct CommandLineOptions;

// Runs the program with its windows until the main window closes; returns the exit status.
int RunWindowProgram(int argc, char** argv, const CommandLineOptions& options);
