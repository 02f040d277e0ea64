/*
 * Reads and edits INI text held in memory, parsing it afresh on each call and keeping no state.
 * Parse cuts the text into lines with byte offsets, and FindSection and SectionEnd mark out the
 * lines of one section. Queries copy names and values out of those lines. Edits copy the untouched
 * byte ranges of the original text around the change, which is how comments and line endings
 * survive. The edits do not check their arguments, so callers run the Valid functions first.
 */
#include "platform/win/IniText.h"

#include "platform/win/FilePath.h"

namespace win::ini {
namespace {

enum class Kind { Blank, Comment, Section, Entry };

// The offsets index the text given to Parse and mean nothing for an edited copy. Lines cover that
// text without gaps: each line's next is the start of the one after it.
struct Line {
    std::size_t start = 0; // first byte
    std::size_t end = 0;   // one past the last byte before the line ending
    std::size_t next = 0;  // first byte of the next line
    Kind kind = Kind::Blank;
    std::string name;     // section name or key, trimmed
    std::string rawValue; // value trimmed
    bool hasEquals = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the argument, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Takes off one matching pair at most, after the trimming, so blanks inside the quotes stay part
// of the value. A single quote character alone is kept.
std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::vector<Line> Parse(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.start = pos;
        std::size_t nl = text.find('\n', pos);
        line.next = nl == std::string_view::npos ? text.size() : nl + 1;
        line.end = nl == std::string_view::npos ? text.size() : nl;
        // For "a=1\r\n" start is 0, end is 3 and next is 5, so an edit of the content can leave
        // both ending bytes in place.
        if (line.end > line.start && text[line.end - 1] == '\r') --line.end;
        std::string_view body = Trim(text.substr(line.start, line.end - line.start));
        if (body.empty()) {
            line.kind = Kind::Blank;
        } else if (body.front() == ';') {
            line.kind = Kind::Comment;
        } else if (body.front() == '[') {
            line.kind = Kind::Section;
            std::string_view inner = body.substr(1);
            // Text after "]" is ignored. Without a "]" the rest of the line is the name.
            if (auto close = inner.find(']'); close != std::string_view::npos)
                inner = inner.substr(0, close);
            line.name = std::string(Trim(inner));
        } else {
            line.kind = Kind::Entry;
            // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c". When there is
            // none, eq is npos and the substr below takes the whole body as the name.
            auto eq = body.find('=');
            line.hasEquals = eq != std::string_view::npos;
            line.name = std::string(Trim(body.substr(0, eq)));
            if (line.hasEquals) line.rawValue = std::string(Trim(body.substr(eq + 1)));
        }
        lines.push_back(std::move(line));
        // The line has been moved from, so its offset is read back from the vector. next lies
        // beyond pos, which ends the loop.
        pos = lines.back().next;
    }
    return lines;
}

// Index of the first header of that section, or -1.
int FindSection(const std::vector<Line>& lines, std::string_view section) {
    const std::string_view wanted = Trim(section);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Kind::Section && EqualsNoCase(lines[i].name, wanted))
            return static_cast<int>(i);
    return -1;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const std::vector<Line>& lines, int header) {
    // The header index must not be -1; callers test for that first.
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < lines.size() && lines[i].kind != Kind::Section)
        ++i;
    return i;
}

std::string LineEnding(std::string_view text) {
    auto nl = text.find('\n');
    // Text without a line break, including empty text, gets the Windows ending. Otherwise the
    // first line decides for all added lines.
    if (nl == std::string_view::npos) return "\r\n";
    return nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Text with the lines [from, to) replaced by `insert` (whole lines, endings included).
std::string Splice(std::string_view text, const std::vector<Line>& lines, std::size_t from,
                   std::size_t to, std::string_view insert) {
    // An index past the last line stands for the end of the text. With from equal to to nothing is
    // removed and the call is a pure insertion.
    std::size_t a = from < lines.size() ? lines[from].start : text.size();
    std::size_t b = to < lines.size() ? lines[to].start : text.size();
    std::string out;
    out.reserve(text.size() + insert.size() + 2);
    out.append(text.substr(0, a));
    // A last line without an ending would otherwise run together with the inserted one.
    if (!insert.empty() && a == text.size() && a > 0 && text.back() != '\n')
        out += LineEnding(text);
    out.append(insert);
    out.append(text.substr(b));
    return out;
}

} // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    auto lines = Parse(text);
    int header = FindSection(lines, section);
    if (header < 0) return std::nullopt;
    const std::string_view wanted = Trim(key);
    // The search ends with the first section of that name. A key found only in a later section of
    // the same name counts as absent.
    for (std::size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i)
        if (lines[i].kind == Kind::Entry && EqualsNoCase(lines[i].name, wanted))
            return Unquote(lines[i].rawValue);
    return std::nullopt;
}

