/*
 * Prepares a mask for display and records in a GridShape what the window needs from it.
 * GridInitMask runs the visibility rules inside MaskLevels::Assign and then measures the labels of
 * the fields still visible. On the first call it also gathers the identity and verify fields, and
 * later calls keep those lists.
 */
#include "catalogue/editor/GridShape.h"

#include "catalogue/editor/GridVisibility.h"
#include "platform/vb/Conversion.h"

#include <algorithm>

namespace kora::editor {

void GridInitMask(MaskCollection& mask, GridShape& shape, const GridInitContext& context) {
    if (context.FirstInit && context.Tag2Index) {
        const std::int16_t t17 = context.Tag2Index("17");
        if (t17 != 0) {
            const std::int16_t tags[3] = {t17, context.Tag2Index("5"), context.Tag2Index("3")};
            for (std::size_t s = 0; s < 3; ++s) {
                // A tag with no field, or an index beyond the mask, leaves its slot as it was.
                if (tags[s] <= 0 || tags[s] > mask.Count()) continue;
                const MaskField& f = *mask.Item(vb::Variant(static_cast<int>(tags[s])));
                shape.IdentityFields[s] = {f.Fieldname, f.FieldLabel, f.FieldTag, tags[s]};
            }
        }
    }
    shape.MaxLabelLength = 0;
    bool rules = false;
    shape.Levels = MaskLevels::Assign(mask, !context.Editing, [&](MaskField& f) {
        // The rules only ever set this mark, so it is cleared first; otherwise a field hidden once
        // would stay hidden.
        f.LocalNoVisible = 0;
        // The call stands before the ||, so the rules of every field run even when rules is
        // already true.
        rules = ApplyVisibilityRules(mask, f) || rules;
    });
    shape.HasVisibilityRules = rules;
    for (int j = 1; j <= mask.Count(); ++j) {
        const MaskField& f = *mask.Item(vb::Variant(j));
        if (f.NoInMask || f.NoVisible()) continue;
        shape.MaxLabelLength =
            std::max(shape.MaxLabelLength, static_cast<int>(f.FieldLabel.size()));
    }
    if (context.FirstInit) {
        shape.VerifyTables.clear();
        shape.HasVerifyFields = CollectVerifyFields(mask, context.Mode, context.SetName,
                                                    shape.VerifyFields, shape.VerifyTables);
        // Only the list of fields is kept; the values belong to whatever the mask held at this
        // moment.
        for (VerifyEntry& e : shape.VerifyFields)
            e.Value = vb::Variant();
    } else {
        shape.HasVerifyFields = context.Mode != 1 && !shape.VerifyFields.empty();
    }
}

bool CollectVerifyFields(const MaskCollection& mask, int mode, const std::string& setName,
                         std::vector<VerifyEntry>& fields, std::string& tables) {
    fields.clear();
    tables.clear();
    for (int j = 1; j <= mask.Count(); ++j) {
        const MaskField& f = *mask.Item(vb::Variant(j));
        if (f.NoInMask || f.NoVisible()) continue;
        if (!f.Verify && f.VerifyTables.empty()) continue;
        fields.push_back(
            {f.Fieldname, f.FieldLabel, f.FieldValue, static_cast<std::int16_t>(j), f.FieldTag});
        if (tables.empty()) tables = f.VerifyTables;
    }
    const bool has = mode != 1 && !fields.empty();
    if (has && tables.empty()) tables = setName;
    return has;
}

} // namespace kora::editor
