/*
 * Checks an item's circulation code, inventory number, shelf mark and owning library, and lists
 * the shelf marks of a room for choosing. The methods work on the shared sets of LoanSet, so a
 * seek in one moves the row and mask that another reads. The boolean checks answer true when
 * something is missing, so false is the good result; the others answer in tagged text.
 */
#include "circulation/engine/ItemChecks.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Seeks a circulation code, padded to two digits when a plain number is
// missing as written; the code found is written back.
bool SeekCode(CirculationSet& set, std::string& code) {
    if (SeekLoanSet(set, vb::Variant(code))) return true;
    if (!IsNumberText(code)) return false;
    std::string padded = PadNumber(vb::Variant(code), 2, "0");
    if (!SeekLoanSet(set, vb::Variant(padded))) return false;
    code = padded;
    return true;
}

std::string Text(const CirculationSet& set, const char* field) {
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

} // namespace

// Answers true when the code is missing. The code is both input and output, and on success the MSG
// mask is left on its row, with the switches of the holding's status laid over it where the two
// codes differ.
bool User::TestControl(std::string& code) {
    bool failed = true;
    try {
        CirculationSet& set = LoanSet("MSG");
        // With neither an item code nor a holding's status, code "1" applies.
        if (PosseStato.empty() && code.empty()) code = "1";
        bool ok = true;
        if (!code.empty()) ok = SeekCode(set, code);
        if (ok && !PosseStato.empty()) {
            if (code.empty()) {
                ok = SeekCode(set, PosseStato);
                code = PosseStato;
            } else {
                // The holding's status may forbid what the item's own code allows.
                const std::string itemCode = Text(set, "MS_CODICE");
                if (!SeekCode(set, PosseStato)) {
                    code = PosseStato;
                    ok = false;
                } else if (!SameTextTrimmed(itemCode, PosseStato)) {
                    // The status values are copied out before the item's row is loaded again, then
                    // written over it: item "01" with a status "05" whose MS_PRESTIT is "N" ends
                    // on row "01" with loan refused and the MS_BLOCCA of "05".
                    const std::string lettura = Text(set, "MS_LETTURA");
                    const std::string prestito = Text(set, "MS_PRESTIT");
                    const std::string blocca = Text(set, "MS_BLOCCA");
                    SeekCode(set, code);
                    MaskFieldOf(set, "MS_LETTURA")->FieldValue = vb::Variant(lettura);
                    MaskFieldOf(set, "MS_PRESTIT")->FieldValue = vb::Variant(prestito);
                    if (vb::UCase(lettura) == circ::Negato || vb::UCase(prestito) == circ::Negato)
                        MaskFieldOf(set, "MS_BLOCCA")->FieldValue = vb::Variant(blocca);
                    Beep();
                }
            }
        }
        if (ok) {
            failed = false;
        } else {
            std::string text = "Codice di circolazione " + code +
                               " mancante: impossibile proseguire per problemi tecnici";
            ShowLoanMessage(text, 16);
        }
    } catch (...) {
        ErrSaveCurrent("TestControl");
        ErrRaise();
        throw;
    }
    return failed;
}

} // namespace kora

