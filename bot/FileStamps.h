#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What a file looked like on disk, taken with one stat() and sure enough to tell that someone wrote,
// replaced, created or removed it since: the device and inode (an editor that saves by rename makes
// a new one), the size and the modification time to the nanosecond. A link is followed, so a file
// behind it counts.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamps of `names` in `dir`, in the same order; a file that cannot be looked at counts as gone.
std::vector<FileStamp> StampFiles(const std::filesystem::path& dir, const std::vector<std::string>& names);
