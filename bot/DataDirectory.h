#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the bot keeps its phrase files, parrox.ini and the exported log: the folder given with
// --data-dir; otherwise the program's own folder where it may be written and either already holds
// phrase files (a copy run from its own folder) or is not a system folder; otherwise, as for an
// installed program, the user's data folder (see XdgDataDirectory), which is created when missing.
// So an installed program never writes beside itself in /usr/bin, not even as root.
std::filesystem::path ChooseDataDirectory(const std::optional<std::string>& dataDirOption,
                                          const std::filesystem::path& programDir);

// Whether `folder` belongs to the system rather than to a user: the root folder and everything
// under /usr, /bin, /sbin, /lib*, /opt, /etc and /var, symbolic links followed.
bool IsSystemFolder(const std::filesystem::path& folder);

// $XDG_DATA_HOME/parrox, or ~/.local/share/parrox when that variable is unset, empty or not an
// absolute path.
std::filesystem::path XdgDataDirectory();
