#pragma once
// One import, export or merge procedure as the procedure dialogs keep it and
// the runners read it; a kind ignores the members it does not use.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kora {

// Comparisons of a filter row, by their position in the dialog's list.
enum FilterCompare : std::int16_t {
    CompareLess = 0,
    CompareLessEqual = 1,
    CompareEqual = 2,
    CompareGreaterEqual = 3,
    CompareGreater = 4,
    CompareDifferent = 5,
};

struct ProcFilter {
    // Mask indexes, 0 for an empty slot. Export: slots 1 to 4 record fields,
    // 5 and 6 holdings fields.
    std::array<std::int16_t, 6> FieldIdx{};
    std::int16_t Compare = CompareEqual;
    // Alternatives separated by "#"; a trailing "*" asks for a prefix.
    std::string Value;
    // Compare with the same field of the comparison record instead of Value.
    std::int16_t CfrFlag = 0;
};

// An identity criterion of a merge: the fields sought in the comparison
// archive through one of its search keys.
struct ProcValid {
    std::array<std::int16_t, 6> FieldIdx{};
    std::int16_t IndexNo = 0;
    std::int16_t Stem = 0;
    std::int16_t FirstWord = 0;
    std::int16_t Words = 0;
    // Minimum share of matching words for each word range: "parole <=",
    // "parole <=", "parole >".
    std::array<std::int16_t, 3> Percent{};
    std::array<std::int16_t, 3> Range{};
};

struct ProcParms {
    std::string Name;
    std::string Key; // the list key it was read under
    std::int32_t StartRec = 0;
    std::int16_t Full = 0;
    std::int16_t Isbd = 0;
    std::int32_t FinalRec = 0;
    std::int32_t ReadCount = 0;
    std::int32_t ConfirmedCount = 0;
    std::int32_t FoundCount = 0;
    std::string DatFile;
    std::string ArchiveFile;
    std::int16_t Mode = -1; // -1 interactive merge, 0 automatic
    std::int16_t Threshold = 0;
    std::int16_t NoFilter = 0;
    std::int16_t UpdateDb = 0;
    std::string TableName; // merge: the table + "_MAIN"
    std::vector<ProcFilter> Filters;
    std::vector<ProcValid> Valids;
    std::vector<std::int16_t> Fields;
    std::int16_t NoPosse = 0;
    std::int16_t ConveTbl = 0;

    // A merge procedure of another table: its rows name fields of that
    // table's mask, so they are kept as stored and written back unchanged.
    bool Resolved = true;
    std::vector<std::string> StoredFields;
    std::vector<std::string> StoredFilters;
    std::vector<std::string> StoredValids;
};

// The procedure the import or export dialog was started with; the runner
// reads it after the dialog has closed.
ProcParms& ChosenProc();

} // namespace kora
