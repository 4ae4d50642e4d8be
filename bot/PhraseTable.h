#pragma once

#include "bot/FileReplace.h"
#include "bot/FileStamps.h"
#include "bot/TextColumn.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class PhraseFileSource;

// The bot's phrase base: an ordered table of (phrase, reply) rows of Windows-1251 byte strings.
// Row 0 is the header row; rows 1 .. RowCount() - 1 are the entries. The grid shows it through
// PhraseTableModel; the responder and the dialogs use it directly.
//
// Lookup of a phrase goes through an index from the lower-cased phrase to its first row, kept up
// to date by every edit, so that an incoming message costs the same at a million rows as at ten.
//
// The table knows whether it was edited since it was loaded or saved, and how the files on disk
// looked then, so that its owner can save only a table it changed and a save can keep files that
// someone else changed in the meantime. A reload goes into a fresh table, which its owner moves in
// only when the load was whole: the table in use stays as it is otherwise.
struct PhraseBaseLoad {
    // All three files were read (the count label is refreshed only then).
    bool ranToEnd = false;
    // False when a base was on disk and was not read whole: a file missing or unreadable while
    // another exists, a count that cannot be held or that disagrees with the files, or a save
    // that cannot be completed. `problem` says why, `movedAside` where the files went.
    bool whole = true;
    std::string problem;
    std::vector<std::string> movedAside;
    // Why the files could not be moved aside (they then stay in place and no save overwrites them).
    std::string moveFailure;

    // One line for the operator: what was not read and where the files are now.
    std::string Describe(const std::filesystem::path& baseDir) const;
};

struct PhraseBaseSave {
    bool saved = false;
    std::string failure;
    // The files that SaveKeepingChangedFiles found changed on disk and moved aside before saving
    // (NAME.changed-on-disk-YYYYMMDD-HHMMSS): their new names. They stay moved when the save fails.
    std::vector<std::string> changedAside;

    // One line for the operator: which files changed on disk and where they are now; empty when
    // none were moved aside.
    std::string DescribeChangedFiles(const std::filesystem::path& baseDir) const;
};

// Whether any of the three phrase files stands in `dir`, whatever its kind: the loader starts an
// empty base only where none does.
bool HoldsPhraseFiles(const std::filesystem::path& dir);

class PhraseTable {
public:
    static constexpr int PhraseColumn = 0;
    static constexpr int ReplyColumn = 1;

    // The state before anything is loaded: the header row with its two captions and one empty
    // entry row; one fixed row.
    PhraseTable();

    // What one row takes in memory at most, its texts aside: where they start and its share of the index.
    static constexpr size_t RowBytes() { return 2 * TextColumn::RowBytes() + 2 * sizeof(IndexSlot); }

    int RowCount() const;
    // Fewer than one row gives one row; rows added are empty, rows removed are dropped. When the
    // count falls to the number of fixed rows or below, the fixed rows drop to the count minus one
    // (and never come back).
    void SetRowCount(int count);
    int FixedRows() const;
    // What the count label shows when it is refreshed: RowCount() - 1. The label reads "0" until
    // a load runs to its end, and is refreshed after every add attempt and every delete.
    int PhraseCount() const;

    // An empty text for a cell outside the table. The view holds until the table is next changed.
    std::string_view Cell(int column, int row) const;
    // A CR, LF or NUL byte in `text` becomes a blank, so a stored row can never split or end its
    // file early. A cell outside the table is left alone.
    void SetCell(int column, int row, std::string_view text);

    // The first row, from row 0 upward, whose phrase equals `phrase` whole and ignoring case by
    // Unicode rules; -1 when none does.
    int Find(std::string_view phrase) const;

    // Adds an empty last row.
    void AppendRow();
    // Rows below `row` move up by one; the count shrinks within the lower bound of SetRowCount
    // (the only row of a one-row table stays as it is). A row outside the table is ignored.
    void DeleteRow(int row);

    // A cell written, a row appended or deleted or the row count set since the table was made,
    // last loaded or last saved. A load, whole or not, and a save that succeeded clear it.
    bool Changed() const;

