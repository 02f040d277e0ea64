/*
 * Turns a template file into printer text and sends it: the file is read, stripped of comments and
 * line breaks, its tokens are filled in, and the result goes to PrintExecute. The order matters:
 * line breaks are removed before tokens are replaced, so those brought in by a CR token or a value
 * stay. PrintStp takes its values from record fields through FieldDisplay, PrintEtic from its
 * arguments and the shared CurrentItem. Printing comes last in both, so an error while reading or
 * filling leaves nothing sent.
 */
#include "printing/TemplatePrinting.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/SwitchStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "printing/PrintExecute.h"
#include "printing/PrinterSettings.h"

namespace kora {
namespace {

constexpr std::size_t SliceLength = 8;

std::string TodayShort() {
    return vb::Format(vb::Variant(vb::Date{vb::Today()}), "Short Date");
}

std::string TimeOfDay() {
    // In this format nn stands for the minutes; mm is also the code for the month.
    return vb::Format(vb::Variant(vb::Date{vb::Time()}), "hh:nn:ss");
}

// The control tokens both kinds of template know; false for another name.
bool ControlToken(const std::string& name, std::string& value) {
    if (name == "FF")
        value = "\x0C";
    else if (name == "CR")
        value = "\r\n";
    else if (name == "ES")
        value = "\x1B";
    else if (name == "DR")
        value = TodayShort();
    else
        return false;
    return true;
}

// Replaces every token through resolve(name, position, length), scanning on
// after each inserted value so that values are never read as tokens.
template <class Resolve> void ReplaceTokens(std::string& text, Resolve resolve) {
    // For "$$FF$" at position 10 the closing "$" is at 14, so resolve gets the name "FF", position
    // 10 and length 5. It edits text itself and returns how far to move on.
    std::size_t position = 0;
    while ((position = text.find("$$", position)) != std::string::npos) {
        const std::size_t end = text.find('$', position + 2);
        // A token that is never closed stops the whole print instead of being printed as text.
        if (end == std::string::npos) vb::Raise(5);
        const std::string name = text.substr(position + 2, end - position - 2);
        position += resolve(name, position, end - position + 1);
    }
}

} // namespace

// One record shared by the whole process. It has to be filled before PrintEtic runs, and keeps its
// contents until they are overwritten.
CurrentItemRecord& CurrentItem() {
    static CurrentItemRecord item;
    return item;
}

Hook<std::string(MaskCollection& mask, MaskField& field)>& RecordFieldDisplayHook() {
    static Hook<std::string(MaskCollection&, MaskField&)> hook(
        [](MaskCollection& mask, MaskField& field) {
            // The default display: a null or empty value prints as nothing.
            const vb::Variant value = MaskValue(mask, field.Fieldname, true);
            return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
        });
    return hook;
}

void SetFieldDisplayHook(FieldDisplayHook hook) {
    RecordFieldDisplayHook().Install(std::move(hook));
}

std::string FieldDisplay(MaskCollection& mask, MaskField& field) {
    return RecordFieldDisplayHook()(mask, field);
}

bool StripTemplate(std::string& text) {
    std::size_t open;
    while ((open = text.find("/*")) != std::string::npos) {
        const std::size_t close = text.find("*/", open + 2);
        if (close == std::string::npos) return false;
        text.erase(open, close + 2 - open);
    }
    text = vb::Replace(text, "\r\n", "");
    return true;
}

void PrintStp(MaskCollection& mask, const std::string& templatePath, const std::string& printer,
              std::int32_t code39) {
    try {
        // Resolved before the template is read, so a missing printer is reported first.
        const std::string port = ResolvePrinter(printer);
        if (port.empty()) vb::Raise(ErrGeneral, "PrintStp", "Stampante non impostata");
        std::string text = GetFile(templatePath);
        if (!StripTemplate(text)) vb::Raise(ErrGeneral, "PrintStp", "Errore file STP");
        ReplaceTokens(text, [&](const std::string& name, std::size_t position, std::size_t length) {
            std::string value;
            if (ControlToken(name, value) || name == "OR") {
                // The record template shows hours and minutes only, "14:05:33" becoming "14:05";
                // PrintEtic prints the seconds as well.
                if (name == "OR") value = TimeOfDay().substr(0, 5);
                return ReplaceStpToken(text, position, length, value, length);
            }
            // A name that is neither a control token nor of the form "<field>" is replaced by
            // nothing.
            if (name.size() < 2 || name[0] != '<' || name.find('>') == std::string::npos)
                return ReplaceStpToken(text, position, length, {}, length);
            const std::size_t close = name.find('>');
            std::string fieldName = name.substr(1, close - 1);
            // The switch is taken out of fieldName here, which has to happen before the field is
            // looked up by that name.
            const std::string display = GetSwitch(fieldName, "/TD=", true).Text;
            // Tells by length whether a switch was removed. For "<Titolo>" close is 7 and
            // fieldName has 6 characters, so 6 + 2 equals 7 + 1 and there is no option.
            const bool withOption = fieldName.size() + 2 != close + 1;
            MaskFieldRef* found = mask.Find(fieldName);
            // An unknown field ends the print, whereas a field that fails to display only prints
            // its error message between "#" marks.
            if (!found)
                vb::Raise(ErrGeneral, "PrintStp",
                          "Campo sconosciuto nel modello di stampa: " + fieldName);
            MaskField& field = **found;
            if (withOption) {
                // The lookup shows the asked field for this print only.
                const std::string saved = field.TableDisplay;
                field.TableDisplay = display;
                // Caught here so that the field gets its own TableDisplay back below and the rest
                // of the template is still filled.
                try {
                    value = FieldDisplay(mask, field);
                } catch (const std::exception& e) {
                    value = "#" + std::string(e.what()) + "#";
                }
                field.TableDisplay = saved;
                return ReplaceStpToken(text, position, length, value, name.size() + SliceLength);
            }
            try {
                value = FieldDisplay(mask, field);
            } catch (const std::exception& e) {
                value = "#" + std::string(e.what()) + "#";
            }
            // The length up to and including ">" marks where the field name ends; what follows it
            // in the token is the slice.
            return ReplaceStpToken(text, position, length, value, close + 1);
        });
        PrintExecute(text, port, code39, "PrintStp");
    } catch (...) {
        // Saves the error under this procedure's name before it is raised again for the caller.
        ErrSaveCurrent("PrintStp");
        ErrRaise();
    }
}

// The number of copies reaches the printed text only through the NE token; it is not passed to
// PrintExecute. An empty port or template is a quiet false, while an unclosed comment is an error.
bool PrintEtic(const std::string& templatePath, const std::string& port, const std::string& code,
               std::int32_t copies, const std::string& text1, const std::string& text2) {
    try {
        if (port.empty()) return false;
        std::string text = GetFile(templatePath);
        if (text.empty()) return false;
        if (!StripTemplate(text))
            vb::Raise(ErrPrinting, "PrintEtic", "Impossibile stampare l'etichetta");
        const CurrentItemRecord& item = CurrentItem();
        ReplaceTokens(text, [&](const std::string& name, std::size_t position, std::size_t length) {
            std::string value;
            // Two-letter tokens are matched whole: they take no slice.
            if (ControlToken(name, value))
                return ReplaceStpToken(text, position, length, value, length);
            if (name == "OR") return ReplaceStpToken(text, position, length, TimeOfDay(), length);
            if (name == "NE")
                return ReplaceStpToken(text, position, length, std::to_string(copies), length);
            if (name == "NI") return ReplaceStpToken(text, position, length, code, length);
            if (name == "C1") return ReplaceStpToken(text, position, length, text1, length);
            if (name == "C2") return ReplaceStpToken(text, position, length, text2, length);
            if (name == "AU") return ReplaceStpToken(text, position, length, item.Author, length);
            if (name == "TI") return ReplaceStpToken(text, position, length, item.Title, length);
            if (name == "SE")
                return ReplaceStpToken(text, position, length, item.ShelfMark, length);
            if (name == "DW") return ReplaceStpToken(text, position, length, item.Dewey, length);
            // The same three values as NI, C1 and C2 under field-like names, which unlike the
            // short tokens can carry a slice. The references are used only within this call.
            struct FieldToken {
                const char* name;
                const std::string& value;
            } const fields[] = {{"<U_CODICE>", code}, {"<U_NOME>", text1}, {"<U_PASS>", text2}};
            for (const FieldToken& f : fields) {
                const std::string tokenName = f.name;
                // The name alone, or followed by its slice (a faulty one fails).
                if (name.compare(0, tokenName.size(), tokenName) == 0 &&
                    (name.size() == tokenName.size() || name[tokenName.size()] == 'P'))
                    return ReplaceStpToken(text, position, length, f.value, tokenName.size());
            }
            // Unknown tokens vanish from the label without an error.
            return ReplaceStpToken(text, position, length, {}, length);
        });
        PrintExecute(text, port);
        return true;
    } catch (...) {
        ErrSaveCurrent("PrintEtic");
        ErrRaise();
        return false;
    }
}

} // namespace kora
