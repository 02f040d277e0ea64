// The desk's panels: the card, inventory and collocation panels, the
// request slip's layout and the monograph/serial choice.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"

#include <algorithm>

namespace kora::desk {

// Prepares the state of each input panel and then has the view draw it. The panel methods share an
// order: hide what is shown, set m_panelTag, boxes and tab range, drop the scan flag, refresh
// caption and message, and show the panel last, when all it draws is ready. m_panelTag then
// decides which later actions apply, such as the choice of nature on the slip. A complete reading
// comes in through TestCodeBar, which confirms the panel as button 1 would.
void LoanDesk::HidePanels() {
    m_view.HidePanels();
}

// Tag "COD" asks the card alone and has one tab; any other tag has two. The card box starts from
// the slot's XCOD, while the name starts empty for CODNOME.
void LoanDesk::GetCod(const std::string& tag) {
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    v.FromUteCod = true;
    m_panelTag = tag;
    // The flag is up only while the boxes are refilled; a return placed between the two
    // assignments would leave it up.
    m_noEvents = true;
    m_cardBox = v.XCOD;
    m_slipBox.clear();
    m_nameBox.clear();
    if (tag == "CODNOME") v.Nome.clear();
    m_noEvents = false;
    v.FirstTab = 1;
    v.LastTab = tag == "COD" ? 1 : 2;
    // This site looks its patrons up by surname first.
    v.ActTab = tag == "CODNOME" && SiteIs("PRIMENZO") ? v.LastTab : v.FirstTab;
    v.FromCodeBar = false;
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowPatronPanel(tag, m_cardBox, m_codeLength);
}

// The patron of an outside program is asked the card only and gets no search by name.
void LoanDesk::GetCod3() {
    GetCod(Outside() ? "COD" : "CODNOME");
}

// Gives at least one box even when the key has no parts, which is why the panel methods can use
// m_invBoxes[0] without a test.
std::vector<InventoryBox> LoanDesk::MakeInventoryBoxes() {
    std::vector<InventoryBox> boxes;
    const int n = static_cast<int>(m_partsInv.size());
    for (int i = 0; i < std::max(n, 1); ++i) {
        InventoryBox box;
        if (n > 0) {
            // Box 0 belongs to the key's last part.
            const std::string& line = m_partsInv[static_cast<std::size_t>(n - 1 - i)];
            std::string label = TokenAt(line, "\t", 1);
            // The caption is the first word of the label; a label without a blank is used whole.
            box.Caption = label.substr(0, label.find(' '));
            box.Text = TokenAt(line, "\t", 2);
            box.PartLength = LeadingNumber(TokenAt(line, "\t", 3));
        } else {
            box.Caption = "Inventario";
            box.PartLength = m_invLength;
        }
        // Box 0 must hold a full scanned number as well as its own part, so it takes m_invLength
        // characters; ComposeInventory later cuts a full number down to the part.
        box.MaxLength = i == 0 ? m_invLength : box.PartLength;
        boxes.push_back(box);
    }
    return boxes;
}

void LoanDesk::GetInv(const std::string& request) {
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    m_panelTag = "INV";
    m_invBoxes = MakeInventoryBoxes();
    // The proposal in box 0 survives only for ASKSERIE with a single box. The further boxes keep
    // theirs in every case.
    if (request != "ASKSERIE" || m_invBoxes.size() > 1) m_invBoxes[0].Text.clear();
    v.FirstTab = 1;
    v.LastTab = static_cast<std::int16_t>(m_invBoxes.size());
    v.ActTab = 1;
    v.FromCodeBar = false;
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowInventoryPanel(m_invBoxes);
}

// Asks inventory and shelf mark together; the request decides which box has the focus and whether
// the current inventory is proposed.
void LoanDesk::GetColl(const std::string& request) {
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    m_panelTag = "COLL";
    m_invBoxes = MakeInventoryBoxes();
    m_invBoxes[0].Text = request == "ASKSERIE" ? v.XINV : std::string();
    m_shelfBox = v.Coll;
    v.FirstTab = 1;
    // With two inventory boxes LastTab is 3: ASKSEGNA starts on 3, the shelf mark, ASKSERIE on 2,
    // and other requests on 1.
    v.LastTab = static_cast<std::int16_t>(m_invBoxes.size() + 1);
    // The inventory boxes come first, the shelf mark after them.
    v.ActTab = request == "ASKSEGNA"                            ? v.LastTab
               : request == "ASKSERIE" && m_invBoxes.size() > 1 ? std::int16_t{2}
                                                                : std::int16_t{1};
    v.FromCodeBar = false;
    // Through the guide the panel shows the group's prefix and what to do
    // with it; a patron's own request is told what to type.
    const LoanParmsRecord& parms = LoanParms();
    m_collPrefixRow = m_guideChoice && parms.P_SHOWGUIDE;
    m_collMessage = m_collPrefixRow ? parms.MESRICCOLL
                    : IsLoan0()     ? parms.MESASKCOLL
                                    : std::string();
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowCollocationPanel(request, m_shelfBox, m_invBoxes);
}

void LoanDesk::GetColl2() {
    // A work without inventory is asked its shelf mark alone.
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    m_panelTag = "COLL2";
    // Emptied so that the inventory of an earlier panel is neither shown nor read again.
    m_invBoxes.clear();
    m_shelfBox = v.Coll;
    v.FirstTab = v.LastTab = v.ActTab = 1;
    v.FromCodeBar = false;
    m_collPrefixRow = false;
    m_collMessage = "Immettere la collocazione per le opere senza inventario:";
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowCollocationPanel("ASKSEGNA", m_shelfBox, m_invBoxes);
}

// Always resets the slip's buttons; the description of the work is cleared only when all is true.
// Card, inventory and shelf mark are not touched.
void LoanDesk::ClearScheda(bool all) {
    if (m_panelTag == "SCHEDA") m_panelTag.clear();
    for (std::size_t i = 2; i < m_buttons.size(); ++i)
        m_buttons[i] = {};
    for (std::size_t i = 2; i < m_buttons.size(); ++i)
        m_buttons[i].Visible = false;
    // Button 1 returns to the plain confirm with an empty Tag, so DoScheda finds no delivery kind
    // left over from the previous slip.
    m_buttons[1] = {"Avanti [Invio]", "", true, true, 0};
    // Without this test Vars() would be called for a handle that has no entry in m_varsColl.
    if (!all || m_varsColl.find(ActHandle()) == m_varsColl.end()) return;
    LoanVars& v = Vars();
    v.Bid.clear();
    v.Nat.clear();
    v.Tit.clear();
    v.Aut.clear();
    v.Edit.clear();
    v.Anno.clear();
    v.Dew.clear();
    v.TitP.clear();
    v.Note.clear();
    v.Data.clear();
    v.Conserv.clear();
    v.DConserv.clear();
    v.Proven.clear();
    v.Allegato.clear();
    v.Giorni = 0;
    v.CLEARANNO();
}

// Rebuilds the whole slip from the slot's variables at each call. ChooseNature and the
// preservation lookup call it again to show a changed value.
void LoanDesk::DoScheda() {
    HidePanels();
    LoanVars& v = Vars();
    // The heading and the nature choice know only S and M; anything else, an empty value included,
    // becomes a monograph.
    if (v.Nat != "S" && v.Nat != "M") v.Nat = "M";
    m_panelTag = "SCHEDA";
    v.InputFlag = true;
    const std::string option = ActOption();
    const bool loan0 = option == "LOAN0", loan4 = option == "LOAN4";
    const bool request = OneOf(v.tipo, "12578");
    std::string h = ActHandle();
    // A direct delivery proposes the days of its kind.
    if (option == "LOAN1" || option == "LOAN2") {
        const int kind = LeadingNumber(GetParam(m_buttons[1].Tag, "ACTION"));
        if (kind == 6) v.Giorni = m_loans.Vars(h, "GIOPRE").ToInt();
        if (kind == 7) v.Giorni = m_loans.Vars(h, "GIODEP").ToInt();
    }
    SlipLayout& slip = m_slip;
    // Some flags below are set only under a condition, so the layout must start blank or it would
    // keep values of the previous slip.
    slip = {};
    slip.NatVisible = v.AskNat || !Outside();
    slip.Heading =
        std::string("Scheda richiesta ") + (v.Nat == "M" ? "monografia" : "opera seriale");
    // What the operator may describe, and whether the service may write it
    // into its loan book when the request is saved.
    bool locked = false, update = false;
    // The first case that fits decides. For LOAN1 at the library's own desk with tipo "1" and a
    // work not in the catalogue, the slip is open and update is true; once FlagInCatalogo is set,
    // the same slip is locked and update is false.
    if ((Outside() && !loan0) || v.FlagInCatalogo) {
        locked = true;
    } else if (!loan0 && request) {
        update = !loan4;
    } else {
        locked = v.FlagInProvvisorio || v.FlagInCatalogo;
    }
    // Sent at each drawing, also when false, so that a true from an earlier slip does not remain
    // in the engine.
    m_loans.Vars(h, "UPDATESCHEDA", vb::Variant(update));
    slip.AttachLocked =
        (!v.Allegato.empty() && v.FlagInCatalogo) || !request || Outside() || loan0 || loan4;
    // Comes after the cases above because LOAN4 is locked even where they left the slip open.
    if (loan4) locked = true;
    if (!v.FlagInProvvisorio && !v.FlagInCatalogo) slip.Heading += " non in catalogo";
    const bool nature = request && (!Outside() || loan0) && !loan4;
    slip.Nature = nature;
    slip.NatEnabled = nature && !v.FlagInCatalogo;
    slip.Extras = !loan0 && !loan4;
    slip.AttachChoice = request;
    slip.Locked = locked;
    for (std::size_t i = 1; i <= 4 && i < m_buttons.size(); ++i) {
        const int kind = LeadingNumber(GetParam(m_buttons[i].Tag, "ACTION"));
        // One button of kind 6 or 7 is enough to make P_INSSCA decide whether the days can be
        // changed; without such a button they stay open, unless the test for outside desks below
        // locks them.
        if (kind == 6 || kind == 7) slip.DaysLocked = !LoanParms().P_INSSCA;
    }
    if (Outside() && !loan0) slip.DaysLocked = true;
    slip.NotesLocked = Outside() && !loan0;
    slip.FocusLast = (v.FlagInProvvisorio || v.FlagInCatalogo) && IsConse();
    // Computed after DaysLocked has its final value, so the focus is never sent to a locked box.
    slip.FocusDays = v.FlagInProvvisorio && !slip.DaysLocked && slip.Extras && !Outside();
    DoMessage(v.Tit, "TITOLO", "Titolo: ");
    DoMessage();
    MainPicAlline();
    m_view.ShowSlip(m_buttons);
}

// Works only while the slip is shown with its nature choice enabled. Choosing the nature already
// set returns early and avoids a needless redraw.
void LoanDesk::ChooseNature(bool serial) {
    if (m_closed || m_panelTag != "SCHEDA" || !m_slip.NatVisible || !m_slip.NatEnabled) return;
    LoanVars& v = Vars();
    const std::string nat = serial ? "S" : "M";
    if (v.Nat == nat) return;
    try {
        v.Nat = nat;
        DoScheda();
    } catch (...) {
        ErrSaveCurrent("OptNat_Click");
        EndStep();
    }
}

// The options need a slip with its extra fields and an attachment noted on the item.
bool LoanDesk::AttachOptionsShown() const {
    return m_panelTag == "SCHEDA" && m_slip.Extras && !Vars().Allegato.empty();
}

void LoanDesk::ChooseAttachmentHandedOver(bool handedOver) {
    if (m_closed || m_panelTag != "SCHEDA" || !m_slip.AttachChoice) return;
    LoanVars& v = Vars();
    // Never handed over without an attachment.
    v.FlagAllegato = !v.Allegato.empty() && handedOver;
}

// A text counts as a scan when its length is exactly maxLength; a maxLength of 0 or less turns the
// test off. A number typed by hand that reaches the length confirms the panel too.
void LoanDesk::TestCodeBar(const std::string& text, int maxLength) {
    if (maxLength <= 0 || static_cast<int>(text.size()) != maxLength) return;
    Vars().FromCodeBar = true;
    // A scanner ends its reading with Enter: that Enter belongs to this
    // reading, not to the panel the reading leads to.
    m_scanEnter = true;
    // Flag and time must be set before ActionButt, since the step it starts may open the password
    // prompt, which uses both to recognise the reader's Enter.
    m_scanAt = std::chrono::steady_clock::now();
    ActionButt(1);
}

} // namespace kora::desk
