/*
 * Tests DataFolderLock, which claims a data folder on construction by creating .parrox.lock in it,
 * reports on a given stdio stream, and removes the file when destroyed. ErrorStream collects what
 * the lock writes in memory, so the messages can be compared exactly.
 */
#include "bot/DataFolderLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// What the lock writes on its error stream.
class ErrorStream {
public:
    // open_memstream updates buffer_ and size_ at each flush and at close.
    ErrorStream() : stream_(::open_memstream(&buffer_, &size_)) {}
    ~ErrorStream()
    {
        // The stream is closed before the buffer is freed, since closing may still write into it.
        std::fclose(stream_);
        std::free(buffer_);
    }
    std::FILE* get() { return stream_; }
    std::string Text()
    {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

TEST(DataFolderLock, ASecondLockIsRefusedWithItsHolderNamedUntilTheFirstGoes)
{
    QTemporaryDir folder;
    const fs::path dataDir = folder.path().toStdString();
    ErrorStream firstErrors;
    auto first = std::make_unique<DataFolderLock>(dataDir, firstErrors.get());
    EXPECT_TRUE(first->Held());
    EXPECT_EQ(firstErrors.Text(), "");
    EXPECT_TRUE(fs::exists(dataDir / ".parrox.lock"));

    ErrorStream secondErrors;
    const DataFolderLock second(dataDir, secondErrors.get());
    EXPECT_FALSE(second.Held());
    // The refusal names the holder by program name, process ID and host. rfind(expected, 0) == 0
    // checks that the message starts with this text.
    const std::string expected = "parrox: the data folder " + dataDir.string() + " is in use by " +
                                 QCoreApplication::applicationName().toStdString() + " (process " +
                                 std::to_string(QCoreApplication::applicationPid()) + " on ";
    EXPECT_EQ(secondErrors.Text().rfind(expected, 0), 0u) << secondErrors.Text();
    // The stream receives exactly the Problem() text plus a newline.
    EXPECT_EQ(secondErrors.Text(), second.Problem() + "\n");

    // Destroying the holder removes the lock file, after which a new lock succeeds.
    first.reset();
    EXPECT_FALSE(fs::exists(dataDir / ".parrox.lock"));
    ErrorStream thirdErrors;
    EXPECT_TRUE(DataFolderLock(dataDir, thirdErrors.get()).Held());
}

// A folder that cannot take the lock file (here one that does not exist) is no reason to refuse:
// the program is told, and what it cannot save it reports when it saves.
TEST(DataFolderLock, AFolderThatCannotTakeTheLockFileIsToldButNotRefused)
{
    QTemporaryDir folder;
    const fs::path missing = fs::path(folder.path().toStdString()) / "missing";
    ErrorStream errors;
    const DataFolderLock lock(missing, errors.get());
    // Even when the lock file cannot be written, Held() is true and only a warning is printed.
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(errors.Text(), "parrox: the data folder " + missing.string() +
                                 " could not be locked (.parrox.lock could not be written); another program could use "
                                 "it at the same time\n");
}

}  // namespace
