/*
 * Turns one option text of a mask definition into settings on a MaskField. MFieldOption walks the
 * table built by Options from top to bottom, and the first entry whose keyword fits has its apply
 * function store the value in the field; nothing after it is tried. Each entry says how its
 * keyword is compared and which spelling of the value it receives. Because the first match wins, a
 * prefix keyword that begins another one has to stand below the longer one. Two options also add a
 * line to lists that the caller may collect over many fields.
 */
#include "data/definition/MaskOptions.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <functional>

namespace kora {

// Val reads the leading number and ignores what follows it, then CInt does the rounding and the
// range check. "12abc" gives 12, "2.5" gives 2 and "3.5" gives 4.
std::int16_t WholeNumber(std::string_view text) {
    return vb::CInt(vb::Variant(vb::Val(text)));
}

namespace {

// Prefix accepts further text after the keyword, while Exact needs the whole option to be the
// keyword.
enum class Match { Prefix, Exact };
// Selects the value handed to apply: Written keeps the letters as they were typed, Upper takes the
// upper-case copy, None passes an empty string.
enum class Case { Written, Upper, None };

struct Option {
    // Must be in upper case, because it is compared with the upper-case copy of the option; a
    // lower-case letter here would never match.
    const char* keyword;
    Match match;
    Case value;
    // Runs only for the matching entry and receives the text after the keyword, without the
    // keyword itself.
    std::function<void(MaskField&, const std::string&)> apply;
};

// OF= and SETDATE= also feed a list; they are handled apart.
const std::vector<Option>& Options() {
    // Built once, on the first call, and shared by all later ones. When adding an entry, check
    // that no Prefix entry above it already accepts the same text.
    static const std::vector<Option> table = {
        {"L=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.FieldLabel = v; }},
        {"D=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.Default(v); }},
        {"H=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.FieldHelp = v; }},
        {"T=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.Table = v; }},
        {"TI=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.TableIndex = v; }},
        {"TF=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.TableField = v; }},
        {"TD=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.TableDisplay = v; }},
        {"TS=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.TableSeek = v; }},
        {"TP=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.TablePrefix = v; }},
        {"OF=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.OtherField = v; }},
        {"VV=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.ValidValues = v; }},
        {"RINVIO=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.Rinvio = v; }},
        {"TAG=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.FieldTag = v; }},
        {"QTAG=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.QTag = v; }},
        {"QPTAG=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.QPTag = v; }},
        {"QUERYNAVO=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.QueryNavo = v; }},
        {"330=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.Export330Tag = v; }},
        {"BEGINAREATAG=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) {
             // "200,TITLE,X" gives BeginAreaTag "200" and EndAreaField "TITLE"; a second comma and
             // all that follows it are dropped. Without a comma the whole text becomes
             // BeginAreaTag and EndAreaField is emptied.
             const std::size_t comma = v.find(',');
             f.BeginAreaTag = v.substr(0, comma);
             f.EndAreaField = comma == std::string::npos ? std::string() : v.substr(comma + 1);
             const std::size_t second = f.EndAreaField.find(',');
             if (second != std::string::npos) f.EndAreaField.resize(second);
         }},
        {"LEVEL=", Match::Prefix, Case::Written,
         [](MaskField& f, const std::string& v) { f.Level = WholeNumber(v); }},
        {"MAINFIELD", Match::Prefix, Case::None,
         [](MaskField& f, const std::string&) { f.MainField = -1; }},
        {"DIRECT", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.Direct = -1; }},
        {"REPLICABLE", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.Replicable = -1; }},
        {"NOEDITABLE", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoEditable = -1; }},
        {"NOEMPTY", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoEmpty = -1; }},
        {"NOIMPORT", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoImport = -1; }},
        {"NOEMPTY=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) {
             // The form with values switches the flag on as well, so "NOEMPTY=A" needs no separate
             // "NOEMPTY". The bare keyword is Exact and therefore lets this text pass on to here.
             f.NoEmpty = -1;
             f.NoEmptyValues = v;
         }},
        {"NOMODIFY", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoModify = -1; }},
        {"NOCOPY", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoCopy = -1; }},
        {"NOVISIBLE", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoVisible(-1); }},
        {"USETABLE=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) {
             // Sets the same flag as the bare keyword and also records the text after "=", in
             // upper case.
             f.UseTable = -1;
             f.AutoincrField = v;
         }},
        {"USETABLE", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.UseTable = -1; }},
        {"FORMAT=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) {
             // This entry has to stay above the bare "FORMAT". That one is a Prefix entry too, so
             // placed first it would accept "FORMAT=..." and the mask text would be lost.
             f.FieldFormat = -1;
             f.MaskFormat = v;
         }},
        {"FORMAT", Match::Prefix, Case::None,
         [](MaskField& f, const std::string&) { f.FieldFormat = -1; }},
        {"COPYFATHER=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) {
             // As with FORMAT, the entry with "=" must come before the bare keyword, otherwise the
             // flag would be set but FatherField would never be filled.
             f.CopyFather = -1;
             f.FatherField = v;
         }},
        {"COPYFATHER", Match::Prefix, Case::None,
         [](MaskField& f, const std::string&) { f.CopyFather = -1; }},
        {"VISIBLE=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.VisibleValues = v; }},
        {"TESTEXIST=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.TestExist = v; }},
        {"GETDBG", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.GetDbg = -1; }},
        {"NOINMASK", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.NoInMask = -1; }},
        {"COPYFIELD=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.CopyField = v; }},
        {"SOURCEFIELD=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.SourceField = v; }},
        {"SORT=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.Sort = WholeNumber(v); }},
        {"STOPART", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.StopArt = -1; }},
        {"VERIFY", Match::Exact, Case::None,
         [](MaskField& f, const std::string&) { f.Verify = -1; }},
        {"VERIFY=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.VerifyTables = v; }},
        {"ALIAS=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.Alias = v; }},
        {"ORIGINALTYPE=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.OriginalType = vb::CInt(vb::Variant(v)); }},
        {"SETDATE=", Match::Prefix, Case::Upper,
         [](MaskField& f, const std::string& v) { f.SetDate = v; }},
    };
    return table;
}

// Does nothing when the caller passed no list. The line break goes before each line except the
// first, so the list never ends with an empty line.
void AddLine(std::string* list, const std::string& fieldName, const std::string& value) {
    if (!list) return;
    if (!list->empty()) *list += vb::vbCrLf;
    *list += fieldName + vb::vbTab + value;
}

} // namespace

void MFieldOption(MaskField& field, std::string& optionText, std::string* otherFields,
                  std::string* setDates) {
    // The copy is needed because optionText is emptied before the search. Matching uses the
    // upper-case copy, so "l=Titolo" finds "L=", and the value "Titolo" is still cut from the text
    // as typed.
    const std::string written = optionText;
    const std::string upper = vb::UCase(written);
    // Emptied before the lookup, so an option that matches no keyword is used up as well, without
    // an error and without changing the field.
    optionText.clear();
    for (const Option& option : Options()) {
        const std::string_view keyword = option.keyword;
        const bool matches =
            option.match == Match::Exact ? upper == keyword : upper.starts_with(keyword);
        if (!matches) continue;
        std::string value;
        if (option.value == Case::Written)
            value = written.substr(keyword.size());
        else if (option.value == Case::Upper)
            value = upper.substr(keyword.size());
        option.apply(field, value);
        // The line is keyed by Fieldname, so the field must have its name before its options are
        // applied. The value is the one just stored: as typed for OF=, in upper case for SETDATE=.
        if (keyword == "OF=")
            AddLine(otherFields, field.Fieldname, value);
        else if (keyword == "SETDATE=")
            AddLine(setDates, field.Fieldname, value);
        // One option text sets one table entry at most; going on would let a shorter prefix such
        // as "FORMAT" act on the same text again.
        return;
    }
}

} // namespace kora
