/*
 * Turns a Variant into text under a named format or a placeholder pattern. Format tries the names
 * first, then cuts the pattern at ";" and lets the first section decide whether number, date, text
 * or literal rules apply. Number and text layout walk a section twice through WalkPattern, once to
 * measure it and once to emit; dates have their own tokenizer because the meaning of a letter run
 * depends on its neighbours. Number patterns and FormatNumber both round through DecimalDigits, so
 * they agree on halves. Separators, date patterns and currency come from one shared settings
 * object read on each call, so SetRegional affects later calls.
 */
#include "platform/vb/Format.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vb {

namespace {

// The one mutable settings object behind Regional and SetRegional. Being local to the function, it
// is built with its defaults on first use, whatever the order in which other statics start up.
RegionalSettings& Settings() {
    static RegionalSettings settings;
    return settings;
}

// ---- pattern pieces ----

// Splits a pattern into sections at ";" outside quotes and escapes.
std::vector<std::string> SplitSections(std::string_view pattern) {
    // Starting with one empty section means callers can read sections[0] without a size check.
    // Quotes and backslashes are copied along, since WalkPattern parses each section again:
    // 0";";-0 gives 0";" and -0.
    std::vector<std::string> sections(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '"') {
            std::size_t close = pattern.find('"', i + 1);
            // An unclosed quote takes the rest of the pattern with it, including any ";" found
            // there.
            if (close == std::string_view::npos) close = pattern.size() - 1;
            sections.back().append(pattern.substr(i, close - i + 1));
            i = close;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            sections.back().append(pattern.substr(i, 2));
            ++i;
        } else if (c == ';') {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// Calls visit(char, literal) for every character of a pattern, telling
// whether it is literal text (quoted or escaped).
template <class Visit> void WalkPattern(std::string_view pattern, Visit visit) {
    // Quote marks and the escaping backslash are not visited, but the index passed on is the
    // character's own place in the pattern. FormatNumberSection relies on this to match the places
    // found in its first walk during its second.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '"') {
            std::size_t close = pattern.find('"', i + 1);
            // Without a closing quote, everything up to the end of the pattern is literal.
            if (close == std::string_view::npos) close = pattern.size();
            for (std::size_t k = i + 1; k < close; ++k)
                visit(pattern[k], true, k);
            i = close;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            visit(pattern[i + 1], true, i + 1);
            ++i;
        } else {
            visit(c, false, i);
        }
    }
}

enum class PatternKind { Number, Date, Text, Literal };

// Literal characters are ignored, so a quoted "d" does not make a number pattern a date.
PatternKind KindOf(std::string_view pattern) {
    bool number = false, date = false, text = false;
    WalkPattern(pattern, [&](char c, bool literal, std::size_t) {
        if (literal) return;
        switch (c) {
        case '0':
        case '#':
            number = true;
            break;
        case '@':
        case '&':
        case '<':
        case '>':
        case '!':
            text = true;
            break;
        default: {
            // Setting bit 0x20 turns an ASCII capital into its small letter, so "YYYY" counts like
            // "yyyy".
            char l = static_cast<char>(c | 0x20);
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 'n' || l == 's' || l == 'w' ||
                l == 'q' || l == 't' || l == 'c' || c == '/' || c == ':')
                date = true;
        }
        }
    });
    // The order of these tests settles mixed patterns: a single 0 or # outranks date letters, and
    // date letters outrank @ or &. So "0 d" is a number pattern in which d is printed as it
    // stands.
    if (number) return PatternKind::Number;
    if (date) return PatternKind::Date;
    if (text) return PatternKind::Text;
    return PatternKind::Literal;
}

// Drops quote marks and escapes but keeps every other character, placeholders included: a Null
// section of "n/a" in quotes comes out as n/a.
std::string LiteralText(std::string_view pattern) {
    std::string out;
    WalkPattern(pattern, [&](char c, bool, std::size_t) { out += c; });
    return out;
}

// ---- numbers ----

