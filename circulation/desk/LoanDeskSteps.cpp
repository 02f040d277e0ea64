// The desk's step control: the load and the first activation, the bar's
// buttons and closing, and the end of a step (unload, back to the start).

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/StringUtilities.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

namespace kora::desk {

// Drives the desk from opening to closing. Init must succeed before Activate, which reads the
// settings once and calls Start; Start opens the first panel for the current mode, ActionButt
// sends each button to the handler of the panel named in m_panelTag, and EndStep either closes the
// desk or resets the variables and calls Start again. ActStep holds the position in this cycle,
// and m_closed turns late events into no-ops. Errors are kept in a shared saved state, which
// EndStep reports before it goes on.
void LoanDesk::Init() {
    try {
        if (!LoanDb()) vb::Raise(32000, "Init", "Errore interno: Server Db Loan non inizializzato");
        ClearSlot();
        // Cleared last, so a failure above leaves it as it was; Activate refuses to run while it
        // is set.
        m_initPending = false;
    } catch (...) {
        ErrSaveCurrent("Init");
        ErrRaise();
    }
}

void LoanDesk::Activate() {
    if (m_activated) return;
    try {
        // What the window's load could not do shows now.
        ErrRaise();
        if (m_initPending) vb::Raise(32000, "Activate", "Errore interno INIT");
        // The values 8 and 10 stand in for settings that are not positive. When the field sizes
        // below cannot be read, the error is ignored and these lengths remain.
        m_codeLength = DbOptions().PatronCodeLen > 0 ? DbOptions().PatronCodeLen : 8;
        m_invLength = DbOptions().InventoryLen > 0 ? DbOptions().InventoryLen : 10;
        if (DbOptions().PatronCodeLen <= 0 || DbOptions().InventoryLen <= 0)
            IgnoreErrors([&] {
                const dao::DatabasePtr& work = LoanDb()->WorkDb();
                m_codeLength =
                    static_cast<int>(work->TableDefs("Q_UTENTI")->Fields("U_CODICE")->Size());
                m_invLength =
                    static_cast<int>(work->TableDefs("Q_MOVIM")->Fields("M_NINVENT")->Size());
            });
        m_partsInv.clear();
        std::string parts = m_loans.PartsInv();
        // Splits the text at each CR LF and skips empty pieces. For "A\r\nB" the first pass stores
        // "A" and moves to 3, the second finds no separator, stores "B" and moves past the end,
        // which stops the loop.
        for (std::size_t at = 0; at < parts.size();) {
            std::size_t end = parts.find(CrLf, at);
            if (end == std::string::npos) end = parts.size();
            if (end > at) m_partsInv.push_back(parts.substr(at, end - at));
            at = end + 2;
        }
        ClearSlot();
        // Set before the first step starts, so a repeated activation returns at once and
        // MustUnload no longer treats the desk as one that never opened.
        m_activated = true;
        if (!Outside()) DoMessage(vb::UCase(MyCaption), "CAPTION");
        Vars().ActStep = 1;
        m_view.SetCaption(MyCaption);
        Start();
    } catch (...) {
        ErrSaveCurrent("Activate");
        ShowError();
        CloseLoan();
    }
}

// Runs on activation and again after each finished step, so it relies on ActStep being set by the
// caller. Outside the IsLoan0() mode it leaves the choice of panel to SelectAction; in that mode
// it opens the catalogue or the non-catalogue request directly.
void LoanDesk::Start() {
    try {
        std::string h = ActHandle();
        m_loans.LoanOption(h, ActOption());
        Vars().NumPartsInv = m_loans.NumPartsInv();
        // Past step 1 a patron is already in place, so the patron line is shown again, without the
        // pop-up notice.
        if (Vars().ActStep > 1) ShowUteInfo(true);
        if (!IsLoan0()) {
            SelectAction();
            return;
        }
        if (Outside()) {
            Vars().FlagInCatalogo = PosseOcc > 0;
            if (Vars().FlagInCatalogo) {
                // InfoBuf goes into the engine first, and the buffer read back from it then fills
                // the slot's variables, so the two calls cannot be swapped.
                m_loans.DatiRic(h, InfoBuf);
                GetVars(m_loans.DatiRic(h));
                InCatalogo();
                return;
            }
            GetVars(m_loans.DatiRic(h));
        }
        FuoriCatalogo();
    } catch (...) {
        ErrSaveCurrent("Start");
        ErrRaise();
    }
}

// Ignores presses while events are locked or the desk is closed. InputFlag goes off before any
// handler runs; a handler that keeps its panel open has to set it again, as SchedaButt does.
void LoanDesk::ActionButt(int index) {
    if (EventLock || m_closed) return;
    try {
        Vars().InputFlag = false;
        if (Vars().ActStep == 1 && index == 0) {
            CloseLoan();
            return;
        }
        const std::string& tag = m_panelTag;
        // The order of the tests matters for "COLL": with P_SHOWGUIDE set, every button but 1 goes
        // to the guide, and only what is left reaches CollButt.
        if (tag == "COD" || tag == "COD2" || tag == "CODNOME")
            CodButt(index);
        else if (tag == "INV")
            InvButt(index);
        else if (tag == "COLL" && LoanParms().P_SHOWGUIDE && index != 1)
            GuideButt(index);
        else if (tag == "COLL" || tag == "COLL2")
            CollButt(index);
        else if (tag == "GUIDESALA" || tag == "GUIDECOLL")
            GuideButt(index);
        else if (tag == "SCHEDA") {
            if (index != 0) {
                // The pressed button's tag carries the action code. Pressing the third alternative
                // tagged "12" sets TipoAction to 12, and the index is then folded to 1, as
                // SchedaButt only separates 0 from the rest.
                Vars().TipoAction = static_cast<std::int16_t>(
                    LeadingNumber(m_buttons[static_cast<std::size_t>(index)].Tag));
                index = 1;
            }
            SchedaButt(index);
        } else if (index == 1) {
            Vars().ActStep++;
            SelectAction();
        } else {
            EndStep();
        }
    } catch (...) {
        ErrSaveCurrent("ActionButt");
        EndStep();
    }
}

// The tag set by MainPicAlline decides: "True" closes the desk, anything else clears the slot and
// goes back through EndStep. An error in ClearSlot is only saved here, because EndStep raises and
// shows it.
void LoanDesk::CmdClose() {
    if (m_closed) return;
    if (m_close.Tag == "True") {
        CloseLoan();
        return;
    }
    try {
        ClearSlot();
    } catch (...) {
        ErrSaveCurrent("CmdClose");
    }
    EndStep();
}

void LoanDesk::CloseLoan() {
    if (m_closed) return;
    // Set before the clean-up, so a call that comes back here while the desk is closing returns at
    // once.
    m_closed = true;
    IgnoreErrors([&] {
        for (int n = 2; n <= 3; ++n) {
            auto i = static_cast<std::size_t>(n);
            if (!m_slotHandle[i].empty()) m_loans.EndLoans(m_slotHandle[i]);
        }
    });
    m_varsColl.clear();
    m_view.HidePanels();
    IgnoreErrors([&] { m_view.ClosePatronCard(); });
    m_view.CloseDesk();
}

// Tells whether ending the step means closing the desk. MainPicAlline uses it for the back
// button's caption and EndStepBody for the action itself, so a change here alters both together.
// Once activated, a desk that is not Outside() never unloads this way.
bool LoanDesk::MustUnload() {
    if (!m_activated) return true;
    if (Outside()) {
        if (IsLoan0()) {
            if (Vars().ActStep == 1 || m_panelTag == "GUIDESALA") return true;
            if (m_panelTag == "COLL" && !LoanParms().P_SHOWGUIDE) return true;
            return !m_fuoriCatalogo;
        }
        return !SlotInList(ActSlot());
    }
    return false;
}

bool LoanDesk::MustGoBegin() {
    if (m_panelTag == "GUIDECOLL") return false;
    if (Vars().ActSala >= 0 && m_panelTag == "COLL") return false;
    if (SlotInList(ActSlot()) && !m_slotListFlag[static_cast<std::size_t>(ActSlot())]) return false;
    return Vars().ActStep > 2 && LoanParms().TIPO_SCAF != 0;
}

// Captions the back button by where it leads, testing from the strongest case down: close, start,
// list, one step back.
void LoanDesk::MainPicAlline() {
    const bool a = MustUnload() || Vars().ActStep == 1;
    m_close = {"Chiudi", "True", !a, true, 0};
    DeskButton& back = m_buttons[0];
    back.Tag = "#KEY#27";
    back.Visible = true;
    if (a)
        back.Caption = "Chiudi [Esc]";
    else if (MustGoBegin())
        back.Caption = "Inizio [Esc]";
    else if (SlotInList(ActSlot()) && !m_slotListFlag[static_cast<std::size_t>(ActSlot())]) {
        // Back returns to the list here, so the close button takes over the way to the start; its
        // "False" tag makes CmdClose end the step instead of closing the desk.
        back.Caption = "Elenco [Esc]";
        m_close.Caption = "Inizio";
        m_close.Tag = "False";
    } else
        back.Caption = "Indietro [Esc]";
    m_view.ShowButtonBar(m_buttons, m_close);
}

void LoanDesk::EndStep(bool ask) {
    if (m_closed) return;
    // One error inside is reported and the desk goes on once; a second closes it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            // An error saved by a caller is raised here, so the catch below shows it. The second
            // attempt skips this test and runs the body; otherwise the same error would come round
            // again and close the desk.
            if (attempt == 0 && ErrState().SavedNumber != 0) ErrRaise();
            EndStepBody(ask);
            return;
        } catch (...) {
            ErrSaveCurrent("EndStep");
            ShowError();
            if (attempt == 1) break;
            if (IsLoan0() && !Vars().RequestDone) {
                Message("RICHIESTA NON INOLTRATA", 16);
                if (Outside()) break;
                ask = false;
            } else if (!m_activated || Vars().ActStep == 1) {
                break;
            }
        }
    }
    CloseLoan();
}

