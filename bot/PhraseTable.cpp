#include "bot/PhraseTable.h"

#include "bot/FileReplace.h"
#include "bot/PhraseFileFormat.h"
#include "common/TextCodec.h"
#include "icq/TextNumbers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <new>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

// Loading puts a blank into the cell of an empty line, and a blank for a NUL byte, as an edit does.
std::string CellFromLine(std::string_view line)
{
    std::string cell = line.empty() ? std::string(" ") : std::string(line);
    std::replace(cell.begin(), cell.end(), '\0', ' ');
    return cell;
}

// The files in the order a save writes them; the first one names the save's commit record.
const std::vector<std::string>& BaseFiles()
{
    static const std::vector<std::string> names{"cnt.bt", "f1.bt", "f2.bt"};
    return names;
}

bool AnyExists(const std::filesystem::path& baseDir)
{
    return std::any_of(BaseFiles().begin(), BaseFiles().end(), [&baseDir](const std::string& name) {
        struct stat info {};
        return ::lstat((baseDir / name).c_str(), &info) == 0;
    });
}

std::string Unreadable(const std::filesystem::path& baseDir, const std::string& name)
{
    struct stat info {};
    return name + (::stat((baseDir / name).c_str(), &info) == 0 ? " cannot be read" : " is missing");
}

void NotWhole(PhraseBaseLoad& outcome, const std::string& problem)
{
    if (outcome.whole) {
        outcome.whole = false;
        outcome.problem = problem;
    }
}

// Empty rows beyond the files' lines are kept as the count asks, but not past a quarter of the
// memory: a count such as 2000000000 would take the machine down before it failed.
bool CountCanBeHeld(int32_t count)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return true;
    }
    const auto memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return count <= 1 || static_cast<uint64_t>(count) * PhraseTable::RowBytes() <= memory / 4;
}

// AnsiLowerCase of every byte, taken once, so that hashing a phrase copies nothing.
const std::array<uint8_t, 256>& LowerBytes()
{
    static const std::array<uint8_t, 256> lower = [] {
        std::string all(256, '\0');
        std::iota(all.begin(), all.end(), '\0');
        const std::string lowered = AnsiLowerCase(all);
        std::array<uint8_t, 256> bytes{};
        std::copy(lowered.begin(), lowered.end(), bytes.begin());
        return bytes;
    }();
    return lower;
}

// FNV-1a over the lower-cased bytes: phrases AnsiSameText calls the same hash the same. 32 bits
// are enough to place an entry, as the index never has more than 2^32 slots.
uint32_t IndexHash(std::string_view phrase)
{
    const std::array<uint8_t, 256>& lower = LowerBytes();
    uint32_t hash = 2166136261U;
    for (const char c : phrase) {
        hash = (hash ^ lower[static_cast<uint8_t>(c)]) * 16777619U;
    }
    return hash;
}

std::string SetAsideTag()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("not-read-whole-") + stamp;
}

}  // namespace

std::string PhraseBaseLoad::Describe(const std::filesystem::path& baseDir) const
{
    std::string line = "the phrase base in " + baseDir.string() + " was not read whole (" + problem + "); ";
    if (!moveFailure.empty()) {
        return line + "its files stay as they are and no save replaces them until they can be moved aside (" +
               moveFailure + ")";
    }
    if (movedAside.empty()) {
        return line + "its files will be moved aside before the next save";
    }
    line += "its files were kept as";
    for (size_t i = 0; i < movedAside.size(); ++i) {
        line += (i == 0 ? " " : ", ") + movedAside[i];
    }
    return line;
}

PhraseTable::PhraseTable() : rows_(2)
{
    rows_[0].phrase = Utf8ToAnsi("Фраза:");
    rows_[0].reply = Utf8ToAnsi("        Ответ бота :");
    RebuildIndex();
}

int PhraseTable::RowCount() const
{
    return static_cast<int>(rows_.size());
}

void PhraseTable::SetRowCount(int count)
{
    count = std::max(count, 1);
    if (count < RowCount()) {
        rows_.resize(count);
        RebuildIndex();
    } else if (count > RowCount()) {
        const int firstNew = RowCount();
        rows_.resize(count);
        IndexEmptyRows(firstNew, count - firstNew);
    }
    if (count <= fixedRows_) {
        fixedRows_ = count - 1;
    }
}

int PhraseTable::FixedRows() const
{
    return fixedRows_;
}

int PhraseTable::PhraseCount() const
{
    return RowCount() - 1;
}

const std::string& PhraseTable::Cell(int column, int row) const
{
    if (row < 0 || row >= RowCount()) {
        return EmptyText();
    }
    if (column == PhraseColumn) {
        return rows_[row].phrase;
    }
    return column == ReplyColumn ? rows_[row].reply : EmptyText();
}

