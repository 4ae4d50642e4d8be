#include "bot/PhraseTable.h"

#include "bot/FileReplace.h"
#include "bot/LargePages.h"
#include "bot/PhraseFileSource.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"
#include "wire/TextNumbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <ctime>
#include <exception>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files in the order a save writes them; the first one names the save's commit record.
const std::vector<std::string>& BaseFiles()
{
    static const std::vector<std::string> names{"cnt.bt", "f1.bt", "f2.bt"};
    return names;
}

void NotWhole(PhraseBaseLoad& outcome, const std::string& problem)
{
    if (outcome.whole) {
        outcome.whole = false;
        outcome.problem = problem;
    }
}

// A count needs a few dozen bytes at most. A longer first line is no count, and reading no further
// keeps an endless file from stalling the load.
constexpr size_t LongestCountLine = 64;

// The memory the process may fill: the machine's, within the process's own limits.
uint64_t UsableMemory()
{
    uint64_t memory = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    }
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            memory = std::min<uint64_t>(memory, limit.rlim_cur);
        }
    }
    return memory;
}

// The count takes the low 32 bits of the number, as the grid's row count is a 32-bit integer.
int32_t RowsCounted(int64_t written)
{
    return static_cast<int32_t>(static_cast<uint32_t>(written));
}

// A count that cannot be held stops the load before anything is read: a count such as 2000000000
// would take the machine down before it failed, were its empty rows made.
bool CountCanBeHeld(int32_t count)
{
    return count <= 1 || static_cast<uint64_t>(count) * PhraseTable::RowBytes() <= UsableMemory() / 4;
}

// A phrase file becomes its column's buffer, so one larger than half the memory is refused before
// it is read rather than failing (or bringing the machine down) part-way.
size_t LargestPhraseFile()
{
    return static_cast<size_t>(std::min<uint64_t>(UsableMemory() / 2, TextColumn::LargestContent()));
}

std::string TooLargeToRead(const std::string& name)
{
    return WithArgs(BotText("PhraseTable", "%1 is too large to be read"), {name});
}

// A column's lines, handed on a part at a time: a save never holds more of them than one part.
void WriteLines(const TextColumn& column, const ByteSink& put)
{
    constexpr size_t PartBytes = 256 * 1024;
    std::string part;
    part.reserve(PartBytes);
    for (size_t row = 0; row < column.Rows();) {
        part.clear();
        row = column.AppendLines(part, row, PartBytes);
        put(part);
    }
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

// FNV-1a over the lower-cased bytes, so that phrases AnsiSameText calls the same hash the same,
// then mixed so that both ends of the hash are spread: the high bits place an entry, the low ones
// tag it.
uint32_t IndexHash(std::string_view phrase)
{
    const std::array<uint8_t, 256>& lower = LowerBytes();
    uint32_t hash = 2166136261U;
    for (const char c : phrase) {
        hash = (hash ^ lower[static_cast<uint8_t>(c)]) * 16777619U;
    }
    hash ^= hash >> 16;
    hash *= 0x85ebca6bU;
    hash ^= hash >> 13;
    return hash;
}

// The row in an index slot whose row field is `rowBits` wide; -1 for a free slot.
int RowField(uint32_t slot, int rowBits)
{
    return static_cast<int>(slot & ((1U << rowBits) - 1)) - 1;
}

// The flag above that row field: later rows may hold the slot's phrase too.
bool SharedField(uint32_t slot, int rowBits)
{
    return ((slot >> rowBits) & 1U) != 0;
}

// Bits enough for every row number of a table twice as large, plus one, so that a growing table
// seldom has to recode its index; never more than a 32-bit slot can give.
int RowBitsFor(size_t rows)
{
    return std::clamp(static_cast<int>(std::bit_width(2 * rows + 1)), 1, 31);
}

// `why` followed by the local time, as in "not-read-whole-20261213-154500".
std::string SetAsideTag(const char* why)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(why) + stamp;
}

const char* const NotReadWhole = "not-read-whole-";
const char* const ChangedOnDisk = "changed-on-disk-";

std::string NameList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

}  // namespace

