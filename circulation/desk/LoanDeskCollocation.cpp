// The collocation: the shelf mark typed or reached through the room and
// collocation guide, and its checks.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::desk {

// Takes the operator through rooms and groups to a shelf mark, then has the loan engine check the
// mark and its inventory before the operation goes on. ShowGuide moves between the levels
// GUIDESALA, GUIDECOLL and COLL, and m_panelTag tells which panel is being answered. The chosen
// prefix and library wait in LoanVars until Test_Coll joins the prefix to the typed mark. CollButt
// acts on the answer of Test_Coll: OK advances ActStep and hands control to the dispatcher, STOP
// goes back, and other answers leave the desk waiting.
void LoanDesk::CollButt(int index) {
    try {
        BeginWait();
        if (index == 0) {
            CollBack();
            return;
        }
        const std::string action = Test_Coll();
        if (action == "OK") {
            std::string h = ActHandle();
            // Asked for a delivery whose copy still has no inventory, if P_GENINV is on. The
            // answer stays in the engine as NEWINV, which Execute reads after recording to choose
            // how its message is shown.
            if (LoanParms().P_GENINV && IsConse() && XInv().empty())
                m_loans.Vars(h, "NEWINV",
                             vb::Variant(Message("Vuoi che un nuovo inventario sia generato al "
                                                 "momento della registrazione?",
                                                 mb::YesNo | mb::Question) == mb::IdYes));
            // The step must move on before the dispatcher runs, or SelectAction would repeat the
            // step that opened this panel.
            Vars().ActStep++;
            SelectAction();
        } else if (action == "STOP") {
            CollBack();
        }
        // Any other answer: Test_Coll has shown a panel again.
    } catch (...) {
        ErrSaveCurrent("CollButt");
        EndStep();
    }
}

void LoanDesk::CollBack() {
    LoanVars& v = Vars();
    // A patron's request for a work outside the catalogue forgets its copy.
    if (IsLoan0() && !v.FlagInCatalogo) {
        // Mark, prefix, library and inventory are dropped together, since a prefix left behind
        // would be put in front of the next typed mark by Test_Coll.
        v.Coll.clear();
        v.CollPrefix.clear();
        v.CollBib.clear();
        SetXInv({});
    }
    EndStep();
}

void LoanDesk::GuideButt(int index) {
    try {
        BeginWait();
        // Button 0 goes back, other buttons go forward. An empty answer means that a list or the
        // shelf-mark panel has been opened, so the step stays alive.
        if (ShowGuide(index == 0) == "STOP") EndStep();
    } catch (...) {
        ErrSaveCurrent("GuideButt");
        EndStep();
    }
}

void LoanDesk::ChooseGuideEntry(int index) {
    m_scanEnter = false; // the operator's own choice
    // An index outside the list leaves the earlier choice in place.
    if (index >= 0 && index < static_cast<int>(m_guideEntries.size())) m_guideIndex = index;
}

