/*
 * Chooses the data folder from the option, the program's folder and the environment. The program
 * folder is judged by write access, by whether it holds phrase files, and by whether
 * IsSystemFolder places it under a system top folder.
 */
#include "bot/DataDirectory.h"

#include "bot/PhraseTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

// A relative or unset value gives an empty path, which callers treat as absent.
std::filesystem::path AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

bool ProgramFolderHoldsTheData(const std::filesystem::path& programDir)
{
    // access checks the real user's right to write, so running as root does not make a folder
    // count as a user's folder.
    return ::access(programDir.c_str(), W_OK) == 0 && (HoldsPhraseFiles(programDir) || !IsSystemFolder(programDir));
}

}  // namespace

std::filesystem::path ChooseDataDirectory(const std::optional<std::string>& dataDirOption,
                                          const std::filesystem::path& programDir)
{
    std::error_code error;
    if (dataDirOption) {
        // A relative option is resolved against the current folder. If that fails, the error_code
        // overload returns an empty path.
        return std::filesystem::absolute(*dataDirOption, error);
    }
    if (ProgramFolderHoldsTheData(programDir)) {
        return programDir;
    }
    const std::filesystem::path directory = XdgDataDirectory();
    // Creation errors are ignored and the folder is returned either way. A later read or save
    // reports the problem.
    std::filesystem::create_directories(directory, error);
    return directory;
}

bool IsSystemFolder(const std::filesystem::path& folder)
{
    static constexpr std::array<std::string_view, 6> kSystemTops = {"usr", "bin", "sbin", "opt", "etc", "var"};
    std::error_code error;
    // weakly_canonical resolves links along the part of the path that exists. If it fails, the
    // plain lexical form is judged instead.
    std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        real = folder.lexically_normal();
    }
    auto part = real.begin();
    // A path that is not absolute, or "/" alone, counts as a system folder.
    if (part == real.end() || *part != "/" || ++part == real.end() || part->empty()) {
        return true;
    }
    const std::string top = part->string();
    // Only the first part under "/" is compared. "/usr/local/x" and "/lib64" are system folders;
    // "/home/x" is not.
    return top.rfind("lib", 0) == 0 ||
           std::find(kSystemTops.begin(), kSystemTops.end(), top) != kSystemTops.end();
}

std::filesystem::path XdgDataDirectory()
{
    if (const std::filesystem::path home = AbsoluteVariable("XDG_DATA_HOME"); !home.empty()) {
        return home / "parrox";
    }
    // Used when XDG_DATA_HOME does not give an absolute path.
    return AbsoluteVariable("HOME") / ".local/share/parrox";
}
