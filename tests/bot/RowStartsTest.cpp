/*
 * Checks RowStarts, a store of one 32-bit value per row, against a plain vector that holds the
 * same values. Checked makes each change on both, and Read fetches every row back through Get so
 * the two can be compared after every step. The scripted cases start from rows valued ten times
 * their number and then apply a list of changes. The random test mixes 20000 changes of near, far
 * and special values.
 */
#include "bot/RowStarts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The two values that take no room, and the highest one that is coded as a distance.
constexpr uint32_t Empty = UINT32_MAX;
constexpr uint32_t Blank = UINT32_MAX - 1;
constexpr uint32_t Highest = UINT32_MAX - 2;

// Row starts next to the plain values they must read back as after each step.
class Checked {
public:
    // Both sides get the same write. plain[row] is unchecked, so row must be below the current
    // size.
    void Set(size_t row, uint32_t value)
    {
        starts.Set(row, value);
        plain[row] = value;
    }
    void Append(uint32_t value)
    {
        starts.Append(value);
        plain.push_back(value);
    }
    // Goes through the bulk Append of RowStarts, pointer and count, not through the one-value
    // Append, so both paths are compared.
    void Append(const std::vector<uint32_t>& values)
    {
        starts.Append(values.data(), values.size());
        plain.insert(plain.end(), values.begin(), values.end());
    }
    // std::vector::resize keeps the first rows and fills only the added ones with value, so
    // RowStarts is held to the same rule when growing or shrinking.
    void Resize(size_t rows, uint32_t value)
    {
        starts.Resize(rows, value);
        plain.resize(rows, value);
    }
    void Erase(size_t row)
    {
        starts.Erase(row);
        // The cast gives the iterator offset its signed type.
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(row));
    }
    // Decodes every row through Get rather than copying plain, so any value stored or moved
    // wrongly shows up as a difference.
    std::vector<uint32_t> Read() const
    {
        std::vector<uint32_t> values;
        for (size_t row = 0; row < starts.Size(); ++row) {
            values.push_back(starts.Get(row));
        }
        return values;
    }

    RowStarts starts;
    std::vector<uint32_t> plain;
};

// For Set and Erase, row is the row touched; for Resize, it is the new row count; Append and Erase
// ignore the field they do not need.
struct Step {
    enum Kind { Set, Append, Resize, Erase } kind;
    size_t row;
    uint32_t value;
};

struct StepsCase {
    std::string name;
    // Rows 0, 1, 2, ... first start at 10 times their number.
    size_t rows;
    std::vector<Step> steps;
};

class RowStartsSteps : public ::testing::TestWithParam<StepsCase> {};

// With rows 4, the start is 0, 10, 20, 30 before any step runs.
TEST_P(RowStartsSteps, ReadBackWhatWasStored)
{
    Checked checked;
    for (size_t row = 0; row < GetParam().rows; ++row) {
        checked.Append(static_cast<uint32_t>(10 * row));
    }
    // Compared once before the steps, so a fault in plain appending is told apart from one a step
    // causes.
    ASSERT_EQ(checked.Read(), checked.plain);
    for (size_t step = 0; step < GetParam().steps.size(); ++step) {
        const Step& s = GetParam().steps[step];
        switch (s.kind) {
        case Step::Set: checked.Set(s.row, s.value); break;
        case Step::Append: checked.Append(s.value); break;
        case Step::Resize: checked.Resize(s.row, s.value); break;
        case Step::Erase: checked.Erase(s.row); break;
        }
        // The step index in the message points at the first change that made the values differ.
        ASSERT_EQ(checked.Read(), checked.plain) << "after step " << step;
    }
}