std::string& PhraseTable::CellRef(int column, int row)
{
    return column == PhraseColumn ? rows_[row].phrase : rows_[row].reply;
}

void PhraseTable::SetCell(int column, int row, std::string_view text)
{
    if (row < 0 || row >= RowCount() || (column != PhraseColumn && column != ReplyColumn)) {
        return;
    }
    std::string single(text);
    std::replace_if(single.begin(), single.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
                    ' ');
    if (column == PhraseColumn) {
        UnindexRow(row);
    }
    CellRef(column, row) = std::move(single);
    if (column == PhraseColumn) {
        IndexRow(row);
    }
}

int PhraseTable::Find(std::string_view phrase) const
{
    const size_t slot = FindSlot(phrase, IndexHash(phrase));
    return index_[slot].rows == 0 ? -1 : index_[slot].firstRow;
}

void PhraseTable::AppendRow()
{
    rows_.emplace_back();
    IndexRow(RowCount() - 1);
}

void PhraseTable::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount() || RowCount() == 1) {
        return;
    }
    UnindexRow(row);
    rows_.erase(rows_.begin() + row);
    // A free slot's row is 0, never above `row`: the walk needs no test for it and vectorises.
    for (auto& slot : index_) {
        slot.firstRow -= slot.firstRow > row ? 1 : 0;
    }
    if (RowCount() <= fixedRows_) {
        fixedRows_ = RowCount() - 1;
    }
}

// New rows are all empty, so they share one index entry: growing to a million rows costs no lookups.
void PhraseTable::IndexEmptyRows(int firstRow, int rows)
{
    try {
        AddToIndex(firstRow, rows);
    } catch (...) {
        rows_.resize(firstRow);
        throw;
    }
}

void PhraseTable::IndexRow(int row)
{
    AddToIndex(row, 1);
}

// `rows` rows from `row` on, all holding row `row`'s phrase.
void PhraseTable::AddToIndex(int row, int rows)
{
    if ((indexUsed_ + 1) * 2 > index_.size()) {
        ResizeIndex(indexUsed_ + 1);
    }
    const std::string& phrase = rows_[row].phrase;
    const uint32_t hash = IndexHash(phrase);
    IndexSlot& slot = index_[FindSlot(phrase, hash)];
    if (slot.rows == 0) {
        slot = IndexSlot{row, rows, hash};
        ++indexUsed_;
    } else {
        slot.firstRow = std::min(slot.firstRow, row);
        slot.rows += rows;
    }
}

// The row still holds its phrase; when it was the first of several, the next one takes over.
void PhraseTable::UnindexRow(int row)
{
    const std::string& phrase = rows_[row].phrase;
    const size_t found = FindSlot(phrase, IndexHash(phrase));
    IndexSlot& slot = index_[found];
    if (slot.rows == 0) {
        return;
    }
    if (--slot.rows == 0) {
        FreeSlot(found);
        return;
    }
    if (slot.firstRow != row) {
        return;
    }
    for (int next = row + 1; next < RowCount(); ++next) {
        if (AnsiSameText(rows_[next].phrase, phrase)) {
            slot.firstRow = next;
            return;
        }
    }
}

void PhraseTable::RebuildIndex()
{
    index_.clear();
    indexUsed_ = 0;
    ResizeIndex(rows_.size());
    for (int row = 0; row < RowCount(); ++row) {
        IndexRow(row);
    }
}

// The slot holding `phrase`, or the free slot where it would go.
size_t PhraseTable::FindSlot(std::string_view phrase, uint32_t hash) const
{
    const size_t mask = index_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const IndexSlot& entry = index_[slot];
        if (entry.rows == 0 || (entry.hash == hash && AnsiSameText(rows_[entry.firstRow].phrase, phrase))) {
            return slot;
        }
    }
}

// Moves later slots of the same probe run back, so that no lookup stops early at the freed slot.
void PhraseTable::FreeSlot(size_t slot)
{
    const size_t mask = index_.size() - 1;
    index_[slot] = IndexSlot{};
    --indexUsed_;
    for (size_t next = (slot + 1) & mask; index_[next].rows != 0; next = (next + 1) & mask) {
        const size_t home = index_[next].hash & mask;
        const bool homeInGap = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
        if (!homeInGap) {
            index_[slot] = index_[next];
            index_[next] = IndexSlot{};
            slot = next;
        }
    }
}

