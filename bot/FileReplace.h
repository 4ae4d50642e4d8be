#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FileContent {
    std::string name;  // a bare file name inside the target folder
    std::string bytes;
};

// Receives the bytes of a file, a part at a time, as they are produced.
using ByteSink = std::function<void(std::string_view bytes)>;

// A file whose bytes are produced while it is written, so that they never need to be in memory
// all at once.
struct StreamedFile {
    std::string name;  // a bare file name inside the target folder
    std::function<void(const ByteSink& put)> write;
};

// The file-system calls a replace makes that tests need to fail on purpose.
struct FileOps {
    std::function<int(const char* from, const char* to)> rename = ::rename;
};

// Writes every file under a temporary name in `dir` and flushes it to disk, then replaces the
// targets. A set of several files is replaced all-or-nothing even across a crash: once every
// temporary file is complete, a commit record (named after the first file, ".NAME.commit") that
// lists them is put in place in one rename; from then on the new set counts, and
// FinishReplace completes the renames of a replace that was cut short. Before the record is in
// place the old files are untouched. On failure `failure` says which step failed and why.
bool ReplaceFilesAllOrNothing(const std::filesystem::path& dir, const std::vector<FileContent>& files,
                              std::string& failure, const FileOps& ops = {});
// The same for files written as they stream out.
bool ReplaceFilesAllOrNothing(const std::filesystem::path& dir, const std::vector<StreamedFile>& files,
                              std::string& failure, const FileOps& ops = {});
// The same, for a caller that only needs to know whether it worked.
bool ReplaceFilesAllOrNothing(const std::filesystem::path& dir, const std::vector<FileContent>& files);

// Brings the set `names` (the same names, first file first, as given to ReplaceFilesAllOrNothing)
// to a whole state after a replace that was cut short: a committed replace is completed, and the
// temporary files of one that never committed are removed. False, with the reason, when a
// committed replace cannot be completed: the set on disk is then mixed and must not be read.
bool FinishReplace(const std::filesystem::path& dir, const std::vector<std::string>& names, std::string& failure,
                   const FileOps& ops = {});

// Whether a replace could put each of `names` in `dir`: each is a regular file or missing. False,
// with the reason, at the first that is something else (a folder, a device) or cannot be looked at.
bool CanReplaceFiles(const std::filesystem::path& dir, const std::vector<std::string>& names, std::string& failure);

// Moves each of `names` that exists to NAME.<tag> (a "-2", "-3" ... is added when that name is
// taken) without ever replacing a file. `movedTo` receives the new names. False, with the reason,
// when a file could not be moved; the ones moved before stay moved.
bool MoveFilesAside(const std::filesystem::path& dir, const std::vector<std::string>& names, const std::string& tag,
                    std::vector<std::string>& movedTo, std::string& failure);
