// The VB functions Jet SQL calls, registered on an SQLite connection with the
// runtime's semantics, plus the Jet collation and LIKE.
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dao/sql/JetFunctionTable.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/vb/Variant.h"

namespace dao::sql {

namespace {

using vb::Variant;
using Args = std::vector<Variant>;

// Brings an SQLite value into the runtime's types. Text is converted from UTF-8 to ANSI, so the
// string functions count characters of the code page, not UTF-8 bytes. Dates have no type of their
// own in SQLite and arrive as plain numbers.
Variant FromValue(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        // The text is fetched before its length: sqlite3_value_text may convert the value, and
        // sqlite3_value_bytes then gives the size of that result.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return Variant(vb::Utf8ToAnsi(std::string_view(text, sqlite3_value_bytes(value))));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
        return Variant(vb::Bytes(data, data + sqlite3_value_bytes(value)));
    }
    default:
        return Variant::Null();
    }
}

// The way back from FromValue, with some types lost: Empty becomes NULL like Null, and dates and
// currency become plain reals. The emitter therefore tracks date and currency types separately.
void SetResult(sqlite3_context* ctx, const Variant& v) {
    switch (v.Type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null:
        sqlite3_result_null(ctx);
        break;
    case vb::VarType::Boolean:
        // True goes out as -1, VB's value for it, not as SQLite's 1.
        sqlite3_result_int(ctx, v.ToBool() ? -1 : 0);
        break;
    case vb::VarType::Byte:
    case vb::VarType::Integer:
    case vb::VarType::Long:
        sqlite3_result_int64(ctx, v.ToLong());
        break;
    case vb::VarType::Date:
        sqlite3_result_double(ctx, v.ToDate());
        break;
    case vb::VarType::Single:
    case vb::VarType::Double:
    case vb::VarType::Currency:
        sqlite3_result_double(ctx, v.ToDouble());
        break;
    case vb::VarType::ByteArray: {
        const auto bytes = v.ToBytes();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the local buffer is gone
        // when this returns. The text case below needs it for the same reason.
        sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string utf8 = vb::AnsiToUtf8(v.ToString());
        sqlite3_result_text(ctx, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

// A date argument: numbers are OLE dates already, texts are read as CDate does.
double DateArg(const Variant& v) {
    if (v.IsString()) return vb::CDate(v);
    return v.ToDouble();
}

std::string TextArg(const Variant& v) {
    return v.ToString();
}

bool Truth(const Variant& v) {
    // Null counts as false, and any number other than 0 as true, so -1 and 1 are alike.
    return !v.IsNull() && v.ToDouble() != 0;
}

int OptInt(const Args& a, std::size_t i, int fallback) {
    // Lets an optional argument be left out: Weekday(d) has no second argument and takes vbSunday.
    return i < a.size() && !a[i].IsNull() ? a[i].ToLong() : fallback;
}

// What a Null argument does to a function: VB's string and date functions
// pass it on, its conversions refuse it (94), a few take it as a value.
enum class NullRule { Propagate, Raise, Accept };

struct Function {
    const char* name; // the VB name (registered with the "jet_" prefix too)
    int minArgs;
    int maxArgs;
    NullRule nulls;
    // Permits SQLite to compute a call once and reuse the result for equal arguments. It has to
    // stay false for Now, Date and Time, whose value changes without any argument changing.
    bool deterministic;
    // Registering the plain name as well would replace SQLite's own function on that connection,
    // for example its date or round.
    bool clashes; // SQLite has a built-in of that name: only "jet_" + name
    // Receives between minArgs and maxArgs values, so a body may index up to minArgs freely but
    // must test the size before going further.
    Variant (*call)(const Args&);
};

Variant Bool(bool b) {
    return Variant(b);
}

// One table serves both sides: FunctionArity checks queries against it and RegisterJet installs
// its entries. SQLite keeps pointers to these entries as user data, so the array has to outlive
// every connection. Names must be unique regardless of letter case, since both sides ignore it.
const Function kFunctions[] = {
    {"IIf", 3, 3, NullRule::Accept, true, true,
     [](const Args& a) { return Truth(a[0]) ? a[1] : a[2]; }},
    {"Nz", 1, 2, NullRule::Accept, true, false,
     [](const Args& a) {
         // Without a second argument a Null becomes the empty string, even where the field is
         // numeric.
         if (!a[0].IsNull()) return a[0];
         return a.size() > 1 ? a[1] : Variant(std::string());
     }},
    {"IsNull", 1, 1, NullRule::Accept, true, false,
     [](const Args& a) { return Bool(a[0].IsNull()); }},
    {"Val", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Val(TextArg(a[0]))); }},
    {"Str", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Str(a[0])); }},
    {"CStr", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(vb::CStr(a[0])); }},
    {"CInt", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(static_cast<std::int16_t>(vb::CInt(a[0]))); }},
    {"CLng", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(vb::CLng(a[0])); }},
    {"CDbl", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(vb::CDbl(a[0])); }},
    {"CDate", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) {
         // A number is already an OLE date and is taken as it stands; only text goes through the
         // parser.
         return Variant(vb::Date{a[0].IsString() ? vb::CDate(a[0]) : a[0].ToDouble()});
     }},
    {"CBool", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Bool(vb::CBool(a[0])); }},
    {"Len", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Len(TextArg(a[0]))); }},
    {"Left", 2, 2, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Left(TextArg(a[0]), a[1].ToLong())); }},
    {"Right", 2, 2, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Right(TextArg(a[0]), a[1].ToLong())); }},
    {"Mid", 2, 3, NullRule::Propagate, true, false,
     [](const Args& a) {
         // Without a length the rest of the text is returned, so Mid("abcdef", 3) gives "cdef" and
         // Mid("abcdef", 3, 2) gives "cd".
         return a.size() == 2 ? Variant(vb::Mid(TextArg(a[0]), a[1].ToLong()))
                              : Variant(vb::Mid(TextArg(a[0]), a[1].ToLong(), a[2].ToLong()));
     }},
    // In queries InStr compares as the database does: letter case ignored.
    {"InStr", 2, 4, NullRule::Propagate, true, true,
     [](const Args& a) {
         // With two arguments the first is the text and the search starts at 1. With three or four
         // the first is the start position and the texts move one place along: InStr(3, "abcabc",
         // "B") gives 5.
         if (a.size() == 2)
             return Variant(vb::InStr(1, TextArg(a[0]), TextArg(a[1]), vb::vbTextCompare));
         const int compare = a.size() > 3 ? a[3].ToLong() : vb::vbTextCompare;
         return Variant(vb::InStr(a[0].ToLong(), TextArg(a[1]), TextArg(a[2]), compare));
     }},
    {"UCase", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::UCase(TextArg(a[0]))); }},
    {"LCase", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::LCase(TextArg(a[0]))); }},
    {"Trim", 1, 1, NullRule::Propagate, true, true,
     [](const Args& a) { return Variant(vb::Trim(TextArg(a[0]))); }},
    {"LTrim", 1, 1, NullRule::Propagate, true, true,
     [](const Args& a) { return Variant(vb::LTrim(TextArg(a[0]))); }},
    {"RTrim", 1, 1, NullRule::Propagate, true, true,
     [](const Args& a) { return Variant(vb::RTrim(TextArg(a[0]))); }},
    {"Space", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(vb::Space(a[0].ToLong())); }},
    {"String", 2, 2, NullRule::Propagate, true, false,
     [](const Args& a) {
         // The second argument may be a text or a character code: String(3, "*") and String(3, 42)
         // both give "***". Codes are cut to one byte, so 298 also means 42.
         if (a[1].IsString())
             return Variant(vb::String(a[0].ToLong(), std::string_view(a[1].ToString())));
         return Variant(
             vb::String(a[0].ToLong(), static_cast<unsigned char>(a[1].ToLong() & 0xFF)));
     }},
    {"Chr", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(vb::Chr(a[0].ToLong())); }},
    {"Asc", 1, 1, NullRule::Raise, true, false,
     [](const Args& a) { return Variant(vb::Asc(TextArg(a[0]))); }},
    {"Format", 1, 2, NullRule::Accept, true, true,
     [](const Args& a) {
         // A missing or Null pattern becomes an empty one. As the entry accepts Nulls, a Null
         // first argument also reaches vb::Format instead of ending the call early.
         const std::string pattern =
             a.size() > 1 && !a[1].IsNull() ? a[1].ToString() : std::string();
         return Variant(vb::Format(a[0], pattern));
     }},
    {"Now", 0, 0, NullRule::Propagate, false, false,
     [](const Args&) { return Variant(vb::Date{vb::Now()}); }},
    {"Date", 0, 0, NullRule::Propagate, false, true,
     [](const Args&) { return Variant(vb::Date{vb::Today()}); }},
    {"Time", 0, 0, NullRule::Propagate, false, true,
     [](const Args&) { return Variant(vb::Date{vb::Time()}); }},
    {"DateValue", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) {
         return Variant(vb::Date{a[0].IsString() ? vb::DateValue(a[0].ToString())
                                                 : vb::DatePartOnly(a[0].ToDouble())});
     }},
    {"TimeValue", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) {
         return Variant(vb::Date{a[0].IsString() ? vb::TimeValue(a[0].ToString())
                                                 : vb::TimePartOnly(a[0].ToDouble())});
     }},
    {"DateSerial", 3, 3, NullRule::Propagate, true, false,
     [](const Args& a) {
         return Variant(vb::Date{vb::DateSerial(a[0].ToLong(), a[1].ToLong(), a[2].ToLong())});
     }},
    {"DateAdd", 3, 3, NullRule::Propagate, true, false,
     [](const Args& a) {
         return Variant(vb::Date{vb::DateAdd(TextArg(a[0]), a[1].ToDouble(), DateArg(a[2]))});
     }},
    {"DateDiff", 3, 5, NullRule::Propagate, true, false,
     [](const Args& a) {
         // Weeks start on Sunday and the first week is the one holding 1 January unless arguments
         // four and five say otherwise.
         return Variant(static_cast<long long>(
             vb::DateDiff(TextArg(a[0]), DateArg(a[1]), DateArg(a[2]), OptInt(a, 3, vb::vbSunday),
                          OptInt(a, 4, vb::vbFirstJan1))));
     }},
    {"DatePart", 2, 4, NullRule::Propagate, true, false,
     [](const Args& a) {
         // The same two options as in DateDiff, but one place earlier, because only one date comes
         // before them.
         return Variant(vb::DatePart(TextArg(a[0]), DateArg(a[1]), OptInt(a, 2, vb::vbSunday),
                                     OptInt(a, 3, vb::vbFirstJan1)));
     }},
    {"Year", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Year(DateArg(a[0]))); }},
    {"Month", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Month(DateArg(a[0]))); }},
    {"Day", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Day(DateArg(a[0]))); }},
    {"Hour", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Hour(DateArg(a[0]))); }},
    {"Minute", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Minute(DateArg(a[0]))); }},
    {"Second", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Second(DateArg(a[0]))); }},
    {"Weekday", 1, 2, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Weekday(DateArg(a[0]), OptInt(a, 1, vb::vbSunday))); }},
    {"Abs", 1, 1, NullRule::Propagate, true, true,
     [](const Args& a) { return Variant(vb::Abs(a[0].ToDouble())); }},
    {"Int", 1, 1, NullRule::Propagate, true, false, [](const Args& a) { return vb::Int(a[0]); }},
    {"Fix", 1, 1, NullRule::Propagate, true, false, [](const Args& a) { return vb::Fix(a[0]); }},
    {"Round", 1, 2, NullRule::Propagate, true, true,
     [](const Args& a) { return Variant(vb::Round(a[0].ToDouble(), OptInt(a, 1, 0))); }},
    {"Sgn", 1, 1, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(vb::Sgn(a[0].ToDouble())); }},
    // Operators the translator writes as calls, so that they follow VB.
    {"Concat", 2, 2, NullRule::Accept, true, false,
     [](const Args& a) { return vb::Concat(a[0], a[1]); }},
    {"Plus", 2, 2, NullRule::Propagate, true, false, [](const Args& a) { return a[0] + a[1]; }},
    {"Divide", 2, 2, NullRule::Propagate, true, false, [](const Args& a) { return a[0] / a[1]; }},
    {"IntDiv", 2, 2, NullRule::Propagate, true, false,
     [](const Args& a) { return vb::IntDiv(a[0], a[1]); }},
    {"Mod", 2, 2, NullRule::Propagate, true, false,
     [](const Args& a) { return vb::Mod(a[0], a[1]); }},
    {"Power", 2, 2, NullRule::Propagate, true, false,
     [](const Args& a) { return Variant(std::pow(a[0].ToDouble(), a[1].ToDouble())); }},
};