// The panel tag on entry decides which level comes next; the loop then skips levels with nothing
// to choose until a list is shown, a group is taken or the way back runs out. STOP tells the
// caller to end the step.
std::string LoanDesk::ShowGuide(bool back) {
    try {
        HidePanels();
        LoanVars& v = Vars();
        std::string h = ActHandle();
        const std::string tag = m_panelTag;
        // The chosen group: its prefix and library, and the shelf-mark panel.
        auto chooseGroup = [&](int n) {
            m_guideChoice = true;
            v.ActColl = static_cast<std::int16_t>(n);
            if (n >= 0 && n < static_cast<int>(m_guideEntries.size()))
                DoMessage(m_guideEntries[static_cast<std::size_t>(n)], "GUIDECOLL", "COLLOCAZIONE");
            // With n at -1, when no group exists, no group text is shown but the engine is still
            // asked for the prefix and library under that number.
            v.CollPrefix = m_loans.Vars(h, "COLLPREFIX," + std::to_string(n)).ToString();
            v.CollBib = m_loans.Vars(h, "COLLBIB," + std::to_string(n)).ToString();
            m_guideEntries.clear();
            GetColl();
            return std::string();
        };
        auto chooseRoom = [&](int n) {
            // List position 3 gives ActSala 2, and position 0 gives -1.
            v.ActSala = static_cast<std::int16_t>(n - 1); // entry 0 is "ALTRE COLLOCAZIONI"
            if (n >= 0 && n < static_cast<int>(m_guideEntries.size()))
                DoMessage(m_guideEntries[static_cast<std::size_t>(n)], "GUIDESALA", "MATERIALE");
        };
        std::string level;
        bool forward = !back;
        if (tag == "GUIDESALA") {
            if (back) return "STOP";
            chooseRoom(m_guideIndex);
            level = "GUIDECOLL";
        } else if (tag == "GUIDECOLL") {
            if (!back) return chooseGroup(m_guideIndex);
            level = "GUIDESALA";
        } else if (tag == "COLL") {
            if (back) {
                // What was typed is dropped, then ActColl and ActSala tell which list led here.
                // With both at -1 there is no list to return to.
                v.Coll.clear();
                v.CollPrefix.clear();
                v.CollBib.clear();
                SetXInv({});
                if (v.ActColl >= 0)
                    level = "GUIDECOLL";
                else if (v.ActSala >= 0)
                    level = "GUIDESALA";
                else
                    return "STOP";
            } else {
                // The prefix and its dot come off because Test_Coll puts them on again: with
                // prefix A, the mark A.12 goes back to the panel as 12.
                if (!v.CollPrefix.empty() && v.Coll.rfind(v.CollPrefix, 0) == 0)
                    v.Coll.erase(0, v.CollPrefix.size());
                if (!v.Coll.empty() && v.Coll[0] == '.') v.Coll.erase(0, 1);
                GetColl();
                return {};
            }
        } else {
            if (!LoanParms().P_SHOWGUIDE) {
                GetColl();
                return {};
            }
            level = "GUIDESALA";
            // Coming from any other panel, the guide opens at the rooms whatever direction was
            // asked.
            forward = true;
        }
        for (;;) {
            const bool rooms = level == "GUIDESALA";
            // The groups are read for ActSala, so the room must be set before this level is
            // reached.
            const std::string answer = rooms ? m_loans.GetSale(h) : m_loans.GetColls(h, v.ActSala);
            const std::string msg = GetParam(answer, "MSG");
            std::vector<std::string> entries;
            if (rooms) entries.push_back("ALTRE COLLOCAZIONI");
            const auto at = answer.find("#BUFFER#");
            std::size_t lines = 0;
            // The entries follow the eight characters of the #BUFFER# tag, one to a line. The
            // count leaves out the fixed first room entry, so it holds real choices only.
            if (at != std::string::npos) {
                for (const std::string& line : vb::Split(answer.substr(at + 8), "\r\n"))
                    if (!line.empty()) {
                        entries.push_back(line);
                        ++lines;
                    }
            }
            // Going forward forgets the earlier choice at this level; going back keeps it so that
            // the list can open on it.
            if (forward) (rooms ? v.ActSala : v.ActColl) = -1;
            m_guideEntries = entries;
            // One choice, or none, is taken without asking.
            if (lines <= 1) {
                // A single room is taken as position 1, giving ActSala 0; no room is taken as
                // position 0, giving -1. On the way back such a level is passed over backwards,
                // otherwise the operator would be sent forward again to the panel just left.
                if (rooms) {
                    if (!forward) return "STOP";
                    chooseRoom(lines == 1 ? 1 : 0);
                    level = "GUIDECOLL";
                    continue;
                }
                if (!forward) {
                    level = "GUIDESALA";
                    continue;
                }
                return chooseGroup(lines == 1 ? 0 : -1);
            }
            // Returning to the rooms with ActSala 2 selects position 3, because the fixed entry
            // holds position 0; groups have no such shift. At least two entries exist here, so the
            // clamp range is valid.
            const int selected = forward ? 0 : rooms ? v.ActSala + 1 : v.ActColl;
            m_guideIndex = std::clamp(selected, 0, static_cast<int>(entries.size()) - 1);
            m_panelTag = level;
            v.FirstTab = v.LastTab = v.ActTab = 1;
            DoMessage({}, level);
            DoMessage();
            MainPicAlline();
            IgnoreErrors([] { EndWait(); });
            m_view.ShowGuideList(msg, m_guideEntries, m_guideIndex);
            return {};
        }
    } catch (...) {
        ErrSaveCurrent("ShowGuide");
        ErrRaise();
        throw;
    }
}