// Decimal digits of |value| rounded half away from zero to `decimals`
// places, read from its 15-digit decimal form so that written halves round up.
void DecimalDigits(double value, int decimals, std::string& integerDigits,
                   std::string& fractionDigits) {
    // Infinity and NaN have no digits to show and raise error 6, so everything below can rely on
    // the d.ddd form in the buffer.
    if (!std::isfinite(value)) Raise(6);
    char buffer[64];
    // Rounding to 15 significant digits first hides binary noise: 2.675 is stored slightly below
    // its written value, but prints here as 2.67500000000000e+00 and so rounds to 2.68 at two
    // decimals.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: d.dddddddddddddde[+-]xx
    std::string mantissa;
    mantissa += buffer[0];
    mantissa.append(buffer + 2, 14);
    // For 1234.5 the exponent is 3, so the point falls after four digits of the mantissa.
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // digits = mantissa, the decimal point after position exponent + 1
    int pointPos = exponent + 1;
    std::string digits = mantissa;
    // Small values get zeros in front so that the digits start right at the point. 0.004 has
    // pointPos -2 and becomes 004..., which at two decimals leaves "00" and looks at the 4 for
    // rounding.
    if (pointPos <= 0) {
        digits = std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
        pointPos = 0;
    }
    // Pads on the right when more places are wanted than the 15 known digits supply, so the resize
    // below never has to invent characters.
    if (static_cast<int>(digits.size()) < pointPos + decimals)
        digits.append(static_cast<std::size_t>(pointPos + decimals) - digits.size(), '0');
    std::size_t keep = static_cast<std::size_t>(pointPos + decimals);
    // Only the first dropped digit decides, which is what sends halves away from zero; the sign
    // was removed earlier.
    bool roundUp = keep < digits.size() && digits[keep] >= '5';
    digits.resize(keep);
    // The carry runs leftwards through nines. 999.5 at no decimals keeps 999, turns it into 000,
    // then gains a leading 1, and pointPos moves from 3 to 4.
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++pointPos;
                break;
            }
        }
        // With no digits kept, the loop above has nothing to carry into: 0.5 at no decimals gets
        // its 1 here.
        if (digits.empty()) {
            digits = "1";
            ++pointPos;
        }
    }
    integerDigits = digits.substr(0, static_cast<std::size_t>(pointPos));
    fractionDigits = digits.substr(static_cast<std::size_t>(pointPos));
    // Leading zeros are removed, so a value below 1 returns an empty integer part. Callers use
    // that emptiness to detect zero and decide for themselves whether to show a "0".
    std::size_t nonZero = integerDigits.find_first_not_of('0');
    integerDigits = nonZero == std::string::npos ? std::string() : integerDigits.substr(nonZero);
}

std::string Grouped(const std::string& digits, char separator) {
    std::string out;
    std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[i];
        std::size_t left = n - i - 1;
        // A separator follows a digit when a non-zero multiple of three digits remains: in 1234567
        // that is after the 1 (six left) and the 4 (three left).
        if (left && left % 3 == 0) out += separator;
    }
    return out;
}

struct Placeholder {
    std::size_t position; // index in the pattern
    char kind;            // '0' or '#'
};

