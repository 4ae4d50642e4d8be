/*
 * Checks PhraseTable, a two-column grid of phrases and bot replies whose row 0 is a header, and
 * its base of three files in a data folder: cnt.bt with the row count, f1.bt with one phrase and
 * f2.bt with one reply per line, in Windows-1251 with CRLF line ends. Load fills the rows and
 * returns a PhraseBaseLoad telling whether it read to the end, whether the count agreed with both
 * files, the problem found and the files it moved aside, so that the next save cannot overwrite a
 * base not read whole. Save writes the three files through a commit record and renames, and the
 * tests check that failed or killed saves leave the old or the new table, that later loads and
 * saves complete a committed one, that odd files are refused at once, and that lookups, edits and
 * the changed marks stay right.
 */
#include "bot/PhraseTable.h"

#include "bot/PhraseFileSource.h"
#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <type_traits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Binary mode keeps CR and NUL bytes as they are; a missing file reads as an empty string.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates any earlier file and writes the bytes exactly, adding no line
// end.
void WriteBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Row 0, the header, is included, so expected lists begin with the header row.
Rows AllRows(const PhraseTable& table)
{
    Rows rows;
    for (int row = 0; row < table.RowCount(); ++row) {
        rows.emplace_back(table.Cell(PhraseTable::PhraseColumn, row), table.Cell(PhraseTable::ReplyColumn, row));
    }
    return rows;
}

const std::string& HeaderPhrase()
{
    // Converted once and kept static, so every call returns a reference to the same Windows-1251
    // caption.
    static const std::string caption = Utf8ToAnsi("Фраза:");
    return caption;
}

const std::string& HeaderReply()
{
    // The eight leading spaces are part of the caption the table starts with and saves.
    static const std::string caption = Utf8ToAnsi("        Ответ бота :");
    return caption;
}

// Each test gets its own empty temporary folder, removed with the fixture.
class PhraseBaseFiles : public ::testing::Test {
public:
    using Snapshot = std::map<std::string, std::string>;

protected:
    fs::path Dir() const { return fs::path(dir_.path().toStdString()); }
    std::string Read(const char* name) const { return ReadBytes(Dir() / name); }
    void Write(const char* name, std::string_view bytes) const { WriteBytes(Dir() / name, bytes); }
    // Writes the three base files with exactly the given bytes, replacing earlier ones.
    void WriteBase(std::string_view count, std::string_view phrases, std::string_view replies) const
    {
        Write("cnt.bt", count);
        Write("f1.bt", phrases);
        Write("f2.bt", replies);
    }
    // Every file in the folder by name, with its bytes.
    Snapshot Files() const
    {
        Snapshot files;
        for (const auto& entry : fs::directory_iterator(Dir())) {
            files[entry.path().filename().string()] = ReadBytes(entry.path());
        }
        return files;
    }
    // Only the three phrase files may be left in the folder after a save.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    QTemporaryDir dir_;
};

TEST_F(PhraseBaseFiles, FirstStartHasHeaderAndOneEmptyRowAndSavesThem)
{
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    EXPECT_FALSE(loaded.ranToEnd);
    // ranToEnd is false since there was nothing to read, yet whole is true.
    EXPECT_TRUE(loaded.whole) << "nothing on disk, nothing to lose";
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"", ""}}));
    // One fixed row, the header, and one phrase row, the empty one: PhraseCount leaves the header
    // out.
    EXPECT_EQ(table.FixedRows(), 1);
    EXPECT_EQ(table.PhraseCount(), 1);

    ASSERT_TRUE(table.Save(Dir()).saved);
    // The count is written with no line end and includes the header row: two rows give "2".
    EXPECT_EQ(Read("cnt.bt"), "2");
    // Each row is one line ended by CRLF; the empty row is a bare CRLF.
    EXPECT_EQ(Read("f1.bt"), HeaderPhrase() + "\r\n\r\n");
    EXPECT_EQ(Read("f2.bt"), HeaderReply() + "\r\n\r\n");
    // Nothing but the three files is left after the save: no temporary file and no commit record.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

TEST_F(PhraseBaseFiles, SavedEmptyRowComesBackAsBlanks)
{
    ASSERT_TRUE(PhraseTable().Save(Dir()).saved);
    PhraseTable table;
    ASSERT_TRUE(table.Load(Dir()).ranToEnd);
    // An empty line loads back as a single blank, so the empty cells saved above return as " ".
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {" ", " "}}));
}

struct LoadCase {
    const char* name;
    std::string count;
    std::string phrases;
    std::string replies;
    Rows rows;
    // 1 when the header row is fixed; the cases that load a single row expect 0.
    int fixedRows;
    bool whole;  // the count agrees with both files
};

class PhraseBaseLoadCases : public PhraseBaseFiles, public ::testing::WithParamInterface<LoadCase> {};

// Every case reads to the end, and PhraseCount is one less than the rows, the header not counted.
TEST_P(PhraseBaseLoadCases, FillsRowsByCountAndLines)
{
    const LoadCase& c = GetParam();
    WriteBase(c.count, c.phrases, c.replies);
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    EXPECT_TRUE(loaded.ranToEnd);
    EXPECT_EQ(AllRows(table), c.rows);
    EXPECT_EQ(table.FixedRows(), c.fixedRows);
    EXPECT_EQ(table.PhraseCount(), static_cast<int>(c.rows.size()) - 1);
    EXPECT_EQ(loaded.whole, c.whole) << loaded.problem;
    // A base that disagrees with itself is moved aside, byte for byte.
    EXPECT_EQ(loaded.movedAside.size(), c.whole ? 0u : 3u);
    for (const auto& name : loaded.movedAside) {
        // A set-aside name is the original name followed by ".not-read-whole-" and more, so the
        // text before the tag gives the original file and so its expected bytes.
        const std::string original = name.substr(0, name.find(".not-read-whole-"));
        EXPECT_EQ(Read(name.c_str()), original == "cnt.bt" ? c.count : original == "f1.bt" ? c.phrases : c.replies);
    }
}