void LoanDesk::EndStepBody(bool ask) {
    ShowWaitMessage();
    HidePanels();
    EndWait();
    LoanVars* v = &Vars();
    // In this mode the user is told that the request was not sent, but only past step 2 or after
    // an error. Then ask is dropped, so the question about another request can still follow.
    if (ask && IsLoan0()) {
        if (v->ActStep > 2 || ErrState().SavedNumber != 0) Message("RICHIESTA NON INOLTRATA", 16);
        ask = false;
    }
    bool resume = false;
    if (v->ActStep > 1 && !ask && m_fuoriCatalogo) {
        if (ShowMessage("VUOI FARE UN'ALTRA RICHIESTA?", mb::YesNo | mb::Question) != mb::IdNo) {
            v->ActStep = 2;
            resume = true;
        } else {
            // Going back to step 1 makes MustUnload true when the desk is Outside() in the
            // IsLoan0() mode, so answering No closes it there.
            v->ActStep = 1;
        }
    }
    if (!resume) {
        if (MustUnload()) {
            CloseLoan();
            return;
        }
        const int scaf = LoanParms().TIPO_SCAF;
        // LOAN2 can keep the patron for the next item. With TIPO_SCAF 1, ActStep 3 and ask false,
        // the step goes back to 2 and only the inventory number is cleared; with ask true, both
        // codes go and the step is 1. With TIPO_SCAF 0 and ask false the step is 1, but the patron
        // code stays.
        if (ActOption() == "LOAN2") {
            if (ask || scaf != 0) {
                if (!ask && v->ActStep > 2) {
                    v->ActStep = 2;
                    SetXInv({});
                } else {
                    v->ActStep = 1;
                    SetXInv({});
                    SetXCod({});
                }
            } else {
                v->ActStep = 1;
                SetXInv({});
            }
        } else if (SlotInList(ActSlot())) {
            v->ActStep = 2;
        } else {
            v->ActStep = 1;
            SetXCod({});
            SetXInv({});
        }
    }
    ResetVar();
    Start();
}

