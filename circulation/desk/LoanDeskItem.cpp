// The item's steps: the inventory read or typed, in and out of the
// catalogue, and its search on the loan database and the server.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/DeskHooks.h"
#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::desk {

// Takes an inventory number from the panel's boxes to the item it names. InvButt composes the
// number, Test_Inv normalises it and has the engine check its library, and the step advances only
// on OK. InCatalogo and FuoriCatalogo set the caption and m_fuoriCatalogo before the operation
// goes on, while SearchInv fills the slot's variables from a catalogue hit or falls back on the
// loan book. They all work on the slot's Vars() and on the engine's values under ActHandle(), so a
// number changed on one side has to be written to the other.
std::string LoanDesk::ComposeInventory(const std::vector<std::string>& texts, bool fromScan) {
    // A scanned number is already whole: it skips both the splitting into parts and FormatInv.
    if (fromScan) return vb::UCase(texts.empty() ? std::string() : texts[0]);
    const int n = std::max<int>(1, static_cast<int>(m_partsInv.size()));
    std::vector<std::string> parts(static_cast<std::size_t>(n));
    for (int i = 0; i < n && i < static_cast<int>(texts.size()); ++i) {
        std::string text = vb::UCase(texts[static_cast<std::size_t>(i)]);
        // Box 0 also accepts a complete number. With m_invLength 12 and a PartLength of 9, a typed
        // text of 12 characters loses its first 3 and only the last 9 count as this part.
        if (i == 0 && static_cast<int>(text.size()) == m_invLength && m_invBoxes.size() > 0) {
            const int partLength = m_invBoxes[0].PartLength;
            if (partLength > 0 && static_cast<int>(text.size()) > partLength)
                text = text.substr(text.size() - static_cast<std::size_t>(partLength));
        }
        // The boxes run opposite to the key's parts: with three parts, box 0 fills parts[2] and
        // box 2 fills parts[0]. Boxes without text leave their part empty.
        parts[static_cast<std::size_t>(n - 1 - i)] = text;
    }
    try {
        return m_loans.FormatInv(parts);
    } catch (const vb::Error&) {
        // A part that fits no mask leaves no number: the caller refuses it.
        ErrClear(true);
        vb::Err().Clear();
        return {};
    }
}

// Index 0 abandons the step; any other index confirms the panel.
void LoanDesk::InvButt(int index) {
    try {
        BeginWait();
        if (index == 0) {
            EndStep();
            return;
        }
        LoanVars& v = Vars();
        std::vector<std::string> texts;
        for (const auto& b : m_invBoxes)
            texts.push_back(b.Text);
        std::string first = texts.empty() ? std::string() : texts[0];
        if (vb::UCase(DbOptions().Cin) == "S" &&
            static_cast<int>(first.size()) == DbOptions().ChkUteLen && first.size() >= 2) {
            // With ChkUteLen 10, a text of 10 characters is cut to 8. The cut text goes back into
            // texts[0] because both the scan test below and ComposeInventory must see the number
            // without its last two characters.
            first.resize(first.size() - 2);
            texts[0] = first;
        }
        // The scan flag alone is not enough: after the cut the text must still fill m_invLength,
        // otherwise it is composed like a typed part.
        const bool scanned = v.FromCodeBar && static_cast<int>(first.size()) == m_invLength;
        const bool anyTyped = std::any_of(
            texts.begin(), texts.end(), [](const std::string& t) { return !vb::Trim(t).empty(); });
        // LOAN9 is kept out of this shortcut, so an empty panel there goes on to the composition
        // and its checks.
        if (!anyTyped && ActOption() != "LOAN9") {
            // An empty panel: the operations that can start from the patron go there.
            v.XINV.clear();
            v.ActStep++;
            SelectAction();
            return;
        }
        v.XINV = ComposeInventory(texts, scanned);
        if (v.XINV.empty() || HasControl(first)) {
            Message("Inventario incompleto o errato", 16);
            EndStep();
            return;
        }
        // Test_Inv may rewrite the number, so the form to use afterwards is the one it stores, not
        // the one composed here.
        const std::string r = Test_Inv();
        if (GetParam(r, "ACTION") == "OK") {
            Vars().ActStep++;
            SelectAction();
        } else {
            Message(GetParam(r, "MSG"), 16);
            EndStep();
        }
    } catch (...) {
        ErrSaveCurrent("InvButt");
        EndStep();
    }
}

