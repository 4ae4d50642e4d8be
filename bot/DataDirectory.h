#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the bot keeps its phrase files, parrox.ini and the exported log: the folder given with
// --data-dir; otherwise the program's own folder while it is writable (a copy unpacked anywhere);
// otherwise, as for an installed program, the user's data folder (see XdgDataDirectory), which is
// created when missing.
std::filesystem::path ChooseDataDirectory(const std::optional<std::string>& dataDirOption,
                                          const std::filesystem::path& programDir);

// $XDG_DATA_HOME/parrox, or ~/.local/share/parrox when that variable is unset, empty or not an
// absolute path.
std::filesystem::path XdgDataDirectory();
