// The movement lists of a slot: shown, answered and shown again when a
// record window opened over them closes.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/desk/MovementLists.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/WorkProgress.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Strings.h"

namespace kora::desk {

// Shows the movements of a slot and turns the operator's answer into the desk's next step.
// ShowList stores the query per slot and Show_Movim opens or refreshes the set and runs the list;
// its code then passes through AfterMovim and AfterList, which give the Flow to follow. Code 2
// stands for a closed list, 3 for a chosen movement, 4 and 11 for a record window opened over the
// list, 5 for an empty set. When that window closes, LinkVerb enters the same path again, relying
// on the query, set and row kept for the slot.
LoanDesk::Flow LoanDesk::ShowList(const std::string& query, const std::string& key, bool single) {
    const auto slot = static_cast<std::size_t>(ActSlot());
    // A list shown before in the slot is asked again with what it was asked with.
    if (!m_slotInList[slot]) {
        m_slotListQuery[slot] = query;
        m_slotListKey[slot] = key;
        m_slotListFlag[slot] = single;
    }
    // Read before Show_Movim, which sets the flag itself; afterwards a first showing could not be
    // told from a repeated one.
    const bool wasShown = m_slotInList[slot];
    HidePanels();
    EndWait();
    const int code = Show_Movim();
    // The desk can be closed while its list is up; nothing of the slot is touched after that.
    if (m_closed) return Flow::Ended;
    return AfterMovim(code, wasShown);
}

// Handles the code of Show_Movim for both a first showing and a return from the record window.
// Codes it does not know, and exceptions, end the step.
LoanDesk::Flow LoanDesk::AfterMovim(int code, bool wasShown) {
    try {
        // The record window shows; its close brings the list back.
        if (code == 4 || code == 11) return Flow::Wait;
        if (code == 5) {
            // The message is for a search that found nothing. A list that was shown before and has
            // since emptied closes silently, then follows the path of a closed list.
            if (!wasShown) Message("Nessun movimento", 16);
            SetXCod({});
            SetXInv({});
            code = 2;
        }
        if (code == 2 || code == 3) {
            // A saved error wins over the answer, even when a movement was chosen.
            if (ErrState().SavedNumber != 0) {
                EndStep();
                return Flow::Ended;
            }
            return AfterList(code);
        }
    } catch (...) {
        ErrSaveCurrent("ShowMovim");
    }
    EndStep();
    return Flow::Ended;
}

// The set outlives the call when a movement is chosen or a record window opens, so that the list
// can later be refreshed instead of opened anew.
int LoanDesk::Show_Movim() {
    const auto slot = static_cast<std::size_t>(ActSlot());
    DbObjRef& db = LoanDb();
    std::string& set = m_slotListSet[slot];
    int code = 2;
    try {
        BeginWait();
        for (;;) {
            // The list is still open when the desk returns from a record window: the set and
            // m_list are then reused as they are.
            if (!m_view.ListOpen()) {
                const std::string& query = m_slotListQuery[slot];
                // A single movement already taken is not taken again: on the way back the loop
                // ends with code 2, as if the list had been closed.
                if (query.empty() || (m_slotListFlag[slot] && m_slotInList[slot]) || !db) break;
                const std::string sql = MovementListSql(query, m_slotListKey[slot]);
                if (sql.empty()) break;
                std::int32_t neighbour = 0;
                if (!set.empty()) {
                    // Asked again: the set is read afresh; with no movement
                    // taken the list comes back next to the one it stood on.
                    bool hadCurrent = false;
                    if (Vars().Unk == 0 && db->RecordCount(set) > 0) {
                        IgnoreErrors([&] {
                            const vb::Variant mark = db->BookMark(set);
                            hadCurrent = true;
                            // In a set of UNK 10, 20, 30 standing on 20 the neighbour is 30;
                            // standing on 30, MoveNext reports the end and MovePrevious from the
                            // mark gives 20. The mark is restored afterwards, so the look around
                            // does not move the set.
                            bool end = db->MoveNext(set);
                            if (end) {
                                db->BookMark(set, mark);
                                end = db->MovePrevious(set);
                            }
                            if (!end) neighbour = db->FieldValue(set, "UNK").ToLong();
                            db->BookMark(set, mark);
                        });
                    }
                    if (db->RefreshRecordset(set, {}, false, true) == 0 && hadCurrent)
                        neighbour = 0;
                } else {
                    set = db->OpenRecordset(LoanFormId(), sql, -2, {}, true, Tables("MOVIM"),
                                            ActOption());
                }
                const std::int32_t n = db->RecordCount(set);
                if (n == 0) {
                    code = 5;
                    db->CloseRecordset(set);
                    return code;
                }
                // Taking the movement unseen needs exactly one row and the library's own desk; an
                // outside program's patron sees even a list of one.
                if (n > 1 || Outside()) m_slotListFlag[slot] = false;
                if (m_slotListFlag[slot]) {
                    // The only movement is taken without showing the list.
                    m_slotInList[slot] = true;
                    db->MoveFirst(set);
                    Vars().Unk = db->FieldValue(set, "UNK").ToLong();
                    return 3;
                }
                // FindFirst answers true when nothing matches. The movement last taken is looked
                // for first, and the neighbour serves only if that one is missing.
                if (slot == 1 && m_slotInList[slot]) {
                    bool missing = true;
                    if (Vars().Unk > 0)
                        missing = db->FindFirst(set, "UNK=" + std::to_string(Vars().Unk));
                    if (missing && neighbour != 0)
                        db->FindFirst(set, "UNK=" + std::to_string(neighbour));
                }
                m_list = DeskList{};
                m_list.Set = set;
                m_list.Origine = sql;
                m_list.Query = query;
                m_list.Key = m_slotListKey[slot];
                m_list.SetName = Tables("MOVIM");
                m_list.Option = ActOption();
                m_list.Tag = "SHOWMOVIM";
                m_list.tipo = -2;
                m_list.Caption = LoanOptionCaption(ActOption());
                if (ActOption() == "LOAN9")
                    m_list.Caption += " - " + XInv();
                else if (!Vars().Nome.empty())
                    m_list.Caption += " - " + Vars().Nome;
                // Only the patron enquiry at the library's own desk sets a code here, and that
                // code is what makes the card appear with the list below.
                if (ActOption() == "LOAN8" && !Outside()) m_list.PatronCode = XCod();
            }
            m_slotInList[slot] = true;
            m_list.Row = m_slotListRow[slot];
            EndWait();
            // The patron's situation stands under the patron's card.
            if (!m_list.PatronCode.empty()) ShowUser(m_list.PatronCode);
            const ListAnswer answer = m_view.ShowList(m_list);
            if (!m_list.PatronCode.empty()) {
                IgnoreErrors([&] { m_view.ClosePatronCard(); });
                // Forgetting the code together with the card makes the next ShowUser load the
                // patron again.
                m_cardCode.clear();
            }
            if (ErrState().SavedNumber != 0) break;
            const int c = answer.Result;
            if (c == 3) {
                // The row is kept so that the list reopens where it was left; UNK is read from the
                // set's current record, which must therefore be the chosen one.
                m_slotListRow[slot] = static_cast<std::int16_t>(answer.Row);
                Vars().Unk = db->FieldValue(set, "UNK").ToLong();
                code = 3;
                break;
            }
            // An outside program's desk acts only on a chosen movement.
            if (Outside()) break;
            if (c == 4 || c == 11) {
                // When the record window opens, the method returns at once and skips the cleanup,
                // because list and set must stay open beneath it. Otherwise the list is shown
                // again.
                if (m_view.ShowListRecord(m_list, c)) return c;
                continue;
            }
            std::string h = ActHandle();
            if (c == 9 || c == 10) {
                BeginWait();
                WorkShow(std::string("Ristampa richieste..."));
                m_loans.PrintSche(h, 0, set, static_cast<std::int16_t>(c));
                Beep();
            } else if (c >= 6 && c <= 8) {
                BeginWait();
                WorkShow(std::string("Scansione solleciti..."));
                m_loans.Sollecita(h, 0, set, static_cast<std::int16_t>(c));
            }
            // Reprints and reminders leave code at 2, so after them the list closes and the set
            // with it.
            break;
        }
    } catch (...) {
        ErrSaveCurrent("Show_Movim");
        ShowError();
        code = 2;
    }
    // Failures while closing are ignored so that they cannot replace the answer already obtained.
    // The set is closed only for code 2, since a chosen movement may bring the list back.
    IgnoreErrors([&] {
        m_view.CloseList();
        if (code == 2 && db) db->CloseRecordset(set);
        WorkClose();
        EndWait();
    });
    return code;
}

// The verb is the text before the first comma, or the whole message without one, trimmed and in
// capitals: " showmovim,4" gives SHOWMOVIM. Other verbs do nothing.
void LoanDesk::LinkVerb(const std::string& message) {
    const std::string verb = vb::UCase(vb::Trim(message.substr(0, message.find(','))));
    try {
        if (verb == "SHOWMOVIM") {
            const int code = Show_Movim();
            if (m_closed) return;
            SetDialogResult(static_cast<std::int16_t>(code));
            // No dispatch loop is waiting for the Flow on this path, so a chosen movement has to
            // start one here.
            if (AfterMovim(code, true) == Flow::Again) DispatchLoop();
        } else if (verb == "SHOWUSERS") {
            ShowUsers(true);
        } else if (verb == "SHOWCONSERV") {
            ShowConserv(true);
        }
    } catch (...) {
        ErrSaveCurrent("LinkLabel");
        ShowError();
    }
}

// A chosen movement goes on at step 3 and an open record window leaves the slot waiting; any other
// result ends the list.
LoanDesk::Flow LoanDesk::AfterList(int result) {
    LoanVars& v = Vars();
    switch (result) {
    case 3:
        v.NoGetVars = false;
        v.ActStep = 3;
        return Flow::Again;
    case 4:
    case 11:
    case 1:
        return Flow::Wait;
    default: {
        // The list was closed without a choice: the operation starts again.
        m_slotInList[static_cast<std::size_t>(ActSlot())] = false;
        if (ActSlot() != 1) {
            // An enquiry ends: the request it was opened on shows again at its step.
            ClearSlot(ActSlot());
            // ActSlot() is asked again after ClearSlot, because the step wanted is that of the
            // slot active from then on. A stored step of 0 leaves ActStep unchanged.
            const std::int16_t step = m_slotStep[static_cast<std::size_t>(ActSlot())];
            if (step > 0) Vars().ActStep = step;
            SelectAction();
            return Flow::Ended;
        }
        EndStep();
        return Flow::Ended;
    }
    }
}

} // namespace kora::desk
