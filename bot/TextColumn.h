#pragma once

#include "bot/RowStarts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The texts of one column of the phrase table, packed: every cell is a NUL-ended run of bytes in
// one buffer and a row keeps only where its run starts, so a million rows cost the bytes of their
// texts and about two bytes each. A loaded file becomes the buffer itself, each line moved left
// over the line ends before it so that one NUL ends it. A changed cell's text goes to the end of
// the buffer; the buffer is packed again once the texts no longer used outweigh those in use. A
// cell is one line: it never holds CR, LF or NUL.
class TextColumn {
public:
    // What one row takes, its text aside.
    static constexpr size_t RowBytes() { return RowStarts::RowBytes(); }

    size_t Rows() const;
    // `row` must be below Rows(). The view holds until the column is next changed.
    std::string_view Cell(size_t row) const;
    // CR, LF and NUL bytes of `text` become blanks.
    void Set(size_t row, std::string_view text);
    // Rows added are empty.
    void Resize(size_t rows);
    void Erase(size_t row);

    // The column becomes `rows` rows holding the lines of `content` (the bytes of a phrase file),
    // split at CR LF, CR or LF, a missing final line end accepted; rows beyond the lines are empty.
    // An empty line gives a blank and a NUL byte a blank, as an edit would. Returns how many lines
    // `content` holds. Throws std::bad_alloc for a content beyond what a column can address.
    size_t TakeLines(std::string&& content, size_t rows);
    // The same, but the column gets a row for every line the content holds. `expectedRows` only
    // sizes what is set aside for the row starts ahead.
    size_t TakeAllLines(std::string&& content, size_t expectedRows);
    // The most bytes a content taken may hold.
    static constexpr size_t LargestContent() { return Blank - 1; }
    // Every cell followed by CR LF, from row 0 on.
    void AppendLines(std::string& out) const;
    // The same from `firstRow` on, but only until `out` holds `enough` bytes or more: a part of the
    // lines, for writing them out a part at a time. Returns the row the next part starts at.
    size_t AppendLines(std::string& out, size_t firstRow, size_t enough) const;

private:
    // Row starts that name the two texts with no run in the buffer.
    static constexpr uint32_t Empty = UINT32_MAX;
    static constexpr uint32_t Blank = UINT32_MAX - 1;

    size_t Take(std::string&& content, size_t rows, size_t expectedRows);
    size_t PackLines(std::string& content, size_t rows);
    void Release(size_t row);
    void PackIfWasteful();

    std::string text_;
    RowStarts starts_;
    // Bytes of text_ that no cell uses.
    size_t unused_ = 0;
};
