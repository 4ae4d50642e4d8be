/*
 * Replaces files in one folder so that either all the new contents appear or none do. Each content
 * is streamed into a fresh temporary file beside its target and synced to disk. A single file is
 * then renamed straight over its target. Several files are bound by a commit record of
 * temporary-to-target pairs, which is itself written as a temporary and renamed into place.
 * FinishReplace completes a record left by an interrupted run, both before a new replace and after
 * each commit, and then removes stray temporaries. MoveFilesAside is separate: it renames files to
 * tagged names without overwriting anything.
 */
#include "bot/FileReplace.h"

#include "bot/Translation.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The first line of a commit record. ReadRecord refuses any file whose first line differs.
constexpr const char* kRecordHeader = "parrox-replace 1";
// The closing line. A record that lacks it, or has a bad line before it, is refused whole.
constexpr const char* kRecordEnd = "end";

std::string Because(const std::string& step, int error)
{
    return step + ": " + std::strerror(error);
}

std::string RenameStep(const fs::path& from, const fs::path& to)
{
    return WithArgs(BotText("FileReplace", "rename %1 to %2"), {from.string(), to.string()});
}

// Loops over partial writes. A write that returns 0 sets EIO, so the caller can always read errno
// after a false result.
bool WriteAll(int fd, std::string_view bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

std::string TemporaryPrefix(const std::string& name)
{
    return "." + name + ".";
}

// For the target "a.txt" the prefix is ".a.txt.": ".a.txt.42.0.tmp" matches, but ".a.txt.tmp" is
// too short. The '/' check matters because record lines come from disk.
bool IsTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string prefix = TemporaryPrefix(name);
    return entry.size() > prefix.size() + 4 && entry.compare(0, prefix.size(), prefix) == 0 &&
           entry.compare(entry.size() - 4, 4, ".tmp") == 0 && entry.find('/') == std::string::npos;
}

// A fresh name beside the target; O_EXCL below refuses a name that is taken (or a planted link).
std::string TemporaryName(const std::string& name)
{
    // The process id plus an atomic counter keeps names apart across processes and across threads
    // in this process.
    static std::atomic<unsigned> counter{0};
    return TemporaryPrefix(name) + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
}

// The file's writer hands its bytes straight to the temporary file, which is then flushed to disk
// and closed. The first error, or 0: a writer that runs out of memory fails the file as a write
// error would.
int StreamInto(int fd, const StreamedFile& file)
{
    // Only the first error is kept. After it, the sink drops all further bytes, but the writer
    // still runs to its end.
    int error = 0;
    const ByteSink put = [fd, &error](std::string_view bytes) {
        if (error == 0 && !WriteAll(fd, bytes)) {
            error = errno;
        }
    };
    try {
        file.write(put);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // close always runs, even after an earlier error, so the descriptor is never kept.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

bool WriteTemporary(const fs::path& dir, const StreamedFile& file, std::string& written, std::string& failure)
{
    // A taken name (EEXIST) moves on to the next counter value, for up to 100 tries. Any other
    // open error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        written = TemporaryName(file.name);
        const fs::path path = dir / written;
        // Mode 0666 is narrowed by the process umask.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            failure = Because(WithArgs(BotText("FileReplace", "create %1"), {path.string()}), errno);
            return false;
        }
        const int error = StreamInto(fd, file);
        if (error != 0) {
            failure = Because(WithArgs(BotText("FileReplace", "write %1"), {path.string()}), error);
            ::unlink(path.c_str());
            return false;
        }
        return true;
    }
    // `written` still holds the last name tried, so the message shows that name.
    failure = WithArgs(BotText("FileReplace", "create %1: no free temporary name"), {(dir / written).string()});
    return false;
}