// Answers "OK#MSG##" or "STOP#MSG#reason#", which the caller reads with GetParam. The slot's
// inventory is replaced only on OK; after a STOP it still holds the number as composed.
std::string LoanDesk::Test_Inv() {
    try {
        LoanVars& v = Vars();
        // ApplyMask can rewrite its argument, so a copy is worked on and tested for emptiness both
        // before and after the mask.
        std::string value = v.XINV;
        std::string action = "OK";
        std::string msg;
        // An empty number (a part that fits no mask) or one holding a
        // scanner's control characters is never an inventory.
        if (value.empty() || HasControl(value) || ApplyMask(value, "INVMASK") < 0 ||
            value.empty()) {
            action = "STOP";
            msg = "Inventario incompleto o errato";
        } else {
            std::string h = ActHandle();
            // TestCodBib receives only the handle, so the number must be in the engine's INV
            // before the call.
            m_loans.Vars(h, "INV", vb::Variant(value));
            const std::string r = m_loans.TestCodBib(h);
            if (GetParam(r, "ACTION") == "STOP") {
                action = "STOP";
                msg = GetParam(r, "MSG");
            } else {
                v.Bib = GetParam(r, "BIB");
                const LoanParmsRecord& p = LoanParms();
                if (!p.CODBIBALT.empty() && !vb::SameText(p.CODBIBALT, p.CODBIB) &&
                    vb::SameText(v.Bib, p.CODBIBALT)) {
                    // The alternative library code is swapped for the main one: with CODBIBALT
                    // "XYZ" and CODBIB "AB", "XYZ000123" becomes "AB000123". The min keeps substr
                    // from throwing when the number is shorter than the prefix.
                    value = p.CODBIB + value.substr(std::min(value.size(), p.CODBIBALT.size()));
                    v.Bib = p.CODBIB;
                    // The two codes may differ in length, so the rewritten number has to pass the
                    // mask again.
                    if (ApplyMask(value, "INVMASK") < 0 || value.empty()) {
                        action = "STOP";
                        msg = "Inventario incompleto o errato";
                    }
                }
            }
        }
        if (action == "OK") {
            // The engine still holds the number from before any change of prefix; slot and engine
            // are brought to the same final form here.
            SetXInv(value);
            std::string h = ActHandle();
            m_loans.Vars(h, "INV", vb::Variant(XInv()));
        }
        return action + "#MSG#" + msg + "#";
    } catch (...) {
        ErrSaveCurrent("Test_Inv");
        ErrRaise();
    }
    return {};
}

// Goes on with the item the engine holds: shelf mark and inventory are read from it into the slot,
// then the library is checked as for a typed number.
void LoanDesk::InCatalogo() {
    try {
        // Only the text before the first " - " is kept, so repeated calls replace the ending
        // instead of adding to it. Without a separator find gives npos and the whole caption
        // stays.
        MyCaption = MyCaption.substr(0, MyCaption.find(" - ")) + " - RICHIESTA OPERA IN CATALOGO";
        m_view.SetCaption(MyCaption);
        m_fuoriCatalogo = false;
        std::string h = ActHandle();
        m_loans.GestBuffer(h, m_loans.GestBuffer(h));
        m_loans.PosseBuf(h, PosseOcc);
        Vars().Coll = m_loans.Vars(h, "COLL").ToString();
        SetXInv(m_loans.Vars(h, "INV").ToString());
        const std::string r = m_loans.TestCodBib(h);
        Vars().Bib = GetParam(r, "BIB");
        if (GetParam(r, "ACTION") == "STOP") {
            Message(GetParam(r, "MSG"), 16);
            EndStep();
            return;
        }
        // The desk of an outside program goes on only if LETTURA or PRESTITO is enabled; the
        // library's own desk is not held by either.
        if (!Outside() || LoanParms().LETTURA || LoanParms().PRESTITO) {
            SelectAction();
            return;
        }
        Message("RICHIESTE NON ABILITATE: RIVOLGERSI AL PERSONALE DELLA BIBLIOTECA", 16);
        EndStep();
    } catch (...) {
        ErrSaveCurrent("InCatalogo");
        ErrRaise();
    }
}

// Counterpart of InCatalogo for a work with no catalogue item: no inventory or library is read,
// and the engine gets 0 in place of PosseOcc.
void LoanDesk::FuoriCatalogo() {
    try {
        MyCaption =
            MyCaption.substr(0, MyCaption.find(" - ")) + " - RICHIESTA OPERA NON IN CATALOGO";
        m_view.SetCaption(MyCaption);
        std::string h = ActHandle();
        m_loans.PosseBuf(h, 0);
        m_fuoriCatalogo = true;
        SelectAction();
    } catch (...) {
        ErrSaveCurrent("FuoriCatalogo");
        ErrRaise();
    }
}

