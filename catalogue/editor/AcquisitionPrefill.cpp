/*
 * Goes once through the remembered entries and sends each one up to two ways: into the list
 * returned for the holdings layout, and into the mask of the new record. The rules on works in
 * volumes are checked on the way, so an error may come after some fields have already been filled.
 * The memory is emptied on every such exit, so the same values are not offered again.
 */
#include "catalogue/editor/AcquisitionPrefill.h"

#include "common/StringUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

namespace {

bool Positive(const std::string& tag) {
    return vb::Val(tag) > 0;
}

} // namespace

std::vector<MemoryEntry> ApplyAcquisitionMemory(MaskCollection& mask,
                                                std::vector<MemoryEntry>& memory,
                                                const PrefillContext& context) {
    if (context.NewRecord)
        for (const MaskFieldRef& f : mask)
            f->FieldValue =
                IsAutoField(*f) ? vb::Variant(std::string()) : vb::Variant(f->Default());
    // An entry may go both into this list and into the mask below.
    std::vector<MemoryEntry> holdings;
    bool volumes = false;
    const std::string volumesField = Fields("ACQUIVOL");
    for (const MemoryEntry& entry : memory) {
        if (!volumesField.empty() && SameTextTrimmed(entry.Fieldname, volumesField)) {
            const std::string kind = vb::UCase(vb::Trim(entry.Value));
            if (kind == "S" && !context.IsMainTable) {
                // Cleared before raising, because nothing after the raise runs.
                memory.clear();
                vb::Raise(32000, "Activate",
                          "Le opere a volumi vanno salvate al livello principale");
            }
            if (kind == "V" && context.IsMainTable) {
                memory.clear();
                vb::Raise(32000, "Activate",
                          "I singoli volumi vanno salvati al livello secondario");
            }
            volumes = volumes || kind == "S";
        }
        if (Positive(entry.QPTag)) {
            MemoryEntry kept = entry;
            kept.FieldTag = entry.QPTag;
            holdings.push_back(kept);
        }
        // The tag is tried first and the name only when the tag leads to no field of this mask.
        MaskField* target = nullptr;
        if (Positive(entry.FieldTag) && context.Tag2Index)
            if (const std::int16_t j = context.Tag2Index(entry.FieldTag);
                j > 0 && j <= mask.Count())
                target = mask.Item(vb::Variant(static_cast<int>(j))).get();
        if (!target)
            if (MaskFieldRef* found = mask.Find(entry.Fieldname)) target = found->get();
        if (!target || !context.NewRecord) continue;
        // Reserved fields, and looked-up fields closed to editing, keep their default.
        if (IsReservedField(target->Fieldname) || (target->NoEditable && target->UseTable))
            continue;
        target->FieldValue = vb::Variant(entry.Value);
    }
    // The volumes of a work get their holdings one by one, later.
    if (volumes) holdings.clear();
    memory.clear();
    return holdings;
}

} // namespace kora::editor
