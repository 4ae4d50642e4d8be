// A phrase file's bytes read into one column in memory: the lines written for the column read back
// as the same cells, also after cells were given other cells' texts (which may move the buffer).
#include "bot/TextColumn.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Rows a column may be asked for here: more would only measure the machine's memory.
constexpr size_t kLargestRows = 300;

// Reading puts a blank into the cell of an empty line.
std::string_view Saved(std::string_view cell)
{
    return cell.empty() ? std::string_view(" ") : cell;
}

void ExpectSameAfterWriting(const TextColumn& column)
{
    std::string written;
    column.AppendLines(written);
    TextColumn again;
    if (again.TakeLines(std::move(written), column.Rows()) != column.Rows()) {
        std::abort();
    }
    for (size_t row = 0; row < column.Rows(); ++row) {
        if (again.Cell(row) != Saved(column.Cell(row))) {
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
    ExpectSameAfterWriting(column);
    for (size_t row = 0; row < rows / 2; ++row) {
        column.Set(row, column.Cell(rows - 1 - row));
    }
    ExpectSameAfterWriting(column);
    return 0;
}
