/*
 * Brings entered or scanned values into the stored form a mask prescribes. FieldFormat hands the
 * value of a mask field to ApplyMask, which cuts back scanned forms, treats ISBNs apart, adds
 * prefix and padding and compares the result with the mask's layouts. ConvertMask exchanges the
 * prefix and then takes much the same steps. The first layout of a mask sets the wanted length.
 * Text is changed in place, so a refused value is gone from the variable passed in.
 */
#include "data/definition/ValueMasks.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A plain whole number without its leading zeros.
std::string DropLeadingZeros(const std::string& number) {
    // The last digit stays even when it is 0, and a zero loses its minus: "000" gives "0", "-05"
    // gives "-5" and "-00" gives "0".
    const bool negative = !number.empty() && number[0] == '-';
    std::size_t first = negative ? 1 : 0;
    while (first + 1 < number.size() && number[first] == '0')
        ++first;
    std::string result;
    if (negative && number.compare(first, std::string::npos, "0") != 0) result.push_back('-');
    result.append(number, first, std::string::npos);
    return result;
}

bool Fits(const std::string& text, const std::string& layout, bool strictAnyChar) {
    // An over-long value is refused like a malformed one: its extra
    // characters would otherwise be stored unchecked.
    if (text.size() != layout.size()) return false;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const unsigned char m = static_cast<unsigned char>(layout[i]);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // In a layout 9 takes a digit, ! a letter or blank, ? any character unless strictAnyChar
        // narrows it, and other characters only themselves. "AB9!" fits "AB7 " but not "AB77".
        switch (m) {
        case '9':
            if (!IsDigit(c)) return false;
            break;
        case '!':
            if (!(c == ' ' || vb::IsLetterChar(c))) return false;
            break;
        case '?':
            if (strictAnyChar && !(c == ' ' || IsDigit(c) || vb::IsLetterChar(c))) return false;
            break;
        default:
            if (c != m) return false;
        }
    }
    return true;
}

// -1 and an empty text when no layout fits.
std::int16_t CheckLayouts(std::string& text, const std::vector<std::string>& layouts,
                          bool strictAnyChar) {
    // One fitting layout is enough. An empty list would refuse the value, which is why the callers
    // return earlier when a mask has no layouts.
    for (const std::string& layout : layouts)
        if (Fits(text, layout, strictAnyChar)) return 0;
    text.clear();
    return -1;
}

std::vector<std::string> LayoutsOf(const std::string& mask) {
    const std::size_t hash = mask.find('#');
    if (hash == std::string::npos) return {};
    return vb::Split(mask.substr(hash + 1), ",");
}

bool IsNamedMask(const std::string& name) {
    return name == "INVMASK" || name == "NAVOMASK" || name == "UTEMASK";
}

std::string NumberText(double value) {
    return vb::Trim(vb::Str(vb::Variant(value)));
}

// Check characters, then the MELVORE rule.
void ScannedForms(std::string& text, const std::string& maskName) {
    const DbOptionsRecord& options = DbOptions();
    const std::int32_t length = vb::Len(text);
    if (options.Cin == "S") {
        const std::string after =
            length > vb::Len(LibCode()) ? text.substr(LibCode().size(), 1) : std::string();
        // An inventory number of InventoryLen may or may not carry two check characters, so the
        // character after the library code decides: with 0 there, nothing is cut. Values of two
        // characters or fewer are left alone, as nothing would remain of them.
        const bool inv =
            maskName == "INVMASK" && length > 2 &&
            (length == options.ChkUteLen || (length == options.InventoryLen && after != "0"));
        const bool ute = maskName == "UTEMASK" && length == options.ChkUteLen && length > 2;
        if (inv || ute) text.resize(text.size() - 2);
    }
    if (options.Person == "MELVORE") {
        // The whole text must be n long, for instance 8 for an InventoryLen of 9, and 10 from 12
        // upwards. With library code "AB", "AB000123" then becomes "123". A number of 0 leaves the
        // text as it is.
        const std::int32_t n = options.InventoryLen < 12 ? options.InventoryLen - 1 : 10;
        for (const std::string* code : {&LibCode(), &LibCodeAlt()}) {
            if (code == &LibCodeAlt() && code->empty()) continue;
            if (text.starts_with(*code) && vb::Len(text) == n) {
                const double number = vb::Val(text.substr(code->size()));
                if (number > 0) text = NumberText(number);
            }
        }
    }
}

std::int16_t IsbnRule(std::string& text, bool force) {
    std::string t = vb::Trim(text);
    // Both spellings are reduced to the nine digits before the check character: "9780306406157"
    // and "0-306-40615-2" each give "030640615".
    if (t.size() == 13 && t.starts_with("978")) {
        t = t.substr(3, 9);
    } else if (t.find('-') != std::string::npos) {
        t = t.substr(0, t.rfind('-'));
        t = vb::Replace(t, "-", "");
    }
    bool digits = true;
    for (unsigned char c : t)
        if (!IsDigit(c)) digits = false;
    // Without force exactly nine digits are wanted, so an empty text, which passes as digits,
    // fails on its length. A forced value with other characters stays as entered, since only t was
    // cut.
    if (digits) {
        if (t.size() == 9 || force) {
            text = t;
            return 0;
        }
        text.clear();
        return -1;
    }
    if (force) return 0;
    text.clear();
    return -1;
}

