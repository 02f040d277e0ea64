#pragma once
// `DbScarica330`: the catalogue written into a file of layout 4.0, every
// record of the main table (or those in the list of changes) with its
// descendants, its holdings and summaries of its related records. Resumes
// from its checkpoint section "EXPORT330".
//
// As with the 3.0 dump, the console's side (record layer, table plan, export
// dialog, record text services) stands behind CatalogueDump40Source; the job
// owns the walk, the block composition, the file, the questions and the
// checkpoint.

#include <cstdint>
#include <string>
#include <vector>

#include "data/definition/MaskField.h"

namespace kora {

struct Dump40PlanEntry {
    std::string TableName;
    std::string Prefix;
    bool Holdings = false;
    int SubCount = 0;
    int FirstSub = 0;
    int HoldingsEntry = 0; // 0: none
};

// One value of the loaded record, in mask order, area by area.
struct Dump40Value {
    const MaskField* Field = nullptr;
    std::string Value;
};

// A see-also or linked record of the current record.
struct Dump40Related {
    bool Linked = false; // false: see-also
    std::string Prefix;
    std::int32_t Unk = 0;
    std::string Title;
    bool HasHeading = false;
    std::string Heading[3];
};

class CatalogueDump40Source {
public:
    virtual ~CatalogueDump40Source() = default;
    virtual const std::vector<Dump40PlanEntry>& Plan() = 0;
    // The chosen procedure.
    virtual std::string ProcedureKey() = 0;
    virtual std::string ArchiveFile() = 0;
    virtual bool Full() = 0;
    virtual bool Isbd() = 0;
    virtual bool NoPosse() = 0;

    // The walked rows: the main table, or the list of changes, in UNK order.
    virtual std::int64_t RowCount() = 0;
    virtual void FirstRow() = 0;
    virtual bool SeekRowAtLeast(std::int32_t unk) = 0;
    virtual bool RowsAtEnd() = 0;
    virtual void NextRow() = 0;
    virtual std::int32_t RowUnk() = 0;
    virtual bool RowDeleted() = 0;
    // Puts the main set on the row's record; false when it no longer exists.
    virtual bool MainOnRow() = 0;
    // Empties the list of changes after a complete run.
    virtual void PurgeChanges() = 0;

    // An entry's set queried for the current record of its parent entry,
    // on its first record; false when empty.
    virtual bool QueryBelow(int entry, int parentEntry) = 0;
    virtual void FirstRecord(int entry) = 0;
    virtual bool AtEnd(int entry) = 0;
    virtual void MoveNext(int entry) = 0;
    virtual std::int32_t Unk(int entry) = 0;
    // A main-table record that is a child of another main-table record.
    virtual bool IsChildOfMainRecord() = 0;
    // Filter slots 1 to 4, or 5 and 6 for a holdings entry.
    virtual bool PassesFilters(int entry) = 0;

    // Loads the current record; its values by 4.0 tag (display forms when
    // display is on) and its legacy composition into the record tag buffer.
    virtual std::vector<Dump40Value> LoadValues(int entry, bool display) = 0;
    virtual bool Compose(int entry, bool isbdOrDisplay) = 0;
    // The stored value of the current record's field with that field tag;
    // HasFieldTag tells whether the entry's mask has such a field.
    virtual std::string FieldByTag(int entry, const std::string& fieldTag) = 0;
    virtual bool HasFieldTag(int entry, const std::string& fieldTag) = 0;
    virtual std::vector<Dump40Related> Related(int entry) = 0;
    // The record text services for the card text of tag 1002 (ISBD): the
    // record card of the composed record in text form (lines joined by ESC
    // "l"); the holdings line of the current holdings record; the holdings
    // text of the lines joined by character 255, as a text block.
    virtual std::string LayoutCard(int entry) = 0;
    virtual std::string PosseLine(int holdingsEntry) = 0;
    virtual std::string HoldingsText(const std::string& posseLines) = 0;
};

void DbScarica330(CatalogueDump40Source& source);

} // namespace kora