bool HoldsPhraseFiles(const std::filesystem::path& dir)
{
    return std::any_of(BaseFiles().begin(), BaseFiles().end(), [&dir](const std::string& name) {
        struct stat info {};
        return ::lstat((dir / name).c_str(), &info) == 0;
    });
}

std::string PhraseBaseLoad::Describe(const std::filesystem::path& baseDir) const
{
    const std::string notWhole = WithArgs(BotText("PhraseTable", "the phrase base in %1 was not read whole (%2); "),
                                          {baseDir.string(), problem});
    if (!moveFailure.empty()) {
        return notWhole + WithArgs(BotText("PhraseTable", "its files stay as they are and no save replaces them "
                                                          "until they can be moved aside (%1)"),
                                   {moveFailure});
    }
    if (movedAside.empty()) {
        return notWhole + BotText("PhraseTable", "its files will be moved aside before the next save");
    }
    return notWhole + WithArgs(BotText("PhraseTable", "its files were kept as %1"), {NameList(movedAside)});
}

std::string PhraseBaseSave::DescribeChangedFiles(const std::filesystem::path& baseDir) const
{
    if (changedAside.empty()) {
        return {};
    }
    return WithArgs(BotText("PhraseTable", "the phrase files in %1 changed on disk since they were loaded or saved; "
                                        "they were kept as %2"),
                    {baseDir.string(), NameList(changedAside)});
}

PhraseTable::PhraseTable() : filesOnDisk_(BaseFiles().size())
{
    ResizeColumns(2);
    phrases_.Set(0, Utf8ToAnsi(BotText("PhraseTable", "Фраза:")));
    replies_.Set(0, Utf8ToAnsi(BotText("PhraseTable", "        Ответ бота :")));
    RebuildIndex();
}

int PhraseTable::RowCount() const
{
    return static_cast<int>(phrases_.Rows());
}

// Both columns or neither.
void PhraseTable::ResizeColumns(size_t rows)
{
    const size_t before = phrases_.Rows();
    phrases_.Resize(rows);
    try {
        replies_.Resize(rows);
    } catch (...) {
        phrases_.Resize(before);
        throw;
    }
}

void PhraseTable::SetRowCount(int count)
{
    count = std::max(count, 1);
    if (count < RowCount()) {
        ResizeColumns(count);
        RebuildIndex();
    } else if (count > RowCount()) {
        const int firstNew = RowCount();
        ResizeColumns(count);
        IndexEmptyRows(firstNew, count - firstNew);
    } else {
        return;
    }
    changed_ = true;
    FitFixedRows();
}

// The fixed rows drop to the count minus one once the count falls to them, and never come back.
void PhraseTable::FitFixedRows()
{
    if (RowCount() <= fixedRows_) {
        fixedRows_ = RowCount() - 1;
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

std::string_view PhraseTable::Cell(int column, int row) const
{
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    if (column == PhraseColumn) {
        return phrases_.Cell(row);
    }
    return column == ReplyColumn ? replies_.Cell(row) : std::string_view();
}

void PhraseTable::SetCell(int column, int row, std::string_view text)
{
    if (row < 0 || row >= RowCount() || (column != PhraseColumn && column != ReplyColumn)) {
        return;
    }
    changed_ = true;
    if (column == ReplyColumn) {
        replies_.Set(row, text);
        return;
    }
    UnindexRow(row);
    try {
        phrases_.Set(row, text);
    } catch (...) {
        IndexRow(row);
        throw;
    }
    IndexRow(row);
}

int PhraseTable::Find(std::string_view phrase) const
{
    return SlotRow(index_[FindSlot(phrase, IndexHash(phrase))]);
}

void PhraseTable::AppendRow()
{
    ResizeColumns(phrases_.Rows() + 1);
    IndexEmptyRows(RowCount() - 1, 1);
    changed_ = true;
}

void PhraseTable::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount() || RowCount() == 1) {
        return;
    }
    UnindexRow(row);
    phrases_.Erase(row);
    replies_.Erase(row);
    // A free slot's row field is 0, never above `row + 1`: the walk needs no test for it and
    // vectorises; the field of a later row is at least 2, so taking one off never borrows.
    const uint32_t rowMask = (1U << rowBits_) - 1;
    const auto deleted = static_cast<uint32_t>(row) + 1;
    for (IndexSlot& slot : index_) {
        slot -= (slot & rowMask) > deleted ? 1 : 0;
    }
    changed_ = true;
    FitFixedRows();
}