std::vector<std::string> SectionNames(std::string_view text) {
    std::vector<std::string> names;
    for (const auto& line : Parse(text))
        if (line.kind == Kind::Section) names.push_back(line.name);
    return names;
}

std::vector<std::string> KeyNames(std::string_view text, std::string_view section) {
    std::vector<std::string> keys;
    auto lines = Parse(text);
    int header = FindSection(lines, section);
    if (header < 0) return keys;
    for (std::size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i)
        if (lines[i].kind == Kind::Entry) keys.push_back(lines[i].name);
    return keys;
}

std::vector<std::string> SectionLines(std::string_view text, std::string_view section) {
    std::vector<std::string> entries;
    auto lines = Parse(text);
    int header = FindSection(lines, section);
    if (header < 0) return entries;
    for (std::size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i) {
        if (lines[i].kind != Kind::Entry) continue;
        // The entry is rebuilt from its trimmed parts, so "a = 1" is returned as "a=1".
        entries.push_back(lines[i].hasEquals ? lines[i].name + "=" + lines[i].rawValue
                                             : lines[i].name);
    }
    return entries;
}

bool HasSection(std::string_view text, std::string_view section) {
    return FindSection(Parse(text), section) >= 0;
}

namespace {
bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}
} // namespace

bool ValidSectionName(std::string_view section) {
    return !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool ValidKeyName(std::string_view key) {
    // Parse trims a line before it looks at the first character, so " ;x" would be read back as a
    // comment. The line break test uses the untrimmed key because Trim drops a trailing "\r".
    std::string_view k = Trim(key);
    return !k.empty() && !HasLineBreak(key) && k.find('=') == std::string_view::npos &&
           k.front() != '[' && k.front() != ';';
}

bool ValidValue(std::string_view value) {
    return !HasLineBreak(value);
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
    auto lines = Parse(text);
    const std::string eol = LineEnding(text);
    const std::string_view wantedKey = Trim(key);
    int header = FindSection(lines, section);
    if (header < 0) {
        std::string insert;
        // Leaves one blank line before the new section: "[a]\nx=1" plus k=v in b gives
        // "[a]\nx=1\n\n[b]\nk=v\n". Text already ending in a blank line needs at most its missing
        // line ending.
        if (!lines.empty() && lines.back().kind != Kind::Blank)
            insert += (text.back() == '\n' ? eol : eol + eol);
        else if (!lines.empty() && text.back() != '\n')
            insert += eol;
        insert += "[" + std::string(Trim(section)) + "]" + eol;
        insert += std::string(wantedKey) + "=" + std::string(value) + eol;
        std::string out(text);
        out += insert;
        return out;
    }
    std::size_t end = SectionEnd(lines, header);
    // Starts at the header, so a section without entries gets its first key directly below the
    // header.
    std::size_t lastEntry = static_cast<std::size_t>(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind != Kind::Entry) continue;
        lastEntry = i;
        if (!EqualsNoCase(lines[i].name, wantedKey)) continue;
        // Keep the line's own ending; rewrite only its content.
        std::string out(text.substr(0, lines[i].start));
        // Blanks and quotes around the old value go: setting "Key = 1" to 2 writes "Key=2".
        out += lines[i].name + "=" + std::string(value);
        out.append(text.substr(lines[i].end));
        return out;
    }
    std::string insert = std::string(wantedKey) + "=" + std::string(value) + eol;
    // Inserting after the last entry keeps the blank lines and comments that follow it in front of
    // the next section.
    return Splice(text, lines, lastEntry + 1, lastEntry + 1, insert);
}

std::string DeleteKey(std::string_view text, std::string_view section, std::string_view key) {
    auto lines = Parse(text);
    int header = FindSection(lines, section);
    if (header < 0) return std::string(text);
    const std::string_view wantedKey = Trim(key);
    std::string out;
    out.reserve(text.size());
    std::size_t end = SectionEnd(lines, header);
    // Marks the first byte of the text not yet handled. Each match appends the stretch before it
    // and moves the mark past the deleted line; the rest follows after the loop.
    std::size_t copied = 0;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind != Kind::Entry || !EqualsNoCase(lines[i].name, wantedKey)) continue;
        out.append(text.substr(copied, lines[i].start - copied));
        copied = lines[i].next;
    }
    out.append(text.substr(copied));
    return out;
}

std::string DeleteSection(std::string_view text, std::string_view section) {
    auto lines = Parse(text);
    const std::string_view wanted = Trim(section);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section || !EqualsNoCase(lines[i].name, wanted)) continue;
        std::size_t end = SectionEnd(lines, static_cast<int>(i));
        out.append(text.substr(copied, lines[i].start - copied));
        copied = end < lines.size() ? lines[end].start : text.size();
        // The loop's ++i then lands on the next header, which may carry the same name and must be
        // tested too.
        i = end - 1;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace win::ini
