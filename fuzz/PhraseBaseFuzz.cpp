// The phrase base loader: the input becomes cnt.bt, f1.bt and f2.bt (any of them may be missing);
// what loads is saved and loaded again and must come back equal.
#include "bot/PhraseTable.h"
#include "icq/TextNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Rows that a count may ask for here: more would only measure the machine's memory.
constexpr int64_t kLargestCount = 5000;

// A fresh folder per run, in memory where there is one, so that saving costs no disk flushes.
fs::path Folder(const char* name)
{
    static const fs::path root = [] {
        std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/parrox-fuzz-XXXXXX");
        return fs::path(::mkdtemp(pattern.data()));
    }();
    const fs::path folder = root / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void WriteIf(bool present, const fs::path& file, std::string_view bytes)
{
    if (present) {
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

    const fs::path first = Folder("first");
    WriteIf(present & 1, first / "cnt.bt", count);
    WriteIf(present & 2, first / "f1.bt", phrases);
    WriteIf(present & 4, first / "f2.bt", replies);
    PhraseTable loaded;
    loaded.Load(first);

    const fs::path second = Folder("second");
    if (!loaded.Save(second).saved) {
        std::abort();
    }
    PhraseTable again;
    if (!again.Load(second).whole || again.RowCount() != loaded.RowCount()) {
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
