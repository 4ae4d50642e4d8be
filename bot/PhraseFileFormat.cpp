#include "bot/PhraseFileFormat.h"

#include "bot/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads until the end of the file through a small buffer that stays in the cache, so the content's
// memory is written once rather than cleared first. A small file gets a buffer of its own size:
// clearing the whole buffer for it would cost more than reading it.
bool ReadToEnd(int fd, size_t sizeHint, std::string& content)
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
            return got == 0;
        }
        content.append(chunk.data(), static_cast<size_t>(got));
    }
}

}  // namespace

bool ReadFirstLine(const std::filesystem::path& file, std::string& line)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    line.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\r' && c != '\n'; c = in.get()) {
        line.push_back(static_cast<char>(c));
    }
    return !in.bad();
}

WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::string& content)
{
    content.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return WholeFileRead::NotOpened;
    }
    struct stat info {};
    const size_t sizeHint = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    const bool read = ReadToEnd(fd, sizeHint, content);
    ::close(fd);
    if (!read) {
        content.clear();
        return WholeFileRead::Failed;
    }
    return WholeFileRead::Read;
}

void AppendLine(std::string& out, std::string_view cell)
{
    out.append(cell);
    out.append("\r\n");
}
