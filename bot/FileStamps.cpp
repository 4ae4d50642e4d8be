/*
 * Takes one stat() per name under dir, following links, and copies device, inode, size and
 * nanosecond modification time into a FileStamp in the slot with that name's index.
 */
#include "bot/FileStamps.h"

#include <sys/stat.h>

std::vector<FileStamp> StampFiles(const std::filesystem::path& dir, const std::vector<std::string>& names)
{
    std::vector<FileStamp> stamps(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat info {};
        if (::stat((dir / names[i]).c_str(), &info) != 0) {
            // A failed stat leaves the default stamp with exists false in this slot, so slots stay
            // lined up with names.
            continue;
        }
        stamps[i] = FileStamp{true,
                              static_cast<uint64_t>(info.st_dev),
                              static_cast<uint64_t>(info.st_ino),
                              static_cast<int64_t>(info.st_size),
                              static_cast<int64_t>(info.st_mtim.tv_sec),
                              static_cast<int64_t>(info.st_mtim.tv_nsec)};
    }
    return stamps;
}
