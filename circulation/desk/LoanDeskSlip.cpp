// The request slip: its buffer, its buttons and their actions, and its print.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/desk/SlipBuffer.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "common/BusyArchive.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Neighbours.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

namespace kora::desk {

// Takes a request from the filled-in slip to its registration, and prints the slip on demand. The
// slip travels as one text buffer: MakeBuf builds it from the slot's variables and GetVars reads
// such a buffer back into them. SlipButtons picks the possible actions and writes their codes into
// the button tags; ActionButt turns the pressed tag into TipoAction, and SchedaButt then runs the
// engine's tests in order, asks for confirmation and commits. Errors are saved before they are
// raised again or before EndStep reports them.
std::string LoanDesk::MakeBuf() {
    try {
        LoanVars& v = Vars();
        // The slip's note boxes keep the notes in step as they are typed.
        std::array<std::string, 3> notes;
        for (int i = 0; i < 3; ++i)
            notes[static_cast<std::size_t>(i)] = v.NOTESER(i);
        // The desk:: qualifier is needed: inside the class the plain name would find this member,
        // which takes no arguments.
        std::string buffer = desk::MakeBuf(v, notes);
        if (IsConse()) {
            std::string h = ActHandle();
            // The engine gets true only when the attachment text is more than blanks and its flag
            // is set; text alone or the flag alone gives false.
            m_loans.Vars(h, "ALLEGATO",
                         vb::Variant(!vb::Trim(v.Allegato).empty() && v.FlagAllegato));
        }
        return buffer;
    } catch (...) {
        ErrSaveCurrent("MakeBuf");
        ErrRaise();
    }
    // ErrRaise can return when no error is saved, which Activate relies on, so the function still
    // needs a value here.
    return {};
}

// Loads the slot's variables from a buffer, then lets the engine's own values for the request
// settle the flags and the period. The patron code and the inventory number go through SetXCod and
// SetXInv instead of being assigned directly.
void LoanDesk::GetVars(const std::string& buffer) {
    try {
        LoanVars& v = Vars();
        const SlipReading reading = ParseBuf(buffer, v.MAXSER());
        ApplyRequestFields(
            v, reading, [&](const std::string& c) { SetXCod(c); },
            [&](const std::string& i) { SetXInv(i); });
        std::string h = ActHandle();
        // Once true, this flag stays true here. Start sets it when PosseOcc is above 0, and a
        // false INCATALOGO from the engine must not undo that; the two flags below are simply
        // replaced.
        v.FlagInCatalogo = v.FlagInCatalogo || m_loans.Vars(h, "INCATALOGO").ToBool();
        v.FlagInProvvisorio = m_loans.Vars(h, "INPROVVISORIO").ToBool();
        v.FlagAllegato = m_loans.Vars(h, "ALLEGATO").ToBool();
        v.Period = m_loans.Vars(h, "PERIOD").ToString();
        ApplyIssues(v, reading);
    } catch (...) {
        ErrSaveCurrent("GetVars");
        ErrRaise();
    }
}

// Index 0 leaves the step; any other index goes ahead with the action in TipoAction, which must be
// set beforehand. Each test can end in one of three ways: go on to the next, stay() so the user
// can correct the slip, or EndStep to give the request up. Nothing is registered before
// CommitRequest, so every earlier return leaves the request unregistered.
void LoanDesk::SchedaButt(int index) {
    LoanVars* v = nullptr;
    // Keeps the slip open after a refusal. ActionButt cleared InputFlag before coming here, so it
    // has to be set again or the slip would remain closed to input; EndWait answers the BeginWait
    // below.
    auto stay = [&] {
        ShowWaitMessage();
        EndWait();
        Vars().InputFlag = true;
    };
    try {
        BeginWait();
        if (index == 0) {
            EndStep(false);
            return;
        }
        // A slot that shows a list has no request to test yet, so the button just moves on to the
        // next step.
        if (SlotInList(ActSlot())) {
            Vars().ActStep++;
            SelectAction();
            return;
        }
        v = &Vars();
        // The button codes become the request type the engine tests. A button tagged "6" gives
        // TipoAction 6 and so tipo "2"; codes other than 5, 6 and 7 leave tipo as it was. This
        // must come before MakeBuf, which builds the buffer from these variables.
        if (v->TipoAction == 5) v->tipo = "1";
        if (v->TipoAction == 6) v->tipo = "2";
        if (v->TipoAction == 7) v->tipo = "5";
        std::string h = ActHandle();
        ShowWaitMessage(std::string("Verifiche in corso"));
        std::string r = m_loans.TestDatiRic(h, MakeBuf());
        std::string action = GetParam(r, "ACTION");
        std::string msg = GetParam(r, "MSG");
        // A question about the days does not hold the request up here; it goes on as if the answer
        // were OK.
        if (action == "ASKGIORNI") action = "OK";
        if (action == "ASKINV" || action == "STOP") {
            ShowWaitMessage();
            Message(msg, 16);
            EndStep(true);
            return;
        }
        if (action == "ASKANNI" || action == "ASKTITOLO" || action == "ASKTIPORIC") {
            if (action == "ASKANNI" && v->Period != "A")
                AppendItem(msg, "(Fare un click col mouse sul pulsante <NUMERO>)");
            ShowWaitMessage();
            Message(msg, 16);
            stay();
            return;
        }
        // Any answer not handled above, an empty one included, gives the request up without
        // showing the engine's message.
        if (action != "OK") {
            EndStep(true);
            return;
        }
        r = m_loans.TestDispo(h);
        action = GetParam(r, "ACTION");
        // The order of these two lines matters. When IsConse() holds, a reservation cannot stand
        // in for the item, so PRENOTA becomes STOP; if the desk is not Outside(), that STOP then
        // becomes ASKTIPORIC, and the user sees the message and stays on the slip instead of
        // losing it.
        if (IsConse() && (action == "PRENOTA" || action == "PRENOOBB")) action = "STOP";
        if (!Outside() && action == "STOP") action = "ASKTIPORIC";
        msg = GetParam(r, "MSG");
        const std::string anni = GetParam(r, "ANNI");
        if (action == "ASKANNI" || action == "ASKTIPORIC") {
            ShowWaitMessage();
            Message(msg, 16);
            stay();
            return;
        }
        if (action != "OK" && action != "PRENOTA" && action != "PRENOOBB") {
            ShowWaitMessage();
            if (action == "STOP") Message(msg, 16);
            EndStep(true);
            return;
        }
        bool prenoObb = action == "PRENOOBB";
        std::string tipoRic;
        const std::string r2 = m_loans.TestMaxNumRic(h, prenoObb, v->Permissive);
        // From here a PRENOOBB is handled as a plain PRENOTA; the difference was needed only for
        // the test above. In that case tipoRic stays empty, so the confirmation text names no
        // request type.
        if (action == "PRENOOBB")
            action = "PRENOTA";
        else
            tipoRic = GetParam(r2, "TIPORIC");
        const std::string a2 = GetParam(r2, "ACTION");
        if (a2 == "ASKTIPORIC") {
            ShowWaitMessage();
            Message(GetParam(r2, "MSG"));
            stay();
            return;
        }
        if (a2 == "STOP") {
            ShowWaitMessage();
            Message(GetParam(r2, "MSG"), 16);
            EndStep(true);
            return;
        }
        // The pause test is skipped for reservations; otherwise its message joins the availability
        // message and appears in the confirmation question.
        if (action != "PRENOTA") AppendItem(msg, GetParam(m_loans.TestPausa(h), "MSG"));
        std::string collected = tipoRic;
        if (!msg.empty()) AppendItem(collected, msg);
        if (!collected.empty()) collected += CrLf;
        // Confirmation: only where the shelving asks for it.
        std::string issues;
        const bool several = anni.find(',') != std::string::npos;
        // Builds the wording for the chosen issues. With Period "A" and anni "1998,1999" it gives
        // "gli anni 1998,1999 ", and the question reads "Consegna gli anni 1998,1999?". With no
        // issues the Trim below removes the loose blank, leaving "Consegna?".
        if (!anni.empty())
            issues = std::string(v->Period == "A" ? (several ? "gli anni " : "l'anno ")
                                                  : (several ? "i numeri " : "il numero ")) +
                     anni + " ";
        const int scaf = LoanParms().TIPO_SCAF;
        ShowWaitMessage();
        bool label = false;
        if (IsConse()) {
            if (LabelAsked()) {
                const std::string q =
                    collected + vb::Trim("Consegna " + issues) + " con stampa etichetta?";
                // Three answers: Cancel returns to the slip, No goes on without a label, Yes goes
                // on and prints one after the commit. No is the default button.
                const int answer =
                    ShowMessage(q, mb::YesNoCancel | mb::Question | mb::DefaultButton2);
                if (answer == mb::IdCancel) {
                    stay();
                    return;
                }
                label = answer == mb::IdYes;
            } else if (scaf == 0 || SiteIs("PRIMENZO")) {
                const std::string q = collected + vb::Trim("Consegna " + issues) + "?";
                if (ShowMessage(q, mb::YesNo | mb::Question) == mb::IdNo) {
                    stay();
                    return;
                }
            }
        } else if (scaf == 0 || (IsLoan0() && Outside())) {
            const std::string q = collected + vb::Trim("Confermi " + issues) + "?";
            if (ShowMessage(q, mb::YesNo | mb::Question) == mb::IdNo) {
                stay();
                return;
            }
        }
        if (IsLoan0() && Outside()) {
            User& user = m_loans.Context(h);
            // A true result from AskPassword gives the request up. The check comes last before the
            // commit, so the password is asked only for a request that has passed the tests and
            // any confirmation.
            if (AskPassword([&](const std::string& typed) { return user.PasswordMatches(typed); },
                            3)) {
                EndStep(true);
                return;
            }
        }
        ShowWaitMessage("Registrazione " + tipoRic + " in corso...");
        r = m_loans.CommitRequest(h, v->TipoAction);
        action = GetParam(r, "ACTION");
        msg = GetParam(r, "MSG");
        // The inventory number is replaced only when the reply carries an INV tag; without one the
        // number already held is kept.
        if (r.find("#INV#") != std::string::npos) SetXInv(GetParam(r, "INV"));
        ShowWaitMessage();
        if (action == "OK" && IsConse()) {
            Beep();
            if (label)
                PrintLabel(msg);
            else if (m_loans.Vars(h, "NEWINV").ToBool())
                Message(msg);
            else if (!msg.empty() && scaf != 2)
                ShowWaitMessage(msg, 2);
        } else {
            Message(msg);
        }
        // The outside program learns from RequestDone whether the request
        // was registered: only an "OK" is.
        Vars().RequestDone = action == "OK";
        // Unlike RequestDone, which follows the latest request, this member stays true once any
        // request has been registered, even if a later one is refused. Both are set before
        // EndStep, whose error path reads RequestDone.
        m_requestDone = m_requestDone || action == "OK";
        EndStep(false);
    } catch (...) {
        ErrSaveCurrent("SchedaButt");
        // EndStep finds the error saved above, shows it and then tries to finish the step.
        EndStep(false);
    }
}

// Chooses the main button and its alternatives from TipoAction, the movement type and the desk
// option. The code left in t becomes both the new TipoAction and the main button's tag, so caption
// and code must be changed together.
void LoanDesk::SlipButtons() {
    LoanVars& v = Vars();
    const std::string tipo = MovementTipo();
    std::int16_t t = v.TipoAction;
    // Code 9 means the action has to be derived from the movement. Type "7" gives 5 and so
    // "Lettura" as main button, type "4" gives 2 and "Reso", and type "0" gives 0, which falls to
    // the default "Salva" with code 15.
    if (t == 9) {
        if (tipo == "0" || tipo == "9")
            t = 0;
        else if (OneOf(tipo, "1278"))
            t = (tipo == "1" || tipo == "7") ? 5 : 6;
        else if (OneOf(tipo, "346"))
            t = 2;
        else if (tipo == "5")
            t = 8;
    }
    struct Extra {
        const char* caption;
        int code;
    };
    std::vector<Extra> extra;
    std::string first;
    const std::string option = ActOption();
    switch (t) {
    case 1:
        if (option == "LOAN2") {
            first = "Prestito";
            t = 6;
            extra = {{"Lettura", 5}, {"Deposito", 7}};
        } else if (IsPrenoAltra() && option == "LOAN17") {
            first = "Spedisce";
            t = 13;
            extra = {{"Avvisa", 14}, {"Annulla", 3}};
        } else if (tipo == "1" || tipo == "7") {
            first = "Lettura";
            t = 5;
            extra = {{"Prestito", 6}, {"Deposito", 7}, {"Annulla", 3}};
        } else {
            first = "Prestito";
            t = 6;
            extra = {{"Lettura", 5}, {"Deposito", 7}, {"Annulla", 3}};
        }
        break;
    case 2:
        first = "Reso";
        if (option != "LOAN12" && option != "LOAN16") {
            if (tipo == "3")
                extra = {{"Prestito", 6}, {"Deposito", 7}, {"Ricompra", 12}};
            else if (tipo == "4") {
                extra = {{"Rinnova", 4}, {"Ricompra", 12}};
                std::string h = ActHandle();
                const vb::Variant due = m_loans.Vars(h, "DATARES");
                // The reminder is offered only when the due date is before today; a loan due today
                // does not get it. A date that is empty or cannot be converted just leaves the
                // button out.
                IgnoreErrors([&] {
                    const std::string text = due.ToString();
                    if (!text.empty() && vb::Variant(text).ToDate() < vb::Today())
                        extra.push_back({"Sollecita", 16});
                });
            }
        }
        break;
    case 5:
        first = "Lettura";
        extra = {{"Prestito", 6}, {"Deposito", 7}, {"Annulla", 3}};
        break;
    case 6:
        first = "Prestito";
        extra = {{"Lettura", 5}, {"Deposito", 7}, {"Annulla", 3}};
        break;
    case 3:
        first = "Annulla";
        break;
    case 4:
        first = "Rinnova";
        break;
    case 15:
        first = "Salva";
        extra = {{"Rinnova", 4}, {"Reso", 2}, {"Sollecita", 16}};
        break;
    case 7:
        first = "Deposito";
        break;
    case 8:
        t = 5;
        first = "Lettura";
        extra = {{"Prestito", 6}, {"Reso", 2}};
        break;
    case 11:
        t = 6;
        first = IsPreno() ? "Prenotazione in prestito" : "Prestito";
        if (LoanParms().LETTURA) extra = {{IsPreno() ? "Prenotazione in lettura" : "Lettura", 5}};
        break;
    default:
        t = 15;
        first = "Salva";
        break;
    }
    ClearScheda(false);
    v.TipoAction = t;
    m_buttons[1] = {first, std::to_string(t), true, true, 0};
    // Alternatives start at position 2, as 0 is the back button and 1 the main one. Those that do
    // not fit in m_buttons are dropped.
    for (std::size_t i = 0; i < extra.size() && i + 2 < m_buttons.size(); ++i)
        m_buttons[i + 2] = {extra[i].caption, std::to_string(extra[i].code), true, true, 0};
    SetButtKeys(m_buttons, Outside() && !IsLoan0(), !Outside());
}

// Does nothing unless the slip panel is showing. The current slip contents are passed to the
// engine before printing, so the print follows what is on screen; the loop repeats the whole
// sequence when the user chooses to retry.
void LoanDesk::PrintSlip() {
    if (m_closed || m_panelTag != "SCHEDA") return;
    for (;;) {
        try {
            ShowWaitMessage(std::string("Stampa in corso..."));
            std::string h = ActHandle();
            m_loans.DatiRic(h, MakeBuf());
            // The result is true when the slip was not printed.
            const bool notPrinted = m_loans.StpScheda(h);
            ShowWaitMessage(std::string(notPrinted ? "Scheda non stampata" : "Scheda stampata"), 1);
            return;
        } catch (...) {
            ErrSaveCurrent("MnuPrintSche");
            ShowWaitMessage();
            int number = static_cast<int>(ErrState().SavedNumber);
            // A busy archive, a locked record or a printer that failed may
            // be tried again; anything else is told.
            if (AskRetryBusy(number)) {
                ErrClear(true);
                continue;
            }
            ShowError();
            return;
        }
    }
}

} // namespace kora::desk
