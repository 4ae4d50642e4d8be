#include "bot/TextColumn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Cells(const TextColumn& column)
{
    std::vector<std::string> cells;
    for (size_t row = 0; row < column.Rows(); ++row) {
        cells.emplace_back(column.Cell(row));
    }
    return cells;
}

struct LinesCase {
    std::string name;
    std::string content;
    size_t rows;
    size_t lines;
    std::vector<std::string> cells;
};

class TextColumnLines : public ::testing::TestWithParam<LinesCase> {};

// Every line end, whatever its form, gives way to one cell; what is written back is the cells with CR LF.
TEST_P(TextColumnLines, ReadAsCellsAndWrittenBackWithCrLf)
{
    TextColumn column;
    EXPECT_EQ(column.TakeLines(std::string(GetParam().content), GetParam().rows), GetParam().lines);
    EXPECT_EQ(Cells(column), GetParam().cells);
    std::string written;
    column.AppendLines(written);
    std::string expected;
    for (const std::string& cell : GetParam().cells) {
        expected += cell + "\r\n";
    }
    EXPECT_EQ(written, expected);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, TextColumnLines,
    ::testing::Values(LinesCase{"CrLf", "ab\r\ncd\r\n", 2, 2, {"ab", "cd"}},
                      LinesCase{"Cr", "ab\rcd\r", 2, 2, {"ab", "cd"}},
                      LinesCase{"Lf", "ab\ncd\n", 2, 2, {"ab", "cd"}},
                      LinesCase{"Mixed", "a\r\nbc\rd\n\r\ne", 5, 5, {"a", "bc", "d", " ", "e"}},
                      LinesCase{"LfCrIsTwoLineEnds", "a\n\rb", 3, 3, {"a", " ", "b"}},
                      LinesCase{"NulBecomesBlank", "a\0b\r\n\0\r\n"s, 2, 2, {"a b", " "}},
                      LinesCase{"NoFinalLineEnd", "ab\r\ncd", 2, 2, {"ab", "cd"}},
                      LinesCase{"BlankLinesFirstAndBetween", "\r\n\r\nab\r\n\r\ncd\r\n", 5, 5,
                                {" ", " ", "ab", " ", "cd"}},
                      LinesCase{"FewerRowsThanLines", "ab\r\ncd\r\nef\r\n", 2, 3, {"ab", "cd"}},
                      LinesCase{"MoreRowsThanLines", "ab\r\n", 3, 1, {"ab", "", ""}},
                      LinesCase{"NoBytes", "", 2, 0, {"", ""}}),
    [](const auto& info) { return info.param.name; });

TEST(TextColumnLoad, AllLinesTakenGiveARowEach)
{
    TextColumn column;
    EXPECT_EQ(column.TakeAllLines("ab\r\n\r\ncd\rlast", 100), 4u);
    EXPECT_EQ(Cells(column), (std::vector<std::string>{"ab", " ", "cd", "last"}));
    EXPECT_EQ(column.TakeAllLines("", 5), 0u);
    EXPECT_EQ(column.Rows(), 0u);
}

// Lines written a part at a time join up to the lines written at once, each part ending at the
// first line that fills it.
TEST(TextColumnLoad, LinesWrittenInPartsAreTheLinesWrittenAtOnce)
{
    TextColumn column;
    column.Resize(1000);
    for (size_t row = 0; row < column.Rows(); row += 3) {
        column.Set(row, std::string(row % 50, 'x') + std::to_string(row));
    }
    std::string whole;
    column.AppendLines(whole);
    std::string joined;
    size_t parts = 0;
    for (size_t row = 0; row < column.Rows(); ++parts) {
        std::string part;
        const size_t next = column.AppendLines(part, row, 100);
        ASSERT_GT(next, row);
        // Every line but the last went in while the part held fewer than 100 bytes.
        const size_t endBeforeLast = part.size() > 2 ? part.rfind("\r\n", part.size() - 3) : std::string::npos;
        ASSERT_LT(endBeforeLast == std::string::npos ? 0 : endBeforeLast + 2, 100u);
        joined += part;
        row = next;
    }
    EXPECT_EQ(joined, whole);
    EXPECT_GT(parts, 10u);
}

// A large file leaves many whole pages of dropped line ends that go back to the system: the cells
// before them and the texts later written into them read back whole.
TEST(TextColumnLoad, LargeFileKeepsEveryCellAndTakesEditsAfterIt)
{
    constexpr size_t Rows = 100'000;
    std::string content;
    std::vector<std::string> expected;
    for (size_t row = 0; row < Rows; ++row) {
        expected.push_back("phrase " + std::to_string(row));
        content += expected.back() + "\r\n";
    }
    TextColumn column;
    ASSERT_EQ(column.TakeLines(std::move(content), Rows), Rows);
    ASSERT_EQ(Cells(column), expected);
    for (size_t row = 0; row < Rows; row += 7) {
        expected[row] = "changed " + std::to_string(row);
        column.Set(row, expected[row]);
    }
    column.Erase(3);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(Cells(column), expected);
}

}  // namespace