// Returns true when the item is found in the catalogue or in the loan book. The sources are tried
// in order, each only if the earlier ones gave nothing; more than one hit raises an error.
bool LoanDesk::SearchInv(const std::string& inventory) {
    LoanVars& v = Vars();
    v.FlagInProvvisorio = false;
    if (inventory.empty()) return false;
    std::string inv = vb::UCase(inventory);
    // The mask's result is not tested here: a number that fits no mask is still searched, in the
    // form ApplyMask leaves it.
    ApplyMask(inv, "INVMASK");
    std::string h = ActHandle();
    const LoanParmsRecord& parms = LoanParms();
    const std::vector<std::string> databases = ServerDatabases(parms.NAVODB);
    const bool server = !databases.empty();
    // The server knows the inventory in its own form, when it has one.
    auto served = [&](std::string number) {
        if (server && !ResolveMask("NAVOMASK").empty()) {
            std::string converted = number;
            // The conversion works on a copy, so a failed or empty result falls back on the number
            // as given, and inv keeps its own form for the engine and the slot.
            if (ConvertMask(converted, "INVMASK", "NAVOMASK") >= 0 && !converted.empty())
                number = converted;
        }
        return number;
    };
    // One field on one source, database by database, until one finds it.
    auto search = [&](const std::string& number, const char* field, const char* source) {
        CatalogueHit found;
        const std::string query = InventoryQueryLine(served(number), field);
        // Without a query line or an installed hook no database is asked, and the search goes on
        // to the next source.
        if (query.empty() || !CatalogueSearchHook().IsInstalled()) return found;
        for (const std::string& db : server ? databases : std::vector<std::string>{std::string()}) {
            found = CatalogueSearchHook()(db, query, source);
            if (found.Count > 0) break;
        }
        return found;
    };
    CatalogueHit hit = search(inv, "INVENTARIO", "MAIN");
    // This site has two further sources; the second is tried only for numbers that begin with DE0.
    if (hit.Count == 0 && SiteIs("DURAN")) {
        hit = search(inv, "A_INVENTARIO", "ANTICO");
        if (hit.Count == 0 && vb::UCase(inv).rfind("DE0", 0) == 0)
            hit = search(inv, "D_INVENTARIO", "ORVELLA");
    }
    // Last catalogue attempt, with the number as another library would write it. Only the query
    // uses that form: the slot still receives inv at the end.
    if (hit.Count == 0) {
        const std::string other = OtherLibraryInventory(inv, parms.CODBIB, parms.CODBIBALT);
        if (!other.empty()) hit = search(other, "INVENTARIO", "MAIN");
    }
    if (hit.Count > 1)
        vb::Raise(32000, "SearchInv", "L'inventario " + inv + " in base dati non \xE8 univoco");
    if (hit.Count == 1) {
        // A field absent from the hit gives an empty string, so a value left by the previous item
        // is overwritten too.
        auto f = [&](const char* k) {
            auto at = hit.Fields.find(k);
            return at == hit.Fields.end() ? std::string() : at->second;
        };
        v.Coll = f("COLL");
        v.Conserv = f("CONSERV");
        v.Bid = f("BID");
        v.Nat = f("NAT");
        v.Tit = f("TIT");
        v.Aut = f("AUT");
        v.Anno = f("ANNO");
        v.Edit = f("EDIT");
        v.Dew = f("DEW");
        v.TitP = f("TITP");
        v.Proven = f("PROVEN");
        v.Allegato = f("ALLEGATO");
        v.FlagInCatalogo = true;
        v.FlagInProvvisorio = false;
        m_loans.DatiRic(h, MakeBuf());
    } else {
        v.FlagInCatalogo = false;
        // The engine answers True when the loan-book table has no such copy.
        v.FlagInProvvisorio = !m_loans.SearchQLibri(h, inv);
        // When the loan book has the copy, the slot's buffer is not sent, so the GetVars below
        // takes over what the engine holds.
        if (!v.FlagInProvvisorio) {
            m_loans.DatiRic(h, MakeBuf());
        }
    }
    GetVars(m_loans.DatiRic(h));
    // Set after GetVars, so the normalised number stands whatever the buffer brought back.
    SetXInv(inv);
    return v.FlagInCatalogo || v.FlagInProvvisorio;
}

} // namespace kora::desk
