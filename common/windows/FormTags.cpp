/*
 * Keeps each window's state as "$KEY=value" entries, separated by semicolons, in the form's Tag,
 * and builds window handling on top of it. The NAME and ID entries identify a window; the ID is
 * its index in the shared slot table. CHILDKEY marks which form disabled a window, so
 * DisableChildren can be undone by RestoreChildren. NAME also serves as the INI section under
 * which a form's layout and font are kept.
 */
#include "common/windows/FormTags.h"

#include "common/IniProfile.h"
#include "common/Paths.h"
#include "platform/forms/MdiForm.h"
#include "platform/vb/CharClass.h"
#include "platform/vb/Conversion.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kora {

namespace {

// Strips spaces only; tabs and line ends stay.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::string Upper(std::string s) {
    return win::CharUpper(std::move(s));
}

// Empty entries vanish, so "a;;b;" gives "a" and "b". There is no escaping: a value containing a
// semicolon would come back as two entries.
std::vector<std::string> Entries(const std::string& tag) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= tag.size()) {
        size_t end = tag.find(';', start);
        std::string e =
            tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!e.empty()) out.push_back(e);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string JoinEntries(const std::vector<std::string>& entries) {
    std::string out;
    for (const auto& e : entries)
        out = TagJoin(out, e);
    return out;
}

// The MDI frame itself never counts as a child.
bool IsChild(const forms::Form* f) {
    return f && f->MdiChild() && f != forms::MdiForm::Instance();
}

// Returns a copy of the list, so callers may unload windows while walking it.
std::vector<forms::Form*> ChildWindows() {
    std::vector<forms::Form*> out;
    for (forms::Form* f : forms::LoadedForms())
        if (IsChild(f)) out.push_back(f);
    return out;
}

std::string Shortest(double v) {
    return vb::Variant(v).ToString();
}

// Unlike Entries this keeps empty fields, because position matters: "10,,30" gives three fields
// with the second empty.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(',', start);
        out.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// The fallback is used only when the conversion throws.
double Number(const std::string& text, double fallback) {
    try {
        return vb::Val(text);
    } catch (...) {
        return fallback;
    }
}

IniProfile ProfileOf(const std::string& file) {
    IniProfile p;
    p.Path = file;
    return p;
}

// A null element is a free slot. The pointers do not own their forms, so a form has to be released
// here before it goes away.
std::vector<forms::Form*> g_slots;
bool g_slotsReady = false;

} // namespace

// Turns "name" into "$NAME=" and leaves a key already in that form unchanged, so the functions can
// hand normalised keys to each other. Keys of fewer than two characters give "", which callers
// treat as nothing to do: "a" becomes "$A=", only three long.
std::string TagKey(const std::string& key) {
    std::string k = Upper(Trim(key));
    if (k.empty() || k[0] != '$') k = "$" + k;
    if (k.back() != '=') k += "=";
    return k.size() < 4 ? std::string() : k;
}

// Counts matches from 1. With "$ID=3;$DISABLED=a:True;$DISABLED=b:False", key DISABLED and n 2
// give "b:False". A missing entry and one with an empty value both return "".
std::string TagValue(const forms::Form& form, const std::string& key, int n) {
    std::string k = TagKey(key);
    if (k.empty()) return {};
    if (n <= 0) n = 1;
    int found = 0;
    for (const std::string& e : Entries(Trim(form.Tag()))) {
        if (e.compare(0, k.size(), k) != 0) continue;
        if (++found == n) return e.substr(k.size());
    }
    return {};
}

// Also writes the corrected position back, so a caller's 0 becomes 1.
std::string TagValueAt(const forms::Form& form, const std::string& key, int& n) {
    if (n <= 0) n = 1;
    return TagValue(form, key, n);
}

