#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One 32-bit value per row, kept in about two bytes a row: where each cell of a text column starts.
// Rows go in blocks of 32 that share a 32-bit base, and a row keeps its value's distance from the
// base in 16 bits. Cells stored in row order lie close together, so nearly every block codes this
// way. A block whose values spread too far for that (a long cell, an edited cell whose text went to
// the end of the buffer) keeps its 32 values whole in a side area; re-coding in row order
// (Append into a fresh set) makes every block narrow again. The two highest values, the column's
// marks for texts without bytes, take no room in any block.
class RowStarts {
public:
    // What one row takes, its share of the block's base rounded up.
    static constexpr size_t RowBytes() { return sizeof(uint16_t) + 1; }

    size_t Size() const { return codes_.size(); }
    // Get and Set are inline, in few steps: every cell read and every edit goes through them.
    uint32_t Get(size_t row) const { return Value(codes_[row], row / BlockRows, row % BlockRows); }
    void Set(size_t row, uint32_t value)
    {
        const uint32_t distance = value - bases_[row / BlockRows];
        if (codes_[row] != Wide && (IsMark(value) || distance < Wide)) {
            codes_[row] = static_cast<uint16_t>(IsMark(value) ? value : distance);
        } else {
            SetOutOfReach(row, value);
        }
    }
    void Append(uint32_t value);
    // The same as appending each value in turn; whole blocks are coded in one pass.
    void Append(const uint32_t* values, size_t count);
    // Room for `rows` rows: up to that many, rows holding the two highest values and rows in
    // narrow blocks are added without taking memory.
    void Reserve(size_t rows);
    // Rows added hold `value`.
    void Resize(size_t rows, uint32_t value);
    void Erase(size_t row);
    // No rows, the memory kept.
    void Clear();

private:
    static constexpr size_t BlockRows = 32;
    // Codes from Wide up are no distances: Wide sends the block's rows to the side area, and the two
    // above it are the two highest values, whose upper bits are MarkBits.
    static constexpr uint16_t Wide = UINT16_MAX - 2;
    static constexpr uint32_t MarkBits = 0xFFFF0000;

    static bool IsMark(uint32_t value) { return value > (MarkBits | Wide); }
    // The value of the row `offset` rows into `block`, were its code `code`.
    uint32_t Value(uint16_t code, size_t block, size_t offset) const
    {
        const uint32_t base = bases_[block];
        if (code < Wide) {
            return base + code;
        }
        return code == Wide ? wide_[base + offset] : MarkBits | code;
    }
    static size_t BlocksFor(size_t rows) { return (rows + BlockRows - 1) / BlockRows; }
    size_t Blocks() const { return bases_.size(); }
    size_t BlockEnd(size_t block) const;
    size_t Decode(size_t block, uint32_t* values) const;
    void SetOutOfReach(size_t row, uint32_t value);
    void Code(size_t block, const uint32_t* values, size_t count);
    void ReleaseWide(size_t block);

    std::vector<uint16_t> codes_;
    // A narrow block's base, or where a wide block's values start in wide_.
    std::vector<uint32_t> bases_;
    std::vector<uint32_t> wide_;
    // Places in wide_ that blocks no longer use, each BlockRows values long.
    std::vector<uint32_t> freeWide_;
};