// The rows come from the longer of the two files' lines, never from the count: a zero, smaller or
// larger count changes only whole. The count is the leading digits of cnt.bt's first line, so
// "5abc" reads as 5 and "2\r\n7" as 2. Lines may end in CR, LF or CRLF, the last one with none; an
// empty line or a NUL becomes a blank. 4294967298, which is 2^32 + 2, does not count as agreeing
// with the two lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseBaseLoadCases,
    ::testing::Values(
        LoadCase{"Exact", "3", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n", {{"h", "H"}, {"a", "A"}, {"b", "B"}}, 1, true},
        LoadCase{"ZeroCountStillTakesEveryLine", "0", "h\r\na\r\n", "H\r\nA\r\n", {{"h", "H"}, {"a", "A"}}, 1,
                 false},
        LoadCase{"NegativeGivesOneUnfixedRow", "-3", "h\r\n", "H\r\n", {{"h", "H"}}, 0, false},
        LoadCase{"NoDigitsGivesOneUnfixedRow", "abc", "h\r\n", "H\r\n", {{"h", "H"}}, 0, false},
        LoadCase{"DigitsBeforeTextCount", "5abc", "h\r\na\r\nb\r\nc\r\nd\r\n", "H\r\nA\r\nB\r\nC\r\nD\r\n",
                 {{"h", "H"}, {"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}, 1, true},
        LoadCase{"LargerCountMakesNoEmptyRows", "5", "h\r\na\r\n", "H\r\nA\r\n", {{"h", "H"}, {"a", "A"}}, 1, false},
        LoadCase{"OnlyFirstLineOfCountCounts", "2\r\n7", "h\r\na\r\n", "H\r\nA\r\n",
                 {{"h", "H"}, {"a", "A"}}, 1, true},
        LoadCase{"SmallerCountKeepsEveryLine", "2", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n",
                 {{"h", "H"}, {"a", "A"}, {"b", "B"}}, 1, false},
        LoadCase{"LongerReplyFileGivesTheRows", "2", "h\r\na\r\n", "H\r\nA\r\nB\r\n",
                 {{"h", "H"}, {"a", "A"}, {"", "B"}}, 1, false},
        LoadCase{"CountAgreesWithOneFileOnly", "2", "h\r\na\r\n", "H\r\n", {{"h", "H"}, {"a", ""}}, 1, false},
        LoadCase{"AnyLineEndAndNoFinalOne", "4", "h\ra\nb\r\nc", "H\r\nA\rB\nC\r\n",
                 {{"h", "H"}, {"a", "A"}, {"b", "B"}, {"c", "C"}}, 1, true},
        LoadCase{"EmptyLinesBecomeBlanks", "3", "h\r\n\r\nb\r\n", "H\r\nA\r\n\r\n",
                 {{"h", "H"}, {" ", "A"}, {"b", " "}}, 1, true},
        LoadCase{"NulReadsAsABlankAndTheRestIsRead", "4", std::string("h\r\na\r\nb\0c\r\nd\r\n", 14),
                 "H\r\nA\r\nB\r\nD\r\n", {{"h", "H"}, {"a", "A"}, {"b c", "B"}, {"d", "D"}}, 1, true},
        LoadCase{"EmptyFilesLeaveOneEmptyRow", "2", "", "", {{"", ""}}, 0, false},
        LoadCase{"CountAboveThirtyTwoBitsTakesLowBits", "4294967298", "h\r\na\r\n", "H\r\nA\r\n",
                 {{"h", "H"}, {"a", "A"}}, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The fuzz target and other callers read the files' bytes from memory: that must load exactly as
// the same files in the data folder do, missing ones included.
TEST_F(PhraseBaseFiles, BytesInMemoryLoadAsTheSameFilesOnDisk)
{
    // The length is given so that the NUL stays in the string; the bytes mix CRLF, CR and LF ends
    // and have no final one.
    const std::string phrases("h\r\na\rb\0c\nd", 10);
    // One set per way the files can disagree or be absent: an extra count line, text after the
    // digits beside empty replies, an empty count, and each of the three files missing in turn.
    const std::vector<std::vector<FileContent>> sets{
        {{"cnt.bt", "4\r\n9"}, {"f1.bt", phrases}, {"f2.bt", "H\r\nA\r\n\r\nD"}},
        {{"cnt.bt", "6abc"}, {"f1.bt", phrases}, {"f2.bt", ""}},
        {{"cnt.bt", ""}, {"f1.bt", phrases}, {"f2.bt", "H\r\n"}},
        {{"f1.bt", phrases}, {"f2.bt", "H\r\n"}},
        {{"cnt.bt", "3"}, {"f2.bt", "H\r\nA\r\nB\r\n"}},
        {{"cnt.bt", "3"}, {"f1.bt", phrases}},
    };
    for (size_t set = 0; set < sets.size(); ++set) {
        SCOPED_TRACE(set);
        // A folder per set keeps one set's files and set-aside copies out of the next.
        const fs::path folder = Dir() / std::to_string(set);
        fs::create_directory(folder);
        for (const FileContent& file : sets[set]) {
            WriteBytes(folder / file.name, file.bytes);
        }
        PhraseTable fromDisk;
        const PhraseBaseLoad diskLoad = fromDisk.Load(folder);
        PhraseTable fromMemory;
        // A file left out of the list counts as missing, as an absent file on disk does.
        const PhraseBaseLoad memoryLoad = fromMemory.LoadFrom(PhraseFileBytes(sets[set]));
        EXPECT_EQ(AllRows(fromMemory), AllRows(fromDisk));
        EXPECT_EQ(fromMemory.FixedRows(), fromDisk.FixedRows());
        // The NUL must become a blank in the lookup index as well as in the cell.
        EXPECT_EQ(fromMemory.Find("b c"), fromDisk.Find("b c"));
        EXPECT_EQ(memoryLoad.ranToEnd, diskLoad.ranToEnd);
        EXPECT_EQ(memoryLoad.whole, diskLoad.whole);
        EXPECT_EQ(memoryLoad.problem, diskLoad.problem);
    }
}

// Loads a base that is not whole, then saves over it: the files the operator had must still be
// there, under their set-aside names, byte for byte.
void ExpectKeptAsideThroughASave(const PhraseBaseFiles::Snapshot& before, const fs::path& dir, PhraseTable& table,
                                 const PhraseBaseLoad& loaded)
{
    // Checks that every file present before the load was moved aside, that the save succeeds, and
    // that the copies afterwards still hold the operator's bytes, so the save wrote over none of
    // them; Describe must name the first copy.
    EXPECT_FALSE(loaded.whole);
    EXPECT_FALSE(loaded.problem.empty());
    ASSERT_EQ(loaded.movedAside.size(), before.size());
    ASSERT_TRUE(table.Save(dir).saved);
    for (const auto& aside : loaded.movedAside) {
        const std::string original = aside.substr(0, aside.find(".not-read-whole-"));
        ASSERT_TRUE(before.count(original)) << aside;
        EXPECT_EQ(ReadBytes(dir / aside), before.at(original)) << aside;
    }
    EXPECT_NE(loaded.Describe(dir).find(loaded.movedAside.front()), std::string::npos) << loaded.Describe(dir);
}

TEST_F(PhraseBaseFiles, LoadWithoutCountFileKeepsInitialTableAndTheFiles)
{
    Write("f1.bt", "x\r\ny\r\n");
    Write("f2.bt", "X\r\nY\r\n");
    const Snapshot before = Files();
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    // Without a count nothing is read: the table stays as on a first start, and the two files go
    // aside.
    EXPECT_FALSE(loaded.ranToEnd);
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"", ""}}));
    EXPECT_EQ(loaded.problem, "cnt.bt is missing");
    ExpectKeptAsideThroughASave(before, Dir(), table, loaded);
}

TEST_F(PhraseBaseFiles, LoadWithoutPhraseFileAppliesOnlyTheCountAndKeepsTheReplies)
{
    Write("cnt.bt", "11");
    Write("f2.bt", "H\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
    const Snapshot before = Files();
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    EXPECT_FALSE(loaded.ranToEnd);
    // Only the count is applied, giving 11 rows; row 1's reply is empty though f2.bt holds "1"
    // there, so the replies are kept aside but not read into the table.
    EXPECT_EQ(table.RowCount(), 11);
    EXPECT_EQ(table.Cell(PhraseTable::ReplyColumn, 1), "");
    EXPECT_EQ(loaded.problem, "f1.bt is missing");
    ExpectKeptAsideThroughASave(before, Dir(), table, loaded);
}

TEST_F(PhraseBaseFiles, LoadWithoutReplyFileFillsOnlyThePhrases)
{
    Write("cnt.bt", "3");
    Write("f1.bt", "x\r\ny\r\nz\r\n");
    const Snapshot before = Files();
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    EXPECT_FALSE(loaded.ranToEnd);
    // The phrases fill from row 0, so the header's phrase becomes "x" while its reply caption
    // stays, and the rows below have no replies.
    EXPECT_EQ(AllRows(table), (Rows{{"x", HeaderReply()}, {"y", ""}, {"z", ""}}));
    EXPECT_EQ(table.Find("z"), 2);
    // The header caption is no longer in any phrase cell, so a lookup for it finds nothing.
    EXPECT_EQ(table.Find(HeaderPhrase()), -1);
    ExpectKeptAsideThroughASave(before, Dir(), table, loaded);
}

TEST_F(PhraseBaseFiles, UnreadablePhraseFileIsKept)
{
    WriteBase("2", "h\r\na\r\n", "H\r\nA\r\n");
    fs::remove(Dir() / "f1.bt");
    // A folder in f1.bt's place cannot be read; all three names are moved aside, which frees f1.bt
    // for the save.
    fs::create_directory(Dir() / "f1.bt");
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    EXPECT_FALSE(loaded.whole);
    EXPECT_EQ(loaded.problem, "f1.bt cannot be read");
    EXPECT_EQ(loaded.movedAside.size(), 3u);
    ASSERT_TRUE(table.Save(Dir()).saved);
    // The save writes the first-start reply file, so the table kept its first-start rows.
    EXPECT_EQ(Read("f2.bt"), HeaderReply() + "\r\n\r\n");
}

TEST_F(PhraseBaseFiles, CountThatCannotBeHeldKeepsTheTenGoodRows)
{
    std::string phrases = "h\r\n";
    std::string replies = "H\r\n";
    for (int row = 1; row <= 10; ++row) {
        phrases += "p" + std::to_string(row) + "\r\n";
        replies += "r" + std::to_string(row) + "\r\n";
    }
    // A count of 2000000000 rows is refused before the phrase and reply lines are read.
    WriteBase("2000000000", phrases, replies);
    const Snapshot before = Files();
    PhraseTable table;
    const PhraseBaseLoad loaded = table.Load(Dir());
    EXPECT_FALSE(loaded.ranToEnd);
    EXPECT_EQ(loaded.problem, "cnt.bt: a count of 2000000000 rows cannot be held");
    ExpectKeptAsideThroughASave(before, Dir(), table, loaded);
}

// A table with `entries` rows after the header, none of them empty, so that it loads back equal.
PhraseTable TableOf(int entries, const std::string& tag)
{
    PhraseTable table;
    // One header row plus `entries` rows; row 0 is filled too, so the captions are replaced.
    table.SetRowCount(entries + 1);
    for (int row = 0; row <= entries; ++row) {
        table.SetCell(PhraseTable::PhraseColumn, row, tag + " phrase " + std::to_string(row));
        table.SetCell(PhraseTable::ReplyColumn, row, tag + " reply " + std::to_string(row));
    }
    return table;
}

// What a load in a child process found, and whether the child ended by itself.
struct ChildLoad {
    // Empty when the child exited by itself with status 0 after sending its whole report.
    std::string failure;  // why the child did not end by itself with status 0
    bool whole = true;
    std::string problem;
    // The number of files the child's load moved aside.
    size_t movedAside = 0;
    bool saved = false;
};

// Loads and saves the base in `dir` in a child process that is killed after ten seconds, so that a
// load that waits for ever or reads without end fails the test instead of stalling it.
ChildLoad LoadAndSaveInChild(const fs::path& dir)
{
    ChildLoad result;
    int report[2];
    // The child writes its report into the pipe and the parent reads it to the end.
    if (::pipe(report) != 0) {
        result.failure = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::alarm(10);
        // Unless the child ends first, the SIGALRM set up just above ends it after ten seconds,
        // since that signal's default action terminates the process.
        PhraseTable table;
        const PhraseBaseLoad loaded = table.Load(dir);
        const bool saved = table.Save(dir).saved;
        // The report is "1" or "0" for whole, "1" or "0" for saved, the moved-aside count in
        // decimal, a line end, then the problem text.
        const std::string line = std::string(loaded.whole ? "1" : "0") + (saved ? "1" : "0") +
                                 std::to_string(loaded.movedAside.size()) + "\n" + loaded.problem;
        // Counts as sent only when one write call takes every byte of the report.
        const bool sent = ::write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(report[1]);
    std::string line;
    char buffer[512];
    // The parent closed its write end, so read returns 0 once the child has exited and its end is
    // closed too.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        line.append(buffer, static_cast<size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed fork leaves child negative; a death by signal, a nonzero exit or a report shorter
    // than its two flags, one digit and line end also count as failure.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || line.size() < 4) {
        // SIGALRM means the ten seconds ran out during the load or the save.
        result.failure = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "still loading after 10 s"
                                                                              : "status " + std::to_string(status);
        return result;
    }
    result.whole = line[0] == '1';
    result.saved = line[1] == '1';
    // The count is read as one digit, enough for the three files of a base.
    result.movedAside = static_cast<size_t>(line[2] - '0');
    // Everything after the first line end is the problem text.
    result.problem = line.substr(line.find('\n') + 1);
    return result;
}

struct OddFileCase {
    const char* name;
    const char* file;  // the base file that is not an ordinary one
    // Builds the odd file at the path it is given, where the ordinary file was removed.
    std::function<void(const fs::path&)> make;
    // The problem text the load must report for that file.
    std::string problem;
};

class PhraseBaseOddFiles : public PhraseBaseFiles, public ::testing::WithParamInterface<OddFileCase> {};

// Only a regular file is read, and of cnt.bt only a short first line: anything else is a file that
// cannot be read, found at once. The base is not read whole, every file is kept aside as it is
// (a FIFO as a FIFO, a link as a link) and the save that follows overwrites nothing.
TEST_P(PhraseBaseOddFiles, CountsAsNotReadWholeAtOnceAndIsKeptAside)
{
    const OddFileCase& c = GetParam();
    WriteBase("3", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n");
    fs::remove(Dir() / c.file);
    c.make(Dir() / c.file);
    // symlink_status looks at the entry itself, so a link counts as a link and not as what it
    // points to.
    const fs::file_type kind = fs::symlink_status(Dir() / c.file).type();
    Snapshot ordinary;
    for (const char* name : {"cnt.bt", "f1.bt", "f2.bt"}) {
        // Snapshots only the two ordinary files, whose set-aside copies must match byte for byte.
        if (std::string(name) != c.file) {
            ordinary[name] = Read(name);
        }
    }

    const ChildLoad loaded = LoadAndSaveInChild(Dir());
    ASSERT_EQ(loaded.failure, "");
    EXPECT_FALSE(loaded.whole);
    EXPECT_EQ(loaded.problem, c.problem);
    EXPECT_EQ(loaded.movedAside, 3u);
    EXPECT_TRUE(loaded.saved);
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(Dir())) {
        const std::string name = entry.path().filename().string();
        const size_t tag = name.find(".not-read-whole-");
        // Entries without the tag are the files the save wrote: each must be regular, with no odd
        // file left under a base name.
        if (tag == std::string::npos) {
            EXPECT_TRUE(entry.is_regular_file()) << name;
            continue;
        }
        ++kept;
        const std::string original = name.substr(0, tag);
        // The odd file is moved, not copied: its copy keeps the kind it had, FIFO, folder or link.
        if (original == c.file) {
            EXPECT_EQ(fs::symlink_status(entry.path()).type(), kind) << name;
        } else {
            EXPECT_EQ(ReadBytes(entry.path()), ordinary.at(original)) << name;
        }
    }
    EXPECT_EQ(kept, 3u);
}

void LinkToZeros(const fs::path& file)
{
    // Reading through this link never reaches an end of file.
    fs::create_symlink("/dev/zero", file);
}

void MakeFifo(const fs::path& file)
{
    // Opening a FIFO to read blocks until a writer comes, and none does.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}

// A terabyte that takes no room on disk and reads as zero bytes.
void MakeSparseTerabyte(const fs::path& file)
{
    WriteBytes(file, "");
    // 1 << 40 is 1,099,511,627,776 bytes, reached by resizing an empty file, so no data is
    // written.
    fs::resize_file(file, uintmax_t{1} << 40);
}

// cnt.bt is judged by its first line, so a terabyte without a line end gives the same problem as a
// "3" followed by a hundred blanks; an f1.bt of that size is instead too large to be read at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseBaseOddFiles,
    ::testing::Values(
        OddFileCase{"CountLinkedToDevZero", "cnt.bt", LinkToZeros, "cnt.bt cannot be read"},
        OddFileCase{"CountAsFifo", "cnt.bt", MakeFifo, "cnt.bt cannot be read"},
        OddFileCase{"CountAsFolder", "cnt.bt", [](const fs::path& file) { fs::create_directory(file); },
                    "cnt.bt cannot be read"},
        OddFileCase{"CountWithoutLineEndForATerabyte", "cnt.bt", MakeSparseTerabyte,
                    "cnt.bt: its first line is too long for a count"},
        OddFileCase{"CountLineTooLongForACount", "cnt.bt",
                    [](const fs::path& file) { WriteBytes(file, "3" + std::string(100, ' ') + "\r\n"); },
                    "cnt.bt: its first line is too long for a count"},
        OddFileCase{"PhrasesLinkedToDevZero", "f1.bt", LinkToZeros, "f1.bt cannot be read"},
        OddFileCase{"PhrasesAsFifo", "f1.bt", MakeFifo, "f1.bt cannot be read"},
        OddFileCase{"PhrasesOfATerabyte", "f1.bt", MakeSparseTerabyte, "f1.bt is too large to be read"},
        OddFileCase{"RepliesAsFolder", "f2.bt", [](const fs::path& file) { fs::create_directory(file); },
                    "f2.bt cannot be read"},
        OddFileCase{"RepliesLinkedToDevNull", "f2.bt",
                    [](const fs::path& file) { fs::create_symlink("/dev/null", file); }, "f2.bt cannot be read"},
        OddFileCase{"RepliesAsFifo", "f2.bt", MakeFifo, "f2.bt cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// A count far beyond the lines the files hold makes no empty rows: the ten rows load, a save writes
// them alone, and the files as they were stay aside. (Where the memory cannot hold 268,435,455 rows,
// that count stops the load before anything is read, which makes no empty rows either.)
TEST_F(PhraseBaseFiles, HugeCountBesideTenRowsLoadsTheTenRows)
{
    // Row 0 is "h" and "H"; rows 1 to 10 hold p1 to p10 and r1 to r10, eleven lines in each file.
    std::string phrases = "h\r\n";
    std::string replies = "H\r\n";
    Rows expected{{"h", "H"}};
    for (int row = 1; row <= 10; ++row) {
        expected.emplace_back("p" + std::to_string(row), "r" + std::to_string(row));
        phrases += expected.back().first + "\r\n";
        replies += expected.back().second + "\r\n";
    }
    // 268435455 is 2^28 - 1; each count is tried in a folder of its own.
    for (const std::string count : {"268435455", "100000"}) {
        SCOPED_TRACE(count);
        const fs::path folder = Dir() / count;
        fs::create_directory(folder);
        WriteBytes(folder / "cnt.bt", count);
        WriteBytes(folder / "f1.bt", phrases);
        WriteBytes(folder / "f2.bt", replies);
        const Snapshot before{{"cnt.bt", count}, {"f1.bt", phrases}, {"f2.bt", replies}};
        PhraseTable table;
        const PhraseBaseLoad loaded = table.Load(folder);
        EXPECT_LE(table.RowCount(), 11);
        // Only when the count was held do the lines load; either way no more than the eleven rows
        // exist.
        if (loaded.problem != "cnt.bt: a count of " + count + " rows cannot be held") {
            EXPECT_TRUE(loaded.ranToEnd);
            EXPECT_EQ(loaded.problem, "f1.bt holds 11 lines, cnt.bt says " + count);
            EXPECT_EQ(AllRows(table), expected);
            // The lookup ignores case: "P10" finds "p10".
            EXPECT_EQ(table.Find("P10"), 10);
        }
        ExpectKeptAsideThroughASave(before, folder, table, loaded);
        // The save writes the number of rows the table holds, at most 11, not the count it was
        // given.
        EXPECT_EQ(ReadBytes(folder / "cnt.bt"), std::to_string(table.RowCount()));
    }
}

// Replies beyond the last phrase line get rows of their own, with empty phrases that a lookup
// finds, in a small base and in one indexed on a second thread.
TEST_F(PhraseBaseFiles, RepliesBeyondThePhrasesGetRowsOfTheirOwn)
{
    for (const int rows : {100, 70000}) {
        SCOPED_TRACE(rows);
        std::string phrases;
        std::string replies;
        for (int row = 0; row < rows; ++row) {
            phrases += "phrase " + std::to_string(row) + "\r\n";
            replies += "reply " + std::to_string(row) + "\r\n";
        }
        // f2.bt has two replies more than f1.bt has phrases, and the count agrees only with f1.bt,
        // so the base is not whole.
        WriteBase(std::to_string(rows), phrases, replies + "extra 1\r\nextra 2\r\n");
        PhraseTable table;
        const PhraseBaseLoad loaded = table.Load(Dir());
        EXPECT_FALSE(loaded.whole);
        // Row 0 here is "phrase 0", not a header, and the two extra replies add two rows.
        ASSERT_EQ(table.RowCount(), rows + 2);
        EXPECT_EQ(table.Cell(PhraseTable::ReplyColumn, rows + 1), "extra 2");
        EXPECT_EQ(table.Cell(PhraseTable::PhraseColumn, rows + 1), "");
        // Both extra rows have empty phrases; the lookup gives the first, row `rows`.
        EXPECT_EQ(table.Find(""), rows);
        EXPECT_EQ(table.Find("phrase " + std::to_string(rows - 1)), rows - 1);
    }
}

// Every edit marks the table changed, and a load or a save clears the mark; what changes nothing
// leaves it clear, and a save that fails keeps it.
TEST_F(PhraseBaseFiles, EditsMarkTheTableChangedUntilItIsLoadedOrSaved)
{
    using Edit = std::pair<const char*, std::function<void(PhraseTable&)>>;
    // Writing the text a cell already holds still counts as an edit.
    const std::vector<Edit> edits{
        {"phrase written", [](PhraseTable& table) { table.SetCell(PhraseTable::PhraseColumn, 1, "x"); }},
        {"reply written", [](PhraseTable& table) { table.SetCell(PhraseTable::ReplyColumn, 2, "x"); }},
        {"same text written", [](PhraseTable& table) { table.SetCell(PhraseTable::PhraseColumn, 1, "a"); }},
        {"row appended", [](PhraseTable& table) { table.AppendRow(); }},
        {"row deleted", [](PhraseTable& table) { table.DeleteRow(1); }},
        {"rows added", [](PhraseTable& table) { table.SetRowCount(7); }},
        {"rows cut", [](PhraseTable& table) { table.SetRowCount(2); }}};
    // None of these touches the table: a row equal to RowCount or a column of 2 lies outside it,
    // and a lookup only reads.
    const std::vector<Edit> noEdits{
        {"cell below the table", [](PhraseTable& table) { table.SetCell(PhraseTable::PhraseColumn, 3, "x"); }},
        {"no such column", [](PhraseTable& table) { table.SetCell(2, 1, "x"); }},
        {"row below the table deleted", [](PhraseTable& table) { table.DeleteRow(3); }},
        {"same row count", [](PhraseTable& table) { table.SetRowCount(3); }},
        {"lookup", [](PhraseTable& table) { EXPECT_EQ(table.Find("A"), 1); }}};
    // Three rows, 0 to 2, so row 3 lies just below the table.
    WriteBase("3", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n");
    // A new table that was never edited is not marked.
    EXPECT_FALSE(PhraseTable().Changed());
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        PhraseTable table;
        ASSERT_TRUE(table.Load(Dir()).whole);
        EXPECT_FALSE(table.Changed());
        edit(table);
        EXPECT_TRUE(table.Changed());
        // Loading again clears the mark, and the edit is lost.
        table.Load(Dir());
        EXPECT_FALSE(table.Changed());
        edit(table);
        // The copy is a separate table, so its save, whose result is not checked, leaves the
        // original's mark set.
        PhraseTable(table).Save(Dir() / "elsewhere");
        EXPECT_TRUE(table.Changed()) << "a copy's save is the copy's";
    }
    for (const auto& [name, edit] : noEdits) {
        SCOPED_TRACE(name);
        PhraseTable table;
        ASSERT_TRUE(table.Load(Dir()).whole);
        edit(table);
        EXPECT_FALSE(table.Changed());
    }

    PhraseTable table;
    ASSERT_TRUE(table.Load(Dir()).whole);
    table.AppendRow();
    // A folder in f2.bt's place makes the save fail.
    fs::remove(Dir() / "f2.bt");
    fs::create_directory(Dir() / "f2.bt");
    EXPECT_FALSE(table.Save(Dir()).saved);
    EXPECT_TRUE(table.Changed()) << "the edit is not on disk";
    fs::remove(Dir() / "f2.bt");
    ASSERT_TRUE(table.Save(Dir()).saved);
    // Only a save that succeeds clears the mark.
    EXPECT_FALSE(table.Changed());
}

// After its load or its own save a table knows the files; one written, replaced, created or
// removed by someone else shows as changed.
TEST_F(PhraseBaseFiles, FilesChangedOnDiskSinceTheLoadOrSaveAreNoticed)
{
    struct Change {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Whether FilesChangedOnDisk must report the change.
        bool changed;
    };
    const std::vector<Change> changes{
        {"nothing", [](const fs::path&) {}, false},
        {"read and its mode changed",
         [](const fs::path& dir) {
             // Reading a file and changing its permissions leave its contents as they were, and
             // must not count.
             ReadBytes(dir / "f1.bt");
             fs::permissions(dir / "f1.bt", fs::perms::owner_read, fs::perm_options::remove);
         },
         false},
        // An editor that keeps the file and its size, a moment later.
        {"written in place",
         [](const fs::path& dir) {
             const auto written = fs::last_write_time(dir / "f2.bt");
             std::fstream(dir / "f2.bt", std::ios::in | std::ios::out | std::ios::binary) << "X";
             // The size stays the same; the time is then set one second past the old one.
             fs::last_write_time(dir / "f2.bt", written + std::chrono::seconds(1));
         },
         true},
        // One that writes a new file of the same size and time and renames it over the old one.
        {"replaced by another file",
         [](const fs::path& dir) {
             WriteBytes(dir / "new", "X\r\nA\r\n");
             // Same size and same modification time as the file it replaces, so size and time
             // alone cannot show this change.
             fs::last_write_time(dir / "new", fs::last_write_time(dir / "f2.bt"));
             fs::rename(dir / "new", dir / "f2.bt");
         },
         true},
        {"removed", [](const fs::path& dir) { fs::remove(dir / "cnt.bt"); }, true},
        {"saved by another table", [](const fs::path& dir) { ASSERT_TRUE(TableOf(1, "other").Save(dir).saved); },
         true}};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A fresh folder per change, so a removed or rewritten file does not carry into the next
        // change.
        fs::remove_all(Dir() / "base");
        fs::create_directory(Dir() / "base");
        const fs::path dir = Dir() / "base";
        WriteBytes(dir / "cnt.bt", "2");
        WriteBytes(dir / "f1.bt", "h\r\na\r\n");
        WriteBytes(dir / "f2.bt", "H\r\nA\r\n");
        PhraseTable table;
        ASSERT_TRUE(table.Load(dir).whole);
        EXPECT_FALSE(table.FilesChangedOnDisk(dir));
        change.make(dir);
        EXPECT_EQ(table.FilesChangedOnDisk(dir), change.changed);
        ASSERT_TRUE(table.Save(dir).saved);
        // After the table's own save it must know the new files as its own.
        EXPECT_FALSE(table.FilesChangedOnDisk(dir)) << "its own save";
    }

    // A first start finds no files: any that appear later are someone else's, as are files beside
    // a table that never loaded.
    const fs::path empty = Dir() / "empty";
    fs::create_directory(empty);
    PhraseTable first;
    first.Load(empty);
    // No files at load and none now: nothing changed.
    EXPECT_FALSE(first.FilesChangedOnDisk(empty));
    WriteBytes(empty / "f1.bt", "by hand\r\n");
    EXPECT_TRUE(first.FilesChangedOnDisk(empty));
    // A table that never loaded knows no files, so any present count as changed.
    EXPECT_TRUE(PhraseTable().FilesChangedOnDisk(empty));
}

// Files that someone changed since the load are moved aside under a name that says so, byte for
// byte, before the table is saved; files as the table itself saved them are simply replaced.
TEST_F(PhraseBaseFiles, SaveKeepsFilesChangedOnDiskAsideAndSaysSo)
{
    WriteBase("2", "h\r\na\r\n", "H\r\nA\r\n");
    PhraseTable table;
    ASSERT_TRUE(table.Load(Dir()).whole);
    table.SetCell(PhraseTable::ReplyColumn, 1, "mine");
    // All three files are rewritten by hand after the load, with an added row the table does not
    // have.
    WriteBase("3", "h\r\na\r\nadded\r\n", "H\r\nA\r\nby hand\r\n");
    const Snapshot edited = Files();

    const PhraseBaseSave save = table.SaveKeepingChangedFiles(Dir());
    ASSERT_TRUE(save.saved) << save.failure;
    // All three differ from what the load saw, so all three go aside.
    ASSERT_EQ(save.changedAside.size(), 3u);
    for (const auto& aside : save.changedAside) {
        const size_t tag = aside.find(".changed-on-disk-");
        ASSERT_NE(tag, std::string::npos) << aside;
        EXPECT_EQ(Read(aside.c_str()), edited.at(aside.substr(0, tag))) << aside;
    }
    // The table's two rows win; the hand-added third row survives only in the set-aside copies.
    EXPECT_EQ(Read("f2.bt"), "H\r\nmine\r\n");
    EXPECT_NE(save.DescribeChangedFiles(Dir()).find(save.changedAside.back()), std::string::npos)
        << save.DescribeChangedFiles(Dir());

    table.SetCell(PhraseTable::ReplyColumn, 1, "mine again");
    const PhraseBaseSave again = table.SaveKeepingChangedFiles(Dir());
    ASSERT_TRUE(again.saved);
    // The files are now the table's own save, so none go aside and the description is empty.
    EXPECT_TRUE(again.changedAside.empty());
    EXPECT_EQ(again.DescribeChangedFiles(Dir()), "");
    EXPECT_EQ(Read("f2.bt"), "H\r\nmine again\r\n");
    // The three base files and the three changed-on-disk copies.
    EXPECT_EQ(FolderEntries().size(), 6u);

    // A table that never loaded knows no files: those there are kept.
    const PhraseBaseSave fresh = PhraseTable().SaveKeepingChangedFiles(Dir());
    ASSERT_TRUE(fresh.saved);
    EXPECT_EQ(fresh.changedAside.size(), 3u);
    // Three more copies: the fresh table treats every file there as someone else's.
    EXPECT_EQ(FolderEntries().size(), 9u);
}

// A folder put in a file's place is nobody's edit of the base: nothing is moved, and the save is
// refused on it as a plain save would be.
TEST_F(PhraseBaseFiles, SaveKeepingChangedFilesMovesNothingWhenSomethingElseStandsInAFilesPlace)
{
    WriteBase("2", "h\r\na\r\n", "H\r\nA\r\n");
    PhraseTable table;
    ASSERT_TRUE(table.Load(Dir()).whole);
    fs::remove(Dir() / "f2.bt");
    fs::create_directory(Dir() / "f2.bt");
    const std::vector<std::string> before = FolderEntries();

    const PhraseBaseSave save = table.SaveKeepingChangedFiles(Dir());
    EXPECT_FALSE(save.saved);
    // The same failure text a plain Save gives for a folder in a file's place.
    EXPECT_NE(save.failure.find("not a regular file"), std::string::npos) << save.failure;
    EXPECT_TRUE(save.changedAside.empty());
    // Nothing was moved or written: the folder's entries and f1.bt are as before.
    EXPECT_EQ(FolderEntries(), before);
    EXPECT_EQ(Read("f1.bt"), "h\r\na\r\n");
    EXPECT_TRUE(fs::is_directory(Dir() / "f2.bt"));
}

// Another program's save that committed but was cut short is completed first, so the files set
// aside are that save's whole set, not a mix.
TEST_F(PhraseBaseFiles, ChangedFilesOfASaveCutShortAreCompletedBeforeTheyGoAside)
{
    const PhraseTable other = TableOf(4, "other");
    ASSERT_TRUE(TableOf(2, "old").Save(Dir()).saved);
    PhraseTable table;
    ASSERT_TRUE(table.Load(Dir()).whole);
    int renames = 0;
    FileOps cutAfterCommit;
    // Fails the third rename, f1.bt's; the commit record's and cnt.bt's succeed first, so the
    // other table's save is committed but cut short.
    cutAfterCommit.rename = [&renames](const char* from, const char* to) {
        // The comma expression sets errno to EIO and yields -1.
        return renames++ == 2 ? (errno = EIO, -1) : ::rename(from, to);
    };
    ASSERT_FALSE(PhraseTable(other).Save(Dir(), cutAfterCommit).saved);

    const PhraseBaseSave save = table.SaveKeepingChangedFiles(Dir());
    ASSERT_TRUE(save.saved) << save.failure;
    ASSERT_EQ(save.changedAside.size(), 3u);
    // changedAside lists the copies in the order Contents gives the files, so each copy is matched
    // with the other table's bytes for the same file.
    const std::vector<FileContent> contents = other.Contents();
    for (size_t i = 0; i < contents.size(); ++i) {
        EXPECT_EQ(Read(save.changedAside[i].c_str()), contents[i].bytes) << save.changedAside[i];
    }
    PhraseTable loaded;
    ASSERT_TRUE(loaded.Load(Dir()).whole);
    // The folder now holds this table's rows, written after the other save was completed and set
    // aside.
    EXPECT_EQ(AllRows(loaded), AllRows(table));
}

// A reload goes into a fresh table: the one in use is replaced only when the load was whole, and
// keeps its rows and lookups otherwise.
TEST_F(PhraseBaseFiles, ReloadIntoAFreshTableReplacesTheOneInUseOnlyWhenWhole)
{
    // The reload puts the fresh table in place by move or swap; these checks make sure neither can
    // throw.
    static_assert(std::is_nothrow_move_constructible_v<PhraseTable>);
    static_assert(std::is_nothrow_move_assignable_v<PhraseTable>);
    static_assert(std::is_nothrow_swappable_v<PhraseTable>);
    WriteBase("2", "h\r\nhello\r\n", "H\r\nhi\r\n");
    PhraseTable inUse;
    ASSERT_TRUE(inUse.Load(Dir()).whole);
    const Rows first = AllRows(inUse);

    // A count of 9 beside three lines makes the load not whole.
    WriteBase("9", "h\r\nhello\r\nnew\r\n", "H\r\nhi\r\n");
    PhraseTable broken;
    EXPECT_FALSE(broken.Load(Dir()).whole);
    EXPECT_EQ(AllRows(inUse), first);
    // The table in use still answers lookups, ignoring case.
    EXPECT_EQ(inUse.Find("HELLO"), 1);

    WriteBase("3", "h\r\nhello\r\nnew\r\n", "H\r\nhi\r\nfresh\r\n");
    PhraseTable reloaded;
    ASSERT_TRUE(reloaded.Load(Dir()).whole);
    // This edit is lost by the move: the reloaded table brings its own rows, marks and knowledge
    // of the files.
    inUse.SetCell(PhraseTable::ReplyColumn, 1, "edited before the reload");
    inUse = std::move(reloaded);
    EXPECT_EQ(AllRows(inUse), (Rows{{"h", "H"}, {"hello", "hi"}, {"new", "fresh"}}));
    EXPECT_EQ(inUse.Find("NEW"), 2);
    EXPECT_FALSE(inUse.Changed());
    EXPECT_FALSE(inUse.FilesChangedOnDisk(Dir()));

    PhraseTable other = TableOf(1, "other");
    // swap exchanges whole tables, lookup indexes included.
    std::swap(inUse, other);
    EXPECT_EQ(inUse.Find("other phrase 1"), 1);
    EXPECT_EQ(other.Find("new"), 2);
}

// The save writes each file a part at a time: across many parts the files hold what the table
// gives as its contents.
TEST_F(PhraseBaseFiles, SavedFilesAreTheTablesContentsAcrossManyParts)
{
    PhraseTable table = TableOf(70000, "a longer text, so that the files take many parts:");
    ASSERT_TRUE(table.Save(Dir()).saved);
    const std::vector<FileContent> contents = table.Contents();
    // 10 × 256 × 1024 is 2,621,440 bytes; the reply file must be larger than that.
    ASSERT_GT(contents[2].bytes.size(), 10u * 256 * 1024);
    for (const FileContent& file : contents) {
        // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes, as EXPECT_EQ
        // would.
        EXPECT_TRUE(Read(file.name.c_str()) == file.bytes) << file.name;
    }
}

TEST_F(PhraseBaseFiles, SetAsideNamesNeverReplaceEachOther)
{
    for (int round = 0; round < 3; ++round) {
        // A count of 9 against one phrase line makes each load not whole, so each moves all three
        // files aside.
        WriteBase("9", "only one line\r\n", std::to_string(round));
        PhraseTable table;
        EXPECT_EQ(table.Load(Dir()).movedAside.size(), 3u);
    }
    int keptReplies = 0;
    for (const auto& name : FolderEntries()) {
        // rfind from position 0 is a prefix test, counting the f2.bt copies from the three rounds.
        keptReplies += name.rfind("f2.bt.not-read-whole-", 0) == 0;
    }
    // Three copies of f2.bt exist, so no round's name replaced an earlier one.
    EXPECT_EQ(keptReplies, 3);
}

TEST_F(PhraseBaseFiles, SaveRoundTripsWindows1251Texts)
{
    PhraseTable table;
    table.SetCell(PhraseTable::PhraseColumn, 1, Utf8ToAnsi("привет"));
    table.SetCell(PhraseTable::ReplyColumn, 1, Utf8ToAnsi("здравствуй !"));
    table.AppendRow();
    table.SetCell(PhraseTable::PhraseColumn, 2, "ok");
    ASSERT_TRUE(table.Save(Dir()).saved);
    // The header, the Russian row and the "ok" row: three.
    EXPECT_EQ(Read("cnt.bt"), "3");
    // The phrase is written as the bytes Utf8ToAnsi gave, with no conversion on the way.
    EXPECT_EQ(Read("f1.bt"), HeaderPhrase() + "\r\n\xEF\xF0\xE8\xE2\xE5\xF2\r\nok\r\n");

    PhraseTable loaded;
    ASSERT_TRUE(loaded.Load(Dir()).ranToEnd);
    EXPECT_EQ(AllRows(loaded), (Rows{{HeaderPhrase(), HeaderReply()},
                                     {Utf8ToAnsi("привет"), Utf8ToAnsi("здравствуй !")},
                                     {"ok", " "}}));
}

// A large base is indexed on a second thread while the replies load; a small one in line. Both
// must give the same lookups, the first of equal phrases winning.
TEST_F(PhraseBaseFiles, LargeAndSmallBasesLoadWithTheSameLookups)
{
    for (const int rows : {100, 70000}) {
        SCOPED_TRACE(rows);
        std::string phrases = HeaderPhrase() + "\r\n";
        std::string replies = HeaderReply() + "\r\n";
        for (int row = 1; row < rows; ++row) {
            // With 100 rows the number is row % 90, so row 93 holds "Phrase 3" again; with 70000
            // it is row % 69990, so row 69993 repeats row 3.
            phrases += "Phrase " + std::to_string(row % (rows - 10)) + "\r\n";
            replies += "reply " + std::to_string(row) + "\r\n";
        }
        WriteBase(std::to_string(rows), phrases, replies);
        PhraseTable table;
        ASSERT_TRUE(table.Load(Dir()).whole);
        EXPECT_EQ(table.Find("phrase 5"), 5);
        // Row 3 and its repeat further down compare equal; the lookup must give row 3.
        EXPECT_EQ(table.Find("PHRASE 3"), 3) << "the first of two equal phrases";
        // rows - 11 is below the wrap point, so this phrase occurs once: row 89 for 100 rows.
        EXPECT_EQ(table.Find("phrase " + std::to_string(rows - 11)), rows - 11);
        EXPECT_EQ(table.Cell(PhraseTable::ReplyColumn, rows - 1), "reply " + std::to_string(rows - 1));
    }
}

TEST_F(PhraseBaseFiles, LineBreakAndNulBytesInACellBecomeBlanksSoRowsStayAligned)
{
    PhraseTable table;
    // Ten bytes holding CR, LF, CRLF and NUL: each such byte becomes a blank, so the CRLF becomes
    // two.
    table.SetCell(PhraseTable::PhraseColumn, 1, std::string("a\rb\nc\r\nd\0e", 10));
    table.SetCell(PhraseTable::ReplyColumn, 1, "reply\n");
    table.AppendRow();
    table.SetCell(PhraseTable::PhraseColumn, 2, "next");
    table.SetCell(PhraseTable::ReplyColumn, 2, "after");
    EXPECT_EQ(table.Cell(PhraseTable::PhraseColumn, 1), "a b c  d e");
    ASSERT_TRUE(table.Save(Dir()).saved);

    PhraseTable loaded;
    ASSERT_TRUE(loaded.Load(Dir()).ranToEnd);
    // The reply's trailing LF comes back as a blank, and the row after it stays in place.
    EXPECT_EQ(AllRows(loaded), (Rows{{HeaderPhrase(), HeaderReply()}, {"a b c  d e", "reply "}, {"next", "after"}}));
}

TEST_F(PhraseBaseFiles, FailedSaveSaysWhyAndLeavesOldFilesUntouched)
{
    WriteBase("2", "old\r\nrow\r\n", "OLD\r\nROW\r\n");
    PhraseTable table;
    // This table was never loaded: its save would replace the base with its first-start rows and
    // "new".
    table.SetCell(PhraseTable::PhraseColumn, 1, "new");

    // A target that cannot be replaced: the reply file is a folder.
    fs::remove(Dir() / "f2.bt");
    fs::create_directory(Dir() / "f2.bt");
    const PhraseBaseSave save = table.Save(Dir());
    EXPECT_FALSE(save.saved);
    // The message is the full path and the reason.
    EXPECT_EQ(save.failure, (Dir() / "f2.bt").string() + ": not a regular file");
    EXPECT_EQ(Read("cnt.bt"), "2");
    EXPECT_EQ(Read("f1.bt"), "old\r\nrow\r\n");
    // No temporary file and no commit record remain.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

TEST_F(PhraseBaseFiles, SaveThatCannotWriteAllBytesLeavesOldFilesUntouched)
{
    WriteBase("2", "old\r\nrow\r\n", "OLD\r\nROW\r\n");
    PhraseTable table;
    // 64 KiB in one cell, far past the 4096-byte limit set below.
    table.SetCell(PhraseTable::ReplyColumn, 1, std::string(64 * 1024, 'x'));

    // The file size limit makes the write of the reply file fail part-way (as a full disk would).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process;
    // the text checked below is that error's message.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const PhraseBaseSave save = table.Save(Dir());
    // The limit and handler are restored right after the save, before any assertion could leave
    // the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(save.saved);
    EXPECT_NE(save.failure.find("File too large"), std::string::npos) << save.failure;
    EXPECT_EQ(Read("cnt.bt"), "2");
    EXPECT_EQ(Read("f1.bt"), "old\r\nrow\r\n");
    EXPECT_EQ(Read("f2.bt"), "OLD\r\nROW\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

// The renames of a save, in order: the commit record's, then cnt.bt's, f1.bt's and f2.bt's. A failure
// before the commit keeps the old table; one after it is completed by the next load.
TEST_F(PhraseBaseFiles, EachFailedRenameLeavesTheOldOrTheNewTableWhole)
{
    PhraseTable oldTable = TableOf(3, "old");
    PhraseTable newTable = TableOf(5, "new");
    // failing counts renames from 0: 0 is the commit record's, 1 to 3 are the three files'.
    for (int failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(failing);
        ASSERT_TRUE(oldTable.Save(Dir()).saved);
        int renames = 0;
        FileOps ops;
        ops.rename = [&renames, failing](const char* from, const char* to) {
            if (renames++ == failing) {
                errno = EIO;
                return -1;
            }
            return ::rename(from, to);
        };
        const PhraseBaseSave save = newTable.Save(Dir(), ops);
        EXPECT_FALSE(save.saved);
        EXPECT_NE(save.failure.find("Input/output error"), std::string::npos) << save.failure;

        PhraseTable loaded;
        const PhraseBaseLoad outcome = loaded.Load(Dir());
        EXPECT_TRUE(outcome.whole) << outcome.problem;
        // Only a failure of the commit record's rename keeps the old table; after it, the load
        // completes the new one.
        EXPECT_EQ(AllRows(loaded), AllRows(failing == 0 ? oldTable : newTable));
        // The load also clears the broken save's leftovers.
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
    }
}

TEST_F(PhraseBaseFiles, SaveAfterAFailedRenameCompletesTheEarlierOneFirst)
{
    PhraseTable table = TableOf(2, "t");
    FileOps failThird;
    int renames = 0;
    // The third rename, f1.bt's, fails after the commit.
    failThird.rename = [&renames](const char* from, const char* to) { return renames++ == 2 ? -1 : ::rename(from, to); };
    EXPECT_FALSE(table.Save(Dir(), failThird).saved);
    table.SetCell(PhraseTable::ReplyColumn, 1, "changed");
    // This save first completes the cut-short one, then writes its own change.
    ASSERT_TRUE(table.Save(Dir()).saved);
    PhraseTable loaded;
    ASSERT_TRUE(loaded.Load(Dir()).whole);
    EXPECT_EQ(AllRows(loaded), AllRows(table));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

TEST_F(PhraseBaseFiles, LeftoverTemporaryFilesAreRemovedAtLoad)
{
    ASSERT_TRUE(TableOf(1, "t").Save(Dir()).saved);
    // Leftovers named like a save's temporary file and commit record.
    Write(".f1.bt.12345.0.tmp", "half a file");
    Write("..cnt.bt.commit.12345.3.tmp", "parrox-replace 1\n");
    // A file of the operator's own, which the load must leave alone.
    Write("notes.txt", "the operator's own");
    PhraseTable table;
    // The stray commit record does not stop the base from loading whole.
    EXPECT_TRUE(table.Load(Dir()).whole);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt", "notes.txt"}));
}

// A program saving two tables in turn is killed at random instants; every load after that must
// find one of the two tables whole and nothing else in the folder.
TEST_F(PhraseBaseFiles, SaveKilledAtAnyInstantLeavesTheOldOrTheNewTable)
{
    PhraseTable first = TableOf(300, "first");
    PhraseTable second = TableOf(700, "second");
    const Rows firstRows = AllRows(first);
    const Rows secondRows = AllRows(second);
    ASSERT_TRUE(first.Save(Dir()).saved);
    // A fixed seed gives the same kill instants on every run, so a failing round can be repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 100; ++round) {
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        // The child saves the two tables in turn until it is killed, and never returns.
        if (saver == 0) {
            // A pause after each rename widens the gaps between them, where a kill does the most harm.
            FileOps slowRenames;
            slowRenames.rename = [](const char* from, const char* to) {
                const int result = ::rename(from, to);
                ::usleep(10000);
                return result;
            };
            for (;;) {
                first.Save(Dir(), slowRenames);
                second.Save(Dir(), slowRenames);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 250000)(random));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);

        PhraseTable loaded;
        const PhraseBaseLoad outcome = loaded.Load(Dir());
        // ASSERT ends the test at the first bad round, before more children are forked.
        ASSERT_TRUE(outcome.whole) << "round " << round << ": " << outcome.problem;
        const Rows rows = AllRows(loaded);
        // The load must match one of the two tables exactly, never a mix of both.
        ASSERT_TRUE(rows == firstRows || rows == secondRows) << "round " << round;
        ASSERT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"})) << "round " << round;
    }
}

TEST(PhraseTableRows, RowCountNeverFallsBelowOneAndTheHeaderLosesItsFixedPlace)
{
    PhraseTable table;
    // Deleting the only phrase row leaves the header alone, and no longer fixed.
    table.DeleteRow(1);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.FixedRows(), 0);
    EXPECT_EQ(table.PhraseCount(), 0);

    // The last row is never deleted.
    table.DeleteRow(0);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(PhraseTable::PhraseColumn, 0), HeaderPhrase());

    table.AppendRow();
    table.SetRowCount(5);
    // Adding rows back does not make the header fixed again.
    EXPECT_EQ(table.FixedRows(), 0);
    // A negative count is raised to one row.
    table.SetRowCount(-7);
    EXPECT_EQ(table.RowCount(), 1);
}

// Long texts changed over and over: the space of the texts they replace is reused, and every cell
// keeps its own text through it, in both columns.
TEST(PhraseTableRows, CellsKeepTheirTextsThroughManyChanges)
{
    std::mt19937 random(20261214);
    // A uniform index from 0 to size - 1.
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    PhraseTable table;
    // The model the table must equal after every step.
    Rows expected = AllRows(table);
    for (int step = 0; step < 2000; ++step) {
        // Chosen before the edit; it is in range for every case below.
        const int row = pick(table.RowCount());
        switch (pick(7)) {
        case 0:
            table.AppendRow();
            expected.emplace_back();
            break;
        case 1:
            table.DeleteRow(row);
            // The model keeps at least one row, as the table does.
            if (expected.size() > 1) {
                expected.erase(expected.begin() + row);
            }
            break;
        case 2: {
            // A cell's own text, given back as a view into the table.
            const int from = pick(table.RowCount());
            // The source text is read through the table while the target cell changes, and from
            // may equal row.
            table.SetCell(PhraseTable::ReplyColumn, row, table.Cell(PhraseTable::ReplyColumn, from));
            expected[row].second = expected[from].second;
            break;
        }
        default: {
            const int column = pick(2);
            // Up to 1999 copies of one letter plus the step number, so each text is distinct.
            const std::string text = std::string(static_cast<size_t>(pick(2000)), static_cast<char>('a' + pick(26))) +
                                     std::to_string(step);
            table.SetCell(column, row, text);
            (column == PhraseTable::PhraseColumn ? expected[row].first : expected[row].second) = text;
        }
        }
        ASSERT_EQ(AllRows(table), expected) << "step " << step;
    }
}

TEST(PhraseTableRows, DeleteMovesLowerRowsUp)
{
    PhraseTable table;
    table.SetRowCount(4);
    for (int row = 1; row < 4; ++row) {
        table.SetCell(PhraseTable::PhraseColumn, row, std::string(1, char('a' + row)));
    }
    table.DeleteRow(2);
    // Row 2, "c", is gone and "d" moved up; the header stays fixed.
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"b", ""}, {"d", ""}}));
    EXPECT_EQ(table.FixedRows(), 1);
}

TEST(PhraseTableRows, CellsOutsideTheTableReadEmptyAndIgnoreWrites)
{
    PhraseTable table;
    // Row 2 lies below a two-row table, column 2 beyond its two columns, row -1 above it.
    table.SetCell(PhraseTable::PhraseColumn, 2, "x");
    table.SetCell(2, 1, "x");
    table.SetCell(PhraseTable::PhraseColumn, -1, "x");
    // Row 5 is out of range too, so nothing is deleted.
    table.DeleteRow(5);
    EXPECT_EQ(table.Cell(PhraseTable::PhraseColumn, 2), "");
    EXPECT_EQ(table.Cell(2, 1), "");
    EXPECT_EQ(table.Cell(PhraseTable::ReplyColumn, -1), "");
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"", ""}}));
}