// A target that exists as anything but a file (a folder, say) would refuse the rename halfway.
bool CanReplace(const fs::path& target, std::string& failure)
{
    struct stat info {};
    // A target that does not exist yet is allowed; the rename will create it.
    if (::stat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        failure = Because(target.string(), errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = WithArgs(BotText("FileReplace", "%1: not a regular file"), {target.string()});
        return false;
    }
    return true;
}

// Syncing the folder makes its renames and new entries durable.
bool SyncFolder(const fs::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool Exists(const fs::path& file)
{
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return ::lstat(file.c_str(), &info) == 0;
}

void RemoveAll(const fs::path& dir, const std::vector<std::string>& names)
{
    for (const auto& name : names) {
        ::unlink((dir / name).c_str());
    }
}

// Named after the first file only, so FinishReplace must be given the names with the same first
// name to find the record, for example ".a.txt.commit".
std::string RecordName(const std::string& firstName)
{
    return "." + firstName + ".commit";
}

std::string RecordText(const std::vector<StreamedFile>& files, const std::vector<std::string>& temporaries)
{
    std::string text = std::string(kRecordHeader) + "\n";
    for (size_t i = 0; i < files.size(); ++i) {
        // `temporaries` is filled in the same order as `files`, so entry i pairs the temporary
        // with its own target.
        text += temporaries[i] + "\t" + files[i].name + "\n";
    }
    return text + kRecordEnd + "\n";
}

struct RecordEntry {
    std::string temporary;
    std::string target;
};

// The record comes from disk: only entries that name a temporary of one of `names` are taken.
bool ReadRecord(const fs::path& record, const std::vector<std::string>& names, std::vector<RecordEntry>& entries)
{
    // Returns true only when the closing line is reached. Entries read before a failure stay in
    // `entries`, but callers act only on true.
    std::ifstream in(record, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kRecordHeader) {
        return false;
    }
    while (std::getline(in, line)) {
        if (line == kRecordEnd) {
            return true;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            return false;
        }
        RecordEntry entry{line.substr(0, tab), line.substr(tab + 1)};
        if (std::find(names.begin(), names.end(), entry.target) == names.end() ||
            !IsTemporaryOf(entry.temporary, entry.target)) {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return false;
}

bool RenameAll(const fs::path& dir, const std::vector<RecordEntry>& entries, std::string& failure, const FileOps& ops)
{
    for (const auto& entry : entries) {
        const fs::path from = dir / entry.temporary;
        const fs::path to = dir / entry.target;
        // A temporary that is gone was renamed before the replace was cut short.
        if (Exists(from) && ops.rename(from.c_str(), to.c_str()) != 0) {
            failure = Because(RenameStep(from, to), errno);
            return false;
        }
    }
    return true;
}

void RemoveLeftoverTemporaries(const fs::path& dir, const std::vector<std::string>& names)
{
    std::error_code error;
    std::vector<std::string> leftovers;
    // An error ends the scan quietly, and whatever was found up to then is still removed.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        for (const auto& name : names) {
            if (IsTemporaryOf(entry, name)) {
                leftovers.push_back(entry);
                break;
            }
        }
    }
    RemoveAll(dir, leftovers);
}

bool WriteAllTemporaries(const fs::path& dir, const std::vector<StreamedFile>& files,
                         std::vector<std::string>& temporaries, std::string& failure)
{
    for (const auto& file : files) {
        std::string written;
        // Each target is checked before its temporary is written. After a failure, the temporaries
        // already written are in `temporaries` for the caller to remove.
        if (!CanReplace(dir / file.name, failure) || !WriteTemporary(dir, file, written, failure)) {
            return false;
        }
        temporaries.push_back(written);
    }
    return true;
}

// The commit point: the record appears whole in one rename, after every temporary is on disk.
// False only when the record is not in place, so the temporaries may go.
bool Commit(const fs::path& dir, const std::vector<StreamedFile>& files, std::vector<std::string>& temporaries,
            std::string& failure, const FileOps& ops)
{
    // The record's own temporary is named ".<record>.<pid>.<n>.tmp". FinishReplace can clear it
    // because it adds the record name to the names whose temporaries it removes.
    const std::string record = RecordName(files.front().name);
    std::string recordTemporary;
    // Syncs first so that the temporaries' folder entries are on disk before any record can name
    // them.
    if (!SyncFolder(dir)) {
        failure = Because(WithArgs(BotText("FileReplace", "sync %1"), {dir.string()}), errno);
        return false;
    }
    const std::string text = RecordText(files, temporaries);
    if (!WriteTemporary(dir, {record, [&text](const ByteSink& put) { put(text); }}, recordTemporary, failure)) {
        return false;
    }
    // Added before the rename, so a failed rename leaves it to the caller's RemoveAll.
    temporaries.push_back(recordTemporary);
    const fs::path from = dir / recordTemporary;
    const fs::path to = dir / record;
    if (ops.rename(from.c_str(), to.c_str()) != 0) {
        failure = Because(RenameStep(from, to), errno);
        return false;
    }
    return true;
}

std::vector<std::string> NamesOf(const std::vector<StreamedFile>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.name);
    }
    return names;
}

// A single rename is all-or-nothing by itself, so one file needs no record.
bool ReplaceOne(const fs::path& dir, const StreamedFile& file, std::string& failure, const FileOps& ops)
{
    std::string temporary;
    if (!CanReplace(dir / file.name, failure) || !WriteTemporary(dir, file, temporary, failure)) {
        return false;
    }
    const fs::path from = dir / temporary;
    const fs::path to = dir / file.name;
    if (ops.rename(from.c_str(), to.c_str()) != 0) {
        failure = Because(RenameStep(from, to), errno);
        ::unlink(from.c_str());
        return false;
    }
    // The result is ignored, because the target has already been replaced by this point.
    SyncFolder(dir);
    return true;
}