// New rows are all empty, so they share one index entry: growing to a million rows costs no lookups.
void PhraseTable::IndexEmptyRows(int firstRow, int rows)
{
    try {
        MakeRoomForRowNumbers();
        AddToIndex(firstRow, rows, IndexHash({}));
    } catch (...) {
        ResizeColumns(firstRow);
        throw;
    }
}

void PhraseTable::IndexRow(int row)
{
    AddToIndex(row, 1, IndexHash(phrases_.Cell(row)));
}

// `rows` rows from `row` on, all holding row `row`'s phrase, whose hash is `hash`.
void PhraseTable::AddToIndex(int row, int rows, uint32_t hash)
{
    if ((indexUsed_ + 1) * 10 > index_.size() * 7) {
        Reindex(2 * (indexUsed_ + 1), rowBits_);
    }
    IndexSlot& slot = index_[FindSlot(phrases_.Cell(row), hash)];
    if (slot == 0) {
        slot = Slot(row, rows > 1, hash);
        ++indexUsed_;
    } else {
        slot = Slot(std::min(SlotRow(slot), row), true, hash);
    }
}

// The row still holds its phrase. A later row of the same phrase leaves the slot as it is; the
// first one hands it to the next row of the phrase, if the slot says there may be one.
void PhraseTable::UnindexRow(int row)
{
    const std::string_view phrase = phrases_.Cell(row);
    const uint32_t hash = IndexHash(phrase);
    const size_t found = FindSlot(phrase, hash);
    if (SlotRow(index_[found]) != row) {
        return;
    }
    if (SlotShared(index_[found])) {
        for (int next = row + 1; next < RowCount(); ++next) {
            if (AnsiSameText(phrases_.Cell(next), phrase)) {
                index_[found] = Slot(next, true, hash);
                return;
            }
        }
    }
    FreeSlot(found);
}

void PhraseTable::RebuildIndex()
{
    const size_t rows = phrases_.Rows();
    index_.clear();
    indexUsed_ = 0;
    // Three fifths full: phrases the operator adds later fill it some way before it must grow.
    Reindex(16 + rows * 5 / 3, RowBitsFor(rows));
    // With the hashes taken first, each insert can fetch the slot of a row some way ahead, so the
    // memory fetches of a large table overlap instead of following one another.
    std::vector<uint32_t> hashes(rows);
    for (size_t row = 0; row < rows; ++row) {
        hashes[row] = IndexHash(phrases_.Cell(row));
    }
    constexpr size_t Ahead = 16;
    for (size_t row = 0; row < rows; ++row) {
        if (row + Ahead < rows) {
            __builtin_prefetch(&index_[Home(hashes[row + Ahead])]);
        }
        AddToIndex(static_cast<int>(row), 1, hashes[row]);
    }
}

// Every row number must fit the slots' row field; a table that outgrew it is recoded.
void PhraseTable::MakeRoomForRowNumbers()
{
    if (static_cast<uint64_t>(RowCount()) >= (uint64_t{1} << rowBits_)) {
        Reindex(index_.size(), RowBitsFor(phrases_.Rows()));
    }
}

// Moves every entry into a new index of `slotCount` slots whose row field is `rowBits` wide; the
// hashes are taken again from the phrases, as a slot keeps only a part of them.
void PhraseTable::Reindex(size_t slotCount, int rowBits)
{
    std::vector<IndexSlot> old;
    old.reserve(slotCount);
    PreferLargePages(old.data(), slotCount * sizeof(IndexSlot));
    old.resize(slotCount);
    old.swap(index_);
    // Nothing below allocates, so a failure leaves the index as it was.
    const int oldRowBits = std::exchange(rowBits_, rowBits);
    for (const IndexSlot entry : old) {
        if (entry == 0) {
            continue;
        }
        const int row = RowField(entry, oldRowBits);
        const uint32_t hash = IndexHash(phrases_.Cell(row));
        size_t slot = Home(hash);
        while (index_[slot] != 0) {
            slot = Next(slot);
        }
        index_[slot] = Slot(row, SharedField(entry, oldRowBits), hash);
    }
}