// Settles the inventory, checks it with Test_Inv, checks the mark with TestSegna, then turns the
// resulting action into messages and panels. The prefix is joined to v.Coll on the way, so an
// accepted answer must not be tested a second time.
std::string LoanDesk::Test_Coll() {
    try {
        LoanVars& v = Vars();
        std::string action = "OK";
        std::string msg;
        // Taken before the prefix is joined, so that a refused mark can be shown again as typed.
        const std::string typedColl = v.Coll;
        std::string typedInv;
        bool found = false;
        bool doInventory = false;
        bool doSegna = true;
        if (m_panelTag == "COLL" || m_panelTag == "COLL2") {
            if (!v.CollPrefix.empty()) v.Coll = v.CollPrefix + "." + v.Coll;
            std::string first = m_invBoxes.empty() ? std::string() : m_invBoxes[0].Text;
            // When the Cin option is on and the text has exactly ChkUteLen characters, the last
            // two are dropped: at a length of 10, eight remain.
            if (vb::UCase(DbOptions().Cin) == "S" &&
                static_cast<int>(first.size()) == DbOptions().ChkUteLen && first.size() >= 2)
                first.resize(first.size() - 2);
            typedInv = vb::UCase(first);
            v.XINV = typedInv;
            doInventory = true;
            if (HasControl(first)) {
                action = "ASKINV";
                msg = "Inventario incompleto o errato";
                doInventory = false;
                doSegna = false;
            } else if (static_cast<int>(v.XINV.size()) == m_invLength) {
                // A first box that alone has the full inventory length counts as a barcode
                // reading, one of the conditions for Slip to go on by itself.
                v.FromCodeBar = true;
            } else if (v.XINV.empty()) {
                // The engine finds the inventory of the copy by its shelf mark.
                bool noRigid = true;
                std::string h = ActHandle();
                const std::string r =
                    m_loans.TestSegna(h, v.Coll, std::string(), noRigid, v.CollBib);
                v.XINV = vb::UCase(GetParam(r, "INV"));
                // Without an inventory there is nothing for Test_Inv to check, but the shelf mark
                // is still checked below.
                if (v.XINV.empty()) doInventory = false;
            } else {
                std::vector<std::string> texts;
                for (const auto& b : m_invBoxes)
                    texts.push_back(b.Text);
                v.XINV = ComposeInventory(texts, false);
                if (v.XINV.empty()) {
                    action = "ASKINV";
                    msg = "Inventario incompleto o errato";
                    doInventory = false;
                    doSegna = false;
                }
            }
        } else {
            // On the other panels the inventory is checked for requests outside the catalogue and
            // for deliveries.
            doInventory = (IsLoan0() && !v.FlagInCatalogo) || IsConse();
        }
        if (doInventory) {
            const std::string r = Test_Inv();
            if (GetParam(r, "ACTION") != "OK") {
                // A refused inventory also skips the shelf-mark check, whose answer would replace
                // this action and message.
                action = "STOP";
                msg = GetParam(r, "MSG");
                doSegna = false;
            } else {
                const std::string keptColl = v.Coll;
                found = SearchInv(v.XINV);
                if (found) v.CollBib.clear();
                // A provisional work left without a mark after the search gets back the one held
                // before it.
                if (v.FlagInProvvisorio && v.Coll.empty()) v.Coll = keptColl;
            }
        }
        std::string status, dispo;
        if (doSegna) {
            action = "OK";
            msg.clear();
            bool noRigid = (!IsLoan0() && !IsConse()) || v.FlagInProvvisorio;
            std::string h = ActHandle();
            const std::string r = m_loans.TestSegna(h, v.Coll, v.XINV, noRigid, v.CollBib);
            action = GetParam(r, "ACTION");
            msg = GetParam(r, "MSG");
            // Copies a value only when its tag is in the answer, so a field the engine does not
            // mention keeps what it had.
            auto take = [&](const char* tag, std::string& into) {
                if (r.find(std::string("#") + tag + "#") != std::string::npos)
                    into = GetParam(r, tag);
            };
            take("NATURA", v.Nat);
            take("COLL", v.Coll);
            std::string inv = v.XINV;
            take("INV", inv);
            v.XINV = vb::UCase(inv);
            take("BIB", v.Bib);
            take("SALA", v.Sala);
            take("CONTROL", v.Control);
            take("PERIOD", v.Period);
            status = GetParam(r, "STATUS");
            dispo = GetParam(r, "DISPO");
            v.MyDispo = GetParam(r, "MYDISPO");
            v.AskNat = GetParam(r, "ASKNAT") == "S" || GetParam(r, "ASKNAT") == "True";
            if (IsLoan0()) {
                Message(GetParam(r, "MESSA"));
                // Cancel turns the confirmation into a request for another shelf mark; any other
                // reply accepts the copy.
                if (action == "ASKCONFIRM")
                    action = ShowMessage(msg, mb::OkCancel,
                                         "Scegliere annulla se il titolo risulta occupato.") ==
                                     mb::IdCancel
                                 ? "ASKSEGNA"
                                 : "OK";
            }
        }
        // A second pass happens only when a plain option turns an objection into OK, which then
        // takes the accepting branch.
        for (;;) {
            if (action == "OK" || action == "SCAFFALE") {
                SetXInv(v.XINV);
                // A delivery keeps an unfavourable MyDispo, which stops Slip from going on by
                // itself; in the other cases it becomes OK.
                if (IsConse() && v.MyDispo != "OK")
                    AppendItem(msg, dispo);
                else
                    v.MyDispo = "OK";
                if (!msg.empty()) Message(msg);
                std::string h = ActHandle();
                DoMessage(m_loans.Vars(h, "SALADES").ToString(), "GUIDESALA", "GRUPPO");
                DoMessage({}, "GUIDECOLL");
                DoMessage(status, "STATUS", "Situazione:");
                DoMessage(v.MOVDESCRI, "MOVIMENTO", "Movimento: ");
                // The escape is the single Windows-1252 byte of the accented a, so it does not
                // depend on how the source is saved.
                DoMessage(dispo, "DISPO", "Disponibilit\xE0:");
                DoMessage(v.FlagInCatalogo ? "Opera presente nel catalogo elettronico"
                          : v.FlagInProvvisorio
                              ? "Opera presente nel catalogo elettronico provvisorio"
                              : "Opera non presente nel catalogo elettronico",
                          "OPERA");
                return "OK";
            }
            const bool objection = action == "ASKINV" || action == "ASKSERIE" ||
                                   action == "ASKSEGNA" || action == "STOP";
            if (!objection) return action;
            if (IsPlainOption()) {
                action = "OK";
                msg.clear();
                continue;
            }
            // These objections reopen a panel, except for a catalogue request made from outside,
            // which ends as STOP.
            if (action != "STOP" && !(IsLoan0() && v.FlagInCatalogo && Outside())) {
                Message(msg, 16);
                if (found) ClearScheda(true);
                if (action == "ASKSEGNA") v.Coll = typedColl;
                // The typed inventory survives when the series or the mark is at fault; when the
                // inventory itself is, the field starts empty.
                v.XINV = action == "ASKSERIE" || action == "ASKSEGNA" ? typedInv : std::string();
                // The panel must get the mark without its prefix, since the next test joins it
                // again and A.12 would become A.A.12.
                if (!v.CollPrefix.empty() && v.Coll.rfind(v.CollPrefix, 0) == 0) {
                    v.Coll = v.Coll.substr(v.CollPrefix.size());
                    if (!v.Coll.empty() && v.Coll[0] == '.') v.Coll.erase(0, 1);
                }
                if (m_panelTag == "COLL")
                    GetColl(action);
                else if (m_panelTag == "INV" && action != "ASKSEGNA")
                    GetInv(action);
                else
                    GetColl2();
                return action;
            }
            Message(msg, 16);
            return "STOP";
        }
    } catch (...) {
        ErrSaveCurrent("Test_Coll");
        ErrRaise();
    }
    return {};
}

} // namespace kora::desk
