// The patron's steps: the card read or typed, the lookups by name and by
// preservation state, and the patron card window.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Passwords.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/WorkProgress.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::desk {

// Identifies the patron, by card or by name, before the operation goes on, and runs the lookups
// that serve it. CodButt takes a card from ShowUsers when a name was typed, lets Test_Ute check it
// and then advances the step. ShowUsers and ShowConserv both rest on Show_List, whose codes are 2
// for closed, 3 for chosen, 1 and 4 for a record window left open. After such a window they are
// entered again with resume set, and the Continue methods finish what the first caller could not.
void LoanDesk::CodButt(int index) {
    try {
        BeginWait();
        if (index == 0) {
            EndStep();
            return;
        }
        std::string h = ActHandle();
        m_loans.InitLoans(h);
        LoanVars& v = Vars();
        bool check = true;
        // ShowUsers clears Nome when it answers, so the CodButt(1) issued by ContinueUsers passes
        // this test by and goes straight to the card check.
        if (m_panelTag == "CODNOME" && v.ActStep == 1 && !v.Nome.empty()) {
            // The patron by name: the list answers the card to check.
            const int code = ShowUsers();
            // A list closed without a choice shows the step again. Only code 3 goes on to the
            // check; for 1 and 4 the record window is open, and for 0 the step has already ended.
            if (code == 2) SelectAction();
            if (code != 3) return;
        }
        // At step 1 with NumRic above 0 the card is not checked again.
        if (v.ActStep == 1 && v.NumRic > 0) {
            v.FromUteCod = false;
            check = false;
        }
        if (check) {
            const std::string action = Test_Ute();
            // A patron missing from the archive may go on at the library's own desk, except for
            // LOAN0 and preservation; Test_Ute has already turned the answer into STOP for outside
            // desks and LOAN2.
            const bool goOn =
                action == "OK" || (action == "UTEMISSING" && !IsLoan0() && !IsConse());
            if (!goOn) {
                EndStep();
                return;
            }
            // An outside program's patron gave the password to the card check.
        }
        Vars().ActStep++;
        SelectAction();
    } catch (...) {
        ErrSaveCurrent("CodButt");
        EndStep();
    }
}

// Returns the code of the list, or 0 when it has ended the step itself. The card chosen is left in
// XCod, and code 2 leaves it empty.
int LoanDesk::ShowUsers(bool resume) {
    LoanVars& v = Vars();
    // The search text is kept in m_userSearch because a resumed call no longer has the name to
    // start from.
    try {
        // Blanks typed before the name would find nothing.
        if (!resume && !v.Nome.empty()) m_userSearch = vb::Trim(v.Nome);
        // The same word as the verb by which LinkVerb resumes this lookup.
        ResultText() = "SHOWUSERS";
        const std::string table = Tables("USERS");
        // The patrons in name order, so that the name typed is found; the
        // table's default order is the card's.
        std::string index;
        // Takes the first index whose leading field is the patron's name. If there is none the
        // index stays empty and Show_List falls back on the table's default.
        if (dao::TableDefPtr tdf = LoanDb() ? LoanDb()->WorkDb()->TableDefs(table) : nullptr)
            for (int i = 0; i < tdf->Indexes().Count() && index.empty(); ++i) {
                dao::IndexPtr ix = tdf->Indexes(i);
                if (ix->Fields().Count() > 0 &&
                    vb::SameText(ix->Fields(0)->Name(), Fields("UTENOME")))
                    index = ix->Name();
            }
        // Goes in as the text to look for and comes back, on a choice, as the card code.
        std::string expr = m_userSearch;
        const int code = Show_List(table, index, Fields("UTECOD"), expr, "SHOWUSERS");
        SetDialogResult(static_cast<std::int16_t>(code));
        if (code == 1 || code == 4) return code;
        if (code == 2 || code == 3) {
            const std::string card = code == 3 ? vb::Trim(expr) : std::string();
            m_cardBox = card;
            SetXCod(card);
            Vars().Nome.clear();
            if (ErrState().SavedNumber != 0) {
                EndStep();
                return 0;
            }
            // Only a resumed call continues here. On a direct call CodButt itself acts on the
            // code, and doing both would run the step twice.
            if (resume) ContinueUsers(code);
            return code;
        }
        EndStep();
        return 0;
    } catch (...) {
        ErrSaveCurrent("ShowUsers");
        EndStep();
        return 0;
    }
}

void LoanDesk::ContinueUsers(int code) {
    // Consumes the result stored by ShowUsers; left in place, a 3 could be taken by a later
    // Show_List as a record just saved.
    TakeDialogResult();
    if (code == 2) SelectAction();
    if (code == 3) CodButt(1);
}

bool LoanDesk::ConservAvailable() const {
    return !Outside() && !m_closed && m_panelTag == "SCHEDA" && ActOption() != "LOAN0" &&
           ActOption() != "LOAN4";
}

