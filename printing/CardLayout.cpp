/*
 * Lays out catalogue cards and numbered entry lists, either on a print device or as text, where
 * the text is plain or in an export form with escape marks for breaks and blanks. LayoutCard reads
 * the current record tag by tag, composes each block with the helpers and passes it to a
 * CardWriter, which alone knows the destination. In export form the helpers put field references
 * in place of most values; they find the mask through g_exportFields, which is set only while
 * LayoutCard runs. PrintBlock and WrapTextToBox work on ready-made text and don't touch the
 * record. Exceptions raised during layout are shown and turned into -1.
 */
#include "printing/CardLayout.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/TextUtilities.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/IsbdComposition.h"
#include "printing/RecordTagBuffer.h"

#include <optional>
#include <vector>

namespace kora {
namespace {

constexpr const char* BodyIndent = "     ";
constexpr char HardBlank = '\xA0';
// Character 27 and a letter. The letters l and s are not hexadecimal digits, so each escape ends
// after 1b.
constexpr const char* ExportBreak = "\x1bl";
constexpr const char* ExportBlank = "\x1bs";

// The mask of the exported set while a card is laid out in export form.
MaskCollection* g_exportFields = nullptr;

// A block drawn in its own size and weight; the device's font is back as it
// was when the block ends, whichever way it ends.
class DeviceFontScope {
public:
    // The order matters: the indent is measured with the new weight but before the size is
    // stepped, so it belongs to the font's unstepped size.
    DeviceFontScope(CardDevice& device, int steps, bool bold, bool measureIndent)
        : m_device(device), m_saved(device.CurrentFont()) {
        CardDevice::Font font = m_saved;
        font.Bold = bold;
        m_device.SetFont(font);
        if (measureIndent) m_device.MeasureIndent();
        if (steps != 0) m_device.StepFont(steps);
    }
    ~DeviceFontScope() { m_device.SetFont(m_saved); }
    DeviceFontScope(const DeviceFontScope&) = delete;
    DeviceFontScope& operator=(const DeviceFontScope&) = delete;

private:
    // Held by reference and used again in the destructor, so the device must outlive the scope.
    CardDevice& m_device;
    CardDevice::Font m_saved;
};

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The 4.0 tag of the exported field that carries a legacy tag; "" when the
// tag's values stay as they are.
std::string ExportTagOf(int tag) {
    // Tag 15 is always written out: LayoutCard splits its text at line ends, which a reference
    // would hide.
    if (!g_exportFields || tag == 15) return {};
    const std::int16_t index =
        CurrentIsbdServices().Tag2Index(*g_exportFields, std::to_string(tag));
    // Index 0 stands for no field in the mask, so the value is written out.
    if (index == 0) return {};
    for (const MaskFieldRef& f : *g_exportFields) {
        if (!f || f->Index != index) continue;
        // The field's export tag wins over its own tag when it is filled in. A result without a
        // number other than 0 gives "", so " 200 " yields "200" while "0" yields no reference.
        const std::string own = vb::Trim(f->Export330Tag.empty() ? f->FieldTag : f->Export330Tag);
        return vb::Val(own) != 0 ? own : std::string();
    }
    return {};
}

// Tag "200" and number 3 give 200:3 between two characters 1.
std::string Reference(const std::string& exportTag, int number) {
    return "\x01" + exportTag + ":" + std::to_string(number) + "\x01";
}

// Takes the text by value because DisplayMasked changes its argument in place.
std::string Display(std::string text) {
    DisplayMasked(text);
    return text;
}

std::string Tag(int tag, int occurrence = 1) {
    return Display(GetTag(tag, occurrence));
}

// A value read once for the card: the field reference when exported.
std::string Single(int tag) {
    std::string value = Tag(tag);
    const std::string exported = ExportTagOf(tag);
    // A blank value never becomes a reference; otherwise the callers' tests for empty text would
    // pass and print labels and separators around nothing.
    return exported.empty() || vb::Trim(value).empty() ? value : Reference(exported, 1);
}

// The separator appears only between two filled parts, so callers can chain optional parts without
// testing them: "a" and "" give "a", "a" and "b" with " ; " give "a ; b".
std::string Join(const std::string& a, const std::string& b, const std::string& separator) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + separator + b;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first, since the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Empty text stays empty, so a missing value doesn't turn into a lone dot; "etc." and "etc..."
// stay as they are.
std::string WithDot(const std::string& text) {
    return text.empty() || EndsWith(text, ".") ? text : text + ".";
}

// Sends finished lines to one of three destinations: the device when there is one, else the export
// text or the plain text. Indent, pending blank and body collection are states that hold for later
// lines, so callers must set them before the Emit they are meant for.
class CardWriter {
public:
    CardWriter(CardDevice* device, bool compact, bool exportForm)
        : m_device(device), m_compact(compact), m_export(exportForm) {}