TEST(PhraseTableFind, MatchesWholeTextIgnoringCaseFromTheHeaderRowDown)
{
    PhraseTable table;
    table.SetCell(PhraseTable::PhraseColumn, 1, Utf8ToAnsi("привет"));
    table.AppendRow();
    table.SetCell(PhraseTable::PhraseColumn, 2, "Hello");
    table.AppendRow();
    table.SetCell(PhraseTable::PhraseColumn, 3, Utf8ToAnsi("ПРИВЕТ"));

    // Case is ignored for Cyrillic letters too, and the first match, row 1, wins over row 3.
    EXPECT_EQ(table.Find(Utf8ToAnsi("ПрИвЕт")), 1);
    EXPECT_EQ(table.Find(Utf8ToAnsi("Ёж")), -1);
    EXPECT_EQ(table.Find("HELLO"), 2);
    // Only the whole text matches: no prefix and no extra blank.
    EXPECT_EQ(table.Find("hell"), -1);
    EXPECT_EQ(table.Find("hello "), -1);
    // The header row is searched as well.
    EXPECT_EQ(table.Find(Utf8ToAnsi("ФРАЗА:")), 0);
    // No phrase cell is empty here, so the empty text finds nothing.
    EXPECT_EQ(table.Find(""), -1);
}

