#include "bot/PhraseTable.h"

#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::pair<std::string, std::string>>;

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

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
    static const std::string caption = Utf8ToAnsi("Фраза:");
    return caption;
}

const std::string& HeaderReply()
{
    static const std::string caption = Utf8ToAnsi("        Ответ бота :");
    return caption;
}

class PhraseBaseFiles : public ::testing::Test {
protected:
    fs::path Dir() const { return fs::path(dir_.path().toStdString()); }
    std::string Read(const char* name) const { return ReadBytes(Dir() / name); }
    void Write(const char* name, std::string_view bytes) const { WriteBytes(Dir() / name, bytes); }
    void WriteBase(std::string_view count, std::string_view phrases, std::string_view replies) const
    {
        Write("cnt.bt", count);
        Write("f1.bt", phrases);
        Write("f2.bt", replies);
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
    EXPECT_FALSE(table.Load(Dir()));
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"", ""}}));
    EXPECT_EQ(table.FixedRows(), 1);
    EXPECT_EQ(table.PhraseCount(), 1);

    ASSERT_TRUE(table.Save(Dir()));
    EXPECT_EQ(Read("cnt.bt"), "2");
    EXPECT_EQ(Read("f1.bt"), HeaderPhrase() + "\r\n\r\n");
    EXPECT_EQ(Read("f2.bt"), HeaderReply() + "\r\n\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

TEST_F(PhraseBaseFiles, SavedEmptyRowComesBackAsBlanks)
{
    ASSERT_TRUE(PhraseTable().Save(Dir()));
    PhraseTable table;
    ASSERT_TRUE(table.Load(Dir()));
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {" ", " "}}));
}

struct LoadCase {
    const char* name;
    std::string count;
    std::string phrases;
    std::string replies;
    Rows rows;
    int fixedRows;
};

class PhraseBaseLoad : public PhraseBaseFiles, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PhraseBaseLoad, FillsRowsByCountAndLines)
{
    const LoadCase& c = GetParam();
    WriteBase(c.count, c.phrases, c.replies);
    PhraseTable table;
    EXPECT_TRUE(table.Load(Dir()));
    EXPECT_EQ(AllRows(table), c.rows);
    EXPECT_EQ(table.FixedRows(), c.fixedRows);
    EXPECT_EQ(table.PhraseCount(), static_cast<int>(c.rows.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseBaseLoad,
    ::testing::Values(
        LoadCase{"Exact", "3", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n", {{"h", "H"}, {"a", "A"}, {"b", "B"}}, 1},
        LoadCase{"ZeroGivesOneUnfixedRow", "0", "h\r\na\r\n", "H\r\nA\r\n", {{"h", "H"}}, 0},
        LoadCase{"NegativeGivesOneUnfixedRow", "-3", "h\r\n", "H\r\n", {{"h", "H"}}, 0},
        LoadCase{"NoDigitsGivesOneUnfixedRow", "abc", "h\r\n", "H\r\n", {{"h", "H"}}, 0},
        LoadCase{"DigitsBeforeTextCount", "5abc", "h\r\na\r\n", "H\r\nA\r\n",
                 {{"h", "H"}, {"a", "A"}, {"", ""}, {"", ""}, {"", ""}}, 1},
        LoadCase{"OnlyFirstLineOfCountCounts", "2\r\n7", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n",
                 {{"h", "H"}, {"a", "A"}}, 1},
        LoadCase{"SmallerCountDropsSurplusLines", "2", "h\r\na\r\nb\r\n", "H\r\nA\r\nB\r\n",
                 {{"h", "H"}, {"a", "A"}}, 1},
        LoadCase{"AnyLineEndAndNoFinalOne", "4", "h\ra\nb\r\nc", "H\r\nA\rB\nC\r\n",
                 {{"h", "H"}, {"a", "A"}, {"b", "B"}, {"c", "C"}}, 1},
        LoadCase{"EmptyLinesBecomeBlanks", "3", "h\r\n\r\nb\r\n", "H\r\nA\r\n\r\n",
                 {{"h", "H"}, {" ", "A"}, {"b", " "}}, 1},
        LoadCase{"NulEndsTheContent", "3", std::string("h\r\na\0b\r\nc\r\n", 11), "H\r\nA\r\nC\r\n",
                 {{"h", "H"}, {"a", "A"}, {"", "C"}}, 1},
        LoadCase{"EmptyFilesClearTheColumns", "2", "", "", {{"", ""}, {"", ""}}, 1},
        LoadCase{"CountAboveThirtyTwoBitsTakesLowBits", "4294967298", "h\r\na\r\n", "H\r\nA\r\n",
                 {{"h", "H"}, {"a", "A"}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhraseBaseFiles, LoadWithoutCountFileKeepsInitialTable)
{
    Write("f1.bt", "x\r\ny\r\n");
    Write("f2.bt", "X\r\nY\r\n");
    PhraseTable table;
    EXPECT_FALSE(table.Load(Dir()));
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"", ""}}));
}

TEST_F(PhraseBaseFiles, LoadWithoutPhraseFileAppliesOnlyTheCount)
{
    Write("cnt.bt", "3");
    Write("f2.bt", "X\r\nY\r\n");
    PhraseTable table;
    EXPECT_FALSE(table.Load(Dir()));
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"", ""}, {"", ""}}));
}

