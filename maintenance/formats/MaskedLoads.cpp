/*
 * Loads a record or holdings record in two steps: a reader without a mask fills a local
 * TagWorkList, then MapTagsToFields spreads that list over the mask's fields. A failed read
 * returns -1 before the mask is touched. The holdings loads map in holdings mode, the others in
 * record mode.
 */
#include "maintenance/formats/MaskedLoads.h"

#include <algorithm>

#include "common/ErrorConvention.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/TagsToFields.h"
#include "platform/vb/Error.h"

namespace kora {

std::int16_t LoadDbr(ArchiveFile& dbiFile, ArchiveFile& dbrFile, std::int32_t recordNo,
                     MaskCollection& fieldSet, bool fillValues, int areaFlags) {
    TagWorkList work;
    if (LoadDbrWorkList(dbiFile, dbrFile, recordNo, work) != 0) return -1;
    MapTagsToFields(fieldSet, work, false, fillValues, areaFlags);
    return 0;
}

std::int16_t LoadServerDbr(MaskCollection& fieldSet, bool fillValues, int areaFlags) {
    if (LoadDbr(std::int16_t{0}, std::int16_t{0}, 0) != 0) return -1;
    TagWorkList work(1);
    // This is a reference to the shared record buffer. The copy into work must be finished before
    // the mapping, because record mode resets that same buffer.
    const auto& slots = RecordTags().Slots();
    for (std::size_t t = 1; t < slots.size(); ++t) {
        // Takes the first occurrence only. A slot without a value still adds an empty entry, which
        // keeps index t equal to tag t.
        std::string text = slots[t] && !slots[t]->empty() ? slots[t]->front() : std::string();
        text.erase(std::remove(text.begin(), text.end(), '*'), text.end());
        work.push_back(std::move(text));
    }
    MapTagsToFields(fieldSet, work, false, fillValues, areaFlags);
    return 0;
}

std::int16_t LoadDbg(ArchiveFile& holdIndexI, ArchiveFile& holdIndexL, ArchiveFile& dbgFile,
                     const std::string& keyTable, const std::string& recordId, std::int32_t& count,
                     MaskCollection& fieldSet, bool fillValues, int areaFlags, bool convTable) {
    // Noted before the call below, which is handed count, so that it reflects what the caller
    // passed in.
    const bool first = count == 0;
    TagWorkList work;
    if (LoadDbgWorkList(holdIndexI, holdIndexL, dbgFile, keyTable, recordId, count, work) != 0)
        return -1;
    // The opening call with count 0 maps nothing and leaves the mask as it was.
    if (first) return 0;
    try {
        MapTagsToFields(fieldSet, work, true, fillValues, areaFlags, false, convTable);
        return 0;
    } catch (...) {
        ErrSaveCurrent(std::string("LoadDbg"));
        ShowError(true);
        return -1;
    }
}

std::int16_t LoadDat(DumpLineReader& file, MaskCollection& fieldSet, int areaFlags) {
    TagWorkList work;
    if (LoadDatWorkList(file, work) != 0) return -1;
    try {
        // The mapping returns -1 when no field takes part; raising here sends that case through
        // the same report as an exception from the mapping.
        if (MapTagsToFields(fieldSet, work, false, true, areaFlags) != 0)
            vb::Raise(ErrGeneral, "LoadDat", "Errore caricamento campi");
        return 0;
    } catch (...) {
        ErrSaveCurrent(std::string("LoadDat"));
        ShowError(true);
        return -1;
    }
}

std::int16_t LoadNre(DumpLineReader& file, std::int16_t& count, MaskCollection& fieldSet,
                     int areaFlags) {
    TagWorkList work;
    if (LoadNreWorkList(file, count, work) != 0) return -1;
    try {
        // Derivation is on: positions 10, 12, 13 and 17 are worked out from positions 3 and 2,
        // even if the line has values there.
        MapTagsToFields(fieldSet, work, true, true, areaFlags, true, false);
        return 0;
    } catch (...) {
        ErrSaveCurrent();
        ShowError(true);
        return -1;
    }
}

} // namespace kora