// Compares with the exact spelling used in the table and is meant for fn.name, not for names taken
// from a query. A new operator helper must be added here too, or queries could call it by name.
bool IsOperatorName(std::string_view name) {
    return name == "Concat" || name == "Plus" || name == "Divide" || name == "IntDiv" ||
           name == "Mod" || name == "Power";
}

// The one entry point for every scalar function: it converts the arguments, applies the Null rule,
// runs the body and converts the result. Exceptions have to be caught here, because they must not
// pass through SQLite's C code.
void CallFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* fn = static_cast<const Function*>(sqlite3_user_data(ctx));
    try {
        Args args;
        args.reserve(argc);
        for (int i = 0; i < argc; ++i) {
            args.push_back(FromValue(argv[i]));
            // Arguments are checked from left to right and the first Null settles the call, so
            // later ones are not even converted.
            if (args.back().IsNull()) {
                if (fn->nulls == NullRule::Propagate) {
                    sqlite3_result_null(ctx);
                    return;
                }
                // Error 94 is caught below like any error from the body, and makes the SQL
                // statement fail.
                if (fn->nulls == NullRule::Raise) vb::Raise(94);
            }
        }
        SetResult(ctx, fn->call(args));
    } catch (const vb::Error& e) {
        // The number and function name go into the text because SQLite carries only a message; a
        // Null given to CStr reads "Errore 94 in CStr: " and then the description. The description
        // is converted from ANSI, since SQLite expects UTF-8.
        const std::string text = "Errore " + std::to_string(e.Number()) + " in " + fn->name + ": " +
                                 vb::AnsiToUtf8(e.Description());
        sqlite3_result_error(ctx, text.c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// SQLite passes byte lengths and no terminating zero, hence the string views. Indexes built with
// this collation depend on its order, so a change in CompareText would leave existing ones wrongly
// sorted.
int Collate(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return CompareText(std::string_view(static_cast<const char*>(a), lengthA),
                       std::string_view(static_cast<const char*>(b), lengthB));
}

// like(pattern, text): SQLite's LIKE operator, with Jet's wildcards.
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The form with three arguments is what SQLite calls for LIKE ... ESCAPE; it is registered
    // only to be refused with a clear message.
    if (argc != 2) {
        sqlite3_result_error(ctx, "ESCAPE non ammesso con LIKE", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite turns "x LIKE y" into like(y, x), so the pattern comes first here, while LikeMatch
    // takes the text first.
    const Variant pattern = FromValue(argv[0]);
    const Variant text = FromValue(argv[1]);
    sqlite3_result_int(ctx, LikeMatch(text.ToString(), pattern.ToString()) ? -1 : 0);
}

// First and Last: the value of the first and last row of the group.
struct FirstLast {
    // An owned copy, released when a later row replaces it or in FirstFinal. SQLite hands out the
    // state zeroed, so it starts as null with set false.
    sqlite3_value* value;
    bool set;
};

// Serves both aggregates: jet_last is registered with a non-null marker as user data, jet_first
// with null. The rows come in the order SQLite visits them.
void FirstStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* state = static_cast<FirstLast*>(sqlite3_aggregate_context(ctx, sizeof(FirstLast)));
    // SQLite returns null here when it has no memory for the state.
    if (!state) return;
    const bool last = sqlite3_user_data(ctx) != nullptr;
    // First stops at the first row even if its value is NULL, which is why set is kept apart from
    // the value. The values 5, 7, 9 leave 5 for First and 9 for Last.
    if (!state->set || last) {
        if (state->value) sqlite3_value_free(state->value);
        // The argument is valid only during this call, so it has to be duplicated to last until
        // the group ends.
        state->value = sqlite3_value_dup(argv[0]);
        state->set = true;
    }
}

void FirstFinal(sqlite3_context* ctx) {
    // Size 0 asks for the state without creating it, so a group with no rows gives null here and
    // the result is NULL.
    auto* state = static_cast<FirstLast*>(sqlite3_aggregate_context(ctx, 0));
    if (state && state->value) {
        sqlite3_result_value(ctx, state->value);
        // The result has been copied by now, so the duplicate can be released.
        sqlite3_value_free(state->value);
        state->value = nullptr;
    } else {
        sqlite3_result_null(ctx);
    }
}

// StDev, StDevP, Var, VarP over the non-Null values (Welford).
struct Spread {
    long long count;
    double mean;
    // Sum of the squared distances from the current mean, kept up to date row by row so that no
    // value has to be stored.
    double m2;
};

void SpreadStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
    if (!s) return;
    const double x = sqlite3_value_double(argv[0]);
    // Nulls have returned above and do not count. For 2, 4, 6 the mean goes 2, 3, 4 and m2 goes 0,
    // 2, 8.
    ++s->count;
    const double delta = x - s->mean;
    s->mean += delta / static_cast<double>(s->count);
    // One factor uses the old mean and the other the new one, so this line must stay after the
    // update of the mean.
    s->m2 += delta * (x - s->mean);
}

void SpreadFinal(sqlite3_context* ctx) {
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, 0));
    // The user data is not an address but the small number that RegisterJet cast to a pointer.
    const auto kind =
        reinterpret_cast<std::intptr_t>(sqlite3_user_data(ctx)); // 0 StDev 1 StDevP 2 Var 3 VarP
    const bool population = kind == 1 || kind == 3;
    const long long n = s ? s->count : 0;
    // The sample forms divide by n - 1 and need two values; the population forms manage with one.
    // Too few values give NULL, not 0.
    if (n == 0 || (!population && n < 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    // For 2, 4, 6 with m2 at 8, Var is 8 / 2 = 4 and StDev 2, while VarP is 8 / 3, about 2.67.
    const double variance = s->m2 / static_cast<double>(population ? n : n - 1);
    sqlite3_result_double(ctx, kind < 2 ? std::sqrt(variance) : variance);
}

// For scalar functions only: the step and final callbacks are null. Aggregates are registered
// directly in RegisterJet.
void Create(sqlite3* db, const std::string& name, int args, int flags, void* data,
            void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    sqlite3_create_function_v2(db, name.c_str(), args, flags, data, fn, nullptr, nullptr, nullptr);
}

} // namespace