// Works on the magnitude of value; withSign says whether a minus may be added. Percent signs and
// scaling commas change the number before rounding, so the decimals apply to the scaled result.
std::string FormatNumberSection(double value, std::string_view section, bool withSign) {
    const RegionalSettings& rs = Settings();
    // First pass: find the decimal point, the digit placeholders, grouping,
    // scaling commas, percent signs and the exponent.
    std::vector<Placeholder> integerPlaces, fractionPlaces, exponentPlaces;
    bool seenPoint = false, inExponent = false, grouping = false;
    std::size_t pointPosition = std::string_view::npos, exponentPosition = std::string_view::npos;
    int percent = 0, scaleCommas = 0;
    char exponentChar = 0, exponentSign = 0;
    std::vector<std::size_t> commaPositions;
    WalkPattern(section, [&](char c, bool literal, std::size_t pos) {
        if (literal) return;
        if (c == '0' || c == '#') {
            // The same 0 and # serve three parts of the number, and the part is chosen by what has
            // been passed so far: the exponent mark, then the decimal point.
            if (inExponent)
                exponentPlaces.push_back({pos, c});
            else if (seenPoint)
                fractionPlaces.push_back({pos, c});
            else {
                // A comma between digit placeholders groups thousands.
                if (!commaPositions.empty() && !integerPlaces.empty()) grouping = true;
                // Commas seen before this digit are used up, so those still pending at the point
                // or at the end can only be trailing ones.
                commaPositions.clear();
                integerPlaces.push_back({pos, c});
            }
        } else if (c == '.' && !seenPoint && !inExponent) {
            seenPoint = true;
            pointPosition = pos;
            // Commas standing directly before the point scale: "0,.0" shows 1500 as 1.5.
            scaleCommas += static_cast<int>(commaPositions.size());
            commaPositions.clear();
        } else if (c == ',' && !seenPoint && !inExponent) {
            commaPositions.push_back(pos);
        } else if (c == '%') {
            // Each % multiplies by 100 and is still printed as a character, so 0.125 under "0.0%"
            // gives 12.5%.
            ++percent;
        } else if ((c == 'E' || c == 'e') && !inExponent && pos + 1 < section.size() &&
                   (section[pos + 1] == '+' || section[pos + 1] == '-')) {
            inExponent = true;
            exponentPosition = pos;
            exponentChar = c;
            exponentSign = section[pos + 1];
        }
    });
    // Without a point, the commas left at the end do the scaling: "0,," shows 5000000 as 5.
    if (!seenPoint) scaleCommas += static_cast<int>(commaPositions.size());
    // Commas right after the last integer placeholder scale by 1000 each
    // unless they are followed by a digit placeholder (then they group).
    if (!integerPlaces.empty() && grouping) {
        // grouping commas were already consumed
    }
    double v = std::fabs(value);
    for (int i = 0; i < percent; ++i)
        v *= 100;
    for (int i = 0; i < scaleCommas; ++i)
        v /= 1000;
    int decimals = static_cast<int>(fractionPlaces.size());

    std::string integerDigits, fractionDigits;
    int exponent = 0;
    if (inExponent) {
        // The mantissa gets as many integer digits as there are integer placeholders, and at least
        // one, so "0.00E+00" turns 12345 into 1.23E+04.
        int wantInteger = std::max<int>(1, static_cast<int>(integerPlaces.size()));
        // Zero has no logarithm, so it skips this step and keeps exponent 0.
        if (v != 0) {
            exponent = static_cast<int>(std::floor(std::log10(v))) - (wantInteger - 1);
            double mantissa = v / std::pow(10.0, exponent);
            DecimalDigits(mantissa, decimals, integerDigits, fractionDigits);
            // Rounding can add a digit to the mantissa: 9.999 at two decimals becomes 10.00.
            // Raising the exponent and rounding again from v gives 1.00E+01.
            if (static_cast<int>(integerDigits.size()) > wantInteger) {
                ++exponent;
                DecimalDigits(v / std::pow(10.0, exponent), decimals, integerDigits,
                              fractionDigits);
            }
        } else {
            DecimalDigits(0, decimals, integerDigits, fractionDigits);
        }
    } else {
        DecimalDigits(v, decimals, integerDigits, fractionDigits);
    }
    // Trailing "#" decimals drop their zeros.
    std::size_t keepFraction = fractionDigits.size();
    // Stops at the first "0" placeholder or non-zero digit from the right: 1.5 under "0.0##" has
    // the digits 500 and keeps only the 5.
    while (keepFraction > 0 && fractionPlaces[keepFraction - 1].kind == '#' &&
           fractionDigits[keepFraction - 1] == '0')
        --keepFraction;
    bool allZero =
        integerDigits.empty() && fractionDigits.find_first_not_of('0') == std::string::npos;

    std::size_t mandatoryIntegers = 0;
    for (std::size_t i = 0; i < integerPlaces.size(); ++i)
        if (integerPlaces[i].kind == '0') {
            // Counts places from the leftmost 0 to the point, so a # to its right also becomes
            // mandatory: "0##" shows 5 as 005.
            mandatoryIntegers = integerPlaces.size() - i;
            break;
        }
    // Digits from the first "0" placeholder onwards are always shown.
    std::string intText = integerDigits;
    if (intText.size() < mandatoryIntegers)
        intText.insert(0, mandatoryIntegers - intText.size(), '0');

    std::string exponentText;
    if (inExponent) {
        std::string digits = std::to_string(std::abs(exponent));
        std::size_t mandatory = 0;
        // Zeros in the exponent set its least width; a longer exponent is not cut.
        for (const auto& p : exponentPlaces)
            if (p.kind == '0') ++mandatory;
        if (digits.size() < mandatory) digits.insert(0, mandatory - digits.size(), '0');
        if (exponent < 0)
            exponentText = "-" + digits;
        else
            exponentText = (exponentSign == '+' ? "+" : "") + digits;
    }

    // Second pass: emit.
    std::string out;
    // The minus goes before any leading literal text, and is left out when all digits are zero:
    // -0.001 under "0.00" gives 0.00.
    if (withSign && value < 0 && !allZero) out += '-';
    std::size_t integerIndex = 0, fractionIndex = 0;
    std::size_t integerSlots = integerPlaces.size();
    // Right-aligned positional filling of the integer digits when not grouping.
    std::size_t leadingExtra = intText.size() > integerSlots ? intText.size() - integerSlots : 0;
    // Counts the leftmost placeholders that stay empty when the number is shorter than the
    // pattern: 5 under "###" has offset 2, so only the third one prints.
    std::size_t offset = integerSlots > intText.size() ? integerSlots - intText.size() : 0;
    bool integerDone = false;
    WalkPattern(section, [&](char c, bool literal, std::size_t pos) {
        if (inExponent && !literal && pos == exponentPosition) {
            out += exponentChar;
            out += exponentText;
            return;
        }
        // The whole exponent was written at its E, so its sign and digit placeholders are skipped
        // here; other characters after it still print.
        if (inExponent && pos > exponentPosition) {
            if (!literal && (c == '0' || c == '#' || (pos == exponentPosition + 1))) return;
        }
        if (!literal && (c == '0' || c == '#')) {
            if (seenPoint && pos > pointPosition) {
                // The index advances even for dropped zeros, so each placeholder stays tied to its
                // own decimal place.
                if (fractionIndex < keepFraction) out += fractionDigits[fractionIndex];
                ++fractionIndex;
                return;
            }
            // With grouping, the first integer placeholder prints the whole number and the others
            // print nothing, because the separators depend on the digits rather than on the
            // pattern's places.
            if (grouping) {
                if (!integerDone) out += Grouped(intText, rs.thousandsSeparator);
                integerDone = true;
                return;
            }
            std::size_t slot = integerIndex++;
            // The first placeholder also takes all digits beyond the pattern's width. 12345 under
            // "00" has leadingExtra 3: it prints 123 and 4, and the second placeholder prints 5.
            // Literals between placeholders keep their place, so "00-00" shows 1234 as 12-34.
            if (slot == 0) out += intText.substr(0, leadingExtra);
            if (slot >= offset) out += intText[leadingExtra + slot - offset];
            return;
        }
        if (!literal && c == '.' && pos == pointPosition) {
            out += rs.decimalSeparator;
            return;
        }
        // Commas before the point have already done their work as grouping or scaling marks and
        // are not printed.
        if (!literal && c == ',' && (!seenPoint || pos < pointPosition)) return;
        out += c;
    });
    // Under ".00", 12.5 has so far produced only .50; putting 12 in front of the separator gives
    // 12.50 and keeps a minus sign first.
    if (integerPlaces.empty() && !integerDigits.empty() && !inExponent) {
        // No integer placeholder: the integer digits go before the point.
        std::size_t at = out.find(rs.decimalSeparator);
        out.insert(at == std::string::npos ? out.size() : at, integerDigits);
    }
    return out;
}