TEST_F(PhraseBaseFiles, LoadWithoutReplyFileFillsOnlyThePhrases)
{
    Write("cnt.bt", "3");
    Write("f1.bt", "x\r\ny\r\nz\r\n");
    PhraseTable table;
    EXPECT_FALSE(table.Load(Dir()));
    EXPECT_EQ(AllRows(table), (Rows{{"x", HeaderReply()}, {"y", ""}, {"z", ""}}));
    EXPECT_EQ(table.Find("z"), 2);
    EXPECT_EQ(table.Find(HeaderPhrase()), -1);
}

TEST_F(PhraseBaseFiles, SaveRoundTripsWindows1251Texts)
{
    PhraseTable table;
    table.SetCell(PhraseTable::PhraseColumn, 1, Utf8ToAnsi("привет"));
    table.SetCell(PhraseTable::ReplyColumn, 1, Utf8ToAnsi("здравствуй !"));
    table.AppendRow();
    table.SetCell(PhraseTable::PhraseColumn, 2, "ok");
    ASSERT_TRUE(table.Save(Dir()));
    EXPECT_EQ(Read("cnt.bt"), "3");
    EXPECT_EQ(Read("f1.bt"), HeaderPhrase() + "\r\n\xEF\xF0\xE8\xE2\xE5\xF2\r\nok\r\n");

    PhraseTable loaded;
    ASSERT_TRUE(loaded.Load(Dir()));
    EXPECT_EQ(AllRows(loaded), (Rows{{HeaderPhrase(), HeaderReply()},
                                     {Utf8ToAnsi("привет"), Utf8ToAnsi("здравствуй !")},
                                     {"ok", " "}}));
}

TEST_F(PhraseBaseFiles, LineBreakAndNulBytesInACellBecomeBlanksSoRowsStayAligned)
{
    PhraseTable table;
    table.SetCell(PhraseTable::PhraseColumn, 1, std::string("a\rb\nc\r\nd\0e", 10));
    table.SetCell(PhraseTable::ReplyColumn, 1, "reply\n");
    table.AppendRow();
    table.SetCell(PhraseTable::PhraseColumn, 2, "next");
    table.SetCell(PhraseTable::ReplyColumn, 2, "after");
    EXPECT_EQ(table.Cell(PhraseTable::PhraseColumn, 1), "a b c  d e");
    ASSERT_TRUE(table.Save(Dir()));

    PhraseTable loaded;
    ASSERT_TRUE(loaded.Load(Dir()));
    EXPECT_EQ(AllRows(loaded), (Rows{{HeaderPhrase(), HeaderReply()}, {"a b c  d e", "reply "}, {"next", "after"}}));
}