    void Indent(bool on) { m_indent = on && !m_compact ? BodyIndent : ""; }
    // Only a request: the blank is written by the next Emit. Several requests in a row thus give
    // one blank, and one that no line follows leaves nothing at the end of the card.
    void PendingBlank() { m_pendingBlank = true; }
    // Export form: the lines from here on are the card body, closed by Close.
    void CollectBody() { m_collecting = true; }

    void Emit(const std::string& line, bool small = false) {
        // The compact form drops the blank, yet the request is cleared below all the same.
        if (m_pendingBlank && !m_compact) {
            if (m_device) {
                if (!m_device->BlankLine())
                    vb::Raise(ErrGeneral, "LayoutCard", "Stampa non riuscita");
            } else {
                // This ends the previous line; the break that Emit puts before the new line then
                // makes the empty one.
                Out() += Separator();
            }
        }
        m_pendingBlank = false;
        if (m_device) {
            if (!m_device->PrintLine(m_indent + line + " ", 0, small))
                vb::Raise(ErrGeneral, "LayoutCard", "Stampa non riuscita");
        } else if (m_export) {
            // An indented line gets five blank marks instead of real spaces, and line ends inside
            // the text become break marks too.
            std::string text = m_indent.empty() ? line : Repeated(ExportBlank, 5) + vb::Trim(line);
            text = vb::Replace(text, "\r\n", ExportBreak);
            // The break goes before a line, not after it, so the text neither starts nor ends with
            // one unless a blank was requested.
            Out() += (Out().empty() ? "" : ExportBreak) + text;
        } else {
            m_text += (m_text.empty() ? "" : "\r\n") + m_indent + line;
        }
    }
    // A block: emitted when not empty, with a final "." when asked.
    void Block(const std::string& text, bool finalDot) {
        if (!text.empty()) Emit(finalDot ? WithDot(text) : text);
    }
    // The card body collected so far, then the heading part between two
    // characters 7; later lines go straight to the text.
    void CloseBody(const std::string& part) {
        // A second call does nothing, so LayoutCard can call this after the body and once more at
        // the end.
        if (!m_collecting) return;
        m_collecting = false;
        // Collection is already off here, so the body moves behind whatever m_text holds. Body B
        // and heading H become B, a break mark, then H between two characters 7.
        m_text += (m_text.empty() || m_body.empty() ? "" : ExportBreak) + m_body;
        m_text += (m_text.empty() ? "" : ExportBreak) + std::string("\x07") + part + "\x07";
    }

    const std::string& Text() const { return m_text; }

private:
    std::string& Out() { return m_collecting ? m_body : m_text; }
    const char* Separator() const { return m_export ? ExportBreak : "\r\n"; }