std::string FormatNumberPattern(double value, const std::vector<std::string>& sections,
                                bool isNull) {
    // Null takes only a fourth section and yields "" without one.
    if (isNull) return sections.size() >= 4 ? LiteralText(sections[3]) : std::string();
    // An empty zero section counts as absent, so "0;;" still shows 0 through the first section.
    if (value == 0 && sections.size() >= 3 && !sections[2].empty())
        return FormatNumberSection(value, sections[2], false);
    // An explicit negative section must bring its own sign marks: -5 gives (5) under "0;(0)". If
    // it is empty, the first section is used with an automatic minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
        // The negative section shows no sign of its own; a result that rounds
        // to zero is formatted by the zero section when there is one.
        return FormatNumberSection(value, sections[1], false);
    }
    return FormatNumberSection(value, sections[0], true);
}

// ---- dates ----

std::string Two(std::int32_t n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

std::string FormatDatePattern(double date, std::string_view pattern);

// Goes through Variant's own date conversion, so "General Date" and the c token give the same text
// as converting the date to a string.
std::string GeneralDate(double date) {
    return Variant(Date{date}).ToString();
}

// Works in three steps: cut the pattern into tokens, settle which m means minutes, then print each
// token. ddddd and ttttt call this method again with the stored regional patterns, so those
// patterns must not contain the same tokens themselves or the calls would not end.
std::string FormatDatePattern(double date, std::string_view pattern) {
    const RegionalSettings& rs = Settings();
    std::int32_t year, month, day, hour, minute, second;
    PartsFromDate(date, year, month, day, hour, minute, second);
    // Collect tokens first so that "m" after "h" (or before "s") reads as minutes.
    struct Tok {
        char kind; // letter in lower case, or 0 for literal text
        std::size_t count;
        std::string text; // literal text or the original spelling
    };
    std::vector<Tok> toks;
    std::string p(pattern);
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '"') {
            std::size_t close = p.find('"', i + 1);
            if (close == std::string::npos) close = p.size();
            toks.push_back({0, 0, p.substr(i + 1, close - i - 1)});
            i = close + 1;
            continue;
        }
        if (c == '\\' && i + 1 < p.size()) {
            toks.push_back({0, 0, p.substr(i + 1, 1)});
            i += 2;
            continue;
        }
        auto startsWith = [&](const char* what) {
            std::size_t n = std::strlen(what);
            return p.size() - i >= n && SameText(std::string_view(p).substr(i, n), what);
        };
        // The AM/PM forms are tested before the letter runs; otherwise the M would be read as a
        // month and the / as a date separator.
        if (startsWith("AM/PM")) {
            toks.push_back({'a', 5, p.substr(i, 5)});
            i += 5;
            continue;
        }
        if (startsWith("A/P")) {
            toks.push_back({'a', 3, p.substr(i, 3)});
            i += 3;
            continue;
        }
        if (startsWith("AMPM")) {
            toks.push_back({'a', 4, p.substr(i, 4)});
            i += 4;
            continue;
        }
        char l = static_cast<char>(c | 0x20);
        if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 'n' || l == 's' || l == 'w' ||
            l == 'q' || l == 't' || l == 'c') {
            std::size_t n = 0;
            // A run ignores case, so "Dd" counts as two d. The original spelling is kept for
            // tokens that print as typed.
            while (i + n < p.size() && static_cast<char>(p[i + n] | 0x20) == l)
                ++n;
            toks.push_back({l, n, p.substr(i, n)});
            i += n;
            continue;
        }
        if (c == '/')
            toks.push_back({0, 0, std::string(1, rs.dateSeparator)});
        else if (c == ':')
            toks.push_back({0, 0, std::string(1, rs.timeSeparator)});
        else
            toks.push_back({0, 0, std::string(1, c)});
        ++i;
    }
    // m after an hour token, or followed by a second token, is a minute.
    char previous = 0;
    // In "hh:mm" the m follows h and becomes n; in "dd/mm/yyyy" it follows d and precedes y, so it
    // stays a month. Literals are skipped on both sides, and runs of three or more m remain month
    // names.
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (!toks[i].kind) continue;
        if (toks[i].kind == 'm' && toks[i].count <= 2) {
            bool minute = previous == 'h';
            if (!minute) {
                for (std::size_t k = i + 1; k < toks.size(); ++k) {
                    if (!toks[k].kind) continue;
                    minute = toks[k].kind == 's';
                    break;
                }
            }
            if (minute) toks[i].kind = 'n';
        }
        previous = toks[i].kind;
    }
    // The marker usually stands after the hours, so all tokens are searched before any hour is
    // printed.
    bool twelveHour = false;
    for (const auto& t : toks)
        if (t.kind == 'a') twelveHour = true;

    std::string out;
    for (const auto& t : toks) {
        switch (t.kind) {
        case 0:
            out += t.text;
            break;
        case 'c':
            out += GeneralDate(date);
            break;
        case 'd':
            if (t.count == 1)
                out += std::to_string(day);
            else if (t.count == 2)
                out += Two(day);
            else if (t.count == 3)
                out += WeekdayName(Weekday(date), true);
            else if (t.count == 4)
                out += WeekdayName(Weekday(date));
            else if (t.count == 5)
                out += FormatDatePattern(date, rs.shortDatePattern);
            else
                out += FormatDatePattern(date, "dddd d mmmm yyyy");
            break;
        case 'w':
            // A single w prints the weekday number; a longer run prints DatePart's "ww" value.
            if (t.count == 1)
                out += std::to_string(Weekday(date));
            else
                out += std::to_string(DatePart("ww", date));
            break;
        case 'm':
            if (t.count == 1)
                out += std::to_string(month);
            else if (t.count == 2)
                out += Two(month);
            else if (t.count == 3)
                out += MonthName(month, true);
            else
                out += MonthName(month);
            break;
        case 'q':
            // Integer division maps months to quarters: August gives 7 / 3 + 1 = 3.
            out += std::to_string((month - 1) / 3 + 1);
            break;
        case 'y':
            // A run of y is used up in pieces of four, two and one. For 2024, "yyy" prints 24
            // followed by DatePart's "y" value.
            for (std::size_t n = t.count; n > 0;) {
                if (n >= 4) {
                    char b[16];
                    std::snprintf(b, sizeof b, "%04d", year);
                    out += b;
                    n -= 4;
                } else if (n >= 2) {
                    out += Two(year % 100);
                    n -= 2;
                } else {
                    out += std::to_string(DatePart("y", date));
                    n -= 1;
                }
            }
            break;
        case 'h': {
            std::int32_t h = hour;
            if (twelveHour) {
                // On the twelve-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
                h = hour % 12;
                if (h == 0) h = 12;
            }
            out += t.count >= 2 ? Two(h) : std::to_string(h);
            break;
        }
        case 'n':
            out += t.count >= 2 ? Two(minute) : std::to_string(minute);
            break;
        case 's':
            out += t.count >= 2 ? Two(second) : std::to_string(second);
            break;
        case 't':
            // Fewer than five t have no meaning as a time and are printed as typed.
            if (t.count >= 5)
                out += FormatDatePattern(date, rs.longTimePattern);
            else
                out += t.text;
            break;
        case 'a': {
            bool pm = hour >= 12;
            // The count holds the length of the spelling found, which tells the forms apart. AM/PM
            // and A/P cut their half from the pattern's own text, so "am/pm" prints small letters,
            // while AMPM prints capitals.
            if (t.count == 5) {
                // AM/PM keeps the case of the pattern's letters.
                std::string part = pm ? t.text.substr(3, 2) : t.text.substr(0, 2);
                out += part;
            } else if (t.count == 3) {
                out += pm ? t.text.substr(2, 1) : t.text.substr(0, 1);
            } else {
                out += pm ? "PM" : "AM";
            }
            break;
        }
        default:
            out += t.text;
        }
    }
    return out;
}