TEST_F(PhraseBaseFiles, FailedSaveLeavesOldFilesUntouched)
{
    WriteBase("2", "old\r\nrow\r\n", "OLD\r\nROW\r\n");
    PhraseTable table;
    table.SetCell(PhraseTable::PhraseColumn, 1, "new");

    // A target that cannot be replaced: the reply file is a folder.
    fs::remove(Dir() / "f2.bt");
    fs::create_directory(Dir() / "f2.bt");
    EXPECT_FALSE(table.Save(Dir()));
    EXPECT_EQ(Read("cnt.bt"), "2");
    EXPECT_EQ(Read("f1.bt"), "old\r\nrow\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

TEST_F(PhraseBaseFiles, SaveThatCannotWriteAllBytesLeavesOldFilesUntouched)
{
    WriteBase("2", "old\r\nrow\r\n", "OLD\r\nROW\r\n");
    PhraseTable table;
    table.SetCell(PhraseTable::ReplyColumn, 1, std::string(64 * 1024, 'x'));

    // The file size limit makes the write of the reply file fail part-way (as a full disk would).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool savedOk = table.Save(Dir());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(savedOk);
    EXPECT_EQ(Read("cnt.bt"), "2");
    EXPECT_EQ(Read("f1.bt"), "old\r\nrow\r\n");
    EXPECT_EQ(Read("f2.bt"), "OLD\r\nROW\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"cnt.bt", "f1.bt", "f2.bt"}));
}

TEST(PhraseTableRows, RowCountNeverFallsBelowOneAndTheHeaderLosesItsFixedPlace)
{
    PhraseTable table;
    table.DeleteRow(1);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.FixedRows(), 0);
    EXPECT_EQ(table.PhraseCount(), 0);

    table.DeleteRow(0);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(PhraseTable::PhraseColumn, 0), HeaderPhrase());

    table.AppendRow();
    table.SetRowCount(5);
    EXPECT_EQ(table.FixedRows(), 0);
    table.SetRowCount(-7);
    EXPECT_EQ(table.RowCount(), 1);
}

TEST(PhraseTableRows, DeleteMovesLowerRowsUp)
{
    PhraseTable table;
    table.SetRowCount(4);
    for (int row = 1; row < 4; ++row) {
        table.SetCell(PhraseTable::PhraseColumn, row, std::string(1, char('a' + row)));
    }
    table.DeleteRow(2);
    EXPECT_EQ(AllRows(table), (Rows{{HeaderPhrase(), HeaderReply()}, {"b", ""}, {"d", ""}}));
    EXPECT_EQ(table.FixedRows(), 1);
}

TEST(PhraseTableRows, CellsOutsideTheTableReadEmptyAndIgnoreWrites)
{
    PhraseTable table;
    table.SetCell(PhraseTable::PhraseColumn, 2, "x");
    table.SetCell(2, 1, "x");
    table.SetCell(PhraseTable::PhraseColumn, -1, "x");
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

    EXPECT_EQ(table.Find(Utf8ToAnsi("ПрИвЕт")), 1);
    EXPECT_EQ(table.Find(Utf8ToAnsi("Ёж")), -1);
    EXPECT_EQ(table.Find("HELLO"), 2);
    EXPECT_EQ(table.Find("hell"), -1);
    EXPECT_EQ(table.Find("hello "), -1);
    EXPECT_EQ(table.Find(Utf8ToAnsi("ФРАЗА:")), 0);
    EXPECT_EQ(table.Find(""), -1);
}

TEST(PhraseTableFind, FollowsEveryEdit)
{
    PhraseTable table;
    table.SetRowCount(5);
    table.SetCell(PhraseTable::PhraseColumn, 1, "dup");
    table.SetCell(PhraseTable::PhraseColumn, 2, "x");
    table.SetCell(PhraseTable::PhraseColumn, 3, "DUP");
    EXPECT_EQ(table.Find(""), 4);
    EXPECT_EQ(table.Find("dup"), 1);

    table.SetCell(PhraseTable::PhraseColumn, 1, "other");
    EXPECT_EQ(table.Find("dup"), 3);
    EXPECT_EQ(table.Find("OTHER"), 1);

    table.DeleteRow(2);
    EXPECT_EQ(table.Find("dup"), 2);
    EXPECT_EQ(table.Find("x"), -1);
    EXPECT_EQ(table.Find(""), 3);

    table.DeleteRow(2);
    EXPECT_EQ(table.Find("dup"), -1);

    table.SetRowCount(2);
    EXPECT_EQ(table.Find(""), -1);
    EXPECT_EQ(table.Find("other"), 1);
}

// Random edits on a small table; every lookup must agree with a scan by the comparison rule.
TEST(PhraseTableFind, AgreesWithAScanAfterRandomEdits)
{
    const std::vector<std::string> phrases = {"", "a", "A", "b", Utf8ToAnsi("я"), Utf8ToAnsi("Я"), "ab"};
    std::mt19937 random(20261212);
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    PhraseTable table;
    for (int step = 0; step < 3000; ++step) {
        switch (pick(5)) {
        case 0: table.AppendRow(); break;
        case 1: table.DeleteRow(pick(table.RowCount())); break;
        case 2: table.SetRowCount(pick(12)); break;
        default:
            table.SetCell(PhraseTable::PhraseColumn, pick(table.RowCount()),
                          phrases[static_cast<size_t>(pick(static_cast<int>(phrases.size())))]);
        }
        for (const auto& phrase : phrases) {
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
