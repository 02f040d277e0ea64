/*
 * Translates the short codes used by the loan desk into Italian captions, status names and
 * serial-issue labels, and converts movement flags between a bit mask and letters. Most functions
 * depend only on their arguments and the constant tables below. InvSeriesPart is the exception: it
 * asks the current loan service how an inventory number is divided. Codes that arrive as text go
 * through WholeValue, so blank text counts as 0 before any range test.
 */
#include "circulation/engine/LoanCodes.h"

#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/DateTexts.h"
#include "common/TaggedStrings.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

namespace {

struct CodeCaption {
    const char* code;
    const char* caption;
};

// LOAN15 has no entry, so LoanOptionCaption gives an empty caption for it.
constexpr CodeCaption kCaptions[] = {{"LOAN1", "CONSEGNA RICHIESTE"},
                                     {"LOAN2", "CONSEGNA DIRETTA"},
                                     {"LOAN3", "RESTITUZIONE"},
                                     {"LOAN4", "ANNULLAMENTO"},
                                     {"LOAN5", "RINNOVI"},
                                     {"LOAN6", "MESSA IN DEPOSITO"},
                                     {"LOAN7", "RESO DEPOSITO"},
                                     {"LOAN8", "SITUAZIONE UTENTE"},
                                     {"LOAN9", "SITUAZIONE LIBRO"},
                                     {"LOAN10", "AVVISI RIENTRI"},
                                     {"LOAN11", "SOLLECITI"},
                                     {"LOAN12", "ANOMALIE"},
                                     {"LOAN13", "STAMPA ETICHETTE"},
                                     {"LOAN14", "RISTAMPA RICHIESTE"},
                                     {"LOAN16", "PRESTITI SCADUTI"},
                                     {"LOAN17", "PRENOTAZIONI ESTERNE"}};

// The position is the movement code itself, 0 to 9, so entries can't be reordered or inserted
// without changing what stored codes mean.
constexpr const char* kStatusNames[] = {"riconsegnato",          "richiesto in lettura",
                                        "richiesto in prestito", "in lettura",
                                        "in prestito",           "in deposito",
                                        "da ricomprare",         "prenotato in lettura",
                                        "prenotato in prestito", "annullato"};

// Bit 0 is A and bit 8 is W. Both flag conversions index this text by bit number, so its order
// fixes the meaning of the letters.
constexpr char kFlagLetters[] = "ABCDEFGHW";

// The runtime's Val of a text as a whole number.
long WholeValue(const std::string& text) {
    if (vb::Trim(text).empty()) return 0;
    // Val reads the leading number and trunc cuts towards zero, so "3.7" gives 3.
    return static_cast<long>(std::trunc(vb::Val(text)));
}

std::string Ordinal(long n, const char* word) {
    return std::to_string(n) + "\xB0 " + word;
}

} // namespace

std::string LoanOptionCaption(const std::string& code) {
    for (const CodeCaption& c : kCaptions)
        if (code == c.code) return c.caption;
    return {};
}

std::string LoanMenuList() {
    std::string list;
    for (int n = 1; n <= 13; ++n) {
        const std::string code = "LOAN" + std::to_string(n);
        // Each entry ends with '#', the last one included: "LOAN1/C=CONSEGNA
        // RICHIESTE#LOAN2/C=CONSEGNA DIRETTA#...".
        list += code + "/C=" + LoanOptionCaption(code) + "#";
    }
    return list;
}

std::string MovementStatusName(const std::string& code) {
    // A blank code becomes 0 and so reads as "riconsegnato", not "?".
    const long n = WholeValue(code);
    if (n < 0 || n > 9) return "?";
    return kStatusNames[n];
}

// Flags 5 (bits 0 and 2) give "NAC". Bits above 256 add no letter, and with no bits set the result
// is just "N".
std::string FlagsToLetters(std::int32_t flags) {
    std::string text = "N";
    for (int bit = 0; bit < 9; ++bit)
        if (flags & (1 << bit)) text += kFlagLetters[bit];
    return text;
}