TEST(PhraseTableFind, FollowsEveryEdit)
{
    PhraseTable table;
    table.SetRowCount(5);
    table.SetCell(PhraseTable::PhraseColumn, 1, "dup");
    table.SetCell(PhraseTable::PhraseColumn, 2, "x");
    table.SetCell(PhraseTable::PhraseColumn, 3, "DUP");
    // Row 4, never written, holds the empty phrase.
    EXPECT_EQ(table.Find(""), 4);
    EXPECT_EQ(table.Find("dup"), 1);

    table.SetCell(PhraseTable::PhraseColumn, 1, "other");
    // With row 1 changed, the other spelling at row 3 becomes the first match.
    EXPECT_EQ(table.Find("dup"), 3);
    EXPECT_EQ(table.Find("OTHER"), 1);

    table.DeleteRow(2);
    // After row 2 is deleted, "DUP" moves up to row 2 and the empty row to 3.
    EXPECT_EQ(table.Find("dup"), 2);
    EXPECT_EQ(table.Find("x"), -1);
    EXPECT_EQ(table.Find(""), 3);

    table.DeleteRow(2);
    EXPECT_EQ(table.Find("dup"), -1);

    table.SetRowCount(2);
    // Cutting to two rows drops the empty row.
    EXPECT_EQ(table.Find(""), -1);
    EXPECT_EQ(table.Find("other"), 1);
}

