#include "bot/TextColumn.h"

#include "bot/LargePages.h"
#include "bot/PhraseFileFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

namespace {

// Packing below this much waste would cost more than the bytes it returns.
constexpr size_t SmallestWasteToPack = 64 * 1024;

bool EndsLine(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Moves a line of `length` bytes to `to`, at or before it, and ends it with a NUL; an empty line
// takes no bytes. Returns the bytes it now takes.
size_t MoveLine(char* to, const char* from, size_t length)
{
    if (length == 0) {
        return 0;
    }
    std::memmove(to, from, length);
    to[length] = '\0';
    return length + 1;
}

}  // namespace

size_t TextColumn::Rows() const
{
    return starts_.Size();
}

std::string_view TextColumn::Cell(size_t row) const
{
    const uint32_t start = starts_.Get(row);
    if (start >= Blank) {
        return start == Empty ? std::string_view() : std::string_view(" ");
    }
    return std::string_view(text_.data() + start);
}

void TextColumn::Set(size_t row, std::string_view text)
{
    // A cell of this column given as the text would move when the buffer grows.
    const std::less<const char*> before;
    if (!text.empty() && !before(text.data(), text_.data()) && before(text.data(), text_.data() + text_.size())) {
        Set(row, std::string(text));
        return;
    }
    const size_t start = text_.size();
    // Every start must stay below the two reserved ones.
    if (!text.empty() && start + text.size() >= Blank) {
        throw std::bad_alloc();
    }
    if (!text.empty()) {
        text_.reserve(start + text.size() + 1);
        text_.append(text);
        std::replace_if(text_.begin() + static_cast<std::ptrdiff_t>(start), text_.end(), EndsLine, ' ');
        text_.push_back('\0');
    }
    Release(row);
    starts_.Set(row, text.empty() ? Empty : static_cast<uint32_t>(start));
    PackIfWasteful();
}

void TextColumn::Resize(size_t rows)
{
    for (size_t row = rows; row < Rows(); ++row) {
        Release(row);
    }
    starts_.Resize(rows, Empty);
    PackIfWasteful();
}

void TextColumn::Erase(size_t row)
{
    Release(row);
    starts_.Erase(row);
    PackIfWasteful();
}

size_t TextColumn::TakeLines(std::string&& content, size_t rows)
{
    size_t lines = 0;
    try {
        lines = Take(std::move(content), rows, rows);
    } catch (...) {
        starts_.Resize(rows, Empty);
        throw;
    }
    starts_.Resize(rows, Empty);
    return lines;
}

size_t TextColumn::TakeAllLines(std::string&& content, size_t expectedRows)
{
    // A line takes at least one byte, so no content holds more lines than bytes.
    const size_t reserved = std::min(expectedRows, content.size());
    return Take(std::move(content), SIZE_MAX, reserved);
}

// The first `rows` lines of `content` become the column's rows; on a failure the column is left
// without rows or texts.
size_t TextColumn::Take(std::string&& content, size_t rows, size_t expectedRows)
{
    if (content.size() > LargestContent()) {
        throw std::bad_alloc();
    }
    // The NUL ends a last line that has no line end.
    content.push_back('\0');
    // The starts are built again in the memory they hold: new memory would be faulted in again.
    starts_.Reserve(expectedRows);
    starts_.Clear();
    size_t lines = 0;
    try {
        lines = PackLines(content, rows);
    } catch (...) {
        // Only a wide block's values can fail to find memory here.
        text_ = std::string();
        unused_ = 0;
        starts_.Clear();
        throw;
    }
    text_ = std::move(content);
    unused_ = 0;
    ReleasePages(text_.data() + text_.size() + 1, text_.capacity() - text_.size());
    return lines;
}

// Each line of `content` (NUL-ended) moves left over the line ends before it, so that the content
// ends up holding the first `rows` cells alone, each ended by one NUL; their starts go to starts_.
// Returns how many lines the content held.
size_t TextColumn::PackLines(std::string& content, size_t rows)
{
    char* const bytes = content.data();
    const size_t size = content.size() - 1;
    // Starts go to starts_ a few hundred at a time, which codes whole blocks in one pass.
    std::array<uint32_t, 256> pending{};
    size_t waiting = 0;
    size_t lines = 0;
    size_t packed = 0;
    for (size_t begin = 0; begin < size;) {
        size_t end = begin;
        for (; end < size; ++end) {
            // Nearly every byte is above CR, so one comparison passes it.
            if (static_cast<unsigned char>(bytes[end]) > '\r') {
                continue;
            }
            if (bytes[end] == '\r' || bytes[end] == '\n') {
                break;
            }
            bytes[end] = bytes[end] == '\0' ? ' ' : bytes[end];
        }
        const bool pair = bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n';
        if (lines < rows) {
            pending[waiting++] = end == begin ? Blank : static_cast<uint32_t>(packed);
            if (waiting == pending.size()) {
                starts_.Append(pending.data(), waiting);
                waiting = 0;
            }
            packed += MoveLine(bytes + packed, bytes + begin, end - begin);
        }
        ++lines;
        begin = end + (pair ? 2 : 1);
    }
    starts_.Append(pending.data(), waiting);
    content.resize(packed);
    return lines;
}

void TextColumn::AppendLines(std::string& out) const
{
    out.reserve(out.size() + text_.size() - unused_ + 2 * Rows());
    AppendLines(out, 0, SIZE_MAX);
}

size_t TextColumn::AppendLines(std::string& out, size_t firstRow, size_t enough) const
{
    size_t row = firstRow;
    for (; row < Rows() && out.size() < enough; ++row) {
        AppendLine(out, Cell(row));
    }
    return row;
}

// The row's run, if it has one, is no longer used.
void TextColumn::Release(size_t row)
{
    if (starts_.Get(row) < Blank) {
        unused_ += Cell(row).size() + 1;
    }
}

void TextColumn::PackIfWasteful()
{
    if (unused_ < SmallestWasteToPack || unused_ < text_.size() / 2) {
        return;
    }
    std::string packed;
    packed.reserve(text_.size() - unused_);
    // Cells put back in row order code every block of starts narrow again.
    RowStarts starts;
    starts.Reserve(Rows());
    for (size_t row = 0; row < Rows(); ++row) {
        const uint32_t start = starts_.Get(row);
        if (start >= Blank) {
            starts.Append(start);
            continue;
        }
        const std::string_view cell(text_.data() + start);
        starts.Append(static_cast<uint32_t>(packed.size()));
        packed.append(cell.data(), cell.size() + 1);
    }
    text_ = std::move(packed);
    starts_ = std::move(starts);
    unused_ = 0;
}