// The inverse of FlagsToLetters: "NAC" gives 1 + 4 = 5. The leading N is not a flag letter and
// adds nothing. Order and repeats don't matter, but lower-case letters are not recognised.
std::int32_t LettersToFlags(const std::string& text) {
    std::int32_t flags = 0;
    for (int bit = 0; bit < 9; ++bit)
        if (text.find(kFlagLetters[bit]) != std::string::npos) flags |= 1 << bit;
    return flags;
}

int ActionRank(const std::string& action) {
    if (action == "OK") return 0;
    if (action == "SERCHIUSO") return 1;
    if (action == "PRENOOBB" || action == "PRENOOTHER") return 2;
    if (action == "PRENOTA") return 3;
    if (action == "STOP") return 5;
    // An unknown or empty answer ranks just below STOP and above every other named one.
    return 4;
}

std::string PeriodLabel(const std::string& period, const std::string& partText,
                        const std::string& yearText) {
    const long part = WholeValue(partText);
    const long year = WholeValue(yearText);
    if (part == 0 && year == 0) return {};
    const std::string code = vb::UCase(period);
    if (code.empty() || code == "A") return std::to_string(year);
    std::string text;
    std::string separator = " ";
    // A part outside the range of its period leaves text empty, so the final step adds only the
    // separator and the year.
    auto inRange = [&](long high) { return part >= 1 && part <= high; };
    if (code == "S") {
        if (inRange(2)) text = Ordinal(part, "Semestre");
    } else if (code == "D") {
        if (inRange(3)) text = Ordinal(part, "Quadrimestre");
    } else if (code == "T") {
        if (inRange(4)) text = Ordinal(part, "Trimestre");
    } else if (code == "B") {
        if (inRange(6)) text = Ordinal(part, "Bimestre");
    } else if (code == "M") {
        if (inRange(12)) text = MonthName(static_cast<int>(part));
    } else if (code == "Q") {
        if (inRange(24)) {
            // Two halves per month: part 3 gives 3/2+1 = 2, the first half of month 2; part 4
            // gives 4/2+1-1 = 2, its second half; part 24 gives month 12.
            const long month = part / 2 + 1 - (part % 2 == 0 ? 1 : 0);
            text = std::string(part % 2 ? "1\xB0" : "2\xB0") + " di " +
                   MonthName(static_cast<int>(month));
        }
    } else if (code == "E") {
        // The month of a week, like the day and month of a day number below, can be worked out
        // only within a known year, so year 0 gives no text here.
        if (inRange(53) && year > 0) {
            const double date = DateOfWeek(static_cast<int>(year), static_cast<int>(part));
            text = "N\xB0" + std::to_string(part) + " - " + MonthName(vb::Month(date));
        }
    } else if (code == "G") {
        if (inRange(366) && year > 0) {
            const double date = DateOfYearDay(static_cast<int>(year), static_cast<int>(part));
            text = std::to_string(vb::Day(date)) + " " + MonthName(vb::Month(date));
        }
    } else if (code == "V") {
        text = "N\xB0" + std::to_string(part);
        separator = " - ";
    }
    // The year is appended as it was passed in, not as the parsed number, so a text such as
    // "2024/25" is kept whole.
    if (!yearText.empty()) return text + separator + yearText;
    return text;
}

std::string InvSeriesPart(const std::string& inv) {
    if (inv.empty()) return {};
    Loans* service = CurrentLoans();
    if (service && service->NumPartsInv() >= 3) {
        std::string parts = service->PartsInv();
        const int len1 = static_cast<int>(vb::Val(TokenAt(TokenAt(parts, "\r\n", 1), "\t", 3)));
        const int len2 = static_cast<int>(vb::Val(TokenAt(TokenAt(parts, "\r\n", 2), "\t", 3)));
        // The third tab field of rows 1 and 2 holds the lengths of the first two parts. With
        // lengths 3 and 2, "ABC12XYZ" gives Mid from position 4 for 2 characters, "12". A zero
        // second length falls through to "NOSERIE".
        if (len2 != 0) return vb::Trim(vb::Mid(inv, len1 + 1, len2));
    }
    return "NOSERIE";
}

} // namespace kora