// ---- text ----

std::string FormatTextPattern(const std::string& text, std::string_view section) {
    // When both < and > occur, the last one in the section wins.
    int caseMode = 0; // 1 lower, 2 upper
    bool leftToRight = false;
    std::size_t slots = 0;
    WalkPattern(section, [&](char c, bool literal, std::size_t) {
        if (literal) return;
        if (c == '<')
            caseMode = 1;
        else if (c == '>')
            caseMode = 2;
        else if (c == '!')
            leftToRight = true;
        else if (c == '@' || c == '&')
            ++slots;
    });
    std::string s = caseMode == 1 ? LCase(text) : caseMode == 2 ? UCase(text) : text;
    // Without slots the whole text comes first and the section's other characters follow it; only
    // unescaped case and direction marks are dropped. Returning here also keeps slots - 1 below
    // from wrapping.
    if (slots == 0) {
        std::string out;
        WalkPattern(section, [&](char c, bool literal, std::size_t) {
            if (literal || (c != '<' && c != '>' && c != '!')) out += c;
        });
        return s + out;
    }
    // Characters assigned to slots: right to left unless "!".
    std::vector<std::string> fill(slots);
    std::string overflow;
    // Text that does not fill the slots sits at the right by default: "ab" under "@@@@" gives two
    // spaces and ab, under "!@@@@" ab and two spaces.
    if (leftToRight) {
        for (std::size_t i = 0; i < slots && i < s.size(); ++i)
            fill[i] = s.substr(i, 1);
        if (s.size() > slots) overflow = s.substr(slots);
    } else {
        std::size_t n = std::min(slots, s.size());
        for (std::size_t i = 0; i < n; ++i)
            fill[slots - n + i] = s.substr(s.size() - n + i, 1);
        if (s.size() > slots) overflow = s.substr(0, s.size() - slots);
    }
    std::string out;
    std::size_t slot = 0;
    WalkPattern(section, [&](char c, bool literal, std::size_t) {
        if (!literal && (c == '<' || c == '>' || c == '!')) return;
        if (!literal && (c == '@' || c == '&')) {
            // Surplus characters are kept, next to the slot where filling ran out: "abcd" gives
            // abc-d under "@-@" and a-bcd under "!@-@".
            if (slot == 0 && !leftToRight) out += overflow;
            // An empty @ slot leaves a space, an empty & slot leaves nothing.
            if (fill[slot].empty()) {
                if (c == '@') out += ' ';
            } else {
                out += fill[slot];
            }
            if (slot == slots - 1 && leftToRight) out += overflow;
            ++slot;
            return;
        }
        out += c;
    });
    return out;
}