// Bytes already in memory, streamed as one part.
std::vector<StreamedFile> Streamed(const std::vector<FileContent>& files)
{
    std::vector<StreamedFile> streamed;
    for (const FileContent& file : files) {
        streamed.push_back({file.name, [&file](const ByteSink& put) { put(file.bytes); }});
    }
    return streamed;
}

}  // namespace

bool ReplaceFilesAllOrNothing(const fs::path& dir, const std::vector<FileContent>& files, std::string& failure,
                              const FileOps& ops)
{
    return ReplaceFilesAllOrNothing(dir, Streamed(files), failure, ops);
}

bool ReplaceFilesAllOrNothing(const fs::path& dir, const std::vector<StreamedFile>& files, std::string& failure,
                              const FileOps& ops)
{
    if (files.size() == 1) {
        return ReplaceOne(dir, files.front(), failure, ops);
    }
    const std::vector<std::string> names = NamesOf(files);
    // Finishes any replace cut short earlier, so its record is completed and cleared before a new
    // record with the same name is written.
    if (!FinishReplace(dir, names, failure, ops)) {
        return false;
    }
    std::vector<std::string> temporaries;
    if (!WriteAllTemporaries(dir, files, temporaries, failure) || !Commit(dir, files, temporaries, failure, ops)) {
        // Removes only what this call created; the targets are untouched.
        RemoveAll(dir, temporaries);
        return false;
    }
    // Committed. The record must be on disk before any target changes; a failure from here on
    // leaves everything in place for the next FinishReplace to complete.
    if (!SyncFolder(dir)) {
        failure = Because(WithArgs(BotText("FileReplace", "sync %1"), {dir.string()}), errno);
        return false;
    }
    // Performs the renames from the record that was just committed, then removes the record.
    return FinishReplace(dir, names, failure, ops);
}

bool ReplaceFilesAllOrNothing(const fs::path& dir, const std::vector<FileContent>& files)
{
    std::string failure;
    return ReplaceFilesAllOrNothing(dir, files, failure);
}

bool FinishReplace(const fs::path& dir, const std::vector<std::string>& names, std::string& failure,
                   const FileOps& ops)
{
    const std::string recordName = RecordName(names.front());
    const fs::path record = dir / recordName;
    // With no record there is nothing pending, and only the cleanup below runs.
    if (Exists(record)) {
        std::vector<RecordEntry> entries;
        if (!ReadRecord(record, names, entries)) {
            failure = WithArgs(BotText("FileReplace", "%1: not a commit record of this program"), {record.string()});
            return false;
        }
        if (!RenameAll(dir, entries, failure, ops)) {
            return false;
        }
        SyncFolder(dir);
        // The record goes only after every rename has succeeded. If this fails, the next call
        // renames nothing twice, because the renamed temporaries are already gone.
        if (::unlink(record.c_str()) != 0) {
            failure = Because(WithArgs(BotText("FileReplace", "remove %1"), {record.string()}), errno);
            return false;
        }
    }
    std::vector<std::string> owners = names;
    // Adding the record name lets the cleanup remove leftover record temporaries as well.
    owners.push_back(recordName);
    RemoveLeftoverTemporaries(dir, owners);
    SyncFolder(dir);
    return true;
}

bool CanReplaceFiles(const fs::path& dir, const std::vector<std::string>& names, std::string& failure)
{
    // Stops at the first name that cannot be replaced, and `failure` names it.
    return std::all_of(names.begin(), names.end(),
                       [&](const std::string& name) { return CanReplace(dir / name, failure); });
}

// "a.txt" with tag "old" goes to "a.txt.old", then "a.txt.old-2" and so on up to "-100".
// RENAME_NOREPLACE never overwrites an existing name; EEXIST moves on to the next one. Missing
// files are skipped. `movedTo` gets the new names in order, including those moved before a
// failure.
bool MoveFilesAside(const fs::path& dir, const std::vector<std::string>& names, const std::string& tag,
                    std::vector<std::string>& movedTo, std::string& failure)
{
    for (const auto& name : names) {
        const fs::path from = dir / name;
        if (!Exists(from)) {
            continue;
        }
        bool moved = false;
        for (int attempt = 1; !moved && attempt <= 100; ++attempt) {
            std::string aside = name + "." + tag;
            if (attempt > 1) {
                aside += '-' + std::to_string(attempt);
            }
            const fs::path to = dir / aside;
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
                movedTo.push_back(aside);
                moved = true;
            } else if (errno != EEXIST) {
                failure = Because(RenameStep(from, to), errno);
                return false;
            }
        }
        if (!moved) {
            failure = WithArgs(BotText("FileReplace", "rename %1: no free name"), {from.string()});
            return false;
        }
    }
    SyncFolder(dir);
    return true;
}