namespace kora {

Hook<std::string(const std::string& segna)>& NormalizeSegnaHook() {
    static Hook<std::string(const std::string&)> hook(
        [](const std::string& segna) { return vb::UCase(vb::Trim(segna)); });
    return hook;
}

// Answers true when no inventory-control row fits. Without exact, a shorter key is tried each time
// the longer one fails, so a row holding only the leading parts can stand for the number.
bool User::TestInv(const std::string& inve, bool exact) {
    if (inve.empty()) return true;
    CirculationSet& set = LoanSet("INV");
    DbObjRef db = LoanDb();
    if (!set.IsOpen() || !db)
        vb::Raise(ErrGeneral, {}, "Tabella di controllo inventari non aperta");
    // TestColl puts the same set in another order, so the order is chosen on each call, before the
    // seek.
    db->Order(set.Handle, "INVENTARIO");
    const std::size_t parts = m_invKeyFields.size();
    bool missing = true;
    // The whole number first, then its leading parts with the rest empty.
    for (std::size_t i = parts; i >= 1 && missing; --i) {
        // The number is cut by column widths: with widths 3 and 6, "ABC000123" is sought as "ABC"
        // and "000123", then as "ABC" with an empty second part.
        std::vector<std::string> key(parts);
        int position = 1;
        for (std::size_t k = 0; k < i; ++k) {
            const int width = set.Rs->Fields(m_invKeyFields[k])->Size();
            key[k] = vb::Mid(inve, position, width);
            position += width;
        }
        missing = db->RsSeek(set.Handle, key, "=");
        if (exact) break;
    }
    return missing;
}

// Answers false when the shelf mark leads to an inventory row; its number is appended to inve, so
// a caller wanting the number alone passes it empty.
bool User::TestColl(const std::string& segna, std::string& inve) {
    bool missing = true;
    try {
        if (segna.empty()) return true;
        CirculationSet& set = LoanSet("INV");
        DbObjRef db = LoanDb();
        if (!set.IsOpen() || !db) return true;
        dao::IndexPtr index = db->WorkDb()->TableDefs(set.Table)->Indexes("COLLOCAZIONE");
        // A shelf mark leads to a single copy only if the index is unique; otherwise no number is
        // derived.
        if (!index->Unique()) return true;
        db->Order(set.Handle, "COLLOCAZIONE");
        const LoanParmsRecord& p = LoanParms();
        std::string mark = vb::Trim(segna);
        // With TIPO_GEST the text up to the first blank is left out: "A 12.3" is sought as "12.3",
        // and a mark without a blank as empty text.
        if (p.TIPO_GEST) {
            const auto blank = mark.find(' ');
            mark = blank == std::string::npos ? std::string() : vb::Trim(mark.substr(blank + 1));
        }
        std::vector<std::string> key{NormalizeSegnaHook()(mark)};
        if (index->Fields().Count() > 1 && vb::UCase(index->Fields(1)->Name()) == "IN_IDBIB")
            key.push_back(p.IDBIB);
        if (db->RsSeek(set.Handle, key, "=")) return true;
        LoadRecord(set);
        std::string number;
        for (const std::string& part : m_invKeyFields) {
            const int width = set.Rs->Fields(part)->Size();
            // Each part is fitted to its column width, the same widths by which TestInv cuts a
            // number apart.
            number += FitLeft(Text(set, part.c_str()), width);
        }
        inve += vb::UCase(vb::Trim(number));
        missing = false;
    } catch (...) {
        ErrSaveCurrent("TestColl");
        ErrRaise();
        throw;
    }
    return missing;
}

// With an empty c the item's own library is tested against the request rules; with a code given,
// the method only looks up its name, and the BIB part of the answer is still CodBib().
std::string User::TestCodBib(const std::string& c) {
    std::string action = "OK", message, name;
    const std::string code = c.empty() ? CodBib() : c;
    try {
        const LoanParmsRecord& p = LoanParms();
        CirculationSet& set = LoanSet("BIB");
        bool inSystem = false;
        bool found = SeekLoanSet(set, vb::Variant(code));
        if (!found && SameTextTrimmed(code, p.IDBIB) && !p.CODBIBALT.empty())
            found = SeekLoanSet(set, vb::Variant(p.CODBIBALT));
        if (found) {
            name = Text(set, "NOME");
            inSystem = vb::UCase(vb::Trim(Text(set, "SISTBIB"))) == "S";
        } else if (c.empty() && IsRequest() && p.TIPO_MULT && !p.POSS_OBB) {
            action = "STOP";
            message = "Biblioteca non in tabella: non richiedibile";
            name = BibTest = code;
        }
        if (action == "OK" && IsRequest() && c.empty()) {
            const std::string own = CodBib();
            const bool isOwn = SameTextTrimmed(own, p.IDBIB) ||
                               (!p.CODBIBALT.empty() && SameTextTrimmed(own, p.CODBIBALT));
            // POSS_OBB is the stricter rule and comes first: it refuses another library's work
            // even when that library is in the system.
            if (p.POSS_OBB && !isOwn) {
                action = "STOP";
                message = "Opera non posseduta dalla biblioteca";
            } else if (p.TIPO_MULT && !inSystem && !isOwn) {
                action = "STOP";
                message = "Opera non richiedibile: la biblioteca che possiede l'opera non fa "
                          "parte del sistema informatizzato";
            }
            BibTest = name;
        }
        if (action != "OK") message = vb::UCase(message);
    } catch (...) {
        ErrSaveCurrent("TestCodBib");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message + "#NOME#" + name + "#BIB#" + CodBib() + "#";
}

// Builds the list and, in step with it, m_collPrefix and m_collBib: the entry at a position in
// each belongs to the line at that position. A negative index asks for the message alone and
// leaves both lists as they are.
std::string User::GetColls(int index) {
    const LoanParmsRecord& p = LoanParms();
    std::string buffer;
    if (index < 0) return "#MSG#" + p.MESSELCOLL + "#BUFFER#";
    dao::RecordsetPtr rs;
    try {
        const std::string room = static_cast<std::size_t>(index) < m_saleIdx.size()
                                     ? m_saleIdx[static_cast<std::size_t>(index)]
                                     : std::string();
        std::string sql = "SELECT DISPROW, FIRST, LAST, IDBIB FROM " + LoanSet("COLL").Table +
                          " WHERE GUIDA = 'S' AND ISBEGIN <> 0 AND SALA = '" + EscapeQuotes(room) +
                          "'";
        if (p.TIPO_MULT) sql += " AND IDBIB = '" + EscapeQuotes(p.IDBIB) + "'";
        rs = LoanDb()->WorkDb()->OpenRecordset(sql + " ORDER BY DISPROW", dao::dbOpenSnapshot);
        m_collPrefix.clear();
        m_collBib.clear();
        auto text = [&](const char* field) {
            const vb::Variant v = rs->Value(field);
            return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
        };
        for (; !rs->Eof(); rs->MoveNext()) {
            std::string line = text("DISPROW");
            if (p.MultiColl) {
                // Text up to "$." is cut: "X$.B.12" shows as "B.12".
                const auto mark = line.find("$.");
                if (mark != std::string::npos) line = line.substr(mark + 2);
            }
            std::string prefix = line;
            // A range shows both ends and keeps as prefix the part before the last dot: "B.12.1"
            // with LAST "50" gives the line "B.12.1-50" and the prefix "B.12". Without a dot the
            // prefix is empty; a single mark is its own prefix.
            if (!SameTextTrimmed(text("FIRST"), text("LAST"))) {
                const auto dot = line.rfind('.');
                prefix = dot == std::string::npos ? std::string() : line.substr(0, dot);
                line += "-" + text("LAST");
            }
            buffer += line + "\r\n";
            m_collPrefix.push_back(prefix);
            const std::string bib = text("IDBIB");
            m_collBib.push_back(bib.empty() ? p.IDBIB : bib);
        }
        rs->Close();
    } catch (...) {
        ErrSaveCurrent("GetColls");
        // The error is saved first, so a failing Close cannot replace it.
        if (rs) IgnoreErrors([&] { rs->Close(); });
        ErrRaise();
        throw;
    }
    return "#MSG#" + p.MESSELCOLL + "#BUFFER#" + buffer;
}

} // namespace kora
