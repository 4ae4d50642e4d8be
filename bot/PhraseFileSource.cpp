/*
 * Gives a phrase load two ways to reach its files by bare name. PhraseFolder joins each name to
 * its folder and leaves the reading to ReadFirstLine and ReadWholeFile. PhraseFileBytes serves
 * copies from the FileContent list it was built with, located by Find. Unreadable only puts into
 * words why a read gave nothing.
 */
#include "bot/PhraseFileSource.h"

#include "bot/Translation.h"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

PhraseFolder::PhraseFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

bool PhraseFolder::FirstLine(const std::string& name, std::string& line, size_t longest) const
{
    return ReadFirstLine(dir_ / name, line, longest);
}

WholeFileRead PhraseFolder::WholeFile(const std::string& name, std::string& content, size_t largest) const
{
    return ReadWholeFile(dir_ / name, content, largest);
}

std::string PhraseFolder::Unreadable(const std::string& name) const
{
    struct stat info {};
    // stat follows links, so a link to nothing counts as missing, while anything that exists but
    // failed to read counts as cannot be read.
    const bool there = ::stat((dir_ / name).c_str(), &info) == 0;
    return WithArgs(there ? BotText("PhraseFileSource", "%1 cannot be read")
                          : BotText("PhraseFileSource", "%1 is missing"),
                    {name});
}

PhraseFileBytes::PhraseFileBytes(std::vector<FileContent> files) : files_(std::move(files)) {}

bool PhraseFileBytes::FirstLine(const std::string& name, std::string& line, size_t longest) const
{
    const FileContent* file = Find(name);
    if (file == nullptr) {
        return false;
    }
    // With no line end, find_first_of gives npos and the cap wins. For longest 64 and a 100-byte
    // first line, the line holds 65 bytes, so the caller sees it is too long, just as with a file
    // on disk.
    line = file->bytes.substr(0, std::min(file->bytes.find_first_of("\r\n"), longest + 1));
    return true;
}

WholeFileRead PhraseFileBytes::WholeFile(const std::string& name, std::string& content, size_t largest) const
{
    content.clear();
    const FileContent* file = Find(name);
    if (file == nullptr) {
        return WholeFileRead::NotOpened;
    }
    if (file->bytes.size() > largest) {
        return WholeFileRead::TooLarge;
    }
    // This leaves room for the one extra byte the interface promises.
    content.reserve(file->bytes.size() + 1);
    content = file->bytes;
    return WholeFileRead::Read;
}

// Bytes in memory never fail to read: only a file that is not there gives nothing.
std::string PhraseFileBytes::Unreadable(const std::string& name) const
{
    return WithArgs(BotText("PhraseFileSource", "%1 is missing"), {name});
}

const FileContent* PhraseFileBytes::Find(const std::string& name) const
{
    // When a name appears twice, the first match wins. The returned pointer stays valid because
    // only the constructor sets files_.
    const auto found =
        std::find_if(files_.begin(), files_.end(), [&name](const FileContent& file) { return file.name == name; });
    return found == files_.end() ? nullptr : &*found;
}