    CardDevice* m_device;
    bool m_compact;
    bool m_export;
    bool m_collecting = false;
    bool m_pendingBlank = false;
    std::string m_indent;
    std::string m_text;
    std::string m_body;
};

enum class Prefix { None, Numbered, Roman };

// 3 gives "3." or "III." followed by the hard blank, or nothing for Prefix::None.
std::string Numbered(Prefix prefix, int n) {
    if (prefix == Prefix::Numbered) return std::to_string(n) + "." + HardBlank;
    if (prefix == Prefix::Roman) return RomanNumeral(vb::Variant(n)) + "." + HardBlank;
    return {};
}

// The values of a tag: trimmed, in display form, a leading "." dropped,
// empty ones left out; numbered from count on when asked.
std::vector<std::string> Values(int tag) {
    std::vector<std::string> values;
    for (int k = 1; k <= TagOccurrences(tag); ++k) {
        std::string v = vb::Trim(Tag(tag, k));
        // Only one dot is dropped: ". Roma" becomes "Roma", and a lone "." becomes empty and is
        // left out below.
        if (!v.empty() && v[0] == '.') v = vb::LTrim(v.substr(1));
        if (!v.empty()) values.push_back(v);
    }
    return values;
}

std::string Gather(int tag, std::string separator) {
    const std::string exported = ExportTagOf(tag);
    // The blanks of the separator are marked too: " ; " becomes a blank mark, ";" and another
    // blank mark.
    if (!exported.empty()) separator = vb::Replace(separator, " ", ExportBlank);
    std::string text;
    int n = 0;
    for (const std::string& v : Values(tag))
        text = Join(text, exported.empty() ? v : Reference(exported, ++n), separator);
    return text;
}

// Numbered blocks: the first tag counts its values, each later tag takes
// the number that follows the count reached when it starts.
std::string NumberedBlock(std::initializer_list<int> tags, Prefix prefix) {
    std::string text;
    int count = 0;
    bool first = true;
    for (int tag : tags) {
        // Fixed for the whole tag. With two values in the first tag, two in the second and one in
        // the third, the numbers shown are 1, 2, 3, 3 and 5, because count goes on to 4 while the
        // second tag shows 3 twice.
        const int start = count + 1;
        const std::string exported = ExportTagOf(tag);
        for (const std::string& v : Values(tag)) {
            ++count;
            text = Join(text,
                        Numbered(prefix, first ? count : start) +
                            (exported.empty() ? v : Reference(exported, count)),
                        exported.empty() ? "  " : std::string(ExportBlank) + ExportBlank);
        }
        first = false;
    }
    return text;
}

void Labelled(CardWriter& out, const std::string& label, int tag) {
    const std::string exported = ExportTagOf(tag);
    for (int k = 1; k <= TagOccurrences(tag); ++k) {
        const std::string v = vb::Trim(Tag(tag, k));
        // The first blank occurrence ends the list, even if later ones are filled.
        if (v.empty()) break;
        out.Emit(label + WithDot(exported.empty() ? v : Reference(exported, k)));
    }
}

// Builds the description as areas parted by ". - ": title with responsibility, then tags 10 and
// 55, publication and tag 12. It returns without a final dot; LayoutCard has Block add it.
std::string Description() {
    std::string title = GetTag(5, 1);
    const std::string uniform = GetTag(97, 1);
    // The uniform title goes in front only if the title doesn't already hold it between << and >>,
    // in any case, so it isn't shown twice.
    if (!uniform.empty() &&
        vb::UCase(title).find("<<" + vb::UCase(uniform) + ">>") == std::string::npos)
        title = "<<" + uniform + ">> " + title;
    // The reference replaces the title together with the uniform title just put before it.
    if (const std::string exported = ExportTagOf(5); !exported.empty() && !vb::Trim(title).empty())
        title = Reference(exported, 1);
    title = vb::Trim(Display(title)) + vb::Trim(Single(52));
    title = WithDot(title);
    const std::string before = Single(89);
    // Text that already begins with tag 89 is left alone; otherwise "Verdi" and "Aida." give
    // "Verdi: Aida."
    if (!before.empty() && title.rfind(before, 0) != 0) title = before + ": " + vb::LTrim(title);
    const std::string responsibility = Single(6);
    if (!responsibility.empty()) {
        // A single final dot would stand between title and responsibility, so it goes; three dots
        // belong to the title and stay.
        if (EndsWith(title, ".") && !EndsWith(title, "...")) title.pop_back();
        title = Join(title, responsibility, " ");
    }
    // The next separator brings its own dot: "Aida." and "Milano" must give "Aida. - Milano", not
    // two dots in a row.
    if (EndsWith(title, ".") && !EndsWith(title, "...")) title.pop_back();
    std::string text = Join(title, Single(10), ". - ");
    text = Join(text, Single(55), ". - ");
    std::string publication = Gather(11, ". - ");
    // Additions follow the publication after a blank, tag 115 in round brackets and tag 4 in
    // square ones, as in "Milano (Rossi) [esec. Bianchi]".
    if (const std::string t = Gather(115, " ; "); !t.empty())
        publication = Join(publication, "(" + t + ")", " ");
    if (const std::string t = Gather(4, " ; "); !t.empty())
        publication = Join(publication, "[esec. " + t + "]", " ");
    text = Join(text, publication, ". - ");
    return Join(text, Single(12), ". - ");
}

} // namespace

// Text output takes precedence: with textOut given, the target isn't used. Returns 0, or -1 once
// the error has been shown.
std::int16_t LayoutCard(CardDevice* target, std::string* textOut, bool descriptionOnly,
                        bool withAbstract, bool compact, MaskCollection* exportFields) {
    struct ExportScope {
        explicit ExportScope(MaskCollection* fields) { g_exportFields = fields; }
        // Clears the mask on every way out. An exception leaves the try block first, so the
        // handler already runs without it.
        ~ExportScope() { g_exportFields = nullptr; }
    };
    try {
        const bool exportForm = exportFields && textOut;
        ExportScope scope(exportForm ? exportFields : nullptr);
        CardWriter out(textOut ? nullptr : target, compact, exportForm);
        // The part of tag 0 before character 254 closes the card body.
        const std::string card = GetTag(32000, 1);
        const std::string heading = card.substr(0, card.find('\xFE'));
        // Without character 254, or with nothing before it, there is no heading part and lines go
        // straight to the text.
        const bool closeBody =
            exportForm && card.find('\xFE') != std::string::npos && !heading.empty();
        if (closeBody) out.CollectBody();
        const bool mz = SameTextTrimmed(DbOptions().Person, "MZ");
        out.Block(Single(17), false);
        out.Indent(true);
        out.Block(Description(), true);
        out.Indent(false);
        if (!descriptionOnly) {
            std::string series = Single(13);
            // Tag 14 counts only beside a filled tag 13; alone it is not shown. "Collana" and "12"
            // come out as "(Collana ; 12)."
            if (!series.empty()) series = Join(series, Single(14), " ; ");
            series = Join(series, Gather(53, ". - "), ". - ");
            if (!vb::Trim(GetTag(53, TagOccurrences(53))).empty())
                series = Join(series, Gather(54, " ; "), " ; ");
            if (!series.empty()) out.Emit("(" + series + ").");
            Labelled(out, "Tit. uni.: ", 8);
            Labelled(out, "Tit. orig.: ", 9);
            out.PendingBlank();
            for (const std::string& part : vb::Split(Gather(15, ". - "), "\r\n")) {
                // An empty line inside the text ends the block; what follows it is not printed.
                if (part.empty()) break;
                out.Emit(WithDot(part));
            }
            out.Block(Gather(116, ". - "), true);
            if (const std::string t = Gather(138, " ; "); !t.empty()) out.Emit("Stato: " + t);
            if (const std::string t = Gather(141, " ; "); !t.empty()) out.Emit("Fondo: " + t);
            std::string number;
            if (const std::string t = Single(28); !t.empty())
                number = (vb::Trim(GetTag(2, 1)) == "S" ? "ISSN: " : "ISBN: ") + t;
            std::string price = vb::Trim(Single(37));
            if (!price.empty()) {
                if (vb::Trim(GetTag(41, 1)) == "I") price = "[" + price + "]";
                // Character 80 hex is the euro sign in code page 1252. The " :" only parts the
                // price from a number before it, as in "ISBN: 123 : €. 10".
                number += std::string(number.empty() ? "" : " :") + " \x80. " + price;
            }
            out.Block(number, false);
            out.PendingBlank();
            Labelled(out, "Altro Titolo: ", 83);
            Labelled(out, "Altro Titolo: ", 85);
            Labelled(out, "Altro Titolo: ", 87);
            out.PendingBlank();
            out.Block(NumberedBlock({23, 24, 25, 76, 77, 78}, Prefix::Numbered), false);
            out.Block(NumberedBlock({19, 21, 64, 68, 72}, Prefix::Roman), false);
            out.PendingBlank();
            if (const std::string t = NumberedBlock({118}, Prefix::Numbered); !t.empty())
                out.Emit("Sogg. locale: " + t);
            if (mz) {
                if (const std::string t = Gather(32, " ; "); !t.empty())
                    out.Emit((TagOccurrences(32) == 1 ? "Direttore: " : "Direttori: ") + t);
                std::string performers;
                int count = 0;
                for (int tag : {44, 45, 46, 65, 69, 73}) {
                    // Adds up the occurrences of all six tags, so the singular label appears only
                    // when there is exactly one in total.
                    count += TagOccurrences(tag);
                    performers = Join(performers, Gather(tag, " ; "), " ; ");
                }
                if (!performers.empty())
                    out.Emit((count == 1 ? "Interprete: " : "Interpreti: ") + performers);
            }
            if (const std::string t = NumberedBlock({90, 91, 92, 93, 94, 95}, Prefix::Numbered);
                !t.empty())
                out.Emit((mz ? "Donatori: " : "Possessori: ") + t);
            out.PendingBlank();
            out.Block(Gather(26, " ; "), false);
            out.Block(Gather(117, " ; "), false);
            // Has to come before the abstract, which in export form belongs after the heading part
            // and not in the body.
            if (closeBody) out.CloseBody(heading);
            if (withAbstract) {
                out.PendingBlank();
                for (int k = 1; k <= TagOccurrences(79); ++k) {
                    const std::string v = vb::Trim(Tag(79, k));
                    if (v.empty()) break;
                    out.Emit("Abstract: " + WithDot(v), true);
                }
            }
        }
        // Closes the body when descriptionOnly skipped the call above; after that call it has no
        // effect.
        if (closeBody) out.CloseBody(heading);
        // Export form adds to the caller's text, plain form replaces it. Both happen only here, so
        // a failed layout leaves textOut unchanged.
        if (exportForm)
            *textOut += out.Text();
        else if (textOut)
            *textOut = out.Text();
        return 0;
    } catch (...) {
        ErrSaveCurrent("LayoutCard");
        ShowError(true);
        return -1;
    }
}

// One list for the whole program, emptied by each PrintBlock call. Entry n of an interactive print
// has its area at index n - 1; the reference stays valid, but its contents last only until the
// next call.
std::vector<HitArea>& PosseHitAreas() {
    static std::vector<HitArea> areas;
    return areas;
}

// The text holds entries ended by character 255, each with up to four fields parted by tabs: the
// group heading and three texts. Empty text returns -1 without a message.
std::int16_t PrintBlock(CardDevice* target, const std::string& text, std::string* textOut,
                        bool interactive, bool exportForm, int fontSteps, bool bold) {
    PosseHitAreas().clear();
    if (text.empty()) return -1;
    // The interactive form always draws on the target.
    CardDevice* device = textOut && !interactive ? nullptr : target;
    std::optional<DeviceFontScope> font;
    if (device) font.emplace(*device, fontSteps, bold, true);
    try {
        exportForm = exportForm && textOut && !interactive;
        std::string result;
        std::string entryLines; // export form: the lines of the entry being written
        auto line = [&](const std::string& content, int indent) {
            if (device) {
                if (!device->PrintLine(content + " ", indent, false))
                    vb::Raise(ErrGeneral, "PrintBlock", "Stampa non riuscita");
                return;
            }
            if (exportForm) {
                std::string lineText = content;
                // A leading body indent is turned into five blank marks; real spaces elsewhere in
                // the line stay.
                if (lineText.rfind(BodyIndent, 0) == 0)
                    lineText = Repeated(ExportBlank, 5) + lineText.substr(5);
                for (const std::string& part : vb::Split(lineText, "\r\n"))
                    entryLines += ExportBreak + Repeated(ExportBlank, indent) + part;
                return;
            }
            for (const std::string& part : vb::Split(content, "\r\n"))
                result += std::string(static_cast<std::size_t>(indent), ' ') + part + "\r\n";
        };
        // In export form a blank before a heading must go straight to result, as the heading does,
        // while one inside an entry waits in entryLines; mixing them would change the order.
        auto blank = [&](bool inEntry) {
            if (device) {
                if (!device->BlankLine())
                    vb::Raise(ErrGeneral, "PrintBlock", "Stampa non riuscita");
            } else if (exportForm) {
                (inEntry ? entryLines : result) += ExportBreak;
            } else {
                result += "\r\n";
            }
        };
        auto heading = [&](const std::string& content) {
            if (exportForm)
                result += ExportBreak + content;
            else
                line(content, 0);
        };
        const bool yrm = SameTextTrimmed(DbOptions().Person, "YRM");
        std::string previous;
        int i = 0;
        for (const std::string& entry : vb::Split(text, "\xFF")) {
            // Skipped before counting, so empty entries leave no gap in the numbers.
            if (entry.empty()) continue;
            ++i;
            std::vector<std::string> fields = vb::Split(entry, "\t");
            // Missing fields become empty strings, which makes the indexes 0 to 3 below valid for
            // short entries.
            fields.resize(std::max<std::size_t>(fields.size(), 4));
            // The heading is compared with that of the entry just before, so entries of a group
            // must stand together or the heading is repeated. An empty first heading prints
            // nothing.
            if (fields[0] != previous && !yrm) {
                if (i > 1) blank(false);
                heading(fields[0]);
            }
            previous = fields[0];
            if (interactive && target) {
                // The entry's first line is the one the operator clicks.
                HitArea area;
                if (!target->PrintUnderlined(std::to_string(i) + ") " + fields[1], 4, area))
                    vb::Raise(ErrGeneral, "PrintBlock", "Stampa non riuscita");
                PosseHitAreas().push_back(area);
                // An empty field still prints a blank line, so every entry keeps its two further
                // lines.
                for (const std::string& more : {fields[2], fields[3]})
                    if (!(more.empty() ? target->BlankLine()
                                       : target->PrintLine(more + " ", 4, false)))
                        vb::Raise(ErrGeneral, "PrintBlock", "Stampa non riuscita");
                continue;
            }
            std::string head;
            std::string rest = fields[1];
            // The part before character 254 is printed last. With "A", character 254 and "B" in
            // field 1 and "C" in field 2, the lines are "1) B", "C" and "A".
            if (const std::size_t mark = rest.find('\xFE'); mark != std::string::npos) {
                head = rest.substr(0, mark);
                rest = rest.substr(mark + 1);
            }
            std::string third = fields[2];
            // The number must not stand on an empty line, so the next text moves up and isn't
            // printed twice.
            if (rest.empty()) {
                rest = third;
                third.clear();
            }
            if (i > 1) blank(true);
            line(std::to_string(i) + ") " + rest, 4);
            if (!third.empty()) line(third, 4);
            if (!head.empty()) line(head, 4);
            // Only export form fills entryLines; in the other forms this adds nothing.
            result += entryLines;
            entryLines.clear();
        }
        if (exportForm)
            *textOut += result;
        else if (textOut)
            *textOut = result;
        return 0;
    } catch (...) {
        ErrSaveCurrent("PrintBlock");
        ShowError(true);
        return -1;
    }
}

// Adds one line to the text, or prints it two font steps smaller. Despite its name it does no
// wrapping of its own.
std::int16_t WrapTextToBox(CardDevice* target, const std::string& text, std::string* textOut,
                           bool exportForm, bool bold) {
    try {
        if (textOut && exportForm) {
            const std::string line = vb::Replace(text, "\r\n", ExportBreak);
            *textOut += line.empty() ? ExportBreak : (textOut->empty() ? "" : ExportBreak) + line;
            return 0;
        }
        if (textOut) {
            *textOut += text.empty() ? "\r\n" : (textOut->empty() ? "" : "\r\n") + text;
            return 0;
        }
        if (!target) return 0;
        const DeviceFontScope font(*target, -2, bold, false);
        // A refused print returns -1 without a message, unlike an exception, which is shown first.
        return text.empty() ? (target->BlankLine() ? 0 : -1)
                            : (target->PrintLine(text, 0, false) ? 0 : -1);
    } catch (...) {
        ErrSaveCurrent("WrapTextToBox");
        ShowError(true);
        return -1;
    }
}

} // namespace kora
