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

struct ProcParms {
    std::string Name;
    std::string Key; // the list key it was read under
    // Import: the first archive record loaded.
    std::int32_t StartRec = 0;
    std::int16_t Full = 0;
    std::int16_t Isbd = 0;
    std::string ArchiveFile;
    std::int16_t NoFilter = 0;
    std::int16_t NoPosse = 0;
    std::int16_t ConveTbl = 0;
    std::vector<ProcFilter> Filters;
    // Import: the only fields (mask indexes) overwritten in records present.
    std::vector<std::int16_t> Fields;
};

// The procedure the import or export dialog was started with; the runner
// reads it after the dialog has closed.
ProcParms& ChosenProc();

} // namespace kora
