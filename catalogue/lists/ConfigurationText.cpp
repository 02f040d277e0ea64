#include "catalogue/lists/ConfigurationText.h"

#include "common/StringUtilities.h"
#include "data/definition/FieldItems.h"
#include "platform/vb/Strings.h"

namespace kora::lists {

namespace {

// "/A/B" gives A and B; a doubled "/" stays an empty switch, so that
// joining them again gives the text back.
std::vector<std::string> SplitOptions(const std::string& options) {
    if (options.empty()) return {};
    return vb::Split(options.substr(options.front() == '/' ? 1 : 0), "/");
}

bool IsSwitch(const std::string& option, const char* name) {
    return vb::UCase(vb::Trim(option)) == name;
}

bool IsLabelSwitch(const std::string& option) {
    return vb::UCase(option).starts_with("L=");
}

// The switches without the label and, for a mask, without the two the
// field's state decides.
std::string KeptOptions(const std::string& options, bool mask) {
    std::string kept;
    for (const std::string& option : SplitOptions(options)) {
        if (IsLabelSwitch(option)) continue;
        if (mask && (IsSwitch(option, "NOVISIBLE") || IsSwitch(option, "NOINMASK"))) continue;
        kept += "/" + option;
    }
    return kept;
}

// Cuts the entry of name out of text: the name as the text writes it and
// its switches. A mask field of a query may carry its table's name before
// a "."; its entry may name it without.
bool CutEntry(std::string& text, const std::string& name, std::string& written,
              std::string& options) {
    std::vector<std::string> candidates{name};
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        candidates.push_back(name.substr(dot + 1));
    for (const std::string& candidate : candidates) {
        int start = 0, end = 0;
        FindFieldEntry(text, candidate, start, end);
        if (start == 0) continue;
        written = text.substr(static_cast<std::size_t>(start - 1), candidate.size());
        options = PopHashField(text, candidate);
        return true;
    }
    return false;
}

MaskField* FindMaskField(MaskCollection& mask, const std::string& name) {
    if (MaskFieldRef* found = mask.Find(name)) return found->get();
    const std::string tail = "." + vb::UCase(name);
    for (const MaskFieldRef& f : mask) {
        const std::string upper = vb::UCase(f->Fieldname);
        if (upper.size() > tail.size() && upper.ends_with(tail)) return f.get();
    }
    return nullptr;
}

bool IsShown(const std::vector<MaskFieldRef>& visible, const MaskField& field) {
    for (const MaskFieldRef& f : visible)
        if (f.get() == &field) return true;
    return false;
}

std::string MaskEntry(const std::string& name, const MaskField& field, const std::string& options) {
    std::string entry = name + "/L=" + field.FieldLabel + KeptOptions(options, true);
    if (field.NoVisible()) entry += "/NOVISIBLE";
    if (field.NoInMask) entry += "/NOINMASK";
    return entry + "#" + std::to_string(field.FieldLen) + "#";
}

} // namespace

std::string ComposeListFields(std::string current, const std::vector<ConfiguredColumn>& columns) {
    std::string text;
    for (const ConfiguredColumn& column : columns) {
        std::string written = column.Name;
        std::string options;
        if (!CutEntry(current, column.Name, written, options)) written = column.Name;
        text += written + KeptOptions(options, false) + "/L=" + column.Label + "#" +
                std::to_string(column.Length) + "#";
    }
    return text;
}

std::string ComposeMaskFields(std::string current, const std::vector<MaskFieldRef>& visible,
                              MaskCollection& mask) {
    std::string text;
    for (const MaskFieldRef& field : visible) {
        field->NoVisible(0);
        field->LocalNoVisible = 0;
        field->NoInMask = 0;
        std::string written;
        std::string options;
        if (CutEntry(current, field->Fieldname, written, options))
            text += MaskEntry(written, *field, options);
        else
            text += field->Fieldname + "/L=" + field->FieldLabel + "#" +
                    std::to_string(field->FieldLen) + "#";
    }
    // What is left of the text names the fields now hidden, in their order.
    while (!current.empty()) {
        const std::size_t hash = current.find('#');
        if (hash == std::string::npos) break;
        std::size_t lengthEnd = current.find('#', hash + 1);
        if (lengthEnd == std::string::npos) lengthEnd = current.size() - 1;
        const std::string head = current.substr(0, hash);
        current.erase(0, lengthEnd + 1);
        const std::size_t slash = head.find('/');
        const std::string written = vb::Trim(head.substr(0, slash));
        const std::string options = slash == std::string::npos ? std::string() : head.substr(slash);
        MaskField* field = written.empty() ? nullptr : FindMaskField(mask, written);
        if (field && !IsShown(visible, *field)) field->NoVisible(-1);
        // An entry naming no column of the set has nothing to show; a
        // second entry of a field shown above is dropped.
        if (!field || field->NoVisible() == 0) continue;
        text += MaskEntry(written, *field, options);
    }
    return text;
}

bool IsStorableLabel(const std::string& label) {
    return label.find('/') == std::string::npos && label.find('#') == std::string::npos;
}

} // namespace kora::lists