// Checks availability itself because F8 calls it without asking first.
void LoanDesk::ConservButt() {
    if (!ConservAvailable()) return;
    try {
        const int code = ShowConserv();
        if (code == 3) {
            std::string h = ActHandle();
            // The code goes to the engine first, since the description read on the next line
            // depends on it.
            m_loans.Vars(h, "CONSERV", vb::Variant(Vars().Conserv));
            Vars().DConserv = m_loans.Vars(h, "DCONSERV").ToString();
        }
        // The slip shows the state chosen; the focus goes back to its box.
        if (code == 2 || code == 3) DoScheda();
    } catch (...) {
        ErrSaveCurrent("ConservButt_Click");
        EndStep();
    }
}

// As ShowUsers, but the table, index and field come from the engine as a tab-separated line.
// Closing the list leaves the state as it was.
int LoanDesk::ShowConserv(bool resume) {
    try {
        std::string h = ActHandle();
        // The lookup of the movement's preservation field: table, index, field.
        const std::string info = m_loans.Vars(h, "INFOCONSERV").ToString();
        std::string index = TokenAt(info, "\t", 2);
        std::string expr;
        ResultText() = "SHOWCONSERV";
        const int code =
            Show_List(TokenAt(info, "\t", 1), index, TokenAt(info, "\t", 3), expr, "SHOWCONSERV");
        SetDialogResult(static_cast<std::int16_t>(code));
        if (code == 1 || code == 4) return code;
        if ((code == 2 || code == 3) && ErrState().SavedNumber == 0) {
            if (code == 3) Vars().Conserv = vb::Trim(expr);
            if (resume) ContinueConserv(code);
            return code;
        }
        EndStep();
        return 0;
    } catch (...) {
        ErrSaveCurrent("ShowConserv");
        EndStep();
        return 0;
    }
}

// Does after a record window what ConservButt does after a direct choice; a change to one belongs
// in the other too.
void LoanDesk::ContinueConserv(int code) {
    TakeDialogResult();
    if (code == 3) {
        std::string h = ActHandle();
        m_loans.Vars(h, "CONSERV", vb::Variant(Vars().Conserv));
        Vars().DConserv = m_loans.Vars(h, "DCONSERV").ToString();
    }
    if (code == 2 || code == 3) DoScheda();
}

// On code 3 expr holds the chosen record's field. The index is also an output: an empty one is
// replaced by the table's default.
int LoanDesk::Show_List(const std::string& table, std::string& index, const std::string& field,
                        std::string& expr, const std::string& tag) {
    int code = 0;
    DbObjRef& db = LoanDb();
    try {
        BeginWait();
        for (;;) {
            // A list already open means the desk is back from a record window: nothing is
            // reopened, and unless that window saved a record the same list is shown again.
            if (!m_view.ListOpen()) {
                if (table.empty() || !db) {
                    code = 2;
                    break;
                }
                // Only one lookup set exists for the desk, so a set left by an earlier lookup is
                // closed before m_listSet is overwritten.
                db->CloseRecordset(m_listSet);
                m_view.CloseList();
                m_listSet = db->OpenRecordset(LoanFormId(), table, 1, index, true);
                if (index.empty()) {
                    index = db->TbGeneral({}, "DEFAULTINDEX", table).Text;
                    if (!index.empty()) db->Order(m_listSet, index);
                }
                // Past the last key the list opens on the last record.
                if (db->RsSeek(m_listSet, {expr}, ">=")) db->MoveLast(m_listSet);
                m_list = DeskList{};
                m_list.Set = m_listSet;
                m_list.Origine = table;
                m_list.SetName = table;
                m_list.Index = index;
                m_list.Tag = tag;
                m_list.tipo = 1;
                m_list.InsertValue = expr;
                std::string name = table;
                name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
                m_list.Caption = name + " [" + expr + "]";
            } else if (TakeDialogResult() == 3) {
                // The record window saved its record: that is the choice.
                code = 3;
                // The record window's own value comes first; the set's current record serves only
                // when that value is empty.
                expr = m_view.ListRecordValue(field);
                if (expr.empty()) expr = db->FieldValue(m_listSet, field).ToString();
                break;
            }
            EndWait();
            const ListAnswer answer = m_view.ShowList(m_list);
            code = answer.Result;
            if (code == 3) {
                expr = db->FieldValue(m_listSet, field).ToString();
                break;
            }
            // An outside program's desk has no record window: as closed.
            if ((code == 1 || code == 4) && !Outside()) {
                // Returns without the cleanup, because the list must stay open under the record
                // window.
                if (m_view.ShowListRecord(m_list, code)) return code;
                continue;
            }
            code = 2;
            break;
        }
    } catch (...) {
        ErrSaveCurrent("Show_List");
        ShowError();
        code = 2;
    }
    // Reached by codes 2 and 3 alike, after expr has been read, so the set is no longer needed.
    // Errors while closing do not alter the code.
    IgnoreErrors([&] {
        if (db) db->CloseRecordset(m_listSet);
        m_view.CloseList();
        WorkClose();
        EndWait();
    });
    return code;
}