// ---- named formats ----

bool NamedFormat(const Variant& value, std::string_view name, std::string& out) {
    const RegionalSettings& rs = Settings();
    // The conversions are lambdas so that they run only once a name has matched; a value that is
    // no number is not converted just because its pattern was compared with the names.
    auto number = [&] { return value.ToDouble(); };
    // Strings are read as dates; other values are taken directly as date serial numbers.
    auto date = [&] { return value.IsString() ? value.ToDate() : value.ToDouble(); };
    if (SameText(name, "General Number")) {
        out = NumberText(number());
    } else if (SameText(name, "Currency")) {
        double v = number();
        std::string amount = FormatNumber(std::fabs(v), 2, true, true);
        out =
            rs.currencyBefore ? rs.currencySymbol + " " + amount : amount + " " + rs.currencySymbol;
        // The sign is added after the symbol, so it comes first in the result. An amount that
        // rounds to zero consists only of 0, "." and "," and gets no minus.
        if (v < 0 && amount.find_first_not_of("0.,") != std::string::npos) out = "-" + out;
    } else if (SameText(name, "Fixed")) {
        out = FormatNumber(number(), 2, true, false);
    } else if (SameText(name, "Standard")) {
        out = FormatNumber(number(), 2, true, true);
    } else if (SameText(name, "Percent")) {
        // Scales before rounding, so 0.256 gives 25.60%.
        out = FormatNumber(number() * 100, 2, true, false) + "%";
    } else if (SameText(name, "Scientific")) {
        std::vector<std::string> sections{"0.00E+00"};
        out = FormatNumberPattern(number(), sections, false);
    } else if (SameText(name, "Yes/No")) {
        out = number() != 0 ? "Yes" : "No";
    } else if (SameText(name, "True/False")) {
        out = number() != 0 ? "True" : "False";
    } else if (SameText(name, "On/Off")) {
        out = number() != 0 ? "On" : "Off";
    } else if (SameText(name, "General Date")) {
        out = GeneralDate(date());
    } else if (SameText(name, "Long Date")) {
        out = FormatDatePattern(date(), "dddd d mmmm yyyy");
    } else if (SameText(name, "Medium Date")) {
        out = FormatDatePattern(date(), "dd-mmm-yy");
    } else if (SameText(name, "Short Date")) {
        out = FormatDatePattern(date(), rs.shortDatePattern);
    } else if (SameText(name, "Long Time")) {
        out = FormatDatePattern(date(), rs.longTimePattern);
    } else if (SameText(name, "Medium Time")) {
        // The marker switches the hours to the twelve-hour clock: 15:05 prints 03.05 PM.
        out = FormatDatePattern(date(), "hh.nn AM/PM");
    } else if (SameText(name, "Short Time")) {
        out = FormatDatePattern(date(), "hh.nn");
    } else {
        // Leaves out untouched, and Format goes on to read the text as a pattern.
        return false;
    }
    return true;
}

} // namespace