    // Fills the table from cnt.bt, f1.bt and f2.bt in `baseDir`, first completing or undoing a
    // save that was cut short. Only regular files are read. Gives up at the first file that cannot
    // be opened or read, keeping what the earlier steps did. The rows are as many as the lines that
    // f1.bt and f2.bt hold, whatever cnt.bt says; without f1.bt, as many as cnt.bt says. A base
    // that was on disk but not read whole is moved aside (each file to
    // NAME.not-read-whole-YYYYMMDD-HHMMSS) so that no save can overwrite it; when that fails,
    // every save first retries it and fails while it cannot. Remembers how the files looked on
    // disk before they were read (see FilesChangedOnDisk).
    PhraseBaseLoad Load(const std::filesystem::path& baseDir);
    // Load's reading step alone: fills the table from the three files as `files` gives them,
    // giving up as Load does. Nothing is completed, moved aside or remembered for a later save.
    PhraseBaseLoad LoadFrom(const PhraseFileSource& files);
    // Writes the three files all-or-nothing (see ReplaceFilesAllOrNothing), each as it streams
    // out of the table: after a failure or a crash at any instant the next load finds the old set
    // or the new one whole. Remembers how the new files look on disk.
    PhraseBaseSave Save(const std::filesystem::path& baseDir, const FileOps& ops = {});
    // The same, but when the base files in `baseDir` changed on disk since this table last loaded
    // or saved them (FilesChangedOnDisk, after a save that was cut short is completed), they are
    // first moved aside as NAME.changed-on-disk-YYYYMMDD-HHMMSS and named in the result's
    // changedAside. While they cannot be moved, nothing is saved.
    PhraseBaseSave SaveKeepingChangedFiles(const std::filesystem::path& baseDir, const FileOps& ops = {});
    // Whether the base files in `baseDir` are not as this table last loaded or saved them: written,
    // replaced, created or removed since by someone else. Compares each file's device, inode, size
    // and modification time. Before any load or save, a base file that is there counts as changed.
    bool FilesChangedOnDisk(const std::filesystem::path& baseDir) const;
    // The bytes a save writes: cnt.bt, f1.bt and f2.bt, in that order.
    std::vector<FileContent> Contents() const;

private:
    // One slot of the index in 32 bits, 0 when free. The low `rowBits_` bits hold the first row
    // of the phrases equal to the slot's ignoring case, plus one; the bit above says whether later
    // rows may hold them too; the bits above that are a tag from the phrase's hash, so that a probe
    // compares texts only when the tags agree.
    using IndexSlot = uint32_t;
    struct Tag {
        uint32_t bits;
        uint32_t mask;
    };

    void ResizeColumns(size_t rows);
    void LoadRows(const PhraseFileSource& files, int64_t written, PhraseBaseLoad& outcome);
    bool LoadPhrases(const PhraseFileSource& files, int64_t written, PhraseBaseLoad& outcome);
    bool LoadColumn(const PhraseFileSource& files, const std::string& name, TextColumn& column, int64_t count,
                    PhraseBaseLoad& outcome);
    bool LoadRepliesWhileIndexing(const PhraseFileSource& files, int64_t count, PhraseBaseLoad& outcome);
    void TakeRowsOfBothColumns();
    void FitFixedRows();
    PhraseBaseSave Write(const std::filesystem::path& baseDir, bool keepChangedFiles, const FileOps& ops);
    bool MoveChangedFilesAside(const std::filesystem::path& baseDir, PhraseBaseSave& outcome, const FileOps& ops);
    std::vector<StreamedFile> Files() const;
    void IndexRow(int row);
    void IndexEmptyRows(int firstRow, int rows);
    void AddToIndex(int row, int rows, uint32_t hash);
    void UnindexRow(int row);
    void RebuildIndex();
    void MakeRoomForRowNumbers();
    void Reindex(size_t slotCount, int rowBits);
    size_t FindSlot(std::string_view phrase, uint32_t hash) const;
    void FreeSlot(size_t slot);
    size_t Home(uint32_t hash) const;
    size_t Next(size_t slot) const;
    IndexSlot Slot(int row, bool shared, uint32_t hash) const;
    int SlotRow(IndexSlot slot) const;
    bool SlotShared(IndexSlot slot) const;
    Tag TagOf(uint32_t hash) const;

    TextColumn phrases_;
    TextColumn replies_;
    int fixedRows_ = 1;
    // Open addressing with linear probing, keyed by the phrase of each slot's first row: the index
    // holds row numbers only, no copies of the texts. At most seven tenths of it are used.
    std::vector<IndexSlot> index_;
    size_t indexUsed_ = 0;
    int rowBits_ = 1;
    // The files on disk hold a base that was not read whole and are still in the way of a save.
    bool oldFilesInTheWay_ = false;
    bool changed_ = false;
    // The base files as this table last loaded or saved them; none before that.
    std::vector<FileStamp> filesOnDisk_;
};
