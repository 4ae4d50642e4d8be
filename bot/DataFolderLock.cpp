/*
 * Holds a QLockFile in the data folder for as long as the object lives, and records whether a live
 * process elsewhere already holds it. A refusal is turned into one explanatory line that is
 * written to the given stream and kept for Problem().
 */
#include "bot/DataFolderLock.h"

#include "bot/Translation.h"

#include <QString>

namespace {

QString LockPath(const std::filesystem::path& dataDir)
{
    return QString::fromStdString((dataDir / DataFolderLock::FileName).string());
}

// "parrox (process 1234 on host)", as far as the lock file tells.
std::string Holder(const QLockFile& file)
{
    // If the lock file cannot be read, the holder is only "another program". Otherwise, for
    // example, pid 1234 with host "h" and program "parrox" gives "parrox (process 1234 on h)".
    qint64 pid = 0;
    QString host;
    QString program;
    if (!file.getLockInfo(&pid, &host, &program)) {
        return BotText("DataFolderLock", "another program");
    }
    std::string holder = host.isEmpty() ? WithArgs(BotText("DataFolderLock", "process %1"), {std::to_string(pid)})
                                        : WithArgs(BotText("DataFolderLock", "process %1 on %2"),
                                                   {std::to_string(pid), host.toStdString()});
    return program.isEmpty() ? holder : program.toStdString() + " (" + holder + ")";
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& dataDir, std::FILE* err) : file_(LockPath(dataDir))
{
    // The lock is held for the whole run: only a dead holder makes it stale, never its age.
    file_.setStaleLockTime(0);
    // A timeout of 0 means one try with no waiting.
    if (file_.tryLock(0)) {
        return;
    }
    // Only LockFailedError means another process holds the lock. Any other error leaves
    // heldElsewhere_ false, so Held() still lets the program go on.
    if (file_.error() == QLockFile::LockFailedError) {
        heldElsewhere_ = true;
        problem_ = WithArgs(BotText("DataFolderLock", "parrox: the data folder %1 is in use by %2; end that program "
                                                      "first, or give this one another --data-dir"),
                            {dataDir.string(), Holder(file_)});
    } else {
        problem_ = WithArgs(BotText("DataFolderLock", "parrox: the data folder %1 could not be locked (%2 could not "
                                                      "be written); another program could use it at the same time"),
                            {dataDir.string(), FileName});
    }
    // Flushed so the line is out before a caller that exits on InUseStatus ends.
    std::fprintf(err, "%s\n", problem_.c_str());
    std::fflush(err);
}