// Where the probe for a hash starts: its high bits scaled to the size, which need not be a power
// of two.
size_t PhraseTable::Home(uint32_t hash) const
{
    return static_cast<size_t>((static_cast<uint64_t>(hash) * index_.size()) >> 32);
}

size_t PhraseTable::Next(size_t slot) const
{
    return slot + 1 == index_.size() ? 0 : slot + 1;
}

// The slot holding `phrase`, or the free slot where it would go.
size_t PhraseTable::FindSlot(std::string_view phrase, uint32_t hash) const
{
    const Tag tag = TagOf(hash);
    for (size_t slot = Home(hash);; slot = Next(slot)) {
        const IndexSlot entry = index_[slot];
        if (entry == 0 ||
            (((entry ^ tag.bits) & tag.mask) == 0 && AnsiSameText(phrases_.Cell(SlotRow(entry)), phrase))) {
            return slot;
        }
    }
}

// Moves later slots of the same probe run back, so that no lookup stops early at the freed slot.
void PhraseTable::FreeSlot(size_t slot)
{
    index_[slot] = 0;
    --indexUsed_;
    for (size_t next = Next(slot); index_[next] != 0; next = Next(next)) {
        const size_t home = Home(IndexHash(phrases_.Cell(SlotRow(index_[next]))));
        const bool homeInGap = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
        if (!homeInGap) {
            index_[slot] = index_[next];
            index_[next] = 0;
            slot = next;
        }
    }
}

// The hash's low bits, placed above the row field and its Shared bit; the high bits place the slot.
PhraseTable::Tag PhraseTable::TagOf(uint32_t hash) const
{
    const int shift = rowBits_ + 1;
    return Tag{static_cast<uint32_t>(static_cast<uint64_t>(hash) << shift),
               static_cast<uint32_t>(uint64_t{UINT32_MAX} << shift)};
}

PhraseTable::IndexSlot PhraseTable::Slot(int row, bool shared, uint32_t hash) const
{
    return TagOf(hash).bits | static_cast<uint32_t>(shared) << rowBits_ | (static_cast<uint32_t>(row) + 1);
}

int PhraseTable::SlotRow(IndexSlot slot) const
{
    return RowField(slot, rowBits_);
}

bool PhraseTable::SlotShared(IndexSlot slot) const
{
    return SharedField(slot, rowBits_);
}

bool PhraseTable::Changed() const
{
    return changed_;
}

PhraseBaseLoad PhraseTable::Load(const std::filesystem::path& baseDir)
{
    oldFilesInTheWay_ = false;
    changed_ = false;
    std::string failure;
    const bool finished = FinishReplace(baseDir, BaseFiles(), failure);
    // Taken before anything is read: a file changed while it is read shows as changed later on.
    filesOnDisk_ = StampFiles(baseDir, BaseFiles());
    if (!finished) {
        // The set on disk is mixed until the cut-short save is completed; every save tries that first.
        PhraseBaseLoad outcome;
        NotWhole(outcome, failure);
        oldFilesInTheWay_ = true;
        return outcome;
    }
    PhraseBaseLoad outcome = HoldsPhraseFiles(baseDir) ? LoadFrom(PhraseFolder(baseDir)) : PhraseBaseLoad{};
    if (!outcome.whole) {
        oldFilesInTheWay_ =
            !MoveFilesAside(baseDir, BaseFiles(), SetAsideTag(NotReadWhole), outcome.movedAside, failure);
        outcome.moveFailure = oldFilesInTheWay_ ? failure : "";
        if (!oldFilesInTheWay_) {
            // The files read are gone from their places: whatever appears there later is someone else's.
            filesOnDisk_.assign(BaseFiles().size(), FileStamp{});
        }
    }
    return outcome;
}

