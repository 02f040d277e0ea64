#include "printing/CardLayout.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/TextUtilities.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/RecordTagBuffer.h"

#include <vector>

namespace kora {
namespace {

constexpr const char* BodyIndent = "     ";
constexpr char HardBlank = '\xA0';

std::string Display(std::string text) {
    DisplayMasked(text);
    return text;
}

std::string Tag(int tag, int occurrence = 1) {
    return Display(GetTag(tag, occurrence));
}

std::string Join(const std::string& a, const std::string& b, const std::string& separator) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + separator + b;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string WithDot(const std::string& text) {
    return text.empty() || EndsWith(text, ".") ? text : text + ".";
}

class CardWriter {
public:
    CardWriter(CardDevice* device, bool compact) : m_device(device), m_compact(compact) {}

    void Indent(bool on) { m_indent = on && !m_compact ? BodyIndent : ""; }
    void PendingBlank() { m_pendingBlank = true; }

    void Emit(const std::string& line, bool small = false) {
        if (m_pendingBlank && !m_compact) {
            if (m_device) {
                if (!m_device->BlankLine())
                    vb::Raise(ErrGeneral, "LayoutCard", "Stampa non riuscita");
            } else {
                m_text += "\r\n";
            }
        }
        m_pendingBlank = false;
        if (m_device) {
            if (!m_device->PrintLine(m_indent + line + " ", 0, small))
                vb::Raise(ErrGeneral, "LayoutCard", "Stampa non riuscita");
        } else {
            m_text += (m_text.empty() ? "" : "\r\n") + m_indent + line;
        }
    }
    // A block: emitted when not empty, with a final "." when asked.
    void Block(const std::string& text, bool finalDot) {
        if (!text.empty()) Emit(finalDot ? WithDot(text) : text);
    }

    const std::string& Text() const { return m_text; }

private:
    CardDevice* m_device;
    bool m_compact;
    bool m_pendingBlank = false;
    std::string m_indent;
    std::string m_text;
};

enum class Prefix { None, Numbered, Roman };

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
        if (!v.empty() && v[0] == '.') v = vb::LTrim(v.substr(1));
        if (!v.empty()) values.push_back(v);
    }
    return values;
}

std::string Gather(int tag, const std::string& separator) {
    std::string text;
    for (const std::string& v : Values(tag))
        text = Join(text, v, separator);
    return text;
}

// Numbered blocks: the first tag counts its values, each later tag takes
// the number that follows the count reached when it starts.
std::string NumberedBlock(std::initializer_list<int> tags, Prefix prefix) {
    std::string text;
    int count = 0;
    bool first = true;
    for (int tag : tags) {
        const int start = count + 1;
        for (const std::string& v : Values(tag)) {
            ++count;
            text = Join(text, Numbered(prefix, first ? count : start) + v, "  ");
        }
        first = false;
    }
    return text;
}

void Labelled(CardWriter& out, const std::string& label, int tag) {
    for (int k = 1; k <= TagOccurrences(tag); ++k) {
        const std::string v = vb::Trim(Tag(tag, k));
        if (v.empty()) break;
        out.Emit(label + WithDot(v));
    }
}

std::string Description() {
    std::string title = GetTag(5, 1);
    const std::string uniform = GetTag(97, 1);
    if (!uniform.empty() &&
        vb::UCase(title).find("<<" + vb::UCase(uniform) + ">>") == std::string::npos)
        title = "<<" + uniform + ">> " + title;
    title = vb::Trim(Display(title)) + vb::Trim(Tag(52));
    title = WithDot(title);
    const std::string before = Tag(89);
    if (!before.empty() && title.rfind(before, 0) != 0) title = before + ": " + vb::LTrim(title);
    const std::string responsibility = Tag(6);
    if (!responsibility.empty()) {
        if (EndsWith(title, ".") && !EndsWith(title, "...")) title.pop_back();
        title = Join(title, responsibility, " ");
    }
    if (EndsWith(title, ".") && !EndsWith(title, "...")) title.pop_back();
    std::string text = Join(title, Tag(10), ". - ");
    text = Join(text, Tag(55), ". - ");
    std::string publication = Gather(11, ". - ");
    if (const std::string t = Gather(115, " ; "); !t.empty())
        publication = Join(publication, "(" + t + ")", " ");
    if (const std::string t = Gather(4, " ; "); !t.empty())
        publication = Join(publication, "[esec. " + t + "]", " ");
    text = Join(text, publication, ". - ");
    return Join(text, Tag(12), ". - ");
}

} // namespace