// The lambda names each test after its case, so names must be unique identifiers. Append steps
// pass row 0 only to fill the field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowStartsSteps,
    ::testing::Values(
        StepsCase{"InOrder", 100, {}},
        StepsCase{"MarksInEveryKindOfBlock",
                  70,
                  {{Step::Set, 0, Empty}, {Step::Set, 33, Blank}, {Step::Set, 34, 5'000'000},
                   {Step::Set, 35, Empty}, {Step::Append, 0, Blank}, {Step::Append, 0, Highest}}},
        StepsCase{"ReBasedBelowUpToTheWidestDistance",
                  64,
                  {{Step::Set, 40, 0}, {Step::Set, 41, 65'532}, {Step::Set, 42, 65'533}}},
        StepsCase{"LoneValueReBasedAbove",
                  33,
                  {{Step::Set, 32, 5'000'000}, {Step::Append, 0, 5'065'532}, {Step::Append, 0, 5'000'001},
                   {Step::Append, 0, 70}}},
        StepsCase{"FarValueMakesTheBlockWideAndItStaysRight",
                  64,
                  {{Step::Set, 5, 1'000'000}, {Step::Set, 6, 7}, {Step::Append, 0, 2'000'000},
                   {Step::Set, 40, Highest}, {Step::Set, 40, 330}}},
        StepsCase{"EraseAcrossNarrowAndWideBlocks",
                  130,
                  {{Step::Set, 70, 9'000'000}, {Step::Erase, 3, 0}, {Step::Erase, 31, 0}, {Step::Erase, 64, 0},
                   {Step::Erase, 126, 0}, {Step::Erase, 95, 0}}},
        StepsCase{"EraseBringsAFarValueIntoTheBlockBefore",
                  64,
                  {{Step::Set, 32, 50'000'000}, {Step::Erase, 0, 0}, {Step::Erase, 31, 0}}},
        StepsCase{"EraseEmptiesTheLastBlocks",
                  34,
                  {{Step::Set, 33, 9'000'000}, {Step::Erase, 33, 0}, {Step::Erase, 32, 0}, {Step::Erase, 0, 0},
                   {Step::Append, 0, 8'000'000}, {Step::Append, 0, 1}}},
        StepsCase{"ResizeDropsWideBlocksAndTheirPlaceIsReused",
                  96,
                  {{Step::Set, 40, 9'000'000}, {Step::Set, 70, 9'000'000}, {Step::Resize, 35, Empty},
                   {Step::Resize, 100, Blank}, {Step::Set, 90, 7'000'000}, {Step::Set, 50, 6'000'000},
                   {Step::Resize, 0, Empty}, {Step::Resize, 40, 123}}}),
    [](const auto& info) { return info.param.name; });

// Any mix of changes reads back as a plain vector would, with values near and far.
TEST(RowStartsRandom, AgreesWithPlainValues)
{
    // A fixed seed makes every run with the same standard library draw the same changes, so a
    // failing step can be repeated.
    std::mt19937 random(20261213);
    // Draws uniformly from 0 to size - 1. For size 0, size - 1 wraps to UINT32_MAX, so callers
    // check for rows first.
    auto pick = [&](uint32_t size) { return std::uniform_int_distribution<uint32_t>(0, size - 1)(random); };
    // The first three are the special values, taken as they are. The last three are bases for
    // ordinary values.
    const uint32_t values[] = {Empty, Blank, Highest, 0, 70'000, 3'000'000};
    Checked checked;
    for (int step = 0; step < 20000; ++step) {
        // One time in three, any of the six values is used as it is. Otherwise pick(6) % 3 + 3
        // picks a base at index 3 to 5, and up to 69999 is added: base 3'000'000 gives 3'000'000
        // to 3'069'999.
        const uint32_t value = pick(3) == 0 ? values[pick(6)] : values[pick(6) % 3 + 3] + pick(70'000);
        const auto rows = static_cast<uint32_t>(checked.plain.size());
        // Of nine outcomes: 0 resizes, 1 and 2 erase, 3 appends one value, 4 appends several, and
        // 5 to 8 set a value. Sets are therefore four times in nine.
        switch (pick(9)) {
        // Resizing to below 200 rows keeps the row count bounded over the whole run.
        case 0: checked.Resize(pick(200), value); break;
        case 4: {
            // Values in order as a load gives them, now and then one far away.
            std::vector<uint32_t> several(pick(80));
            for (size_t i = 0; i < several.size(); ++i) {
                // Values rise by 20 from value, as a load gives them. One in 40 is replaced by a
                // table value that may lie far away.
                several[i] = pick(40) == 0 ? values[pick(6)] : value + static_cast<uint32_t>(20 * i);
            }
            checked.Append(several);
            break;
        }
        case 1:
        case 2:
            // Without rows there is nothing to erase, and pick(0) would not stay in range.
            if (rows > 0) {
                checked.Erase(pick(rows));
            }
            break;
        case 3: checked.Append(value); break;
        default:
            if (rows > 0) {
                checked.Set(pick(rows), value);
            }
        }
        ASSERT_EQ(checked.Read(), checked.plain) << "step " << step;
    }
}

}  // namespace
