#include "bot/PhraseFileFormat.h"

#include "bot/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A descriptor for reading `file` when it is a regular file, else -1. Checked before the open, so
// that no FIFO or device is ever opened, and again on the descriptor, for one that took the file's
// place in between: O_NONBLOCK keeps even that open from waiting.
int OpenRegularFile(const std::filesystem::path& file, struct stat& info)
{
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// At most `size` bytes into `to`; fewer only at the end of the file. -1 on a failure.
ssize_t ReadUpTo(int fd, char* to, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, to + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

enum class ToEnd { Read, Failed, TooLarge };

// Reads until the end of the file, but not past `largest` bytes (a file may grow while it is read),
// through a small buffer that stays in the cache, so the content's memory is written once rather
// than cleared first. A small file gets a buffer of its own size: clearing the whole buffer for it
// would cost more than reading it.
ToEnd ReadToEnd(int fd, size_t sizeHint, size_t largest, std::string& content)
{
    constexpr size_t SmallestChunk = 4096;
    constexpr size_t LargestChunk = 256 * 1024;
    content.reserve(sizeHint + 1);
    PreferLargePages(content.data(), content.capacity());
    std::vector<char> chunk(std::clamp(sizeHint + 1, SmallestChunk, LargestChunk));
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 ? ToEnd::Read : ToEnd::Failed;
        }
        if (static_cast<size_t>(got) > largest - content.size()) {
            return ToEnd::TooLarge;
        }
        content.append(chunk.data(), static_cast<size_t>(got));
    }
}

}  // namespace

bool ReadFirstLine(const std::filesystem::path& file, std::string& line, size_t longest)
{
    struct stat info {};
    const int fd = OpenRegularFile(file, info);
    if (fd < 0) {
        return false;
    }
    std::string start(longest + 1, '\0');
    const ssize_t got = ReadUpTo(fd, start.data(), start.size());
    ::close(fd);
    if (got < 0) {
        return false;
    }
    start.resize(static_cast<size_t>(got));
    line = start.substr(0, start.find_first_of("\r\n"));
    return true;
}

WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::string& content, size_t largest)
{
    content.clear();
    struct stat info {};
    const int fd = OpenRegularFile(file, info);
    if (fd < 0) {
        return WholeFileRead::NotOpened;
    }
    const auto size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > largest) {
        ::close(fd);
        return WholeFileRead::TooLarge;
    }
    const ToEnd read = ReadToEnd(fd, static_cast<size_t>(size), largest, content);
    ::close(fd);
    if (read != ToEnd::Read) {
        content = std::string();
        return read == ToEnd::TooLarge ? WholeFileRead::TooLarge : WholeFileRead::Failed;
    }
    return WholeFileRead::Read;
}

void AppendLine(std::string& out, std::string_view cell)
{
    out.append(cell);
    out.append("\r\n");
}