std::int16_t LayoutCard(CardDevice* target, std::string* textOut, bool descriptionOnly,
                        bool withAbstract, bool compact) {
    try {
        CardWriter out(textOut ? nullptr : target, compact);
        const bool mz = SameTextTrimmed(DbOptions().Person, "MZ");
        out.Block(Tag(17), false);
        out.Indent(true);
        out.Block(Description(), true);
        out.Indent(false);
        if (!descriptionOnly) {
            std::string series = Tag(13);
            if (!series.empty()) series = Join(series, Tag(14), " ; ");
            series = Join(series, Gather(53, ". - "), ". - ");
            if (!vb::Trim(GetTag(53, TagOccurrences(53))).empty())
                series = Join(series, Gather(54, " ; "), " ; ");
            if (!series.empty()) out.Emit("(" + series + ").");
            Labelled(out, "Tit. uni.: ", 8);
            Labelled(out, "Tit. orig.: ", 9);
            out.PendingBlank();
            for (const std::string& part : vb::Split(Gather(15, ". - "), "\r\n")) {
                if (part.empty()) break;
                out.Emit(WithDot(part));
            }
            out.Block(Gather(116, ". - "), true);
            if (const std::string t = Gather(138, " ; "); !t.empty()) out.Emit("Stato: " + t);
            if (const std::string t = Gather(141, " ; "); !t.empty()) out.Emit("Fondo: " + t);
            std::string number;
            if (const std::string t = Tag(28); !t.empty())
                number = (vb::Trim(GetTag(2, 1)) == "S" ? "ISSN: " : "ISBN: ") + t;
            std::string price = vb::Trim(Tag(37));
            if (!price.empty()) {
                if (vb::Trim(GetTag(41, 1)) == "I") price = "[" + price + "]";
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
            if (const std::string t = NumberedBlock({118}, Prefix::Numbered); !t.empty()) {
                out.Emit("Sogg. locale: " + t);
                out.PendingBlank();
            }
            if (mz) {
                if (const std::string t = Gather(32, " ; "); !t.empty())
                    out.Emit((TagOccurrences(32) == 1 ? "Direttore: " : "Direttori: ") + t);
                std::string performers;
                int count = 0;
                for (int tag : {44, 45, 46, 65, 69, 73}) {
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
            if (withAbstract) {
                out.PendingBlank();
                for (int k = 1; k <= TagOccurrences(79); ++k) {
                    const std::string v = vb::Trim(Tag(79, k));
                    if (v.empty()) break;
                    out.Emit("Abstract: " + WithDot(v), true);
                }
            }
        }
        if (textOut) *textOut = out.Text();
        return 0;
    } catch (...) {
        ErrSaveCurrent("LayoutCard");
        ShowError(true);
        return -1;
    }
}

std::int16_t PrintBlock(CardDevice* target, const std::string& text, std::string* textOut) {
    if (text.empty()) return -1;
    try {
        CardDevice* device = textOut ? nullptr : target;
        std::string result;
        auto line = [&](const std::string& content, int indent) {
            if (device) {
                if (!device->PrintLine(content + " ", indent, false))
                    vb::Raise(ErrGeneral, "PrintBlock", "Stampa non riuscita");
                return;
            }
            for (const std::string& part : vb::Split(content, "\r\n"))
                result += std::string(static_cast<std::size_t>(indent), ' ') + part + "\r\n";
        };
        auto blank = [&] {
            if (device) {
                if (!device->BlankLine())
                    vb::Raise(ErrGeneral, "PrintBlock", "Stampa non riuscita");
            } else {
                result += "\r\n";
            }
        };
        const bool yrm = SameTextTrimmed(DbOptions().Person, "YRM");
        std::string previous;
        int i = 0;
        for (const std::string& entry : vb::Split(text, "\xFF")) {
            if (entry.empty()) continue;
            ++i;
            std::vector<std::string> fields = vb::Split(entry, "\t");
            fields.resize(std::max<std::size_t>(fields.size(), 3));
            if (fields[0] != previous && !yrm) {
                if (i > 1) blank();
                line(fields[0], 0);
            }
            previous = fields[0];
            std::string head;
            std::string rest = fields[1];
            if (const std::size_t mark = rest.find('\xFE'); mark != std::string::npos) {
                head = rest.substr(0, mark);
                rest = rest.substr(mark + 1);
            }
            std::string third = fields[2];
            if (rest.empty()) {
                rest = third;
                third.clear();
            }
            if (i > 1) blank();
            line(std::to_string(i) + ") " + rest, 4);
            if (!third.empty()) line(third, 4);
            if (!head.empty()) line(head, 4);
        }
        if (textOut) *textOut = result;
        return 0;
    } catch (...) {
        ErrSaveCurrent("PrintBlock");
        ShowError(true);
        return -1;
    }
}

std::int16_t WrapTextToBox(CardDevice* target, const std::string& text, std::string* textOut) {
    try {
        if (textOut) {
            *textOut += text.empty() ? "\r\n" : (textOut->empty() ? "" : "\r\n") + text;
            return 0;
        }
        if (target && !(text.empty() ? target->BlankLine() : target->PrintLine(text, 0, true)))
            return -1;
        return 0;
    } catch (...) {
        ErrSaveCurrent("WrapTextToBox");
        ShowError(true);
        return -1;
    }
}

} // namespace kora