// Entries are removed whole: a value that is the head of another value
// ("2" and "25") leaves the other entry intact.
std::string TagRemove(forms::Form& form, const std::string& key, const std::string& value) {
    std::string k = TagKey(key);
    if (k.empty()) return {};
    std::vector<std::string> kept;
    std::string last;
    bool matched = false;
    for (const std::string& e : Entries(form.Tag())) {
        // An empty value matches each entry of the key; the value of the last one removed is
        // returned.
        if (e.compare(0, k.size(), k) == 0 && (value.empty() || e.substr(k.size()) == value)) {
            last = e.substr(k.size());
            matched = true;
            continue;
        }
        kept.push_back(e);
    }
    // Kept apart from the returned value, which is also empty when the removed entry had no value.
    if (matched) form.SetTag(JoinEntries(kept));
    return last;
}

void TagSet(forms::Form& form, const std::string& key, const std::string& value, int mode) {
    std::string k = TagKey(key);
    if (k.empty()) return;
    switch (mode) {
    case 1:
        for (int n = 1;; ++n) {
            std::string v = TagValue(form, k, n);
            if (v.empty()) break;
            TagRemove(form, k, v);
        }
        break;
    case 2:
        TagRemove(form, k, value);
        break;
    case 3:
        // Replaces whatever the key held: setting ID to 4 on "$ID=1;$NAME=X" gives
        // "$NAME=X;$ID=4".
        TagRemove(form, k, std::string());
        break;
    // Any other mode, such as 0, only appends, so one key can hold several entries.
    default:
        break;
    }
    form.SetTag(TagJoin(form.Tag(), k + value));
}

// Strips semicolons at both ends first, so ";a;" and "b;" join to "a;b" and an empty side leaves
// no stray separator.
std::string TagJoin(const std::string& a, const std::string& b) {
    auto strip = [](const std::string& s) {
        size_t x = s.find_first_not_of(';');
        if (x == std::string::npos) return std::string();
        size_t y = s.find_last_not_of(';');
        return s.substr(x, y - x + 1);
    };
    std::string sa = strip(a), sb = strip(b);
    if (sa.empty()) return sb;
    if (sb.empty()) return sa;
    return sa + ";" + sb;
}

std::string TagName(const forms::Form& form) {
    return TagValue(form, "NAME=");
}
std::string TagChildKey(const forms::Form& form) {
    return TagValue(form, "CHILDKEY=");
}

// Returns -1 without an ID entry. Text that is not a number reads as 0, which is also a real slot.
std::int16_t TagId(const forms::Form& form) {
    std::string v = TagValue(form, "ID=");
    if (v.empty()) return -1;
    return static_cast<std::int16_t>(std::atoi(v.c_str()));
}

void TagClearIds(forms::Form& form) {
    TagRemove(form, "ID=", std::string());
}

// The key is made once and then reused, so windows disabled in several calls can all be found
// again by RestoreChildren.
std::string MakeChildKey(forms::Form& form) {
    std::string key = TagChildKey(form);
    if (key.empty()) {
        key = TimeStampKey();
        TagSet(form, "CHILDKEY=", key, 0);
    }
    return key;
}

std::vector<forms::Form*>& FormSlots() {
    return g_slots;
}

// Returns the lowest free index, growing the table when none is free. The slot is still null on
// return: the caller must store its form through FormSlots before asking again, or it gets the
// same number.
int NewFormSlot() {
    if (!g_slotsReady) {
        g_slots.assign(1, nullptr);
        g_slotsReady = true;
        return 0;
    }
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (!g_slots[i]) return static_cast<int>(i);
    g_slots.push_back(nullptr);
    return static_cast<int>(g_slots.size() - 1);
}

// The form must already be in the slot; an empty or out-of-range slot gives -1.
int SetFormId(int slot) {
    if (slot < 0 || slot >= static_cast<int>(g_slots.size()) || !g_slots[slot]) return -1;
    TagSet(*g_slots[slot], "ID=", std::to_string(slot), 3);
    return 0;
}

int ReleaseFormSlot(forms::Form& form) {
    int id = TagId(form);
    if (id < 0) return -1;
    // Wipes the whole tag, name and child key included, so the id has to be read before this.
    form.SetTag(std::string());
    if (id < static_cast<int>(g_slots.size())) {
        g_slots[id] = nullptr;
        // Only a free last slot is cut off, and slot 0 always stays. Releasing 1 while 2 is in use
        // leaves a hole that NewFormSlot fills later.
        if (id == static_cast<int>(g_slots.size()) - 1 && id != 0) g_slots.pop_back();
    }
    return 0;
}

