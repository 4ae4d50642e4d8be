#include "bot/PhraseTable.h"

#include "bot/FileReplace.h"
#include "bot/PhraseFileFormat.h"
#include "common/TextCodec.h"
#include "icq/TextNumbers.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <new>

namespace {

const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

// Loading puts a blank into the cell of an empty line.
std::string CellFromLine(std::string_view line)
{
    return line.empty() ? std::string(" ") : std::string(line);
}

}  // namespace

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
    const auto found = index_.find(AnsiLowerCase(phrase));
    return found == index_.end() ? -1 : found->second.firstRow;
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
    for (auto& [phrase, entry] : index_) {
        if (entry.firstRow > row) {
            --entry.firstRow;
        }
    }
    if (RowCount() <= fixedRows_) {
        fixedRows_ = RowCount() - 1;
    }
}

// New rows are all empty, so they share one index entry: growing to a million rows costs no lookups.
void PhraseTable::IndexEmptyRows(int firstRow, int rows)
{
    try {
        auto [entry, added] = index_.try_emplace(std::string(), IndexEntry{firstRow, rows});
        if (!added) {
            entry->second.firstRow = std::min(entry->second.firstRow, firstRow);
            entry->second.rows += rows;
        }
    } catch (...) {
        rows_.resize(firstRow);
        throw;
    }
}

void PhraseTable::IndexRow(int row)
{
    auto [entry, added] = index_.try_emplace(AnsiLowerCase(rows_[row].phrase), IndexEntry{row, 1});
    if (!added) {
        entry->second.firstRow = std::min(entry->second.firstRow, row);
        ++entry->second.rows;
    }
}

// The row still holds its phrase; when it was the first of several, the next one takes over.
void PhraseTable::UnindexRow(int row)
{
    const auto entry = index_.find(AnsiLowerCase(rows_[row].phrase));
    if (entry == index_.end()) {
        return;
    }
    if (--entry->second.rows == 0) {
        index_.erase(entry);
        return;
    }
    if (entry->second.firstRow != row) {
        return;
    }
    for (int next = row + 1; next < RowCount(); ++next) {
        if (AnsiSameText(rows_[next].phrase, entry->first)) {
            entry->second.firstRow = next;
            return;
        }
    }
}

void PhraseTable::RebuildIndex()
{
    index_.clear();
    index_.reserve(rows_.size());
    for (int row = 0; row < RowCount(); ++row) {
        IndexRow(row);
    }
}

bool PhraseTable::Load(const std::filesystem::path& baseDir)
{
    std::string countLine;
    if (!ReadFirstLine(baseDir / "cnt.bt", countLine)) {
        return false;
    }
    // The count takes the low 32 bits of the number, as the grid's row count is a 32-bit integer.
    const auto count = static_cast<int32_t>(static_cast<uint32_t>(TextToInt64(countLine)));
    try {
        SetRowCount(count);
        return LoadColumn(baseDir / "f1.bt", PhraseColumn) && LoadColumn(baseDir / "f2.bt", ReplyColumn);
    } catch (const std::bad_alloc&) {
        // A count or a file beyond what memory holds fails its step like an unreadable file would.
        RebuildIndex();
        return false;
    }
}

bool PhraseTable::LoadColumn(const std::filesystem::path& file, int column)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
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
    }
    if (column == PhraseColumn) {
        RebuildIndex();
    }
    return read;
}

bool PhraseTable::Save(const std::filesystem::path& baseDir) const
{
    try {
        std::string phrases;
        std::string replies;
        for (const auto& row : rows_) {
            AppendLine(phrases, row.phrase);
            AppendLine(replies, row.reply);
        }
        return ReplaceFilesAllOrNothing(baseDir, {{"cnt.bt", std::to_string(RowCount())},
                                                  {"f1.bt", std::move(phrases)},
                                                  {"f2.bt", std::move(replies)}});
    } catch (const std::bad_alloc&) {
        return false;
    }
}
