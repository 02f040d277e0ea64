/*
 * Decides from the values of other fields whether a field is shown, and fills or clears it
 * accordingly. ApplyVisibilityRules cuts the rules at semicolons, finds the controlling field by
 * name and compares its occurrences with the listed values. It only sets LocalNoVisible, so the
 * caller must clear it before each run.
 */
#include "catalogue/editor/GridVisibility.h"

#include "catalogue/editor/GridRows.h"
#include "common/StringUtilities.h"
#include "data/definition/Areas.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

namespace {

std::string ValueText(const MaskField& f) {
    return f.FieldValue.IsNull() || f.FieldValue.IsEmpty() ? std::string() : vb::CStr(f.FieldValue);
}

MaskField* FindField(MaskCollection& mask, const std::string& name) {
    for (const MaskFieldRef& f : mask)
        if (SameTextTrimmed(f->Fieldname, name)) return f.get();
    return nullptr;
}

// The non-empty occurrences of the controlling field.
std::vector<std::string> Occurrences(const MaskField& f) {
    std::vector<std::string> out;
    const std::string value = ValueText(f);
    // Only such a field can hold several occurrences; in any other, the separators are part of the
    // value.
    if (f.Level > 1 || f.Replicable) {
        for (const std::string& area : SplitAt(value, AreaSep()))
            for (const std::string& item : SplitAt(area, FieldSep()))
                if (!vb::Trim(item).empty()) out.push_back(item);
    } else if (!vb::Trim(value).empty()) {
        out.push_back(value);
    }
    return out;
}

} // namespace

bool ApplyVisibilityRules(MaskCollection& mask, MaskField& f) {
    if (f.VisibleValues.empty()) return false;
    for (const std::string& rule : SplitAt(f.VisibleValues, ";")) {
        std::string name, list;
        bool negated = false;
        if (std::size_t eq = rule.find('='); eq != std::string::npos) {
            name = rule.substr(0, eq);
            list = rule.substr(eq + 1);
        } else if (std::size_t ne = rule.find("<>"); ne != std::string::npos) {
            name = rule.substr(0, ne);
            list = rule.substr(ne + 2);
            negated = true;
        } else {
            std::size_t comma = rule.find(',');
            name = rule.substr(0, comma);
            // Without a comma the whole rule is the name, and the empty list then asks only for
            // some value in that field.
            list = comma == std::string::npos ? std::string() : rule.substr(comma + 1);
        }
        name = vb::Trim(name);
        if (name.empty()) continue;
        MaskField* control = FindField(mask, name);
        if (!control) continue;
        control->VisibleLinks = -1;
        const std::vector<std::string> occs = Occurrences(*control);
        bool holds;
        if (vb::Trim(list).empty()) {
            holds = !occs.empty();
        } else {
            bool any = false;
            // "A-B" asks for A or B in at least one occurrence. The negated form asks for neither,
            // so it also holds when the controlling field is empty.
            for (const std::string& value : SplitAt(list, "-"))
                for (const std::string& occ : occs)
                    if (SameTextTrimmed(vb::Trim(occ), vb::Trim(value))) any = true;
            holds = negated ? !any : any;
        }
        if (holds) {
            // After an earlier rule has failed, one that holds does not bring the field back or
            // refill it.
            if (!f.LocalNoVisible && ValueText(f).empty()) f.FieldValue = vb::Variant(f.Default());
        } else {
            f.LocalNoVisible = -1;
            f.FieldValue = vb::Variant(std::string());
        }
    }
    return true;
}

} // namespace kora::editor