// Returns a position in the list of loaded forms, not a slot number, so it holds only until a form
// is loaded or unloaded. An id of 0 accepts any window of that name.
int FindFormByTag(const std::string& name, int id) {
    auto forms = forms::LoadedForms();
    for (size_t i = 0; i < forms.size(); ++i) {
        if (TagName(*forms[i]) != name) continue;
        if (id == 0 || TagId(*forms[i]) == id) return static_cast<int>(i);
    }
    return -1;
}

// The array grows when needed but never shrinks, so only the first elements, up to the returned
// count, are valid.
int CollectFormIds(const std::string& name, BoundedArray<std::int16_t>& ids) {
    int count = 0;
    for (forms::Form* f : forms::LoadedForms()) {
        if (TagName(*f) != name) continue;
        if (count >= static_cast<int>(ids.items.size())) ids.items.resize(count + 1);
        ids.items[count++] = TagId(*f);
    }
    return count;
}

// A window named ORD with id 3 adds "^ORD\xA73^", where \xA7 is one byte. The carets at both ends
// stop a partial name or id from matching. A window without an id has -1 and so adds the same
// marker as `all`.
void AddFormMarker(const forms::Form& form, std::string& markers, bool all) {
    if (!IsChild(&form)) return;
    std::string name = TagName(form);
    if (name.empty()) return;
    markers +=
        all ? "^" + name + "\xA7-1^" : "^" + name + "\xA7" + std::to_string(TagId(form)) + "^";
}

// With markers only the listed windows are disabled; without them all children except the form
// itself, recognised by name and id.
void DisableChildren(forms::Form& form, const std::string& markers) {
    try {
        std::string key = MakeChildKey(form);
        std::string name = TagName(form);
        int id = TagId(form);
        std::string m = Trim(markers);
        for (forms::Form* w : ChildWindows()) {
            std::string wName = TagName(*w);
            int wId = TagId(*w);
            bool chosen;
            // The ids -1 and 0 in a marker stand for any window of that name. The last literal is
            // split because a digit right after \xA7 would be read as part of the hex escape.
            if (!m.empty())
                chosen =
                    m.find("^" + wName + "\xA7" + std::to_string(wId) + "^") != std::string::npos ||
                    m.find("^" + wName + "\xA7-1^") != std::string::npos ||
                    m.find("^" + wName +
                           "\xA7"
                           "0^") != std::string::npos;
            else
                chosen = !(wName == name && wId == id);
            if (!chosen) continue;
            // Appended, so each form that disables a window records the state it found. If K1 then
            // K2 disable an enabled window, it holds "K1:True" and "K2:False"; undoing K2 first
            // and K1 last brings it back to enabled.
            TagSet(*w, "DISABLED=", key + ":" + (w->Enabled() ? "True" : "False"), 0);
            w->SetEnabled(false);
        }
    } catch (...) {
    }
}

void RestoreChildren(forms::Form& form) {
    std::string key = TagChildKey(form);
    // A form without a child key has no marks on other windows to undo.
    if (key.empty()) return;
    for (forms::Form* w : ChildWindows()) {
        std::string removed = TagRemove(*w, "DISABLED=", key + ":True");
        if (removed.empty()) removed = TagRemove(*w, "DISABLED=", key + ":False");
        if (removed.empty()) continue;
        // The saved state is what follows the first colon, so the key itself must not contain one.
        w->SetEnabled(removed.substr(removed.find(':') + 1) == "True");
    }
}

// Asks all children before unloading the first, so a refusal, reported as true, closes nothing.
bool CloseAllChildren(bool force) {
    std::vector<forms::Form*> children = ChildWindows();
    if (!force) {
        for (forms::Form* w : children) {
            int cancel = 0;
            w->Form_QueryUnload(cancel, forms::UnloadFromCode);
            if (cancel) return true;
        }
    }
    for (forms::Form* w : children) {
        // Caught for each window, so one that fails to unload does not keep the rest open.
        try {
            w->Unload(forms::UnloadFromCode);
        } catch (...) {
        }
    }
    return false;
}

