#include "bot/DataFolderLock.h"

#include <QString>

namespace {

QString LockPath(const std::filesystem::path& dataDir)
{
    return QString::fromStdString((dataDir / DataFolderLock::FileName).string());
}

// "parrox (process 1234 on host)", as far as the lock file tells.
std::string Holder(const QLockFile& file)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!file.getLockInfo(&pid, &host, &program)) {
        return "another program";
    }
    std::string holder = "process " + std::to_string(pid);
    if (!host.isEmpty()) {
        holder += " on " + host.toStdString();
    }
    return program.isEmpty() ? holder : program.toStdString() + " (" + holder + ")";
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& dataDir, std::FILE* err) : file_(LockPath(dataDir))
{
    // The lock is held for the whole run: only a dead holder makes it stale, never its age.
    file_.setStaleLockTime(0);
    if (file_.tryLock(0)) {
        return;
    }
    problem_ = "parrox: the data folder " + dataDir.string();
    if (file_.error() == QLockFile::LockFailedError) {
        heldElsewhere_ = true;
        problem_ += " is in use by " + Holder(file_) + "; end that program first, or give this one another --data-dir";
    } else {
        problem_ += std::string(" could not be locked (") + FileName +
                    " could not be written); another program could use it at the same time";
    }
    std::fprintf(err, "%s\n", problem_.c_str());
    std::fflush(err);
}