// Returns a reference to the live object, so a caller that keeps it sees later SetRegional
// changes.
const RegionalSettings& Regional() {
    return Settings();
}
void SetRegional(const RegionalSettings& settings) {
    Settings() = settings;
}

std::string FormatNumber(double value, std::int32_t decimals, bool leadingDigit, bool groupDigits) {
    // Raises error 5 outside 0 to 99 decimals, which also keeps the unsigned lengths in
    // DecimalDigits from going negative.
    if (decimals < 0 || decimals > 99) Raise(5);
    const RegionalSettings& rs = Settings();
    std::string integerDigits, fractionDigits;
    DecimalDigits(value, decimals, integerDigits, fractionDigits);
    bool allZero =
        integerDigits.empty() && fractionDigits.find_first_not_of('0') == std::string::npos;
    // With leadingDigit off, 0.5 prints as .50. At no decimals the 0 is kept anyway, or the result
    // would be empty.
    if (integerDigits.empty() && (leadingDigit || decimals == 0)) integerDigits = "0";
    std::string out = groupDigits ? Grouped(integerDigits, rs.thousandsSeparator) : integerDigits;
    if (decimals > 0) out += rs.decimalSeparator + fractionDigits;
    // A negative value that rounds to zero shows no sign, the same rule as for number patterns.
    if (value < 0 && !allZero) out.insert(out.begin(), '-');
    return out;
}

