// The step dispatcher: the steps of every desk operation, run one after
// the other on the loan service.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"

namespace kora::desk {

namespace {

// Drives each desk operation as a numbered sequence of steps, from the first question to the
// recorded movement. DispatchLoop asks StepOf for the step at ActStep and goes on while the answer
// is Next or Again; Wait and Ended hand control back to the desk. A panel's button later raises
// ActStep and re-enters through SelectAction. The usual path is a patron or inventory, a list,
// ReadMovement, Collocation, Slip and Execute, with FollowUp for some operations. LoanVars carries
// the movement number Unk, its tipo and the chosen TipoAction from one step to the next.
const char* const PatronEnquiryQuery =
    "#QUERYDEF#QDFLOAN8_1#SQL#SELECT MYQUERYDEF.*,Q_UTENTI.U_NOME,Q_UTENTI.U_TELEFONO,"
    "IIF(M_DATACON=DATEVALUE(NOW),'*',' ') AS DIOGGI FROM MYQUERYDEF LEFT JOIN Q_UTENTI ON "
    "MYQUERYDEF.M_CODICE=Q_UTENTI.U_CODICE ORDER BY M_SEGNAT,M_FLAG,M_AUT,M_TIT,M_ANNO";
// Sorted by patron name first, while the patron query sorts by shelf mark and also marks with an
// asterisk the movements whose M_DATACON is today.
const char* const ItemEnquiryQuery =
    "#QUERYDEF#QDFLOAN9_1#SQL#SELECT MYQUERYDEF.*,Q_UTENTI.U_NOME,Q_UTENTI.U_TELEFONO FROM "
    "MYQUERYDEF LEFT JOIN Q_UTENTI ON MYQUERYDEF.M_CODICE=Q_UTENTI.U_CODICE ORDER BY "
    "U_NOME,M_AUT,M_TIT,M_ANNO";

} // namespace

std::string LoanDesk::MovementTipo() {
    return Vars().tipo;
}

// Any reply but Yes is a refusal and shows its text here, so the caller has only to abandon the
// step.
bool LoanDesk::Question(const std::string& text, const std::string& refusal) {
    if (ShowMessage(text, mb::YesNo | mb::Question) == mb::IdYes) return true;
    Message(refusal, 16);
    return false;
}

// Entry to the dispatcher for the buttons and panels. An error is saved under this name before it
// is raised again for the caller.
void LoanDesk::SelectAction(bool afterList) {
    try {
        BeginWait();
        if (afterList) return; // the lists answer through ShowList
        DispatchLoop();
    } catch (...) {
        ErrSaveCurrent("SelectAction");
        ErrRaise();
    }
}

// Runs steps until one needs the operator or ends the operation. Next adds one to ActStep, while
// Again repeats the loop with the number the step itself has set.
void LoanDesk::DispatchLoop() {
    for (;;) {
        // Tested on every round, because a step may have closed the desk.
        if (m_closed) return;
        // The handle and variables are fetched anew each round, as a step may have left a
        // different slot active.
        std::string h = ActHandle();
        m_loans.LoanOption(h, ActOption());
        LoanVars& v = Vars();
        // A fresh operation has step 0, and the sequences in StepOf count from 1.
        if (v.ActStep == 0) v.ActStep = 1;
        // The slot keeps its own copy of the step, so code that changes ActStep and then returns
        // Wait must update this copy too, as Execute does.
        m_slotStep[static_cast<std::size_t>(ActSlot())] = v.ActStep;
        const Flow flow = StepOf(ActOption(), v.ActStep);
        if (flow == Flow::Next) {
            Vars().ActStep++;
            continue;
        }
        if (flow == Flow::Again) continue;
        return;
    }
}

// Loads the movement Unk and decides whether the operation may go on with it. The engine's own
// verdict is overruled for several options, then the patron check may still stop the operation.
LoanDesk::Flow LoanDesk::ReadMovement() {
    LoanVars& v = Vars();
    ClearScheda(!v.NoGetVars);
    std::string h = ActHandle();
    const std::string r = m_loans.ReadMovim(h, v.Unk);
    std::string action = GetParam(r, "ACTION");
    Vars().MOVDESCRI = GetParam(r, "MSG");
    const std::string testUte = GetParam(r, "TESTUTE");
    // The movement's data are loaded into the variables once; the flag then keeps a later reading
    // from overwriting them.
    if (!Vars().NoGetVars) {
        GetVars(m_loans.DatiRic(h));
        Vars().NoGetVars = true;
    }
    const std::string tipo = Vars().tipo;
    const std::string option = ActOption();
    const bool requested = OneOf(tipo, "1278");
    // Here even a STOP from the engine is lifted: for work from outside other than LOAN0, for a
    // tipo not in 1278, and for LOAN4. LOAN17 keeps its STOP. A return with tipo 5, for example,
    // goes on whatever the engine said.
    if ((Outside() && option != "LOAN0") || !requested || option == "LOAN4" ||
        (option == "LOAN17" && action != "STOP"))
        action = "OK";
    // LOAN9 does not ask for a missing inventory or mark at this point, but it respects a STOP.
    if (option == "LOAN9" && requested && action != "STOP") action = "OK";
    if (action != "STOP") {
        // The flag may arrive as S, as True or as -1, the numeric form of True in Visual Basic.
        if (testUte == "S" || testUte == "True" || testUte == "-1") {
            // Runs after the verdict has been adjusted, so a patron's STOP holds even where the
            // engine's was lifted.
            if (Test_Ute() == "STOP") action = "STOP";
        }
        if (action != "STOP") ShowUteInfo(true);
    }
    if (action == "OK") return Flow::Next;
    if (action == "ASKINV" || action == "ASKSEGNA") {
        DoMessage(Vars().Tit, "TITOLO", "Titolo: ");
        // The desk waits at this step; when the shelf mark is accepted, CollButt moves on to the
        // next one.
        GetColl(action);
        return Flow::Wait;
    }
    if (action == "STOP") Message(GetParam(r, "MSG"), 16);
    EndStep();
    return Flow::Ended;
}

LoanDesk::Flow LoanDesk::Collocation() {
    // On this panel CollButt has already run Test_Coll before advancing the step. A second run
    // would join the prefix to the mark again.
    if (m_panelTag == "COLL") return Flow::Next;
    const std::string a = Test_Coll();
    if (a == "OK") return Flow::Next;
    if (a == "STOP") {
        EndStep();
        return Flow::Ended;
    }
    return Flow::Wait;
}

// Shows the slip and, for a scanned and available copy that meets all the conditions below,
// presses its button 1 at once.
LoanDesk::Flow LoanDesk::Slip() {
    SlipButtons();
    LoanVars& v = Vars();
    // Worked out after SlipButtons but before the slip is shown. One missing condition, such as
    // TIPO_SCAF at 0, leaves the choice to the operator.
    const bool automatic = v.FromCodeBar && v.MyDispo == "OK" && v.Nat == "M" &&
                           (v.TipoAction == 4 || v.TipoAction == 6 || v.TipoAction == 5) &&
                           LoanParms().TIPO_SCAF != 0 && (v.FlagInCatalogo || v.FlagInProvvisorio);
    DoScheda();
    if (automatic) SchedaButt(1);
    return Flow::Wait;
}

// Settles the final action, asks for confirmation where the settings want it, then records the
// movement with MovOpera. Every refusal or failure goes through abandon, which returns to the slip
// with Unk unchanged.
LoanDesk::Flow LoanDesk::Execute() {
    LoanVars& v = Vars();
    std::string h = ActHandle();
    const std::string tipo = v.tipo;
    auto abandon = [&] {
        // Goes back to the slip's step, for a return from 6 to 5, so that the next confirmation
        // leads here again.
        Vars().ActStep--;
        // Wait leaves the loop before it can store the lowered step, so the slot's copy is set
        // here.
        m_slotStep[static_cast<std::size_t>(ActSlot())] = Vars().ActStep;
        EndWait();
        // Shows the slip directly and not through Slip, whose automatic button press could start
        // the same question again.
        DoScheda();
        return Flow::Wait;
    };
    const int scaf = LoanParms().TIPO_SCAF;
    // With TIPO_SCAF other than 0 the operations run unconfirmed, except at this site.
    const bool ask = scaf == 0 || SiteIs("PRIMENZO");
    bool label = false;
    // A delivery or a return of a copy with its inventory may print the
    // copy's label; Cancel keeps the slip.
    auto labelQuestion = [&](const char* question, const char* refusal) {
        // The default is the second button, No, so pressing Enter records the movement without a
        // label.
        const int answer =
            ShowMessage(question, mb::YesNoCancel | mb::Question | mb::DefaultButton2);
        if (answer == mb::IdCancel) {
            Message(refusal, 16);
            return false;
        }
        label = answer == mb::IdYes;
        return true;
    };
    // The general delivery becomes one for reading (5) or for loan (6): tipo 7 gives 5 and tipo 2
    // gives 6. This must precede the switch, which has no case for 1 or 8.
    if (v.TipoAction == 1) v.TipoAction = (tipo == "1" || tipo == "7") ? 5 : 6;
    // The return of a deposit uses another pair: here tipo 5 means reading, and tipo 7 leads to a
    // loan.
    if (v.TipoAction == 8) v.TipoAction = (tipo == "1" || tipo == "5") ? 5 : 6;
    bool conse = false, rinno = false;
    switch (v.TipoAction) {
    case 5:
        if (LabelAsked()) {
            if (!labelQuestion("CONSEGNA IN LETTURA CON STAMPA ETICHETTA?",
                               "CONSEGNA NON EFFETTUATA"))
                return abandon();
        } else if (ask && !Question("CONFERMI LA CONSEGNA IN LETTURA?", "CONSEGNA NON EFFETTUATA"))
            return abandon();
        conse = true;
        break;
    case 6:
        if (LabelAsked()) {
            if (!labelQuestion("CONSEGNA IN PRESTITO CON STAMPA ETICHETTA?",
                               "CONSEGNA NON EFFETTUATA"))
                return abandon();
        } else if (ask && !Question("CONFERMI LA CONSEGNA IN PRESTITO?", "CONSEGNA NON EFFETTUATA"))
            return abandon();
        conse = true;
        break;
    case 13:
        if (ask && !Question("CONFERMI L'INVIO DEL VOLUME ALLA BIBLIOTECA DI RICHIESTA (" +
                                 m_loans.Vars(h, "NOMEBIBCON").ToString() + ")?",
                             "INVIO NON EFFETTUATO"))
            return abandon();
        // Both flags are cleared because this path skips the common lines below. Nothing is
        // recorded by MovOpera; the next step carries the work on.
        m_loans.Vars(h, "ISCONSE", vb::Variant(false));
        m_loans.Vars(h, "ISRINNO", vb::Variant(false));
        return Flow::Next;
    case 14:
    case 16:
        m_loans.Vars(h, "ISCONSE", vb::Variant(false));
        m_loans.Vars(h, "ISRINNO", vb::Variant(false));
        return Flow::Next;
    case 2:
        // The attachment reminder comes before the confirmation, so the operator can still refuse
        // when the piece is missing.
        if (v.FlagAllegato)
            ShowMessage("Opera consegnata con allegato" +
                            (v.Allegato.empty() ? std::string() : ": " + v.Allegato) +
                            "\r\nVerificarne la presenza",
                        mb::Exclamation, "Attenzione");
        // The label is offered only if the copy has an inventory; otherwise the plain confirmation
        // applies.
        if (!XInv().empty() && LabelAsked()) {
            if (!labelQuestion("RICONSEGNA CON STAMPA ETICHETTA?", "RICONSEGNA NON EFFETTUATA"))
                return abandon();
        } else if (ask && !Question("CONFERMI LA RICONSEGNA?", "RICONSEGNA NON EFFETTUATA"))
            return abandon();
        break;
    case 12:
        if (ask && !Question("CONFERMI CHE L'OPERA DEVE ESSERE RICOMPRATA?",
                             "OPERA DA RICOMPRARE NON SEGNALATA"))
            return abandon();
        break;
    case 3:
        if (ask && !Question("CONFERMI L'ANNULLAMENTO?", "ANNULLAMENTO NON EFFETTUATO"))
            return abandon();
        break;
    case 4:
        // A renewal asks nothing here, whatever TIPO_SCAF says.
        rinno = true;
        break;
    case 15:
        if (ask && !Question("CONFERMI IL SALVATAGGIO?", "SALVATAGGIO NON EFFETTUATO"))
            return abandon();
        break;
    case 7:
        if (ask && !Question("CONFERMI IL DEPOSITO?", "DEPOSITO NON EFFETTUATO")) return abandon();
        break;
    default:
        break;
    }
    // The flags and the slip's data must reach the engine before MovOpera, which is given just the
    // action, the movement number and the permissive value.
    m_loans.Vars(h, "ISCONSE", vb::Variant(conse));
    m_loans.Vars(h, "ISRINNO", vb::Variant(rinno));
    m_loans.DatiRic(h, MakeBuf());
    ShowWaitMessage(std::string("Operazione in corso..."));
    // Passed as a local and copied back, so a change made by the engine is kept for the next
    // attempt.
    std::int16_t permissive = Vars().Permissive;
    const std::string r = m_loans.MovOpera(h, Vars().TipoAction, Vars().Unk, permissive);
    Vars().Permissive = permissive;
    ShowWaitMessage();
    const std::string action = GetParam(r, "ACTION");
    const std::string msg = GetParam(r, "MSG");
    // The inventory is replaced only if the answer carries the tag; without this test a missing
    // tag could empty it.
    if (r.find("#INV#") != std::string::npos) SetXInv(GetParam(r, "INV"));
    if (action == "OK") {
        // The movement is done with, so its number is cleared before the operation goes on or
        // ends.
        Vars().Unk = 0;
        if (label) {
            PrintLabel(msg);
        } else if (m_loans.Vars(h, "NEWINV").ToBool()) {
            Message(msg);
        } else {
            Beep();
            // TIPO_SCAF 2 silences both this message and the warning below.
            if (scaf != 2 && !msg.empty()) ShowWaitMessage(msg, 2);
        }
        if (scaf != 2) Message(GetParam(r, "WARNING"), 48);
        const std::string option = ActOption();
        // These options have a FollowUp step after this one; for the others the operation is over.
        if (option == "LOAN3" || option == "LOAN8" || option == "LOAN9" || option == "LOAN16" ||
            option == "LOAN17")
            return Flow::Next;
        EndStep();
        return Flow::Ended;
    }
    // STOP explains itself, UNDO stays silent and other answers just beep; all of them return to
    // the slip.
    if (action == "STOP")
        Message(msg, 16);
    else if (action != "UNDO")
        Beep();
    return abandon();
}

// Finishes actions 13, 14 and 16, which Execute lets through without recording. Actions 14 and 16
// take two calls, with 12 at step 7 and 13 at step 8, while 13 is settled in one. Other actions
// end here.
LoanDesk::Flow LoanDesk::FollowUp() {
    LoanVars& v = Vars();
    std::string h = ActHandle();
    const int step = v.ActStep;
    if (step == 7 || step == 8) {
        std::string r;
        if (v.TipoAction == 14) {
            r = m_loans.SetPrenoA(h, v.Unk, static_cast<std::int16_t>(step == 7 ? 12 : 13));
        } else if (v.TipoAction == 16) {
            r = m_loans.Sollecita(h, v.Unk, {}, static_cast<std::int16_t>(step == 7 ? 12 : 13));
        } else if (v.TipoAction == 13 && step == 7) {
            r = m_loans.SetPrenoD(h, false, false, v.Unk);
            Message(GetParam(r, "MSG"));
            if (GetParam(r, "ACTION") == "OK") {
                Vars().Unk = 0;
                EndStep();
                return Flow::Ended;
            }
            // A refused dispatch goes back to step 3, where ReadMovement loads the movement again.
            Vars().ActStep = 3;
            return Flow::Again;
        } else {
            EndStep();
            return Flow::Ended;
        }
        // An error saved during the call ends the operation before its answer is used.
        if (ErrState().SavedNumber != 0) {
            EndStep();
            return Flow::Ended;
        }
        if (step == 7) return Flow::Next;
        Message(GetParam(r, "MSG"));
        const std::string a = GetParam(r, "ACTION");
        // Steps back from 8 to 7, so both calls are made again.
        if (a == "DOAGAIN") {
            Vars().ActStep--;
            return Flow::Again;
        }
        if (a == "OK") {
            Vars().Unk = 0;
            EndStep();
            return Flow::Ended;
        }
        Vars().ActStep = 3;
        return Flow::Again;
    }
    EndStep();
    return Flow::Ended;
}

// The same pair of calls for the lists of bookings and reminders: step 3 passes 12 and step 4
// passes 13. DOAGAIN returns to step 3, and only OK clears the movement number.
LoanDesk::Flow LoanDesk::BatchAction(int step) {
    LoanVars& v = Vars();
    std::string h = ActHandle();
    const bool reminders = ActOption() == "LOAN11";
    const auto my = static_cast<std::int16_t>(step == 3 ? 12 : 13);
    const std::string r =
        reminders ? m_loans.Sollecita(h, v.Unk, {}, my) : m_loans.SetPrenoA(h, v.Unk, my);
    if (step == 3) {
        if (ErrState().SavedNumber != 0) {
            EndStep();
            return Flow::Ended;
        }
        return Flow::Next;
    }
    Message(GetParam(r, "MSG"));
    const std::string a = GetParam(r, "ACTION");
    if (a == "DOAGAIN") {
        Vars().ActStep--;
        return Flow::Again;
    }
    if (a == "OK") Vars().Unk = 0;
    EndStep();
    return Flow::Ended;
}

LoanDesk::Flow LoanDesk::Reprint() {
    // Yes prints with 10 and No with 9. No is the default button, and Cancel prints nothing.
    const int answer =
        ShowMessage("Stampa locale?", mb::YesNoCancel | mb::Question | mb::DefaultButton2);
    if (answer == mb::IdCancel) {
        EndStep();
        return Flow::Ended;
    }
    std::string h = ActHandle();
    const std::string r = m_loans.PrintSche(
        h, Vars().Unk, {}, static_cast<std::int16_t>(answer == mb::IdYes ? 10 : 9));
    Message(GetParam(r, "MSG"));
    EndStep();
    return Flow::Ended;
}

// Maps an option and a step number to the work to do. Execute, FollowUp and BatchAction move back
// by fixed numbers, so adding or removing a step here means adjusting them as well.
LoanDesk::Flow LoanDesk::StepOf(const std::string& option, int step) {
    LoanVars& v = Vars();
    const LoanParmsRecord& p = LoanParms();
    const std::string library = "#IDBIB#" + p.CODBIB + "#";
    auto startMessage = [&] {
        DoMessage("PREMERE INVIO PER INIZIARE", "START");
        HidePanels();
        // With the tag empty, a later step cannot mistake an earlier panel for the one being
        // answered; Collocation, for one, decides by it.
        m_panelTag.clear();
        DoMessage();
        MainPicAlline();
        EndWait();
        return Flow::Wait;
    };
    auto ended = [&] {
        EndStep();
        return Flow::Ended;
    };
    auto slipWith = [&](std::int16_t action) {
        Vars().TipoAction = action;
        return Slip();
    };
    // Operations that start from the patron or the item (return, renewal,
    // deposit and its return).
    auto itemOrPatron = [&](const char* byInv, const char* byCod, std::int16_t action,
                            bool followUp) -> Flow {
        switch (step) {
        case 1:
            // With P_GESUTE the patron is asked first; otherwise the patron is cleared and the
            // inventory asked.
            if (p.P_GESUTE)
                GetCod3();
            else {
                SetXCod({});
                GetInv();
            }
            return Flow::Wait;
        case 2:
            if (m_panelTag == "INV") {
                if (XInv().empty()) {
                    // An empty inventory switches to the patron question, and an empty patron to
                    // the inventory. The step goes back to 1 so that the new answer arrives at
                    // step 2 again.
                    v.ActStep = 1;
                    SetXCod({});
                    GetCod3();
                    return Flow::Wait;
                }
                return ShowList(byInv, "#INV#" + XInv() + "#");
            }
            if (!XCod().empty()) return ShowList(byCod, "#COD#" + XCod() + "#");
            v.ActStep = 1;
            GetInv();
            return Flow::Wait;
        case 3:
            return ReadMovement();
        case 4:
            return Collocation();
        case 5:
            return slipWith(action);
        case 6:
            return Execute();
        default:
            return followUp ? FollowUp() : ended();
        }
    };
    if (option == "LOAN0") {
        switch (step) {
        case 1:
            GetCod3();
            return Flow::Wait;
        case 2:
            // A catalogue work already has its copy, so the mark is tested at once; for the others
            // the guide leads to it.
            if (v.FlagInCatalogo) {
                const std::string a = Test_Coll();
                if (a == "OK") return Flow::Next;
                if (a == "STOP") return ended();
                return Flow::Wait;
            }
            ClearScheda(false);
            if (ShowGuide() == "STOP") return ended();
            return Flow::Wait;
        case 3:
            return slipWith(11);
        default:
            return ended();
        }
    }
    if (option == "LOAN1" || option == "LOAN4") {
        // LOAN4 has no shelf-mark step, so its slip is step 4 and Execute step 5, one earlier than
        // for LOAN1. Abandoning still lands on the slip in both.
        const bool cancel = option == "LOAN4";
        switch (step) {
        case 1:
            if (p.P_NOBID)
                GetCod3();
            else
                GetCod("COD2");
            return Flow::Wait;
        case 2:
            // Without a request number the list is made by patron; with one, by that number.
            if (v.NumRic == 0)
                return ShowList(cancel ? "QDFLOAN4_1" : "QDFLOAN1_1", "#COD#" + XCod() + "#");
            return ShowList(cancel ? "QDFLOAN4_2" : "QDFLOAN1_2",
                            "#NUM#" + std::to_string(v.NumRic) + "#");
        case 3:
            return ReadMovement();
        case 4:
            return cancel ? slipWith(3) : Collocation();
        case 5:
            return cancel ? Execute() : slipWith(1);
        case 6:
            return cancel ? ended() : Execute();
        default:
            return ended();
        }
    }
    if (option == "LOAN2") {
        switch (step) {
        case 1:
            GetCod3();
            return Flow::Wait;
        case 2:
            // This site's managed shelving asks the shelf mark first.
            GetColl(SiteIs("VESCARA") && p.TIPO_GEST ? "ASKSEGNA" : "");
            return Flow::Wait;
        case 3:
            // With neither an inventory nor a mark there is nothing to test, so the second
            // shelf-mark panel is opened.
            if (XInv().empty() && v.Coll.empty()) {
                GetColl2();
                return Flow::Wait;
            }
            return Collocation();
        case 4:
            v.tipo = "2";
            return slipWith(1);
        default:
            return ended();
        }
    }
    if (option == "LOAN3") return itemOrPatron("QDFLOAN3_2", "QDFLOAN3_1", 2, true);
    if (option == "LOAN5") return itemOrPatron("QDFLOAN5_2", "QDFLOAN5_1", 4, false);
    if (option == "LOAN6") return itemOrPatron("QDFLOAN6_2", "QDFLOAN6_1", 7, false);
    if (option == "LOAN7") return itemOrPatron("QDFLOAN7_2", "QDFLOAN7_1", 8, false);
    if (option == "LOAN8" || option == "LOAN9") {
        switch (step) {
        case 1:
            if (option == "LOAN8")
                GetCod3();
            else
                GetInv();
            return Flow::Wait;
        case 2:
            // The enquiries nested with F11 and F12 add the patron's name and
            // telephone to each movement, in their own order.
            if (option == "LOAN8")
                return ShowList(ActSlot() == 2 ? PatronEnquiryQuery : "QDFLOAN8_1",
                                "#COD#" + XCod() + "#");
            return ShowList(ActSlot() == 3 ? ItemEnquiryQuery : "QDFLOAN9_1",
                            "#INV#" + XInv() + "#");
        case 3:
            return ReadMovement();
        case 4:
            return Collocation();
        case 5:
            return slipWith(9);
        case 6:
            return Execute();
        default:
            return FollowUp();
        }
    }
    if (option == "LOAN10" || option == "LOAN11") {
        switch (step) {
        case 1:
            return startMessage();
        case 2:
            if (option == "LOAN10") {
                // The bookings are checked before the list is built, but not while slot 1 is
                // already working through a list.
                if (!SlotInList(1)) {
                    std::string h = ActHandle();
                    m_loans.CtrlPreno(h);
                }
                return ShowList("SQLPRENO", library);
            }
            return ShowList("SQLSOLLECITI", library);
        case 3:
        case 4:
            return BatchAction(step);
        default:
            return ended();
        }
    }
    if (option == "LOAN12" || option == "LOAN16" || option == "LOAN17") {
        switch (step) {
        case 1:
            return startMessage();
        case 2:
            return ShowList(
                option == "LOAN12" ? "SQLANOMALIE"
                : option == "LOAN16"
                    ? (SiteIs("DURAN") || SiteIs("ESKA") ? "QDFLOAN116_1" : "QDFLOAN16_1")
                    : "SQLPRENOEST",
                library);
        case 3:
            return ReadMovement();
        case 4:
            return Collocation();
        case 5:
            // A movement still at the request stage, with tipo in 1278, is offered for cancelling
            // (3); the others are offered for return (2).
            if (option == "LOAN12") return slipWith(OneOf(v.tipo, "1278") ? 3 : 2);
            // LOAN16 saves the movement (15), while LOAN17 starts a delivery (1) that Execute
            // resolves to 5 or 6.
            return slipWith(option == "LOAN16" ? 15 : 1);
        case 6:
            return Execute();
        default:
            return option == "LOAN12" ? ended() : FollowUp();
        }
    }
    if (option == "LOAN14") {
        switch (step) {
        case 1:
            return startMessage();
        case 2:
            return ShowList("QDFLOAN14_1", "#IDBIB#" + p.CODBIB + "#DATE#" +
                                               NormDate(vb::Variant(vb::Date{vb::Today()})) + "#");
        case 3:
            return Reprint();
        default:
            return ended();
        }
    }
    // An unknown option ends at once, so the loop cannot keep running without a step.
    return ended();
}

} // namespace kora::desk