// Short numbers lose their zeros and gain the prefix.
void Normalise(std::string& text, const std::string& prefix, const std::string& layout1) {
    // With prefix "AB" and first layout "AB999999", "00123" becomes "123" and then "AB123";
    // filling up to the full length is left to PadKeyNumber. A number of full length keeps its
    // zeros, and the last test below avoids doubling a prefix that itself consists of digits.
    if (vb::Len(text) < vb::Len(layout1) && IsNumberText(text)) text = DropLeadingZeros(text);
    if (!text.empty() && IsDigit(static_cast<unsigned char>(text[0])) &&
        vb::Len(prefix) + vb::Len(text) <= vb::Len(layout1) &&
        !SameTextTrimmed(vb::Left(text, vb::Len(prefix)), prefix))
        text = prefix + text;
}

} // namespace

std::string ResolveMask(const std::string& maskName) {
    if (maskName == "INVMASK") return DbOptions().InvMask;
    if (maskName == "NAVOMASK") return DbOptions().NavoMask;
    if (maskName == "UTEMASK") return DbOptions().UteMask;
    return maskName;
}

std::int16_t ApplyMask(std::string& text, const std::string& maskName, std::string* prefix,
                       bool force) {
    ScannedForms(text, maskName);
    if (maskName == "ISBN") return IsbnRule(text, force);
    const bool named = IsNamedMask(maskName);
    const bool inv = maskName == "INVMASK";
    const std::string mask = ResolveMask(maskName);
    if (mask.empty()) return 0;

    std::string ownPrefix;
    std::string& thePrefix = prefix ? *prefix : ownPrefix;
    // A prefix passed in takes the place of the mask's own; an empty one is filled through the
    // reference.
    if (thePrefix.empty()) thePrefix = mask.substr(0, mask.find('#'));
    const std::vector<std::string> layouts = LayoutsOf(mask);
    const std::string layout1 = layouts.empty() ? std::string() : layouts.front();
    std::int16_t start = static_cast<std::int16_t>(vb::Len(thePrefix) + 1);
    text = vb::RTrim(text);

    if (named && !(inv && DbOptions().Person == "TARNO" && text.starts_with("0")))
        Normalise(text, thePrefix, layout1);
    if (text.empty()) return 0;
    // force skips the layout test only for a value that already has the full length; a padded one
    // is still checked.
    if (text.size() != layout1.size()) {
        PadKeyNumber(text, vb::Len(layout1), start, layout1);
    } else if (force) {
        return 0;
    }
    // A value too short even after padding is emptied but gives 0, so FieldFormat raises no error
    // for it.
    if (text.size() < layout1.size()) {
        text.clear();
        return 0;
    }
    if (layouts.empty()) return 0;
    return CheckLayouts(text, layouts, false);
}

std::int16_t ConvertMask(std::string& text, const std::string& fromMask,
                         const std::string& toMask) {
    if (fromMask == "ISBN" || toMask == "ISBN") return 0;
    // Masks other than the three named ones become empty text here. An unnamed target leaves the
    // value unchanged, while an unnamed source only means that there is no old prefix to remove.
    const std::string source = IsNamedMask(fromMask) ? ResolveMask(fromMask) : std::string();
    const std::string target = IsNamedMask(toMask) ? ResolveMask(toMask) : std::string();
    const bool inv = fromMask == "INVMASK" || toMask == "INVMASK";
    if (target.empty() || target == source) return 0;

    const std::string sourcePrefix = source.substr(0, source.find('#'));
    const std::string targetPrefix = target.substr(0, target.find('#'));
    const std::vector<std::string> layouts = LayoutsOf(target);
    std::string head = vb::Left(text, vb::Len(sourcePrefix));
    // A value without the old prefix keeps its own leading characters as head. From prefix "AB" to
    // "CD", "AB0042" gives head "CD" and rest "0042".
    if (head == sourcePrefix) head = targetPrefix;
    text = text.size() > sourcePrefix.size() ? text.substr(sourcePrefix.size()) : std::string();

    const std::string layout1 = layouts.empty() ? std::string() : layouts.front();
    std::int16_t start = static_cast<std::int16_t>(vb::Len(head) + 1);
    text = vb::RTrim(text);
    if (!(inv && DbOptions().Person == "TARNO" && text.starts_with("0")))
        Normalise(text, head, layout1);
    if (text.empty()) return 0;
    if (text.size() != layout1.size()) PadKeyNumber(text, vb::Len(layout1), start);
    if (text.size() < layout1.size()) {
        text.clear();
        return 0;
    }
    if (layouts.empty()) return 0;
    return CheckLayouts(text, layouts, true);
}

std::string FieldFormat(MaskField& field, const vb::Variant* value, bool force, bool raiseError) {
    try {
        const vb::Variant& v = value ? *value : field.FieldValue;
        const std::string written =
            v.IsNull() || v.IsObject() ? std::string() : vb::RTrim(v.ToString());
        // ApplyMask empties s when it refuses the value, so the error text below needs the copy in
        // written.
        std::string s = written;
        if (s.empty()) return {};
        if (field.FieldFormat > 0) {
            std::string prefix;
            if (ApplyMask(s, field.MaskFormat, &prefix, force) && raiseError)
                vb::Raise(ErrFieldFormat, "FieldFormat",
                          "FORMAT non corrispondente: campo " + field.Fieldname + "=" + written);
        }
        return s;
    } catch (...) {
        ErrSaveCurrent("FieldFormat");
        ErrRaise();
    }
    return {};
}

} // namespace kora
