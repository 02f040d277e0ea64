/*
 * Turns loan query templates into SQL in passes: the @@@ pairs go first, then the @ filters, then
 * one left-to-right scan fills the $NAME$ slots and the << >> sections from a private copy of the
 * tagged parameters. MakeQueryDefChain runs that expansion on each stored definition a query
 * builds on, saves the results as numbered temporary queries from the innermost outwards, and
 * expands the final statement last. A refused expansion comes back as the empty text, so callers
 * test for empty. RemoveStaleTemporaryQueries relies on the names TemporaryQueryName builds to
 * tell whose leftovers it sees.
 */
#include "circulation/engine/LoanQueries.h"

#include "circulation/engine/LoanParameters.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOpen.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

#include <cmath>

#include <set>
#include <vector>

namespace kora {

namespace {

// Shows a refusal and answers the empty text.
std::string Refuse(const std::string& message) {
    ShowMessage(message);
    return {};
}

// The match is exact, so the name must come in upper case, as ExpandLoanQuery passes it.
// QFLAG_PRENO answers "C"; a name not in the table answers nullptr, which IsConstantSlot uses as
// its test.
const char* FlagLetter(const std::string& name) {
    static const struct {
        const char* name;
        const char* letter;
    } flags[] = {{"QFLAG_NOINV", "A"},  {"QFLAG_ALLEGATO", "B"}, {"QFLAG_PRENO", "C"},
                 {"QFLAG_RINNO", "D"},  {"QFLAG_DEPOSITO", "E"}, {"QFLAG_SPEDITO", "F"},
                 {"QFLAG_SOLLE1", "G"}, {"QFLAG_SOLLE2", "H"},   {"QFLAG_WEB", "W"}};
    for (const auto& f : flags)
        if (name == f.name) return f.letter;
    return nullptr;
}

// A slot whose value never runs out.
bool IsConstantSlot(const std::string& name) {
    return FlagLetter(name) || name == "TIPO_MULT";
}

// Takes the first value of the tag (any letter case) out of the parameters.
bool TakeValue(std::string& parameters, const std::string& name, std::string& value) {
    // Flags and TIPO_MULT are answered without touching the parameters, so asking again gives the
    // same value each time. Other tags are used up as they are read.
    if (const char* letter = FlagLetter(name)) {
        value = letter;
        return true;
    }
    if (name == "TIPO_MULT") {
        value = LoanParms().TIPO_MULT ? "S" : "N";
        return true;
    }
    // The position found in the upper-cased copy is used on parameters itself, so both texts must
    // have the same length.
    const std::string upper = vb::UCase(parameters);
    const std::string tag = "#" + vb::UCase(name) + "#";
    const auto at = upper.find(tag);
    if (at == std::string::npos) {
        value.clear();
        return false;
    }
    const auto start = at + tag.size();
    auto end = parameters.find('#', start);
    if (end == std::string::npos) end = parameters.size();
    value = parameters.substr(start, end - start);
    // The '#' that ends the value stays, because it opens the next tag. From "#INV#12#INV#15" the
    // first call takes 12 and leaves "#INV#15", so the next call takes 15.
    parameters.erase(at, end - at);
    return true;
}

// Removes or unwraps every "@@@" pair; false when one has no partner.
bool Restrictions(std::string& text, bool keep) {
    // The result is built apart and assigned only at the end, so a refusal leaves text as it was.
    // "A @@@B@@@ C" becomes "A B C" when keep is true and loses the B otherwise.
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto open = text.find("@@@", pos);
        if (open == std::string::npos) break;
        const auto close = text.find("@@@", open + 3);
        if (close == std::string::npos) return false;
        out += text.substr(pos, open - pos);
        if (keep) out += text.substr(open + 3, close - open - 3);
        pos = close + 3;
    }
    out += text.substr(pos);
    text = out;
    return true;
}

// A bare slot enters the statement without quotes, so only an optional leading minus, digits and
// at most one point pass. Empty text, "-", ".", "+5", "1e5" and "1,5" are refused.
bool IsPlainNumber(const std::string& text) {
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// What a slot's value becomes in the statement: between quotes the value
// with its quotes doubled; a bare $DATE$ a date literal (a day/month/year
// text or a day number); any other bare slot a number. False refuses the
// query, with the reason in out.
bool SlotText(const std::string& name, const std::string& value, bool quoted, std::string& out) {
    if (quoted) {
        out = EscapeQuotes(value);
        return true;
    }
    if (name == "DATE") {
        double day = 0;
        if (IsPlainNumber(value))
            day = vb::Val(value);
        else if (!vb::ParseDate(value, day))
            return out = "ERRORE COMPOSIZIONE QUERY: DATA NON VALIDA PER " + name, false;
        // The floor drops the time of day: 45000.75 is written as the date of day 45000. The
        // year-first order leaves no doubt between day and month.
        out = "#" + vb::Format(vb::Variant(vb::Date{std::floor(day)}), "yyyy-mm-dd") + "#";
        return true;
    }
    if (!IsPlainNumber(value))
        return out = "ERRORE COMPOSIZIONE QUERY: VALORE NON NUMERICO PER " + name, false;
    out = value;
    return true;
}

// Only the last character before the slot counts. After = ' the slot is quoted, but after LIKE '*
// it is bare and its value must be a number.
bool EndsQuoted(const std::string& text) {
    return !text.empty() && text.back() == '\'';
}

} // namespace

Hook<bool(std::string& text, std::string& lastAnswer)>& QueryFilterHook() {
    static Hook<bool(std::string&, std::string&)> hook(DefaultQueryFilterExpander);
    return hook;
}

// True means stop, not success. The text is written back only when all prompts are answered, so a
// stop leaves it unchanged. What follows a "/" in a prompt is not shown to the operator.
bool DefaultQueryFilterExpander(std::string& text, std::string& lastAnswer) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto open = text.find('$', pos);
        if (open == std::string::npos) break;
        const auto close = text.find('$', open + 1);
        if (close == std::string::npos) {
            // The reason must be shown here, because ExpandLoanQuery adds no message of its own
            // when the filter says stop.
            ShowMessage("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
            return true;
        }
        out += text.substr(pos, open - pos);
        const std::string prompt = text.substr(open + 1, close - open - 1);
        std::string answer;
        if (InputText(TokenAt(prompt, "/", 1), "QUERY", "", 100, answer) != mb::IdOk) return true;
        if (answer.empty()) {
            // One empty answer drops the whole filter, with the prompts already answered in it,
            // and the query goes on without it.
            text.clear();
            return false;
        }
        lastAnswer = answer;
        // The quotes come from here, so the template writes the prompt bare: CODE = $Code$
        // answered with o'neil becomes CODE = 'O''NEIL'.
        out += "'" + vb::UCase(EscapeQuotes(answer)) + "'";
        pos = close + 1;
    }
    text = out + text.substr(pos);
    return false;
}

