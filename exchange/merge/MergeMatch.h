#pragma once
// The comparison archive of a merge and the search of a catalogue record in
// it: the identity criteria of the procedure, each through one sorted-key
// index pair of the archive, give the archive records that are the same
// work (the candidates).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"
#include "maintenance/formats/ArchiveFile.h"
#include "maintenance/formats/BitIndexCalls.h"

namespace kora {

// The archive's base path: the procedure's path with everything from the
// first "." of its file name on dropped (a "." in a folder name stays).
std::string MergeArchiveBase(const std::string& archiveFile);

// The files of an open comparison archive, kept open for the whole run.
struct MergeArchive {
    std::string Base;
    ArchiveFile Dbi;
    ArchiveFile Dbr;
    ArchiveFile HoldI;
    ArchiveFile HoldL;
    ArchiveFile Dbg;
    std::string KeyTable;
    std::int32_t RecordCount = 0;
    bool Holdings = false;
    // One index pair per identity criterion, in the procedure's order.
    std::vector<std::unique_ptr<ArchiveFile>> CriterionI;
    std::vector<std::unique_ptr<ArchiveFile>> CriterionL;
};

// Opens every file the run reads. The first that cannot be opened raises
// 32000 "Impossibile accedere al db di confronto <path>." with the reason.
void OpenMergeArchive(const ProcParms& procedure, bool holdings, MergeArchive& archive);

// Adds to set the postings of key (prefix: of every key beginning with it);
// true when at least one key matched. Errors are saved under "IndexFind"
// and raised.
bool IndexFind(const std::string& key, bool prefix, ArchiveFile& indexI, ArchiveFile& indexL,
               const std::string& keyTable, BloomSet& set);

// The candidates of the catalogue record in fields (mask indexes as in the
// criteria) by every identity criterion, left in candidates (set up with
// the archive's record count). Returns their number, or -1 after a failure
// that was shown. A non-empty field that is not found, or a word field
// whose word count no range of its criterion covers, means no candidates.
std::int32_t FindCandidates(const ProcParms& procedure, MaskCollection& fields,
                            MergeArchive& archive, bitidx::HeldSet& candidates);

} // namespace kora