PhraseBaseLoad PhraseTable::LoadFrom(const PhraseFileSource& files)
{
    PhraseBaseLoad outcome;
    std::string countLine;
    if (!files.FirstLine("cnt.bt", countLine, LongestCountLine)) {
        NotWhole(outcome, files.Unreadable("cnt.bt"));
    } else if (countLine.size() > LongestCountLine) {
        NotWhole(outcome, BotText("PhraseTable", "cnt.bt: its first line is too long for a count"));
    } else {
        LoadRows(files, TextToInt64(countLine), outcome);
    }
    changed_ = false;
    return outcome;
}

// The rows from f1.bt and f2.bt after the count `written` in cnt.bt.
void PhraseTable::LoadRows(const PhraseFileSource& files, int64_t written, PhraseBaseLoad& outcome)
{
    const int32_t count = RowsCounted(written);
    if (!CountCanBeHeld(count)) {
        NotWhole(outcome, WithArgs(BotText("PhraseTable", "cnt.bt: a count of %1 rows cannot be held"),
                                   {std::to_string(count)}));
        return;
    }
    try {
        const bool phrasesRead = LoadPhrases(files, written, outcome);
        outcome.ranToEnd = phrasesRead && LoadRepliesWhileIndexing(files, written, outcome);
        if (!phrasesRead) {
            RebuildIndex();
        }
    } catch (const std::bad_alloc&) {
        // A file beyond what memory holds fails its step like an unreadable file would.
        ResizeColumns(std::max<size_t>(1, std::min(phrases_.Rows(), replies_.Rows())));
        FitFixedRows();
        RebuildIndex();
        NotWhole(outcome, BotText("PhraseTable", "the phrase base does not fit in memory"));
    }
}

// The phrases give the rows, and the replies column follows them. Without f1.bt the count is all
// there is to go by.
bool PhraseTable::LoadPhrases(const PhraseFileSource& files, int64_t written, PhraseBaseLoad& outcome)
{
    if (!LoadColumn(files, "f1.bt", phrases_, written, outcome)) {
        ResizeColumns(static_cast<size_t>(std::max(RowsCounted(written), 1)));
        FitFixedRows();
        return false;
    }
    phrases_.Resize(std::max<size_t>(phrases_.Rows(), 1));
    replies_.Resize(phrases_.Rows());
    return true;
}

// A row for each line of the file: a count that disagrees with the files makes no empty rows of
// its own. A file that opened but could not be read leaves the column empty.
bool PhraseTable::LoadColumn(const PhraseFileSource& files, const std::string& name, TextColumn& column,
                             int64_t count, PhraseBaseLoad& outcome)
{
    std::string content;
    const WholeFileRead read = files.WholeFile(name, content, LargestPhraseFile());
    if (read != WholeFileRead::Read) {
        if (read == WholeFileRead::Failed) {
            column.TakeLines(std::string(), column.Rows());
        }
        NotWhole(outcome, read == WholeFileRead::TooLarge ? TooLargeToRead(name) : files.Unreadable(name));
        return false;
    }
    const size_t lines = column.TakeAllLines(std::move(content), static_cast<size_t>(std::max<int64_t>(count, 0)));
    if (static_cast<int64_t>(lines) != count) {
        NotWhole(outcome, WithArgs(BotText("PhraseTable", "%1 holds %2 lines, cnt.bt says %3"),
                                   {name, std::to_string(lines), std::to_string(count)}));
    }
    return true;
}

