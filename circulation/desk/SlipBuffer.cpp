/*
 * Writes a slip's state into the request buffer and reads such a buffer back. MakeBuf trims and
 * checks each text before adding it, because nothing is escaped and a stray delimiter would shift
 * the fields after it. Reading takes two stages: ParseBuf only splits the text into a SlipReading,
 * then ApplyRequestFields and ApplyIssues copy that into the context. ApplyIssues must come last,
 * once the period is set, since it makes the issue labels from it. Writer and reader both depend
 * on the order of SlipTags, so a change to one has to be made in the other.
 */
#include "circulation/desk/SlipBuffer.h"

#include "circulation/desk/LeadingNumber.h"
#include "circulation/engine/LoanCodes.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cstdlib>

namespace kora::desk {

namespace {

const char* const CrLf = "\r\n";

// Answers the text before the first CR LF and sets rest to the offset just after it. Without a
// line end the whole text is the line and rest is its size, which tells ParseBuf that nothing is
// left.
std::string FirstLine(const std::string& text, std::size_t& rest) {
    std::size_t end = text.find(CrLf);
    if (end == std::string::npos) {
        rest = text.size();
        return text;
    }
    rest = end + 2;
    return text.substr(0, end);
}

std::string Field(const std::map<std::string, std::string>& f, const char* tag) {
    auto at = f.find(tag);
    return at == f.end() ? std::string() : at->second;
}

// The number a text begins with, held in the 16-bit range.
std::int16_t LeadingInt(const std::string& text) {
    const int n = LeadingNumber(text);
    // The clamp comes before the cast, which would otherwise wrap: 40000 becomes 32767, not a
    // negative number of days.
    return static_cast<std::int16_t>(n > 32767 ? 32767 : n < -32768 ? -32768 : n);
}

} // namespace

const std::array<const char*, 19>& SlipTags() {
    static const std::array<const char*, 19> tags = {
        "COD",  "TIPO", "DATA", "BID", "NAT",     "TIT",    "AUT",      "ANNO",   "EDIT", "DEW",
        "TITP", "COLL", "BIB",  "INV", "CONSERV", "PROVEN", "ALLEGATO", "GIORNI", "NOTE"};
    return tags;
}

std::map<std::string, std::string> ReadRequestLine(const std::string& line) {
    const auto& tags = SlipTags();
    std::map<std::string, std::string> found;
    std::size_t pos = 0;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        const std::string key = std::string("#") + tags[t] + "#";
        std::size_t at = line.find(key, pos);
        // A missing tag leaves pos where it was, so the next tag is still looked for from the end
        // of the last value found.
        if (at == std::string::npos) continue;
        const std::size_t start = at + key.size();
        std::size_t end = line.size();
        // The value runs up to the first tag that may follow it, in order.
        for (std::size_t later = t + 1; later < tags.size(); ++later) {
            std::size_t next = line.find(std::string("#") + tags[later] + "#", start);
            if (next != std::string::npos) {
                end = next;
                break;
            }
        }
        // The writers put nothing after the last value; a closing "#" of a
        // hand-made buffer is not part of it.
        std::string value = line.substr(start, end - start);
        if (end == line.size() && !value.empty() && value.back() == '#') value.pop_back();
        found[tags[t]] = value;
        // Moving on to the end of the value keeps tags inside it from being found as fields of
        // their own.
        pos = end;
    }
    return found;
}

void CheckSlipValue(const std::string& value, const std::string& fieldName, bool issueField) {
    for (char c : value) {
        // TAB is refused only in issue fields, where it separates year, note and number; the
        // request line can carry it.
        if (c == '#' || c == '\r' || c == '\n' || (issueField && c == '\t'))
            vb::Raise(32000, "MakeBuf",
                      "Il campo " + fieldName +
                          " contiene un carattere non ammesso (#, a capo o tabulazione)");
    }
}

