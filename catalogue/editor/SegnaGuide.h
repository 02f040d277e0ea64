#pragma once
// The shelf-mark range guide (table Q_SEGNAT): ranges of shelf marks mapped to
// rooms, shelves and loan rules. Every operation works through one
// process-wide binding (database object, guide set, guide mask) that the
// caller sets with BindSegna immediately before use. The loans desk, the
// circulation engine, the list and record windows on the guide and the
// maintenance shelf-mark job all go through these routines.
//
// Errors follow the program's convention: recorded under the routine's name
// and raised again (vb::Error).

#include "data/access/DbObj.h"
#include "data/definition/MaskField.h"
#include "platform/dao/Dao.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kora {

// ---- Binding ---------------------------------------------------------------

// Holds references (not ownership) to the database object, the handle of a
// table-type set on Q_SEGNAT opened with index "SEGNATURA" and that set's
// mask. Replaces any earlier binding.
void BindSegna(DbObj& db, const std::string& workSet, MaskCollection& mask);
void ReleaseSegna();
// True while a binding exists; IsSegnaBoundTo tells whether it is to this mask.
bool IsSegnaBound();
bool IsSegnaBoundTo(const MaskCollection& mask);

// ---- Accessors over the bound mask ------------------------------------------

std::string GetDispRow();
// ISBEGIN as an integer: -1 for true, 0 for false.
std::int16_t GetIsBegin();
// Full first and last shelf marks of the bound row's range: the row's prefix
// followed by the trimmed FIRST or LAST.
std::string GetRangeFirst();
std::string GetRangeLast();
bool IsRangeStartRow();
std::string DispRowKey();
std::string RangeFirstKey();
std::string RangeLastKey();

// ---- Keys and normalisation -------------------------------------------------

// Width of one segment key; the key of a shelf mark joins one per segment.
inline constexpr int SegmentKeyWidth = 40;

// The sortable text key of a shelf mark; never fails.
std::string SegnaKey(const std::string& segna);
// Rewrites one segment into its key; true when it cannot be made sortable
// (the segment then stays as far as it was rewritten).
bool SegmentKey(std::string& segment);
std::string StripLeadingZeros(const std::string& text, int width);
// Number of "."-separated segments before the first empty one.
int SegmentCount(const std::string& text);
// Equal after trimming both ends and upper-casing.
bool SameTrimText(const std::string& a, const std::string& b);
// The normalised shelf mark; segna receives it too (except under the MELVORE
// site profile). splitDashBlank also turns "-" and blanks into ".", for
// shelf marks loaded from the older dump format.
std::string NormalizeSegna(std::string& segna, bool splitDashBlank = false);

// ---- Lookup -------------------------------------------------------------------

// Result codes of Verify.
inline constexpr int SegnaNothing = 0;    // empty text or empty guide
inline constexpr int SegnaComplete = 1;   // covered and complete
inline constexpr int SegnaIncomplete = 2; // stops short of what the guide requires
inline constexpr int SegnaWrong = 3;      // not covered by the guide
inline constexpr int SegnaReferral = 4;   // an old form; segna now holds the new one

// Looks segna up in the bound guide. On codes 1, 2 and 4 the bound set and
// mask are on the start row of the range examined last and unk (when given)
// holds its UNK. segna receives the normalised text (the new form for 4).
// libPrefix is accepted from the circulation engine and not used.
int Verify(std::string& segna, std::int32_t* unk = nullptr, bool noReferral = false,
           const std::string& libPrefix = {});

// ---- Edits (each answers false when done, true when refused or failed) ------

// Checks a new range typed into m and fills in FIRST, LAST and FATHER.
bool TESTINSER(MaskCollection& m);
// Writes a new range (one or two rows) and re-parents the rows it encloses.
bool INSER(MaskCollection& m);
// Finds the row of m's KEYROW and puts the guide set into edit mode.
bool EDITSEGNA(MaskCollection& m);
// Rewrites both rows of a range from m; positioned: the set is already on
// the start row (after EDITSEGNA). Both rows are checked before either is
// written, and both are written in one transaction.
bool MODIFY(MaskCollection& m, bool positioned = false);
// Cancels the pending edit of the guide set.
void EDITUNDO();
// Deletes the range whose start row has key (or the current row's range).
bool DELSEGNA(bool recheck = true, const std::optional<std::string>& key = std::nullopt);
// The deletion itself, on the current row of the guide set.
bool DELREC(bool recheck = true);

// ---- Whole-guide operations -----------------------------------------------------

// Walks the guide in key order from the current row (the first row for a
// full pass), rewrites every FATHER and repairs the two rows of every range.
// Faults are raised as error 32000 whose text is the report; answers true
// when the operator stopped the pass.
bool Test_Segna(bool partial = false, const std::optional<std::string>& fatherMark = std::nullopt,
                std::int32_t stopUnk = 0);
// Copies the rows of a table or an SQL source of one database into a table
// of another, field by field, converting the guide's older layout on the
// way. Answers true when the copy ended early.
bool Copydata(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
              const std::string& sourceName, const std::string& targetTable);

} // namespace kora
