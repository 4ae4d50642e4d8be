#pragma once

#include <QLockFile>

#include <cstdio>
#include <filesystem>
#include <string>

// One program per data folder: a lock file, .parrox.lock, held from the start until the program
// ends, so that two programs never save over each other's edits. A lock left behind by a process
// that is gone (a crash, the immediate end after the exit question) is taken over.
class DataFolderLock {
public:
    static constexpr const char* FileName = ".parrox.lock";
    // The exit status of a program that finds its data folder in use.
    static constexpr int InUseStatus = 1;

    // Takes the lock. When it cannot, says why in one line on `err`: the process that holds it,
    // or that the lock file could not be made (then the program may go on: a folder that cannot
    // take the lock file cannot take a save either, and the save says so).
    DataFolderLock(const std::filesystem::path& dataDir, std::FILE* err);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False only when another live program holds the folder.
    bool Held() const { return !heldElsewhere_; }
    // The line written on `err`; empty when the lock is ours.
    const std::string& Problem() const { return problem_; }

private:
    QLockFile file_;
    bool heldElsewhere_ = false;
    std::string problem_;
};