std::string MakeBuf(const LoanVars& v, const std::array<std::string, 3>& issueNotes) {
    struct Out {
        const char* tag;
        const std::string* value;
        const char* name;
    };
    // The table below holds pointers, so the upper-cased inventory needs a named variable that
    // lives until the loop is done.
    const std::string inv = vb::UCase(v.XINV);
    // The rows keep the order of SlipTags, because ReadRequestLine only searches forward and would
    // miss a field written before its turn. BIB is left out, and the reader takes it as absent.
    const Out fields[] = {{"COD", &v.XCOD, "Tessera"},
                          {"TIPO", &v.tipo, "Tipo"},
                          {"DATA", &v.Data, "Data"},
                          {"BID", &v.Bid, "Bid"},
                          {"NAT", &v.Nat, "Natura"},
                          {"TIT", &v.Tit, "Titolo"},
                          {"AUT", &v.Aut, "Autore"},
                          {"ANNO", &v.Anno, "Anno"},
                          {"EDIT", &v.Edit, "Editore"},
                          {"DEW", &v.Dew, "Dewey"},
                          {"TITP", &v.TitP, "Titolo superiore"},
                          {"COLL", &v.Coll, "Collocazione"},
                          {"INV", &inv, "Inventario"},
                          {"CONSERV", &v.Conserv, "Conservazione"},
                          {"PROVEN", &v.Proven, "Provenienza"},
                          {"ALLEGATO", &v.Allegato, "Allegato"}};
    std::string buffer;
    for (const Out& f : fields) {
        const std::string value = vb::Trim(*f.value);
        CheckSlipValue(value, f.name);
        buffer += std::string("#") + f.tag + "#" + value;
    }
    const std::string note = vb::Trim(v.Note);
    CheckSlipValue(note, "Note");
    buffer += "#GIORNI#" + std::to_string(v.Giorni) + "#NOTE#" + note + CrLf;
    // Three lines are written even when the issues are empty, so a line's place gives its issue
    // index. The notes come from the argument and not from NOTESER.
    for (int i = 0; i < 3; ++i) {
        const std::string year = vb::Trim(v.ANNOSER(i));
        const std::string issueNote = vb::Trim(issueNotes[static_cast<std::size_t>(i)]);
        const std::string number = vb::Trim(v.GIORNOSER(i));
        CheckSlipValue(year, "Anno del numero", true);
        CheckSlipValue(issueNote, "Note del numero", true);
        CheckSlipValue(number, "Numero", true);
        buffer += year + "\t" + issueNote + "\t" + number + CrLf;
    }
    return buffer;
}

SlipReading ParseBuf(const std::string& buffer, int maxSer) {
    SlipReading reading;
    std::size_t rest = 0;
    reading.Fields = ReadRequestLine(FirstLine(buffer, rest));
    // The second limit is the size of Issues, so a larger maxSer cannot write past its four
    // entries.
    for (int i = 0; i < maxSer && i < 4; ++i) {
        std::string line;
        // When the buffer has run out the line stays empty, and the issue gets three empty texts.
        if (rest < buffer.size()) {
            std::size_t used = 0;
            line = FirstLine(buffer.substr(rest), used);
            rest += used;
        }
        auto& issue = reading.Issues[static_cast<std::size_t>(i)];
        std::size_t a = line.find('\t');
        // Without a TAB, a is npos and substr takes the whole line as the year; note and number
        // stay empty.
        issue[0] = line.substr(0, a);
        if (a != std::string::npos) {
            std::size_t b = line.find('\t', a + 1);
            issue[1] = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            if (b != std::string::npos) {
                // A third TAB ends the number, and what follows it is dropped.
                std::size_t c = line.find('\t', b + 1);
                issue[2] =
                    line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            }
        }
    }
    return reading;
}

void ApplyRequestFields(LoanVars& v, const SlipReading& reading,
                        const std::function<void(const std::string&)>& setCod,
                        const std::function<void(const std::string&)>& setInv) {
    const auto& f = reading.Fields;
    // A tag absent from the reading gives an empty text, so the fields set below are overwritten
    // and keep nothing of an earlier request.
    auto trimmed = [&](const char* tag) { return vb::Trim(Field(f, tag)); };
    setCod(trimmed("COD"));
    v.tipo = trimmed("TIPO");
    v.Data = trimmed("DATA");
    v.Bid = trimmed("BID");
    v.Nat = trimmed("NAT");
    v.Tit = trimmed("TIT");
    v.Aut = trimmed("AUT");
    v.Anno = trimmed("ANNO");
    v.Edit = trimmed("EDIT");
    v.Dew = trimmed("DEW");
    v.TitP = trimmed("TITP");
    v.Coll = trimmed("COLL");
    v.Bib = trimmed("BIB");
    setInv(trimmed("INV"));
    v.Conserv = trimmed("CONSERV");
    v.Proven = trimmed("PROVEN");
    v.Allegato = trimmed("ALLEGATO");
    v.Giorni = LeadingInt(Field(f, "GIORNI"));
    v.Note = trimmed("NOTE");
}

void ApplyIssues(LoanVars& v, const SlipReading& reading) {
    // MAXSER is an upper bound and is itself left out: with the usual 3 the loop fills issues 0 to
    // 2, as many as MakeBuf writes.
    for (int i = 0; i < v.MAXSER() && i < 4; ++i) {
        const auto& issue = reading.Issues[static_cast<std::size_t>(i)];
        v.ANNOSER(i, issue[0]);
        v.NOTESER(i, issue[1]);
        v.GIORNOSER(i, issue[2]);
        // A row with neither year nor number gets no label, even if it has a note.
        v.MESSASER(i, issue[0].empty() && issue[2].empty()
                          ? std::string()
                          : PeriodLabel(v.Period, issue[2], issue[0]));
    }
    // The defaults come after the reading because ApplyRequestFields may have emptied both fields.
    if (v.tipo.empty()) v.tipo = "1";
    if (v.Nat.empty()) v.Nat = "M";
}

} // namespace kora::desk