void LoanDesk::ShowUteInfo(bool noBox) {
    LoanVars& v = Vars();
    const std::int16_t kept = v.ActStep;
    // DoMessage files a message under the current step, so ActStep is moved to 1 to keep the
    // patron lines there, and put back at the end.
    v.ActStep = 1;
    const std::string code = XCod();
    DoMessage((code.empty() ? std::string() : code + " - ") + v.Nome, "UTENOME", "Utente: ");
    if (!Outside()) {
        std::string h = ActHandle();
        IgnoreErrors([&] {
            m_uteTotPreCaption = "Prestiti utente: " + m_loans.Vars(h, "UTETOTPRE").ToString();
        });
        DoMessage(v.UTEATTE, "UTEATTE");
        if (!noBox && ActOption() != "LOAN9" && !v.UTEATTE.empty()) Message(v.UTEATTE);
    }
    v.ActStep = kept;
}

void LoanDesk::DoMessage(const std::string& text, const std::string& name,
                         const std::string& label) {
    LoanVars& v = Vars();
    v.Messages.DoMessage(v.ActStep, text, name, label);
    // Only unnamed messages redraw the list here; a named one, such as UTENOME, is handed over
    // without a redraw.
    if (name.empty())
        m_view.ShowMessages(v.Messages, MessageLineLimit(v.ActStep, Outside(),
                                                         m_panelTag == "SCHEDA" && v.Nat == "S"));
}

} // namespace kora::desk