// The parameters come by value because the expansion uses them up; the caller's text stays whole
// for the next template.
std::string ExpandLoanQuery(const std::string& templateText, std::string parameters,
                            bool keepRestrictions) {
    try {
        std::string text = templateText;
        // This must come before the filter pass, which would take each "@" of a "@@@" mark for a
        // filter delimiter.
        if (!Restrictions(text, keepRestrictions))
            return Refuse("ERRORE: DELIMITATORE @@@ MANCANTE");

        // Filters, each expanded in turn.
        while (true) {
            const auto open = text.find('@');
            if (open == std::string::npos) break;
            const auto close = text.find('@', open + 1);
            if (close == std::string::npos)
                return Refuse("ERRORE SUL FILTRO QUERY: TERMINATORE @ MANCANTE");
            std::string filter = text.substr(open + 1, close - open - 1);
            std::string lastAnswer;
            if (QueryFilterHook()(filter, lastAnswer)) return {};
            text = text.substr(0, open) + filter + text.substr(close + 1);
        }

        std::string out;
        // The names of the slots met since the last section. A section takes its values by these
        // names, in this order.
        std::vector<std::string> group;
        std::size_t pos = 0;
        // Counted over the whole statement, not afresh for each section.
        int repetitions = 0;
        while (true) {
            const auto dollar = text.find('$', pos);
            const auto section = text.find("<<", pos);
            if (section != std::string::npos &&
                (dollar == std::string::npos || dollar >= section)) {
                // A repeated section over the slots of the current group.
                out += text.substr(pos, section - pos);
                const auto end = text.find(">>", section + 2);
                if (end == std::string::npos)
                    return Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE >> MANCANTE");
                // Splitting at "$" puts the fixed text at even places and the slot names at odd
                // ones, so n slots give 2n + 1 parts. An even count means an unpaired "$", and
                // fewer than three means no slot.
                const std::vector<std::string> parts =
                    vb::Split(text.substr(section + 2, end - section - 2), "$");
                if (parts.size() < 3 || parts.size() % 2 == 0)
                    return Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
                const std::size_t slots = parts.size() / 2;
                // Slots are paired with the group by position; the names written inside the
                // section are not read.
                if (slots != group.size()) return Refuse("ERRORE COMPOSIZIONE QUERY: INCONGRUENZA");
                // A section led by a flag or TIPO_MULT would repeat for ever.
                if (IsConstantSlot(group[0]))
                    return Refuse("ERRORE COMPOSIZIONE QUERY: " + group[0] + " NON RIPETIBILE");
                std::string value;
                // The first slot drives the repetition and the others must keep up with it. With
                // "#INV#1#INV#2#INV#3", INV = '$INV$'<< OR INV = '$INV$'>> gives INV = '1' OR INV
                // = '2' OR INV = '3': the slot before the section takes 1 and the section takes
                // the rest. When no value is left, the section adds nothing.
                while (TakeValue(parameters, group[0], value)) {
                    if (++repetitions > MaxSectionRepetitions)
                        return Refuse("ERRORE COMPOSIZIONE QUERY: TROPPE RIPETIZIONI");
                    for (std::size_t k = 0; k < slots; ++k) {
                        if (k > 0 && !TakeValue(parameters, group[k], value))
                            return Refuse("ERRORE COMPOSIZIONE QUERY: " + group[k] + " MANCANTE");
                        std::string slot;
                        if (!SlotText(group[k], value, EndsQuoted(parts[2 * k]), slot))
                            return Refuse(slot);
                        out += parts[2 * k] + slot;
                    }
                    out += parts.back();
                }
                // The next section works only on the slots that come after this one.
                group.clear();
                pos = end + 2;
                continue;
            }
            if (dollar == std::string::npos) break;
            const auto close = text.find('$', dollar + 1);
            if (close == std::string::npos)
                return Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
            out += text.substr(pos, dollar - pos);
            const std::string name = vb::UCase(text.substr(dollar + 1, close - dollar - 1));
            group.push_back(name);
            std::string value;
            // A tag that is absent leaves the value empty: a quoted slot then becomes an empty
            // text, while a bare one is refused by SlotText.
            TakeValue(parameters, name, value);
            std::string slot;
            // The slots that lead a repeated section are filled by the section.
            std::size_t look = close + 1;
            // Steps over slots written directly one after another, so in $INV$$COLL$<< both count
            // as leading the section.
            while (look < text.size() && text[look] == '$') {
                const auto end = text.find('$', look + 1);
                if (end == std::string::npos) break;
                look = end + 1;
            }
            const bool leadsSection = text.compare(look, 2, "<<") == 0;
            if (!leadsSection && !SlotText(name, value, EndsQuoted(out), slot)) return Refuse(slot);
            out += leadsSection ? EscapeQuotes(value) : slot;
            pos = close + 1;
        }
        out += text.substr(pos);
        return out;
    } catch (...) {
        // A run-time error is reported at once and refuses the query.
        ErrSaveCurrent("ExpandLoanQuery");
        ShowError(true);
        return {};
    }
}