std::string Format(const Variant& value, std::string_view pattern) {
    // These kinds have no single text to format and raise error 13, even with an empty pattern.
    if (value.IsObject() || value.IsError() || value.IsArray()) Raise(13);
    if (pattern.empty()) {
        if (value.IsNull() || value.IsEmpty()) return {};
        return value.ToString();
    }
    std::string named;
    // Null and Empty skip the names. The name is then classified as a pattern, and since each one
    // contains a date letter or "/" and no digit placeholder, the result is "".
    if (!value.IsNull() && !value.IsEmpty() && NamedFormat(value, pattern, named)) return named;

    std::vector<std::string> sections = SplitSections(pattern);
    // The first section alone sets the kind; later sections are then read by that kind's rules.
    switch (KindOf(sections[0])) {
    case PatternKind::Number: {
        if (value.IsNull()) return FormatNumberPattern(0, sections, true);
        // Empty counts as 0 here and can therefore reach the zero section, unlike Null.
        if (value.IsEmpty()) return FormatNumberPattern(0, sections, false);
        // Text that is not a number comes back unchanged instead of raising an error.
        if (value.IsString() && !value.IsNumeric()) return value.ToString();
        return FormatNumberPattern(value.ToDouble(), sections, false);
    }
    case PatternKind::Date: {
        if (value.IsNull() || value.IsEmpty()) return {};
        double date;
        if (value.IsString()) {
            // A string is tried as a date first, then as a number taken as a date serial; if both
            // fail, the text is returned as it is.
            if (!ParseDate(value.ToString(), date)) {
                double number;
                if (!ParseNumber(value.ToString(), number)) return value.ToString();
                date = number;
            }
        } else {
            date = value.ToDouble();
        }
        if (!DateInRange(date)) Raise(5);
        return FormatDatePattern(date, sections[0]);
    }
    case PatternKind::Text: {
        // Null, Empty and "" use the second section if there is one. Without it, "" still goes on
        // to the slots, so "@@" gives two spaces, while Null and Empty give "".
        if (value.IsNull() || (value.IsString() && value.ToString().empty()) || value.IsEmpty()) {
            if (sections.size() >= 2) return LiteralText(sections[1]);
            if (value.IsNull() || value.IsEmpty()) return {};
        }
        return FormatTextPattern(value.ToString(), sections[0]);
    }
    default: {
        // Literal sections only: pick by sign as a number pattern would.
        if (value.IsNull()) return sections.size() >= 4 ? LiteralText(sections[3]) : std::string();
        // Only true numeric values choose a section by sign; a string takes the first section even
        // if it holds digits.
        if (value.IsNumeric() && !value.IsString()) {
            double v = value.ToDouble();
            if (v == 0 && sections.size() >= 3) return LiteralText(sections[2]);
            if (v < 0 && sections.size() >= 2) return LiteralText(sections[1]);
            std::string text = LiteralText(sections[0]);
            // Falling back to the first section still shows the sign, so -5 under the pattern "ok"
            // gives -ok.
            return v < 0 ? "-" + text : text;
        }
        return LiteralText(sections[0]);
    }
    }
}

} // namespace vb