// The index needs only the phrases, so a second thread builds it while this one reads the replies.
// A small base is indexed in less time than a thread takes to start.
bool PhraseTable::LoadRepliesWhileIndexing(const PhraseFileSource& files, int64_t count, PhraseBaseLoad& outcome)
{
    constexpr int SmallestBaseIndexedAside = 65536;
    if (RowCount() < SmallestBaseIndexedAside) {
        RebuildIndex();
        const bool read = LoadColumn(files, "f2.bt", replies_, count, outcome);
        TakeRowsOfBothColumns();
        return read;
    }
    std::exception_ptr indexFailure;
    std::thread indexing;
    try {
        indexing = std::thread([this, &indexFailure] {
            try {
                RebuildIndex();
            } catch (...) {
                indexFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        RebuildIndex();
    }
    bool read = false;
    std::exception_ptr loadFailure;
    try {
        read = LoadColumn(files, "f2.bt", replies_, count, outcome);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (indexing.joinable()) {
        indexing.join();
    }
    for (const std::exception_ptr& failure : {indexFailure, loadFailure}) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    TakeRowsOfBothColumns();
    return read;
}

// After the replies are read, the rows are as many as the longer column holds; the phrase rows
// added are empty and share one index entry.
void PhraseTable::TakeRowsOfBothColumns()
{
    const size_t indexed = phrases_.Rows();
    const size_t rows = std::max(indexed, replies_.Rows());
    ResizeColumns(rows);
    if (rows > indexed) {
        IndexEmptyRows(static_cast<int>(indexed), static_cast<int>(rows - indexed));
    }
    FitFixedRows();
}

PhraseBaseSave PhraseTable::Save(const std::filesystem::path& baseDir, const FileOps& ops)
{
    return Write(baseDir, false, ops);
}

PhraseBaseSave PhraseTable::SaveKeepingChangedFiles(const std::filesystem::path& baseDir, const FileOps& ops)
{
    return Write(baseDir, true, ops);
}

PhraseBaseSave PhraseTable::Write(const std::filesystem::path& baseDir, bool keepChangedFiles, const FileOps& ops)
{
    PhraseBaseSave outcome;
    try {
        if (oldFilesInTheWay_) {
            std::vector<std::string> movedAside;
            if (!FinishReplace(baseDir, BaseFiles(), outcome.failure, ops) ||
                !MoveFilesAside(baseDir, BaseFiles(), SetAsideTag(NotReadWhole), movedAside, outcome.failure)) {
                return outcome;
            }
            oldFilesInTheWay_ = false;
        }
        if (keepChangedFiles && !MoveChangedFilesAside(baseDir, outcome, ops)) {
            return outcome;
        }
        outcome.saved = ReplaceFilesAllOrNothing(baseDir, Files(), outcome.failure, ops);
    } catch (const std::bad_alloc&) {
        outcome.failure = BotText("PhraseTable", "out of memory");
    }
    if (outcome.saved) {
        changed_ = false;
        filesOnDisk_ = StampFiles(baseDir, BaseFiles());
    }
    return outcome;
}

// A save cut short is completed first: another program's set is then on disk whole, and changed.
bool PhraseTable::MoveChangedFilesAside(const std::filesystem::path& baseDir, PhraseBaseSave& outcome,
                                        const FileOps& ops)
{
    if (!FinishReplace(baseDir, BaseFiles(), outcome.failure, ops)) {
        return false;
    }
    if (!FilesChangedOnDisk(baseDir)) {
        return true;
    }
    // Something other than a file in a file's place (a folder, a device) is nobody's edit of the
    // base: it stays where it is, and the save is refused on it as it would be anyway.
    return CanReplaceFiles(baseDir, BaseFiles(), outcome.failure) &&
           MoveFilesAside(baseDir, BaseFiles(), SetAsideTag(ChangedOnDisk), outcome.changedAside, outcome.failure);
}

bool PhraseTable::FilesChangedOnDisk(const std::filesystem::path& baseDir) const
{
    return StampFiles(baseDir, BaseFiles()) != filesOnDisk_;
}

std::vector<StreamedFile> PhraseTable::Files() const
{
    return {{BaseFiles()[0], [this](const ByteSink& put) { put(std::to_string(RowCount())); }},
            {BaseFiles()[1], [this](const ByteSink& put) { WriteLines(phrases_, put); }},
            {BaseFiles()[2], [this](const ByteSink& put) { WriteLines(replies_, put); }}};
}

std::vector<FileContent> PhraseTable::Contents() const
{
    std::vector<FileContent> contents;
    for (const StreamedFile& file : Files()) {
        std::string bytes;
        file.write([&bytes](std::string_view part) { bytes.append(part); });
        contents.push_back({file.name, std::move(bytes)});
    }
    return contents;
}