// With id 42 and n 3 the name is MYQUERYDEF42_3. RemoveStaleTemporaryQueries takes the id back out
// of it, so the two must change together.
std::string TemporaryQueryName(const DbObj& db, int n) {
    return "MYQUERYDEF" + db.MyID() + "_" + std::to_string(n);
}

void RemoveStaleTemporaryQueries(DbObj& db) {
    dao::DatabasePtr work = db.WorkDb();
    if (!work || !work->IsOpen() || !work->Updatable()) return;
    dao::RecordsetPtr ids;
    // Without this table no other instance can be shown to be running, and every temporary query
    // with an id in its name counts as stale.
    if (work->TableDefs().Find("@IDUSERS")) {
        ids = work->OpenRecordset("@IDUSERS", dao::dbOpenTable, dao::dbReadOnly);
        ids->SetIndex("PRIMARY");
    }
    const std::string prefix = "MYQUERYDEF";
    work->QueryDefs().Refresh();
    // Names are gathered first and deleted afterwards, because a deletion during the walk would
    // shift the indexes.
    std::vector<std::string> stale;
    for (int i = 0; i < work->QueryDefs().Count(); ++i) {
        const std::string name = work->QueryDefs(i)->Name();
        if (vb::UCase(name).rfind(prefix, 0) != 0) continue;
        const auto cut = name.rfind('_');
        // A name with no id between the prefix and the last underscore, such as MYQUERYDEF_1, is
        // left alone.
        if (cut == std::string::npos || cut <= prefix.size()) continue;
        const std::string id = name.substr(prefix.size(), cut - prefix.size());
        bool alive = false;
        // This instance's own id is never looked up, so its queries are removed too. Run this
        // before any of them is in use.
        if (id != db.MyID() && ids) {
            // The id is an unsigned number but the key is a signed 32-bit one, so 4294967290 is
            // sought as -6.
            ids->Seek(
                "=",
                {vb::Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(vb::Val(id))))});
            alive = !ids->NoMatch();
        }
        if (!alive) stale.push_back(name);
    }
    if (ids) ids->Close();
    ErrLockGuard quiet;
    for (const std::string& name : stale)
        IgnoreErrors([&] { work->QueryDefs().Delete(name); });
}

