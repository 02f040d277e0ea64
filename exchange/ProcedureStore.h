#pragma once
// The import, export and merge procedures of the database INI: the list
// sections [ImportParms], [ExportParms] and [MergeParms], and for each
// procedure "<key> Files" with "<key> Fields", "<key> Filters" and
// "<key> Valids" as its kind has them. Fields are stored by name; the mask
// of the record set (and for export that of the holdings set) is the only
// dictionary between names and mask indexes.
//
// Sections are read whole, however long. A save rewrites what the
// procedures hold and carries through unchanged every key it does not
// know; merge procedures of other tables keep their stored rows.

#include <optional>
#include <string>
#include <vector>

#include "common/IniProfile.h"
#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"

namespace kora {

enum class ProcKind { Merge, Import, Export };

// What the rows of a kind are resolved against.
struct ProcDictionary {
    MaskCollection* Record = nullptr;
    MaskCollection* Holdings = nullptr; // export: slots 5 and 6
    std::string TableName;              // merge: the current table + "_MAIN"
};

// The list section of a kind and the list key of procedure i (from 1).
std::string ProcListSection(ProcKind kind);
std::string ProcListKey(ProcKind kind, const ProcParms& procedure, int i);

// The defaults of a new procedure of the kind.
ProcParms DefaultProcedure(ProcKind kind, const std::string& tableName = {});

// Reads the procedures in file order; a list key with an empty value is
// skipped. A filter or criterion naming a field the mask lacks, or a row
// without its commas, raises 32000 (a number beyond its range 6); the
// procedures read before it are in loaded. Merge procedures of other
// tables are not resolved (Resolved false, their rows as stored).
std::vector<ProcParms> LoadProcedures(ProcKind kind, const ProcDictionary& dictionary,
                                      const IniProfile& profile,
                                      std::vector<ProcParms>* loaded = nullptr);

// Writes the whole list in one write of the file: old list keys emptied,
// the procedures under their list key by position (their Key is set to
// it). A criterion whose word ranges leave a word count uncovered is
// refused (32000) before anything is written.
void SaveProcedures(ProcKind kind, std::vector<ProcParms>& procedures,
                    const ProcDictionary& dictionary, const IniProfile& profile);

// The text of a filter row and of a criterion, and their reading back.
// numbersAsIndexes: a slot holding a plain number is the index itself (merge).
std::string FilterRowText(const ProcFilter& row, MaskCollection& recordFields,
                          MaskCollection* holdingsFields);
ProcFilter ParseFilterRow(const std::string& text, MaskCollection& recordFields,
                          MaskCollection* holdingsFields, bool numbersAsIndexes = false);
std::string ValidText(const ProcValid& valid, MaskCollection& fields);
ProcValid ParseValid(const std::string& text, MaskCollection& fields);

// Why a criterion's word ranges cannot be stored, and which box is wrong
// (0 to 2 the range boxes, 3 to 5 the percentage boxes); nothing when they
// can. Besides each row's own bounds, every word count from 1 up must fall
// into one range, or the run would stop on a title that fits none.
struct RangeProblem {
    std::string Message;
    int Box = 0;
};
std::optional<RangeProblem> CheckValidRanges(const ProcValid& valid);

// The export procedures (the dump jobs' and the export dialog's form).
inline std::vector<ProcParms> LoadExportProcedures(MaskCollection& recordFields,
                                                   MaskCollection* holdingsFields,
                                                   const IniProfile& profile,
                                                   std::vector<ProcParms>* loaded = nullptr) {
    return LoadProcedures(ProcKind::Export, {&recordFields, holdingsFields, {}}, profile, loaded);
}
inline void SaveExportProcedures(std::vector<ProcParms>& procedures, MaskCollection& recordFields,
                                 MaskCollection* holdingsFields, const IniProfile& profile) {
    SaveProcedures(ProcKind::Export, procedures, {&recordFields, holdingsFields, {}}, profile);
}

// The list the open procedure dialog works on: element 0 the working copy,
// then the stored procedures of its kind in reading order.
std::vector<ProcParms>& ProcedureList();

} // namespace kora