// An empty code or a closed desk shows nothing. Codes are compared without regard to case.
void LoanDesk::ShowUser(const std::string& code) {
    if (code.empty() || m_closed) return;
    try {
        // The card already shown is only brought back.
        if (m_view.PatronCardOpen() && vb::UCase(code) == vb::UCase(m_cardCode)) {
            m_view.ShowPatronCard(false);
            return;
        }
        std::string h = ActHandle();
        m_loans.ShowUser(h, code);
        // Recorded only once the engine has loaded the patron, so m_cardCode does not name a card
        // that failed to load.
        m_cardCode = code;
        m_view.ShowPatronCard(true);
    } catch (...) {
        ErrSaveCurrent("ShowUser");
        // Card and code are dropped together before the error is passed on, so the next call loads
        // the patron afresh.
        IgnoreErrors([&] { m_view.ClosePatronCard(); });
        m_cardCode.clear();
        ErrRaise();
        throw;
    }
}

// Returns the engine's ACTION, after storing the patron's name, card and limits in the slot and
// showing the message. Only OK and UTEMISSING let CodButt consider going on.
std::string LoanDesk::Test_Ute() {
    try {
        std::string h = ActHandle();
        LoanVars& v = Vars();
        std::string r;
        if (Outside()) {
            // An outside program's patron proves who acts with the password:
            // the desk asks it, the engine checks it, nothing shows it.
            for (int attempt = 1, asked = 0;; ++asked) {
                // Two counters run here: attempt grows with each password checked, asked with each
                // prompt. Three wrong passwords end the loop (attempt goes 2, 3, 4), and so do ten
                // prompts, empty answers included.
                std::string typed;
                if (asked >= 10) {
                    r = "STOP#MSG#Operazione annullata!#COD#" + v.XCOD + "#";
                    break;
                }
                InputTextOptions options;
                options.passwordChar = '*';
                if (InputText("Digitare la password personale:", "RICHIESTA PASSWORD", "",
                              MaxPasswordLength, typed, false, options) != mb::IdOk) {
                    // Cancelling gives an answer in the engine's own format; it carries the card,
                    // so the SetXCod below keeps it.
                    r = "STOP#MSG#Operazione annullata!#COD#" + v.XCOD + "#";
                    break;
                }
                if (typed.empty()) {
                    // The reader's Enter after a card it read whole belongs to
                    // the card, not to the prompt; an empty answer of the
                    // patron's is asked again, and neither costs an attempt.
                    const bool reader = m_scanEnter && std::chrono::steady_clock::now() - m_scanAt <
                                                           std::chrono::seconds(1);
                    // Cleared after one use: a second empty answer counts as the patron's even
                    // within the same second.
                    m_scanEnter = false;
                    if (!reader) Message("Immettere la password", 16);
                    continue;
                }
                ++attempt;
                r = m_loans.TestUteCod(h, v.XCOD, typed);
                // Only a wrong password is asked again; another refusal ends the loop at once. The
                // last refusal is not shown here but by the common message below.
                if (GetParam(r, "ACTION") == "OK" || attempt > 3 ||
                    !vb::SameText(GetParam(r, "MSG"), "Password errata"))
                    break;
                Message(GetParam(r, "MSG"), 16);
            }
        } else {
            r = m_loans.TestUteCod(h, v.XCOD);
        }
        std::string action = GetParam(r, "ACTION");
        if (action == "UTEMISSING" && (Outside() || IsLoan0() || ActOption() == "LOAN2"))
            action = "STOP";
        v.Nome = GetParam(r, "UTENOME");
        // The card is replaced by the code the engine answers with, which may differ in form from
        // the one typed.
        SetXCod(GetParam(r, "COD"));
        v.MaxAnniSer = static_cast<std::int16_t>(LeadingNumber(GetParam(r, "MAXANNI")));
        // Zero years means the default of 3. The library's own desk then gets 1 for operations
        // other than LOAN0, whatever the engine answered.
        if (v.MaxAnniSer == 0) v.MaxAnniSer = 3;
        if (!Outside() && !IsLoan0()) v.MaxAnniSer = 1;
        v.UTEATTE = GetParam(r, "UTEATTE");
        InfoBuf = m_loans.DatiRic(h);
        const std::string msg = GetParam(r, "MSG");
        if (action != "OK" && action != "UTEMISSING") {
            Message(msg, 16);
        } else {
            ShowUteInfo();
            // An accepted patron can carry a message too; it is shown as a plain notice and does
            // not stop the step.
            if (!msg.empty()) Message(msg);
        }
        return action;
    } catch (...) {
        ErrSaveCurrent("Test_Ute");
        ErrRaise();
    }
    return {};
}

} // namespace kora::desk
