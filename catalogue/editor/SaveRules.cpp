// Table-dependent steps of the record save.

#include "catalogue/editor/SaveRules.h"

#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::editor {

namespace {

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// Splits at CR LF and keeps empty lines: "a" followed by CR LF gives "a" and "", and an empty text
// gives one empty line. After the last piece, from lies beyond the size, which ends the loop.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t eol = text.find("\r\n", from);
        if (eol == std::string::npos) eol = text.size();
        lines.push_back(text.substr(from, eol - from));
        from = eol + 2;
    }
    return lines;
}

std::string MaskText(MaskCollection& mask, const std::string& field) {
    if (field.empty() || !mask.Find(field)) return {};
    return Text(MaskValue(mask, field));
}

} // namespace

// Must run before the record is stored, while the work set still holds the old values. With the
// OtherField line "Desc TAB A-Name;B-Code" and old values "blue" and "7", the description becomes
// "Desc TAB A-blue TAB B-7 TAB".
void KeyCarryOver::Read(DbObj& db, const std::string& workSet, const std::string& setName) {
    m_active = false;
    m_fields.clear();
    m_oldValues.clear();
    m_descriptions.clear();
    if (setName.empty() || !db.HasKTable(setName)) return;
    const dao::TableDefPtr kdef = db.TableDefs("K_" + setName);
    m_tableField = GetDbProperty(kdef, "TableField");
    m_oldKey = Text(db.FieldValue(workSet, m_tableField));
    const std::string others = GetDbProperty(kdef, "OtherField");
    std::vector<std::string> items;
    for (const std::string& line : Lines(others)) {
        if (vb::Trim(line).empty()) continue;
        const std::size_t tab = line.find('\t');
        // A line without a tab has no name and is taken as groups from its first character.
        const std::string name = tab == std::string::npos ? std::string() : line.substr(0, tab);
        const std::string groups = tab == std::string::npos ? line : line.substr(tab + 1);
        std::string item = name + "\t";
        for (const std::string& group : vb::Split(groups, ";")) {
            const std::size_t dash = group.find('-');
            // Groups without a dash, or with nothing after it, are skipped. The split is at the
            // first dash, so later ones belong to the field name.
            if (dash == std::string::npos) continue;
            const std::string left = group.substr(0, dash);
            const std::string right = vb::Trim(group.substr(dash + 1));
            if (right.empty()) continue;
            // A field may appear in several groups. It is read and stored once, which keeps
            // m_fields and m_oldValues the same length and matched by index, as Changed needs.
            auto known = std::find_if(m_fields.begin(), m_fields.end(),
                                      [&](const std::string& f) { return vb::SameText(f, right); });
            std::string old;
            if (known == m_fields.end()) {
                old = Text(db.FieldValue(workSet, right));
                m_fields.push_back(right);
                m_oldValues.push_back(old);
            } else {
                old = m_oldValues[static_cast<std::size_t>(known - m_fields.begin())];
            }
            item += left + "-" + old + "\t";
        }
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        m_descriptions += (i ? "\r\n" : "") + items[i];
    // Set last, so an error while reading leaves the object inactive.
    m_active = true;
}

std::string KeyCarryOver::NewKey(MaskCollection& mask) const {
    return MaskText(mask, m_tableField);
}

// The comparison is exact, so a change of case or a trailing blank counts. A copied field that the
// mask lacks is passed over, whereas a missing key field reads as empty and is compared.
bool KeyCarryOver::Changed(MaskCollection& mask) const {
    if (!m_active) return false;
    if (NewKey(mask) != m_oldKey) return true;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (mask.Find(m_fields[i]) && MaskText(mask, m_fields[i]) != m_oldValues[i]) return true;
    return false;
}

// Meaningful only when Active answers true, since a Read that stays inactive does not reset the
// old key.
std::string KeyCarryOver::OldValues() const {
    return m_oldKey + "\r\n" + m_descriptions;
}

std::string AssignedValues(MaskCollection& mask) {
    std::string lines;
    auto add = [&lines](const std::string& label, const std::string& value) {
        if (!lines.empty()) lines += "\r\n";
        lines += label + " " + value;
    };
    for (const MaskFieldRef& f : mask) {
        if (f->AValueOccs() < 1) continue;
        // For an automatic copy field, the label and current value of its CopyField are listed
        // instead, in one line however many values were assigned.
        if (!f->CopyField.empty() && IsAutoCopyField(mask, f->Fieldname)) {
            MaskFieldRef* copy = mask.Find(f->CopyField);
            add((*copy)->FieldLabel, Text((*copy)->FieldValue));
            continue;
        }
        // Assigned values are numbered from 1, and a repeated field gives one line per occurrence
        // under the same label.
        for (std::int32_t i = 1; i <= f->AValueOccs(); ++i)
            add(f->FieldLabel, Text(f->AValue(i)));
    }
    return lines;
}

} // namespace kora::editor
