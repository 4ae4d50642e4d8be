#pragma once

#include "bot/FileReplace.h"
#include "bot/PhraseFileFormat.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Where a load of the phrase base finds the bytes of its files, each asked for by its bare name
// (cnt.bt, f1.bt, f2.bt): the data folder, or bytes already in memory. A load asks for a file only
// when it gets to it, so a count that cannot be held costs no reading of the other files.
class PhraseFileSource {
public:
    virtual ~PhraseFileSource() = default;
    // The first line of `name`: up to its first CR, LF or its end, but no more than `longest` + 1
    // bytes of it (see ReadFirstLine). False when it cannot be read.
    virtual bool FirstLine(const std::string& name, std::string& line, size_t longest) const = 0;
    // Every byte of `name`, with room for one more byte, if it holds no more than `largest`;
    // empty on a failure.
    virtual WholeFileRead WholeFile(const std::string& name, std::string& content, size_t largest) const = 0;
    // Why `name` gave nothing: "NAME is missing" or "NAME cannot be read".
    virtual std::string Unreadable(const std::string& name) const = 0;
};

// The files in a folder on disk.
class PhraseFolder final : public PhraseFileSource {
public:
    explicit PhraseFolder(std::filesystem::path dir);
    bool FirstLine(const std::string& name, std::string& line, size_t longest) const override;
    WholeFileRead WholeFile(const std::string& name, std::string& content, size_t largest) const override;
    std::string Unreadable(const std::string& name) const override;

private:
    std::filesystem::path dir_;
};

// Files held in memory, as PhraseTable::Contents gives them; a name not among them is missing.
class PhraseFileBytes final : public PhraseFileSource {
public:
    explicit PhraseFileBytes(std::vector<FileContent> files);
    bool FirstLine(const std::string& name, std::string& line, size_t longest) const override;
    WholeFileRead WholeFile(const std::string& name, std::string& content, size_t largest) const override;
    std::string Unreadable(const std::string& name) const override;

private:
    const FileContent* Find(const std::string& name) const;

    std::vector<FileContent> files_;
};