std::int16_t ReadFormIniInt(const forms::Form& form, const std::string& key,
                            std::int16_t defaultValue, const std::string& file) {
    std::string text = ReadFormIni(form, key, std::string(), file);
    // Only a missing or empty entry gives the default; text that is not a number reads as 0.
    if (text.empty()) return defaultValue;
    return static_cast<std::int16_t>(std::atoi(text.c_str()));
}

std::string ReadFormIni(const forms::Form& form, const std::string& key,
                        const std::string& defaultValue, const std::string& file) {
    std::string text;
    try {
        text = ReadIni(TagName(form), key, defaultValue, ProfileOf(file));
    } catch (...) {
        return defaultValue;
    }
    // The text ends at the first NUL and at 255 characters, which applies to a returned default
    // too.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    if (text.size() > 255) text.resize(255);
    return text;
}

// A failed write is dropped silently, so saving a layout cannot disturb the caller.
void WriteFormIni(const forms::Form& form, const std::string& key, const std::string& value,
                  const std::string& file) {
    try {
        WriteIni(TagName(form), key, vb::Variant(value), ProfileOf(file));
    } catch (...) {
    }
}

// The field order is shared with RestoreFormLayout and must change in both. Booleans are written
// as -1 and 0, so "Arial,10,-1,0" is bold and not italic.
void SaveFormLayout(const forms::Form& form, const std::string& file) {
    try {
        WriteFormIni(form, "Window",
                     Shortest(form.Left()) + "," + Shortest(form.Top()) + "," +
                         Shortest(form.Width()) + "," + Shortest(form.Height()) + "," +
                         std::to_string(form.WindowState()),
                     file);
        WriteFormIni(form, "Font",
                     form.FontName() + "," + Shortest(form.FontSize()) + "," +
                         (form.FontBold() ? "-1" : "0") + "," + (form.FontItalic() ? "-1" : "0"),
                     file);
    } catch (...) {
    }
}

// The flags select what is restored: 1 the window state, 2 the size, 4 the position, 16 the font;
// 6 restores position and size together.
void RestoreFormLayout(forms::Form& form, const std::string& file, int flags) {
    try {
        std::string current = Shortest(form.Left()) + "," + Shortest(form.Top()) + "," +
                              Shortest(form.Width()) + "," + Shortest(form.Height()) + "," +
                              std::to_string(form.WindowState());
        // The present layout is the default, so a form with no saved entry stays where it is.
        std::vector<std::string> w = Fields(ReadFormIni(form, "Window", current, file));
        // Pads a short entry so that the indexes below stay in range.
        w.resize(5);
        // Comes first because position and size are applied only to a window in the normal state.
        if (flags & 1) form.SetWindowState(static_cast<int>(Number(w[4], form.WindowState())));
        if (form.WindowState() == forms::StateNormal) {
            double left = form.Left(), top = form.Top(), width = form.Width(),
                   height = form.Height();
            if (flags & 4) {
                left = Number(w[0], left);
                top = Number(w[1], top);
            }
            bool sizable = form.BorderStyle() == forms::BorderSizable ||
                           form.BorderStyle() == forms::BorderSizableToolWindow;
            // A window with a fixed border keeps its own size even when the size is asked for.
            bool sized = (flags & 2) && sizable;
            if (sized) {
                width = Number(w[2], width);
                height = Number(w[3], height);
            }
            if ((flags & 4) || sized) form.Move(left, top, width, height);
        }
        std::string currentFont = form.FontName() + "," + Shortest(form.FontSize()) + "," +
                                  (form.FontBold() ? "-1" : "0") + "," +
                                  (form.FontItalic() ? "-1" : "0");
        std::vector<std::string> f = Fields(ReadFormIni(form, "Font", currentFont, file));
        f.resize(4);
        if (flags & 16) {
            forms::Font font = form.GetFont();
            font.name = f[0];
            font.size = Number(f[1], font.size);
            font.bold = Number(f[2], 0) != 0;
            font.italic = Number(f[3], 0) != 0;
            form.SetFont(font);
        }
    } catch (...) {
    }
}

void UpdateFormTag(forms::Form&) {}

} // namespace kora
