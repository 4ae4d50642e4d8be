#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct FileContent {
    std::string name;  // a bare file name inside the target folder
    std::string bytes;
};

// Writes every file under a temporary name in `dir` and flushes it to disk; only when all are
// complete do they replace their targets, one after the other in the given order. On any failure
// before that point the old files stay untouched and the temporary files are removed.
// Returns whether every file was replaced.
bool ReplaceFilesAllOrNothing(const std::filesystem::path& dir, const std::vector<FileContent>& files);
