#include "bot/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// A fresh name beside the target; O_EXCL below refuses a name that is taken (or a planted link).
std::filesystem::path TemporaryName(const std::filesystem::path& dir, const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    return dir / ("." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp");
}

bool WriteTemporary(const std::filesystem::path& dir, const FileContent& file, std::filesystem::path& written)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        written = TemporaryName(dir, file.name);
        const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return false;
        }
        const bool complete = WriteAll(fd, file.bytes) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        if (!complete || !closed) {
            ::unlink(written.c_str());
            return false;
        }
        return true;
    }
    return false;
}

// A target that exists as anything but a file (a folder, say) would refuse the rename halfway.
bool CanReplace(const std::filesystem::path& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

void SyncFolder(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RemoveAll(const std::vector<std::filesystem::path>& files, size_t from)
{
    for (size_t i = from; i < files.size(); ++i) {
        ::unlink(files[i].c_str());
    }
}

}  // namespace

bool ReplaceFilesAllOrNothing(const std::filesystem::path& dir, const std::vector<FileContent>& files)
{
    std::vector<std::filesystem::path> temporaries;
    for (const auto& file : files) {
        std::filesystem::path written;
        if (!CanReplace(dir / file.name) || !WriteTemporary(dir, file, written)) {
            RemoveAll(temporaries, 0);
            return false;
        }
        temporaries.push_back(written);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (::rename(temporaries[i].c_str(), (dir / files[i].name).c_str()) != 0) {
            RemoveAll(temporaries, i);
            return false;
        }
    }
    SyncFolder(dir);
    return true;
}