std::string MakeQueryDefChain(DbObj& db, const std::string& definition,
                              const std::string& parameters, bool keepRestrictions) {
    dao::DatabasePtr work = db.WorkDb();
    // Clears this instance's queries from an earlier call, up to the first free number. The SQL
    // that call returned can therefore no longer be run if it reads them.
    for (int n = 1;; ++n) {
        const std::string name = TemporaryQueryName(db, n);
        work->QueryDefs().Refresh();
        if (!work->QueryDefs().Find(name)) break;
        work->QueryDefs().Delete(name);
    }

    // The chain, first member first; a name met twice would never end.
    std::vector<std::string> chain;
    std::set<std::string> seen;
    std::string next = GetParam(definition, "QUERYDEF");
    while (!next.empty()) {
        if (!seen.insert(vb::UCase(next)).second)
            return Refuse("ERRORE COMPOSIZIONE QUERY: CATENA CIRCOLARE SU " + vb::UCase(next));
        if (static_cast<int>(chain.size()) >= MaxQueryChain)
            return Refuse("ERRORE COMPOSIZIONE QUERY: CATENA TROPPO LUNGA");
        const std::string stored = db.MyQuerySql(next);
        chain.push_back(GetParam(stored, "SQL"));
        next = GetParam(stored, "QUERYDEF");
    }

    // Removes what this call made when it cannot finish.
    int made = 0;
    auto dropMade = [&] {
        ErrLockGuard quiet;
        for (int n = 1; n <= made; ++n)
            IgnoreErrors([&] { work->QueryDefs().Delete(TemporaryQueryName(db, n)); });
        made = 0;
    };
    try {
        // Goes from the last member to the first, because each query reads the one made before it.
        // For a chain A, B, C, query 1 comes from C, query 2 from B reading 1, query 3 from A
        // reading 2, and the final statement reads 3.
        for (int i = static_cast<int>(chain.size()) - 1, n = 1; i >= 0; --i, ++n) {
            std::string sql =
                ExpandLoanQuery(chain[static_cast<std::size_t>(i)], parameters, keepRestrictions);
            if (sql.empty()) {
                dropMade();
                return {};
            }
            if (n > 1) sql = vb::Replace(sql, "MYQUERYDEF", TemporaryQueryName(db, n - 1));
            work->CreateQueryDef(TemporaryQueryName(db, n), sql);
            // Raised only after the query exists, so dropMade deletes just what this call created.
            made = n;
        }
        std::string statement = definition.find("#SQL#") != std::string::npos
                                    ? GetParam(definition, "SQL")
                                    : definition;
        // A definition that names a chain but has no SQL tag has no final statement. The empty
        // text expands to empty, and the call ends as a refusal.
        if (definition.find("#QUERYDEF#") != std::string::npos &&
            definition.find("#SQL#") == std::string::npos)
            statement.clear();
        std::string sql = ExpandLoanQuery(statement, parameters, keepRestrictions);
        if (sql.empty()) {
            dropMade();
            return {};
        }
        if (!chain.empty()) sql = vb::Replace(sql, "MYQUERYDEF", TemporaryQueryName(db, made));
        return sql;
    } catch (...) {
        dropMade();
        throw;
    }
}

} // namespace kora
