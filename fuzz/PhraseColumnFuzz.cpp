// A phrase file's bytes read into one column in memory: the lines written for the column, at once or
// a part at a time, read back as the same cells, also after cells were given other cells' texts
// (which may move the buffer), and rows keep their cells through texts far apart in the buffer and
// rows erased.
#include "bot/TextColumn.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Rows a column may be asked for here: more would only measure the machine's memory.
constexpr size_t kLargestRows = 300;
// A cell that puts the texts written after it beyond the reach of the rows stored before it.
constexpr size_t kFarCell = 70'000;

// Reading puts a blank into the cell of an empty line.
std::string_view Saved(std::string_view cell)
{
    return cell.empty() ? std::string_view(" ") : cell;
}

// Written a part at a time, each part ending at the first line that brings it to `partBytes`, the
// lines join up to the lines written at once; read back, they give a row each.
void ExpectSameAfterWriting(const TextColumn& column, size_t partBytes)
{
    std::string written;
    column.AppendLines(written);
    std::string joined;
    for (size_t row = 0; row < column.Rows();) {
        const size_t next = column.AppendLines(joined, row, joined.size() + partBytes);
        if (next <= row) {
            std::abort();
        }
        row = next;
    }
    if (joined != written) {
        std::abort();
    }
    TextColumn again;
    if (again.TakeAllLines(std::move(written), column.Rows()) != column.Rows() || again.Rows() != column.Rows()) {
        std::abort();
    }
    for (size_t row = 0; row < column.Rows(); ++row) {
        if (again.Cell(row) != Saved(column.Cell(row))) {
            std::abort();
        }
    }
}

std::vector<std::string> Cells(const TextColumn& column)
{
    std::vector<std::string> cells;
    for (size_t row = 0; row < column.Rows(); ++row) {
        cells.emplace_back(column.Cell(row));
    }
    return cells;
}

// A long cell and one written after it, then rows erased one by one at the rows the bytes name.
void ExpectCellsThroughFarTextsAndErases(TextColumn& column, const uint8_t* data, size_t size)
{
    std::vector<std::string> cells = Cells(column);
    if (cells.empty()) {
        return;
    }
    const size_t longRow = data[0] % cells.size();
    cells[longRow] = std::string(kFarCell, 'x');
    column.Set(longRow, cells[longRow]);
    const size_t afterRow = data[1] % cells.size();
    cells[afterRow] = "after";
    column.Set(afterRow, cells[afterRow]);
    for (size_t i = 2; i < size && !cells.empty(); i += 2) {
        const size_t row = data[i] % cells.size();
        column.Erase(row);
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(row));
        if (Cells(column) != cells) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const size_t rows = (data[0] | data[1] << 8) % (kLargestRows + 1);
    TextColumn column;
    column.TakeLines(std::string(reinterpret_cast<const char*>(data + 2), size - 2), rows);
    const size_t partBytes = 1 + data[0] % 64;
    ExpectSameAfterWriting(column, partBytes);
    for (size_t row = 0; row < rows / 2; ++row) {
        column.Set(row, column.Cell(rows - 1 - row));
    }
    ExpectSameAfterWriting(column, partBytes);
    ExpectCellsThroughFarTextsAndErases(column, data, size);
    return 0;
}
