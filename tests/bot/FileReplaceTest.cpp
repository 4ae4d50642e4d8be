/*
 * Checks ReplaceFilesAllOrNothing, which writes a set of named files into a folder from writer
 * callbacks that each push bytes through a ByteSink as many times as they like. On success every
 * file must hold exactly the pushed bytes, in order, and the folder must hold no other entry. A
 * writer that throws std::bad_alloc part-way must make the call return false with a readable
 * failure text, keep every earlier file as it was and leave nothing temporary behind.
 */
#include "bot/FileReplace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as written; a missing file reads as an empty string.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted so a test can compare the folder's names with a fixed list, whatever order the directory
// yields them in.
std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each file's parts land in order, one after the other.
TEST(StreamedReplace, WritesEveryPartInOrder)
{
    QTemporaryDir temporary;
    const fs::path dir = temporary.path().toStdString();
    // "b" pushes a single empty part, so an empty file must still be created for it.
    const std::vector<StreamedFile> files{
        {"a", [](const ByteSink& put) {
             for (int part = 0; part < 1000; ++part) {
                 put(std::to_string(part) + ",");
             }
         }},
        {"b", [](const ByteSink& put) { put(""); }}};
    std::string failure;
    ASSERT_TRUE(ReplaceFilesAllOrNothing(dir, files, failure)) << failure;
    std::string expected;
    for (int part = 0; part < 1000; ++part) {
        expected += std::to_string(part) + ",";
    }
    EXPECT_EQ(ReadBytes(dir / "a"), expected);
    EXPECT_EQ(ReadBytes(dir / "b"), "");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a", "b"}));
}

// A writer that runs out of memory half-way fails the replace as a write error would: the old
// files stay, and no temporary file is left behind.
TEST(StreamedReplace, WriterOutOfMemoryLeavesTheOldFiles)
{
    QTemporaryDir temporary;
    const fs::path dir = temporary.path().toStdString();
    // Seeds the old contents through the overload that takes plain bytes and no failure text.
    ASSERT_TRUE(ReplaceFilesAllOrNothing(dir, {{"a", "old a"}, {"b", "old b"}}));
    // With both files the failure comes after "a" was already written; with only "b" the throwing
    // writer is the first and only one.
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single);
        std::vector<StreamedFile> files{{"a", [](const ByteSink& put) { put("new a"); }},
                                        {"b", [](const ByteSink& put) {
                                             put("half of b");
                                             throw std::bad_alloc();
                                         }}};
        if (single) {
            files.erase(files.begin());
        }
        std::string failure;
        EXPECT_FALSE(ReplaceFilesAllOrNothing(dir, files, failure));
        EXPECT_NE(failure.find("Cannot allocate memory"), std::string::npos) << failure;
        EXPECT_EQ(ReadBytes(dir / "a"), "old a");
        EXPECT_EQ(ReadBytes(dir / "b"), "old b");
        EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a", "b"}));
    }
}

}  // namespace
