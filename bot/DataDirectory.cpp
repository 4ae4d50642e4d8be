#include "bot/DataDirectory.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

}  // namespace

std::filesystem::path ChooseDataDirectory(const std::optional<std::string>& dataDirOption,
                                          const std::filesystem::path& programDir)
{
    std::error_code error;
    if (dataDirOption) {
        return std::filesystem::absolute(*dataDirOption, error);
    }
    if (::access(programDir.c_str(), W_OK) == 0) {
        return programDir;
    }
    const std::filesystem::path directory = XdgDataDirectory();
    std::filesystem::create_directories(directory, error);
    return directory;
}

std::filesystem::path XdgDataDirectory()
{
    if (const std::filesystem::path home = AbsoluteVariable("XDG_DATA_HOME"); !home.empty()) {
        return home / "parrox";
    }
    return AbsoluteVariable("HOME") / ".local/share/parrox";
}