void PhraseTable::ResizeIndex(size_t forEntries)
{
    size_t size = 16;
    while (size < forEntries * 2) {
        size *= 2;
    }
    if (size <= index_.size()) {
        return;
    }
    std::vector<IndexSlot> old(size);
    old.swap(index_);
    const size_t mask = size - 1;
    for (const IndexSlot& entry : old) {
        if (entry.rows != 0) {
            size_t slot = entry.hash & mask;
            while (index_[slot].rows != 0) {
                slot = (slot + 1) & mask;
            }
            index_[slot] = entry;
        }
    }
}

PhraseBaseLoad PhraseTable::Load(const std::filesystem::path& baseDir)
{
    PhraseBaseLoad outcome;
    oldFilesInTheWay_ = false;
    std::string failure;
    if (!FinishReplace(baseDir, BaseFiles(), failure)) {
        // The set on disk is mixed until the cut-short save is completed; every save tries that first.
        NotWhole(outcome, failure);
        oldFilesInTheWay_ = true;
        return outcome;
    }
    if (AnyExists(baseDir)) {
        ReadFiles(baseDir, outcome);
    }
    if (!outcome.whole) {
        oldFilesInTheWay_ = !MoveFilesAside(baseDir, BaseFiles(), SetAsideTag(), outcome.movedAside, failure);
        outcome.moveFailure = oldFilesInTheWay_ ? failure : "";
    }
    return outcome;
}

void PhraseTable::ReadFiles(const std::filesystem::path& baseDir, PhraseBaseLoad& outcome)
{
    std::string countLine;
    if (!ReadFirstLine(baseDir / "cnt.bt", countLine)) {
        NotWhole(outcome, Unreadable(baseDir, "cnt.bt"));
        return;
    }
    const int64_t written = TextToInt64(countLine);
    // The count takes the low 32 bits of the number, as the grid's row count is a 32-bit integer.
    const auto count = static_cast<int32_t>(static_cast<uint32_t>(written));
    if (!CountCanBeHeld(count)) {
        NotWhole(outcome, "cnt.bt: a count of " + std::to_string(count) + " rows cannot be held");
        return;
    }
    try {
        SetRowCount(count);
        outcome.ranToEnd = LoadColumn(baseDir, "f1.bt", PhraseColumn, written, outcome) &&
                           LoadColumn(baseDir, "f2.bt", ReplyColumn, written, outcome);
    } catch (const std::bad_alloc&) {
        // A file beyond what memory holds fails its step like an unreadable file would.
        RebuildIndex();
        NotWhole(outcome, "the phrase base does not fit in memory");
    }
}

bool PhraseTable::LoadColumn(const std::filesystem::path& baseDir, const char* name, int column, int64_t count,
                             PhraseBaseLoad& outcome)
{
    std::ifstream in(baseDir / name, std::ios::binary);
    if (!in) {
        NotWhole(outcome, Unreadable(baseDir, name));
        return false;
    }
    for (auto& row : rows_) {
        (column == PhraseColumn ? row.phrase : row.reply).clear();
    }
    std::string content;
    const bool read = ReadRest(in, content);
    if (read) {
        const std::vector<std::string_view> lines = SplitLines(content);
        const size_t filled = std::min(lines.size(), rows_.size());
        for (size_t row = 0; row < filled; ++row) {
            CellRef(column, static_cast<int>(row)) = CellFromLine(lines[row]);
        }
        if (static_cast<int64_t>(lines.size()) != count) {
            NotWhole(outcome, std::string(name) + " holds " + std::to_string(lines.size()) + " lines, cnt.bt says " +
                                  std::to_string(count));
        }
    } else {
        NotWhole(outcome, Unreadable(baseDir, name));
    }
    if (column == PhraseColumn) {
        RebuildIndex();
    }
    return read;
}

PhraseBaseSave PhraseTable::Save(const std::filesystem::path& baseDir, const FileOps& ops)
{
    PhraseBaseSave outcome;
    try {
        if (oldFilesInTheWay_) {
            std::vector<std::string> movedAside;
            if (!FinishReplace(baseDir, BaseFiles(), outcome.failure, ops) ||
                !MoveFilesAside(baseDir, BaseFiles(), SetAsideTag(), movedAside, outcome.failure)) {
                return outcome;
            }
            oldFilesInTheWay_ = false;
        }
        std::string phrases;
        std::string replies;
        for (const auto& row : rows_) {
            AppendLine(phrases, row.phrase);
            AppendLine(replies, row.reply);
        }
        outcome.saved = ReplaceFilesAllOrNothing(baseDir,
                                                 {{"cnt.bt", std::to_string(RowCount())},
                                                  {"f1.bt", std::move(phrases)},
                                                  {"f2.bt", std::move(replies)}},
                                                 outcome.failure, ops);
    } catch (const std::bad_alloc&) {
        outcome.failure = "out of memory";
    }
    return outcome;
}