// Leaves both out parameters untouched when the name is not found, so they mean something only
// after true.
bool FunctionArity(std::string_view name, int& minArgs, int& maxArgs) {
    for (const auto& fn : kFunctions) {
        // Equal lengths are required first, which keeps the letter loop below within both names.
        if (IsOperatorName(fn.name) || name.size() != std::strlen(fn.name)) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(fn.name[i]));
        if (same) {
            minArgs = fn.minArgs;
            maxArgs = fn.maxArgs;
            return true;
        }
    }
    return false;
}

// Has to run on a connection before any translated SQL does, since the emitter writes the
// collation name and the jet_ functions into its text.
void RegisterJet(sqlite3* db) {
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, Collate, nullptr);
    for (const auto& fn : kFunctions) {
        const int flags = SQLITE_UTF8 | (fn.deterministic ? SQLITE_DETERMINISTIC : 0);
        // SQLite takes a non-const pointer; CallFunction casts it back to const, so the entry is
        // never written to.
        void* data = const_cast<Function*>(&fn);
        std::string lower = fn.name;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Each permitted argument count is registered separately, so SQLite itself rejects the
        // others: jet_mid exists for 2 and for 3 arguments.
        for (int n = fn.minArgs; n <= fn.maxArgs; ++n) {
            Create(db, "jet_" + lower, n, flags, data, CallFunction);
            // Operators written as calls keep only their prefixed names.
            if (!fn.clashes && !IsOperatorName(fn.name))
                Create(db, lower, n, flags, data, CallFunction);
        }
    }
    // Taking over the name "like" changes the LIKE operator itself for all SQL on this connection,
    // not just for translated queries.
    Create(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like);
    Create(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like);
    // Only its address matters, as a non-null sign for FirstStep; it is static so that the pointer
    // stays valid for as long as the connection does.
    static int lastMarker = 1;
    sqlite3_create_function_v2(db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr, FirstStep,
                               FirstFinal, nullptr);
    sqlite3_create_function_v2(db, "jet_last", 1, SQLITE_UTF8, &lastMarker, nullptr, FirstStep,
                               FirstFinal, nullptr);
    // The position in this array is the kind that SpreadFinal tests, so the order must match its
    // codes 0 to 3.
    const char* spreads[] = {"jet_stdev", "jet_stdevp", "jet_var", "jet_varp"};
    for (std::intptr_t k = 0; k < 4; ++k)
        sqlite3_create_function_v2(db, spreads[k], 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   reinterpret_cast<void*>(k), nullptr, SpreadStep, SpreadFinal,
                                   nullptr);
}

} // namespace dao::sql
