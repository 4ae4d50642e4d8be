#include "bot/RowStarts.h"

#include "bot/LargePages.h"

#include <algorithm>
#include <array>

void RowStarts::Append(uint32_t value)
{
    // A block starts at its first value, so that values appended in order never re-base it.
    if (Size() % BlockRows == 0) {
        bases_.push_back(IsMark(value) ? 0 : value);
        codes_.push_back(0);
    } else {
        codes_.push_back(codes_.back() == Wide ? Wide : 0);
    }
    Set(Size() - 1, value);
}

void RowStarts::Append(const uint32_t* values, size_t count)
{
    Reserve(Size() + count);
    for (size_t i = 0; i < count;) {
        if (Size() % BlockRows != 0 || count - i < BlockRows) {
            Append(values[i++]);
            continue;
        }
        codes_.resize(Size() + BlockRows);
        bases_.push_back(0);
        Code(Blocks() - 1, values + i, BlockRows);
        i += BlockRows;
    }
}

void RowStarts::Reserve(size_t rows)
{
    if (rows > codes_.capacity()) {
        codes_.reserve(std::max(rows, 2 * codes_.capacity()));
        PreferLargePages(codes_.data(), codes_.capacity() * sizeof(uint16_t));
    }
    if (BlocksFor(rows) > bases_.capacity()) {
        bases_.reserve(std::max(BlocksFor(rows), 2 * bases_.capacity()));
    }
}

void RowStarts::Resize(size_t rows, uint32_t value)
{
    while (Blocks() > BlocksFor(rows)) {
        ReleaseWide(Blocks() - 1);
        bases_.pop_back();
    }
    codes_.resize(std::min(rows, Size()));
    Reserve(rows);
    while (Size() < rows && (Size() % BlockRows != 0 || !IsMark(value))) {
        Append(value);
    }
    // Whole blocks of a mark are its code alone: a million new rows take no million steps.
    codes_.resize(rows, static_cast<uint16_t>(value));
    bases_.resize(BlocksFor(rows), 0);
}

void RowStarts::Erase(size_t row)
{
    // Every later row moves up one place: all codes at once, then each block's last row, which
    // came from the next block, is coded for its new block, and a wide block's values move up too.
    // A block's first code still tells whether it is wide: it came from within the block.
    const size_t rows = Size();
    std::copy(codes_.begin() + row + 1, codes_.end(), codes_.begin() + row);
    for (size_t block = row / BlockRows; block < Blocks(); ++block) {
        const size_t first = block * BlockRows;
        const size_t last = std::min(first + BlockRows, rows) - 1;
        const uint32_t moved = last + 1 < rows ? Value(codes_[last], block + 1, 0) : UINT32_MAX;
        const bool wide = codes_[first] == Wide;
        if (wide) {
            const auto values = wide_.begin() + bases_[block];
            const size_t from = std::max(row, first) - first;
            std::copy(values + from + 1, values + (last - first + 1), values + from);
        }
        codes_[last] = wide ? Wide : 0;
        Set(last, moved);
    }
    if ((rows - 1) % BlockRows == 0) {
        ReleaseWide(Blocks() - 1);
        bases_.pop_back();
    }
    codes_.pop_back();
}

void RowStarts::Clear()
{
    codes_.clear();
    bases_.clear();
    wide_.clear();
    freeWide_.clear();
}

size_t RowStarts::BlockEnd(size_t block) const
{
    return std::min((block + 1) * BlockRows, Size());
}

// Puts the block's values into `values`, returning how many rows it has.
size_t RowStarts::Decode(size_t block, uint32_t* values) const
{
    const size_t first = block * BlockRows;
    const size_t end = BlockEnd(block);
    for (size_t row = first; row < end; ++row) {
        values[row - first] = Get(row);
    }
    return end - first;
}

// A value in a wide block, or one too far from its block's base: the block is re-based, or made
// wide.
void RowStarts::SetOutOfReach(size_t row, uint32_t value)
{
    const size_t block = row / BlockRows;
    if (codes_[row] == Wide) {
        wide_[bases_[block] + row % BlockRows] = value;
        return;
    }
    std::array<uint32_t, BlockRows> values;
    const size_t count = Decode(block, values.data());
    values[row % BlockRows] = value;
    Code(block, values.data(), count);
}

// Codes the block narrow from its lowest value if every value reaches, wide otherwise.
void RowStarts::Code(size_t block, const uint32_t* values, size_t count)
{
    uint32_t low = UINT32_MAX;
    uint32_t high = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!IsMark(values[i])) {
            low = std::min(low, values[i]);
            high = std::max(high, values[i]);
        }
    }
    uint16_t* const codes = codes_.data() + block * BlockRows;
    if (low > high || high - low < Wide) {
        ReleaseWide(block);
        const uint32_t base = low > high ? 0 : low;
        bases_[block] = base;
        for (size_t i = 0; i < count; ++i) {
            codes[i] = static_cast<uint16_t>(IsMark(values[i]) ? values[i] : values[i] - base);
        }
        return;
    }
    if (codes[0] != Wide) {
        if (freeWide_.empty()) {
            freeWide_.push_back(static_cast<uint32_t>(wide_.size()));
            wide_.resize(wide_.size() + BlockRows);
        }
        bases_[block] = freeWide_.back();
        freeWide_.pop_back();
        std::fill(codes, codes + count, Wide);
    }
    std::copy(values, values + count, wide_.begin() + bases_[block]);
}

// A wide block that becomes narrow or goes away leaves its place in wide_ to the next wide block.
void RowStarts::ReleaseWide(size_t block)
{
    if (codes_[block * BlockRows] == Wide) {
        freeWide_.push_back(bases_[block]);
    }
}
