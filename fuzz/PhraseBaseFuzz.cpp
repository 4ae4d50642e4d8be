// The phrase base loader: the input becomes cnt.bt, f1.bt and f2.bt (any of them may be missing);
// what loads is turned into the bytes a save writes, loaded again, and must come back equal. The
// files stay in memory: the loader reads them through the same steps as from the data folder.
#include "bot/PhraseFileSource.h"
#include "bot/PhraseTable.h"
#include "wire/TextNumbers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Rows that a count may ask for here (without f1.bt the count gives the rows): more would only
// measure the machine's memory.
constexpr int64_t kLargestCount = 5000;

void AddIf(bool present, const char* name, std::string_view bytes, std::vector<FileContent>& files)
{
    if (present) {
        files.push_back({name, std::string(bytes)});
    }
}

// Loading puts a blank into the cell of an empty line, so the first load's empty cells come back so.
std::string_view Saved(std::string_view cell)
{
    return cell.empty() ? " " : cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    const uint8_t present = data[0];
    const size_t countLength = std::min<size_t>(data[1] % 16, size - 4);
    const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string_view count = rest.substr(0, countLength);
    const size_t phrasesLength = std::min<size_t>(data[2] | data[3] << 8, rest.size() - countLength);
    const std::string_view phrases = rest.substr(countLength, phrasesLength);
    const std::string_view replies = rest.substr(countLength + phrasesLength);
    // The rows as the loader takes them: the low 32 bits of the number, so a negative count can ask
    // for many.
    if (static_cast<int32_t>(static_cast<uint32_t>(TextToInt64(count))) > kLargestCount) {
        return 0;
    }

    std::vector<FileContent> files;
    AddIf(present & 1, "cnt.bt", count, files);
    AddIf(present & 2, "f1.bt", phrases, files);
    AddIf(present & 4, "f2.bt", replies, files);
    PhraseTable loaded;
    loaded.LoadFrom(PhraseFileBytes(std::move(files)));

    PhraseTable again;
    if (!again.LoadFrom(PhraseFileBytes(loaded.Contents())).whole || again.RowCount() != loaded.RowCount()) {
        std::abort();
    }
    for (int row = 0; row < loaded.RowCount(); ++row) {
        for (const int column : {PhraseTable::PhraseColumn, PhraseTable::ReplyColumn}) {
            if (again.Cell(column, row) != Saved(loaded.Cell(column, row))) {
                std::abort();
            }
        }
    }
    return 0;
}