// Random edits on a small table; every lookup must agree with a scan by the comparison rule. The
// numbered phrases fill the index enough for entries to share probe runs and be freed among them.
TEST(PhraseTableFind, AgreesWithAScanAfterRandomEdits)
{
    std::vector<std::string> phrases = {"", "a", "A", "b", Utf8ToAnsi("я"), Utf8ToAnsi("Я"), "ab"};
    for (int n = 0; n < 40; ++n) {
        // p0, P0, p1, P1 up to p19, P19: each number in both cases, which the comparison treats as
        // equal.
        phrases.push_back((n % 2 == 0 ? "p" : "P") + std::to_string(n / 2));
    }
    std::mt19937 random(20261212);
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    PhraseTable table;
    for (int step = 0; step < 3000; ++step) {
        switch (pick(5)) {
        case 0: table.AppendRow(); break;
        case 1: table.DeleteRow(pick(table.RowCount())); break;
        // May give 0, which the table raises to one row.
        case 2: table.SetRowCount(pick(40)); break;
        default:
            table.SetCell(PhraseTable::PhraseColumn, pick(table.RowCount()),
                          phrases[static_cast<size_t>(pick(static_cast<int>(phrases.size())))]);
        }
        for (const auto& phrase : phrases) {
            // The reference: the first row whose phrase equals the text under AnsiSameText, or -1.
            int expected = -1;
            for (int row = 0; row < table.RowCount() && expected < 0; ++row) {
                if (AnsiSameText(table.Cell(PhraseTable::PhraseColumn, row), phrase)) {
                    expected = row;
                }
            }
            ASSERT_EQ(table.Find(phrase), expected) << "step " << step << " phrase '" << phrase << "'";
        }
    }
}

}  // namespace
