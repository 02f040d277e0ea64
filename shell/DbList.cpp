/*
 * Reads and rewrites two stored lists, databases and comparison archives, as text split at
 * semicolons into entries and at commas into fields. Parsing keeps the original text of each entry
 * beside its cleaned fields, so a rewrite can leave untouched entries exactly as they were.
 * Removal works on the stored text and compares names in the same capitalised form that parsing
 * yields.
 */
#include "shell/DbList.h"

#include "common/StringUtilities.h"
#include "platform/vb/Strings.h"
#include "shell/OptionLists.h"

namespace kora::shell {

namespace {

// An empty text has no parts, as in the runtime's Split.
std::vector<std::string> Split(const std::string& text, char sep) {
    return vb::Split(text, std::string(1, sep));
}

// An entry may end early: a field it lacks reads as empty, so only the required ones need a size
// check.
std::string Field(const std::vector<std::string>& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : std::string();
}

std::string TrimTrailing(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool SameEntry(const std::string& a, const std::string& b) {
    return SameTextTrimmed(TrimTrailing(a), TrimTrailing(b));
}

} // namespace

DbListReading ParseDbList(const std::string& value) {
    DbListReading reading;
    for (const std::string& stored : Split(value, ';')) {
        // Passes over blank pieces, such as the one after the last semicolon.
        if (vb::Trim(stored).empty()) continue;
        std::vector<std::string> f = Split(stored, ',');
        // An entry like "Main,,reg" has a name but a blank path, so its text goes to Rejected.
        if (f.size() < 2 || vb::Trim(f[0]).empty() || vb::Trim(f[1]).empty()) {
            reading.Rejected.push_back(stored);
            continue;
        }
        DbListEntry e;
        e.Name = Capitalised(vb::Trim(f[0]));
        e.Path = vb::Trim(f[1]);
        e.Registry = Field(f, 2);
        e.User = Field(f, 3);
        e.Password = Field(f, 4);
        e.Database = Field(f, 5);
        e.Reserved = Field(f, 6);
        // FormatDbList writes this text back, not the trimmed and capitalised fields.
        e.Stored = stored;
        reading.Entries.push_back(std::move(e));
    }
    return reading;
}

std::string FormatDbList(const std::vector<DbListEntry>& entries, int rebuilt) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DbListEntry& e = entries[i];
        if (static_cast<int>(i) + 1 == rebuilt)
            out += e.Name + "," + e.Path + "," + e.Registry + "," + e.User + "," + e.Password +
                   "," + e.Database + "," + e.Reserved;
        else
            out += e.Stored;
        out += ";";
    }
    return out;
}

int FindDbEntry(const std::vector<DbListEntry>& entries, const std::string& path) {
    int found = 0;
    // There is no early exit: a later match replaces an earlier one.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (SameEntry(entries[i].Path, path)) found = static_cast<int>(i) + 1;
    return found;
}

std::string RemoveDbEntry(const std::string& value, const std::string& name,
                          const std::string& path) {
    std::string out;
    bool removed = false;
    for (const std::string& stored : Split(value, ';')) {
        if (vb::Trim(stored).empty()) continue;
        std::vector<std::string> f = Split(stored, ',');
        // The flag lets one removal through; a second identical entry is kept.
        if (!removed && f.size() >= 2 && SameEntry(Capitalised(vb::Trim(f[0])), name) &&
            SameEntry(vb::Trim(f[1]), path)) {
            removed = true;
            continue;
        }
        out += stored + ";";
    }
    // With no match the caller gets its own text back, including the blank pieces that out has
    // lost.
    return removed ? out : value;
}

std::vector<ArchiveEntry> ParseArchiveList(const std::string& value) {
    std::vector<ArchiveEntry> entries;
    for (const std::string& stored : Split(value, ';')) {
        // An empty piece ends the list here: "a,b,c;;d,e,f;" yields one entry.
        if (stored.empty()) break;
        std::vector<std::string> f = Split(stored, ',');
        ArchiveEntry e;
        e.Name = Capitalised(vb::Trim(Field(f, 0)));
        e.Folder = Field(f, 1);
        e.BaseName = Field(f, 2);
        e.Version = Field(f, 3).empty() ? "3.0" : Field(f, 3);
        e.User = Field(f, 4);
        e.Password = Field(f, 5);
        e.Database = Field(f, 6);
        e.Stored = stored;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string RemoveArchiveEntry(const std::string& value, const ArchiveEntry& entry) {
    std::string out;
    for (const std::string& stored : Split(value, ';')) {
        // Stops where ParseArchiveList stops, so both see the same entries.
        if (stored.empty()) break;
        std::vector<std::string> f = Split(stored, ',');
        // Every entry with this name, folder and base name is left out, not just the first.
        if (SameEntry(Capitalised(vb::Trim(Field(f, 0))), entry.Name) &&
            SameEntry(Field(f, 1), entry.Folder) && SameEntry(Field(f, 2), entry.BaseName))
            continue;
        out += stored + ";";
    }
    return out;
}

} // namespace kora::shell
