// The desk's slip: the boxes of the step's prompt, the panels and issue
// buttons beside them, the button bar and the message area.
#include "circulation/windows/Loan.h"

#include "circulation/engine/Loans.h"
#include "circulation/windows/FrmDays.h"
#include "circulation/windows/LoanShared.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/TaggedStrings.h"
#include "common/windows/ChildWindows.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace kora {

// The role at a position in m_roles belongs to the text box of the same index. The boxes are
// reused from panel to panel, so a pointer found here stands for the role only until the next
// ShowBoxes or HidePanels; null means the present panel has no such box.
forms::TextBox* Loan::BoxOf(const std::string& role) {
    for (std::size_t i = 0; i < m_roles.size(); ++i)
        if (m_roles[i] == role) return &TBox(static_cast<int>(i));
    return nullptr;
}

// Lays out a panel from pairs of a role and "caption, tab, text", one row each, and takes away
// what the panel before left: surplus boxes, nature options, issue buttons and scroll bar. Callers
// lock or narrow boxes afterwards, since each box used is reset here.
void Loan::ShowBoxes(const std::string& prompt,
                     const std::vector<std::pair<std::string, std::string>>& boxes,
                     const std::vector<int>& maxLengths) {
    // Filling a box changes its text, and BoxChanged would pass that on to the desk as typing. The
    // flag makes it return at once; it is false again on leaving, so a caller with more to set
    // must raise it anew.
    m_noEvents = true;
    LabelPrompt.SetCaption(prompt);
    const double w = MainPicture.ScaleWidth();
    LabelPrompt.Move(Margin, Margin, std::max(50.0, w - 2 * Margin), 2 * RowHeight);
    LabelPrompt.SetVisible(true);
    m_roles.clear();
    // With a margin of 6 and rows of 24 the first box stands at 60 and the next ones at 90, 120
    // and so on.
    double y = Margin + 2 * RowHeight + Margin;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int n = static_cast<int>(i);
        // The control arrays only grow: n rises by one, so the missing element is the next one to
        // load.
        if (n >= TBox.Count()) {
            TBox.Load(n);
            LabelBox.Load(n);
        }
        forms::TextBox& box = TBox(n);
        forms::Label& label = LabelBox(n);
        const std::string& role = boxes[i].first;
        m_roles.push_back(role);
        label.SetCaption(TokenAt(boxes[i].second, "\t", 1));
        label.Move(Margin, y, 140, RowHeight);
        // A box for which the caller gave no length gets 0, so the list of lengths may be shorter
        // than the boxes.
        box.SetMaxLength(i < maxLengths.size() ? maxLengths[i] : 0);
        box.SetText(TokenAt(boxes[i].second, "\t", 2));
        box.Move(Margin + 150, y, std::max(80.0, w - 160 - 2 * Margin), RowHeight);
        label.SetVisible(true);
        box.SetVisible(true);
        // A slip or a shelf mark panel may have left this box locked, grey and out of reach of the
        // focus; all three are undone before it serves a new role.
        box.SetEnabled(true);
        box.SetLocked(false);
        box.SetBackColor(SlipWhite);
        box.Widget()->setFocusPolicy(Qt::StrongFocus);
        box.SetTabIndex(n);
        y += RowHeight + Margin;
    }
    // Spare boxes are hidden, not unloaded, and wait for a longer panel.
    for (int n = static_cast<int>(boxes.size()); n < TBox.Count(); ++n) {
        TBox(n).SetVisible(false);
        LabelBox(n).SetVisible(false);
    }
    for (int i = 0; i < OptNat.Count(); ++i)
        OptNat(i).SetVisible(false);
    LabelSAlleOpt.SetVisible(false);
    for (int i = 0; i < CmdSerial.Count(); ++i)
        CmdSerial(i).SetVisible(false);
    ScrollScheda.SetVisible(false);
    // The recorded tops belong to the slip before; left in place, ScrollSlip would move the reused
    // boxes to its positions.
    m_slipTops.clear();
    m_noEvents = false;
    MainPicture.SetVisible(true);
}

// Hands typed text to the desk by the role of its box. Role and text are copied first, so they
// hold even if the desk answers with another panel and m_roles is rebuilt.
void Loan::BoxChanged(int index) {
    if (m_noEvents || index < 0 || index >= static_cast<int>(m_roles.size())) return;
    const std::string role = m_roles[static_cast<std::size_t>(index)];
    const std::string text = TBox(index).Text();
    // Numbered roles carry their row at the end: "INV2" gives row 2. ISSUENOTE has to be tested
    // before ISSUE, which it also begins with: "ISSUENOTE1" would otherwise leave "NOTE1" to
    // std::stoi, which throws.
    Guarded([&] {
        if (role == "CARD")
            m_desk->TypeCard(text);
        else if (role == "NAME")
            m_desk->TypeName(text);
        else if (role == "SLIPNUM")
            m_desk->TypeSlipNumber(text);
        else if (role == "CARD2")
            m_desk->TypeCardOrSlip(text);
        else if (role.rfind("INV", 0) == 0)
            m_desk->TypeInventory(std::stoi(role.substr(3)), text);
        else if (role == "SHELF")
            m_desk->TypeShelfMark(text);
        else if (role.rfind("ISSUENOTE", 0) == 0)
            m_desk->SetIssueNote(std::stoi(role.substr(9)), text);
        else if (role.rfind("ISSUE", 0) == 0) {
            // A yearly serial takes its year as typed.
            const int row = std::stoi(role.substr(5));
            // A locked issue box may show the text of a picked issue, which must not be stored as
            // a year.
            if (!TBox(index).Locked()) m_desk->SetIssueYear(row, text);
            CaptionIssueButton(row);
        } else {
            // The remaining roles go to the desk by name, so a new plain field of the slip needs
            // no branch here.
            m_desk->TypeSlipField(role, text);
            if (role == "ALLEGATO") ShowAttachOptions();
            // The days take the number the text begins with, and show it.
            if (role == "GIORNI") {
                // Typing "12x" stores 12, so the box is set back to "12". The flag around SetText
                // keeps this correction from coming in as another change.
                const std::string stored = std::to_string(m_desk->Vars().Giorni);
                if (stored != text) {
                    m_noEvents = true;
                    TBox(index).SetText(stored);
                    m_noEvents = false;
                }
            }
        }
    });
}

// "COD" asks for the card alone, "COD2" for a slip's bar code or a card, and other tags for a card
// or a surname. The card box starts with the number passed in, the other box empty; the surname
// has no code length to keep to and gets 0.
void Loan::ShowPatronPanel(const std::string& tag, const std::string& card, int codeLength) {
    if (tag == "COD")
        ShowBoxes("Specificare il numero di tessera dell'utente (passare la tessera nel lettore "
                  "ottico se presente):",
                  {{"CARD", "Tessera\t" + card}}, {codeLength});
    else if (tag == "COD2")
        ShowBoxes("Leggere il BarCode della scheda richiesta utilizzando il lettore ottico o, in "
                  "alternativa, immettere il numero di tessera dell'utente nella seconda casella "
                  "e premere Invio:",
                  {{"SLIPNUM", "Barcode\t"}, {"CARD2", "Tessera\t" + card}},
                  {codeLength, codeLength});
    else
        ShowBoxes("Immettere il numero di tessera dell'utente o, in alternativa, il nominativo "
                  "nella seconda casella:",
                  {{"CARD", "Tessera\t" + card}, {"NAME", "Cognome\t"}}, {codeLength, 0});
    FocusPanel();
}

void Loan::ShowInventoryPanel(const std::vector<desk::InventoryBox>& boxes) {
    std::vector<std::pair<std::string, std::string>> list;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // The position in the desk's list becomes the number in the role, and BoxChanged gives the
        // same number back to TypeInventory: the order must not be changed here.
        list.push_back({"INV" + std::to_string(i), boxes[i].Caption + "\t" + boxes[i].Text});
        lengths.push_back(boxes[i].MaxLength);
    }
    ShowBoxes("Specificare l'inventario dell'opera (utilizzare il lettore ottico se presente):",
              list, lengths);
    FocusPanel();
}

// The inventory boxes come first, then the prefix where it is shown, then the shelf mark. A
// message from the desk takes the place of both standard prompts.
void Loan::ShowCollocationPanel(const std::string& request, const std::string& shelfMark,
                                const std::vector<desk::InventoryBox>& boxes) {
    std::vector<std::pair<std::string, std::string>> list;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        list.push_back({"INV" + std::to_string(i), boxes[i].Caption + "\t" + boxes[i].Text});
        lengths.push_back(boxes[i].MaxLength);
    }
    // Through the guide the group's prefix stands before the shelf mark.
    const bool prefix = m_desk->CollocationPrefixShown();
    if (prefix) {
        list.push_back({"PREFIX", "Sezione\t" + m_desk->Vars().CollPrefix});
        lengths.push_back(0);
    }
    list.push_back({"SHELF", "Collocazione\t" + shelfMark});
    lengths.push_back(0);
    const std::string& message = m_desk->CollocationMessage();
    ShowBoxes(!message.empty()        ? message
              : request == "ASKSEGNA" ? "Specificare la collocazione dell'opera:"
                                      : "Specificare l'inventario dell'opera (utilizzare il "
                                        "lettore ottico se presente) o la sua collocazione:",
              list, lengths);
    // Locked only after ShowBoxes, which unlocks each box it fills. Without a prefix BoxOf finds
    // nothing and the step is skipped.
    if (forms::TextBox* box = BoxOf("PREFIX")) {
        // The prefix is shown, never typed: the focus passes it by.
        box->SetLocked(true);
        box->SetBackColor(SlipGrey);
        box->Widget()->setFocusPolicy(Qt::NoFocus);
    }
    FocusPanel();
}

// Collects the rows first, lets ShowBoxes place them, then applies locks, issue buttons,
// attachment options and the nature choice. The tops for scrolling are recorded after all these
// moves, and the scroll bar is decided last, when the height of the rows is known.
void Loan::ShowSlip(const std::vector<desk::DeskButton>& buttons) {
    const desk::LoanVars& v = m_desk->Vars();
    const desk::SlipLayout& slip = m_desk->SlipShown();
    const bool serial = v.Nat == "S";
    const bool loan0 = m_desk->ActOption() == "LOAN0";
    const bool yearly = vb::UCase(v.Period) == "A";
    std::string handle = m_desk->ActHandle();
    std::string state;
    // A failed read leaves the state empty, and the values in the desk's variables can still fill
    // it below.
    IgnoreErrors([&] { state = m_loans.Vars(handle, "DCONSERV").ToString(); });
    struct Row {
        std::string role, caption, text;
        bool locked;
        int maxLength;
    };
    const bool L = slip.Locked;
    std::vector<Row> rows = {
        {"DATA", "Data", v.Data.empty() ? NormDate(vb::Variant(vb::Date{vb::Today()})) : v.Data,
         true, 0},
        {"COLL", "Collocazione", v.Coll, true, 0},
        {"INV", "Inventario", vb::UCase(v.XINV), true, 0}};
    if (!serial) {
        rows.push_back({"AUT", "Autore", v.Aut, L, 0});
        // At least four characters, but never fewer than the stored text has: "1998-1999" gets a
        // limit of 9, so a longer year already on record fits.
        rows.push_back(
            {"ANNO", "Anno Ed.", v.Anno, L, std::max<int>(4, static_cast<int>(v.Anno.size()))});
    }
    rows.push_back({"TIT", "Titolo", v.Tit, L, 0});
    rows.push_back({"EDIT", "Editore", v.Edit, L, 0});
    if (!loan0) rows.push_back({"DEW", "CDD", v.Dew, L, 10});
    if (slip.Extras) {
        rows.push_back({"GIORNI", "Giorni", std::to_string(v.Giorni), slip.DaysLocked, 0});
        // The preservation state, chosen in its list with F8 where it may be.
        if (!v.DConserv.empty()) state = v.DConserv;
        if (state.empty()) state = v.Conserv;
        rows.push_back(
            {"STATO", m_desk->ConservAvailable() ? "Stato [F8]" : "Stato", state, true, 0});
    }
    rows.push_back({"ALLEGATO", "Allegato", v.Allegato, slip.AttachLocked, 0});
    if (serial) {
        // A serial's issues: the year typed for a yearly one, else picked
        // with the row's "NUMERO" button; each with its note.
        const int shown = std::clamp<int>(v.MaxAnniSer, 1, 3);
        // One to three rows: a MaxAnniSer of 0 still gives one, and 5 gives three. The row number
        // in the roles is the index into the desk's issue, message and note variables.
        for (int i = 0; i < shown; ++i) {
            // A yearly serial shows its bare year, open to typing while the nature is open; other
            // serials show the message of the picked issue and are locked.
            rows.push_back({"ISSUE" + std::to_string(i), yearly ? "Anno" : std::string(),
                            yearly ? v.ANNOSER(i) : v.MESSASER(i), !yearly || !slip.Nature,
                            yearly ? 4 : 20});
            rows.push_back(
                {"ISSUENOTE" + std::to_string(i), "Vol.", v.NOTESER(i), slip.NotesLocked, 0});
        }
    } else {
        rows.push_back({"NOTE", "Note", v.Note, slip.NotesLocked, 0});
    }
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<int> lengths;
    for (const Row& r : rows) {
        boxes.push_back({r.role, r.caption + "\t" + r.text});
        lengths.push_back(r.maxLength);
    }
    ShowBoxes(slip.NatVisible ? std::string() : slip.Heading, boxes, lengths);
    // ShowBoxes has just lowered the flag, and the options set below must not act as the
    // operator's choice.
    m_noEvents = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // ShowBoxes gave the rows their boxes in order, so row i and box i belong together.
        forms::TextBox& box = TBox(static_cast<int>(i));
        box.SetLocked(rows[i].locked);
        box.SetBackColor(rows[i].locked ? SlipGrey : SlipWhite);
        // A locked box never takes the focus: the issue is picked with
        // the row's button.
        if (rows[i].locked) box.Widget()->setFocusPolicy(Qt::NoFocus);
    }
    LayoutIssueButtons(serial && !yearly, slip.Nature);
    // The handed-over options end the attachment's row.
    if (forms::TextBox* attach = BoxOf("ALLEGATO")) {
        // Clear of the scroll bar a tall slip gets.
        constexpr double options = 190;
        // A box 400 wide shrinks to 194: 190 go to the options, 12 to two margins and 4 to spare.
        // The options then start one margin past its new right edge.
        const double width = std::max(80.0, attach->Width() - options - 2 * Margin - 4);
        attach->Move(attach->Left(), attach->Top(), width, RowHeight);
        LabelSAlleOpt.Move(attach->Left() + width + Margin, attach->Top(), options, RowHeight);
        LabelAlleOpt.Move(0, 4, 80, RowHeight - 4);
        AlleOpt(0).Move(82, 2, 50, RowHeight - 4);
        AlleOpt(1).Move(136, 2, 60, RowHeight - 4);
        ShowAttachOptions();
    }
    // The monograph/serial choice stands where the heading would.
    if (slip.NatVisible) {
        for (int i = 0; i < 2; ++i) {
            forms::OptionButton& o = OptNat(i);
            o.Move(Margin + i * (ButtonWidth + Margin), Margin, ButtonWidth, RowHeight);
            // Option 1 is the serial and option 0 the monograph, so exactly one of them is on.
            o.SetValue(i == (serial ? 1 : 0));
            o.SetEnabled(slip.NatEnabled);
            o.SetVisible(true);
        }
        LabelPrompt.SetVisible(false);
    }
    m_noEvents = false;
    // Taller than the work area: a scroll bar, and the rows move under it.
    m_slipTops.clear();
    // Each entry keeps a control's top as it is unscrolled. ScrollSlip works from these values, so
    // a control left out here would stay still while the rows move.
    for (int i = 0; i < 2 && slip.NatVisible; ++i)
        m_slipTops.push_back({&OptNat(i), OptNat(i).Top()});
    if (!slip.NatVisible) m_slipTops.push_back({&LabelPrompt, LabelPrompt.Top()});
    double bottom = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_slipTops.push_back({&LabelBox(static_cast<int>(i)), LabelBox(static_cast<int>(i)).Top()});
        m_slipTops.push_back({&TBox(static_cast<int>(i)), TBox(static_cast<int>(i)).Top()});
        bottom = TBox(static_cast<int>(i)).Top() + RowHeight + Margin;
    }
    // Only the buttons this slip shows: the array may hold more from an earlier slip.
    for (int i = 0; i < CmdSerial.Count(); ++i)
        if (CmdSerial(i).Visible()) m_slipTops.push_back({&CmdSerial(i), CmdSerial(i).Top()});
    // The label alone is recorded, not its two options, whose positions above are small offsets
    // rather than places on the slip.
    if (BoxOf("ALLEGATO")) m_slipTops.push_back({&LabelSAlleOpt, LabelSAlleOpt.Top()});
    const double area = MainPicture.ScaleHeight();
    // An area of 0 has no layout to measure against, so no bar is shown for it.
    if (bottom > area && area > 0) {
        const double bar = 17;
        const double w = MainPicture.ScaleWidth();
        ScrollScheda.Move(w - bar, 0, bar, area);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            forms::TextBox& box = TBox(static_cast<int>(i));
            const double full = std::max(80.0, w - 160 - 2 * Margin - bar);
            // Makes room for the bar but never widens: a box already narrowed for an issue button
            // or the attachment options keeps its width.
            box.Move(box.Left(), box.Top(), std::min(full, box.Width()), RowHeight);
        }
        // Rows ending at 520 in an area of 400 give a range of 120, just enough to bring the last
        // row into view. A fraction is rounded up, so that the last row is not cut.
        const int max = static_cast<int>(std::ceil(bottom - area));
        m_noEvents = true;
        ScrollScheda.SetMin(0);
        ScrollScheda.SetMax(max);
        // A small step is one row, 30, and a large one the whole area, both held to the range:
        // with a range of 120 and an area of 400 they are 30 and 120.
        ScrollScheda.SetSmallChange(std::min(RowHeight + Margin, max));
        ScrollScheda.SetLargeChange(std::max(1, std::min(max, static_cast<int>(area))));
        ScrollScheda.SetValue(0);
        m_noEvents = false;
        ScrollScheda.SetVisible(true);
        ScrollScheda.ZOrder(0);
    }
    ShowButtonBar(buttons, m_desk->CloseButton());
    FocusPanel();
}

void Loan::ShowAttachOptions() {
    // The flag is put back as it was found, not lowered: ShowSlip calls this in the middle of its
    // own quiet stretch, BoxChanged while events are on.
    const bool was = m_noEvents;
    m_noEvents = true;
    const bool choice = m_desk->SlipShown().AttachChoice;
    for (int i = 0; i < 2; ++i) {
        AlleOpt(i).SetEnabled(choice);
        // Option 0 stands for the flag set and option 1 for the flag clear.
        AlleOpt(i).SetValue(m_desk->Vars().FlagAllegato == (i == 0));
    }
    LabelSAlleOpt.SetVisible(m_desk->AttachOptionsShown());
    m_noEvents = was;
}

// Places each control at its recorded top less the bar's value, so repeated scrolling adds up no
// error: a top of 300 at value 120 gives 180. With the bar hidden the value counts as 0, which
// puts everything back.
void Loan::ScrollSlip() {
    if (m_slipTops.empty()) return;
    const double value = ScrollScheda.Visible() ? ScrollScheda.Value() : 0;
    for (auto& [control, top] : m_slipTops)
        control->Move(control->Left(), top - value, control->Width(), control->Height());
}

// Scrolls no further than needed. In an area of 400, a row with its top at 430 and the bar at 0
// needs 430 + 24 - 400 = 54; a row at 60 with the bar at 120 brings the bar back to 60. A row
// already in view leaves the value alone.
void Loan::KeepInView(int box) {
    if (!ScrollScheda.Visible() || m_slipTops.empty()) return;
    for (auto& [control, top] : m_slipTops) {
        if (control != &TBox(box)) continue;
        const double area = MainPicture.ScaleHeight();
        int value = ScrollScheda.Value();
        if (top - value < 0) value = static_cast<int>(top);
        if (top + RowHeight - value > area)
            value = static_cast<int>(std::ceil(top + RowHeight - area));
        ScrollScheda.SetValue(std::clamp(value, ScrollScheda.Min(), ScrollScheda.Max()));
        return;
    }
}

// Does nothing while the window is hidden or when FocusIndex finds no box. Errors are ignored,
// since a focus that cannot be set must not stop the panel from being shown.
void Loan::FocusPanel() {
    if (!Visible()) return;
    const int at = FocusIndex();
    IgnoreErrors([&] {
        if (at < 0) return;
        TBox(at).SetFocus();
        TBox(at).Widget()->setFocus(Qt::OtherFocusReason);
        // The box may have kept the focus from the panel before: it offers
        // its text all the same.
        SelectWhole(TBox(at));
        KeepInView(at);
    });
}

void Loan::ShowGuideList(const std::string& message, const std::vector<std::string>& entries,
                         int selected) {
    // This also empties m_roles and the recorded tops, so no box of the former panel answers to a
    // role while the list is up.
    HidePanels();
    m_noEvents = true;
    const double w = MainPicture.ScaleWidth(), h = MainPicture.ScaleHeight();
    LabelPrompt.SetCaption(message.empty() ? "Selezionare l'elemento dell'elenco con il mouse od "
                                             "utilizzando i tasti freccia, quindi premere il "
                                             "tasto Invio per confermare"
                                           : message);
    LabelPrompt.Move(Margin, Margin, std::max(50.0, w - 2 * Margin), 2 * RowHeight);
    LabelPrompt.SetVisible(true);
    ListGuide.Clear();
    for (const std::string& e : entries)
        ListGuide.AddItem(e);
    // In an area of 400 the list starts at 60 and is 400 - 72 - 18 = 310 high; a low window still
    // gets three rows.
    ListGuide.Move(Margin, Margin + 2 * RowHeight + Margin, std::max(80.0, w - 2 * Margin),
                   std::max(3.0 * RowHeight, h - 3 * RowHeight - 3 * Margin));
    // An index outside the entries, such as -1, selects nothing.
    if (selected >= 0 && selected < static_cast<int>(entries.size()))
        ListGuide.SetListIndex(selected);
    ListGuide.SetVisible(true);
    m_noEvents = false;
    MainPicture.SetVisible(true);
    ShowButtonBar(m_desk->Buttons(), m_desk->CloseButton());
    if (Visible() && Window()->isEnabled())
        IgnoreErrors([&] { ListGuide.Widget()->setFocus(Qt::OtherFocusReason); });
}

// Texts stay in the hidden boxes, but with m_roles empty BoxChanged refuses every index, so a late
// change cannot reach the desk. The work area itself and the button bar are left as they are.
void Loan::HidePanels() {
    ListGuide.SetVisible(false);
    for (int i = 0; i < CmdSerial.Count(); ++i)
        CmdSerial(i).SetVisible(false);
    LabelPrompt.SetVisible(false);
    for (int i = 0; i < OptNat.Count(); ++i)
        OptNat(i).SetVisible(false);
    LabelSAlleOpt.SetVisible(false);
    ScrollScheda.SetVisible(false);
    m_slipTops.clear();
    for (int n = 0; n < TBox.Count(); ++n) {
        TBox(n).SetVisible(false);
        LabelBox(n).SetVisible(false);
    }
    m_roles.clear();
}

void Loan::ShowButtonBar(const std::vector<desk::DeskButton>& buttons,
                         const desk::DeskButton& close) {
    // Goes through the window's buttons, not the desk's: those without an entry are blanked,
    // hidden and disabled, so nothing of the former step can be pressed. An entry with an empty
    // caption is hidden even if marked visible.
    for (int i = 0; i < ActionButt.Count(); ++i) {
        const bool known = i < static_cast<int>(buttons.size());
        forms::CommandButton& b = ActionButt(i);
        b.SetCaption(known ? buttons[static_cast<std::size_t>(i)].Caption : std::string());
        b.SetVisible(known && buttons[static_cast<std::size_t>(i)].Visible &&
                     !buttons[static_cast<std::size_t>(i)].Caption.empty());
        b.SetEnabled(known && buttons[static_cast<std::size_t>(i)].Enabled);
    }
    CmdClose.SetCaption(close.Caption.empty() ? std::string("Chiudi") : close.Caption);
    CmdClose.SetVisible(close.Visible);
    LayoutButtons();
}

void Loan::ShowMessages(const desk::DeskMessages& messages, int lineLimit) {
    // Messages and limit are kept because LayoutMessages takes no arguments and wraps them anew
    // for whatever width the window has.
    m_messages = messages;
    m_lineLimit = lineLimit;
    LayoutMessages();
    // The work area follows the message area.
    DoResize();
}

// Wraps the stored messages to columns as wide as a "W", writes them as plain text with blanks for
// the label column, and formats that text block by block. The result is m_msgHeight; without an
// editor the last height stands.
void Loan::LayoutMessages() {
    QTextEdit* edit = TextMsg.TextEdit();
    if (!edit) return;
    const QFontMetrics metrics(edit->font());
    const int charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('W')));
    const int margin = static_cast<int>(edit->document()->documentMargin());
    const int inner = static_cast<int>(ScaleWidth()) - 2 * edit->frameWidth() - 2 * margin - 4;
    const int bar = edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // One column more than the labels for the ":" after them.
    const int width = std::max(20, inner / charWidth) - 1;
    // With 800 pixels inside and letters of 8 the rows get 99 columns. The scroll bar's width is
    // rounded up to whole columns: 17 pixels take 3.
    m_msgLayout =
        desk::LayoutMessages(m_messages, m_lineLimit, width, (bar + charWidth - 1) / charWidth);
    const int column = m_msgLayout.LabelChars + 1;
    std::string text;
    struct Mark {
        bool headline;
        int labelLength;
    };
    // One mark for each line of text, in the same order: this is what lets the formatting below
    // pair them with the blocks.
    std::vector<Mark> marks;
    for (const desk::MessageRowLayout& row : m_msgLayout.Rows) {
        for (std::size_t i = 0; i < row.Lines.size(); ++i) {
            if (!text.empty()) text += "\r\n";
            if (row.Headline) {
                text += row.Lines[i];
                marks.push_back({true, 0});
                continue;
            }
            // With labels of up to 8 characters the column is 9: "Data" becomes "Data:" and four
            // blanks, and the lines that follow it get nine blanks, so the texts line up.
            std::string lead = i == 0 ? row.Caption + ":" : std::string();
            lead.resize(static_cast<std::size_t>(column), ' ');
            text += lead + row.Lines[i];
            marks.push_back({false, i == 0 ? static_cast<int>(row.Caption.size()) + 1 : 0});
        }
    }
    m_noEvents = true;
    TextMsg.SetText(text);
    m_noEvents = false;
    // Plain text first, whatever the last layout left; then the headlines
    // centred in blue over the rows, and the labels in bold.
    {
        QTextCursor all(edit->document());
        all.select(QTextCursor::Document);
        all.setCharFormat(QTextCharFormat());
        all.setBlockFormat(QTextBlockFormat());
    }
    QTextBlock block = edit->document()->begin();
    // Both ends are tested, because the editor and not the marks decides how many blocks there
    // are.
    for (std::size_t n = 0; n < marks.size() && block.isValid(); ++n, block = block.next()) {
        QTextCursor cursor(block);
        if (marks[n].headline) {
            QTextBlockFormat centred = block.blockFormat();
            centred.setAlignment(Qt::AlignHCenter);
            cursor.setBlockFormat(centred);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat blue;
            blue.setForeground(QColor(0, 0, 0xFF));
            blue.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(blue);
        } else if (marks[n].labelLength > 0) {
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, marks[n].labelLength);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(bold);
        }
    }
    // Back to the first line, with a plain format at the cursor, so that the start of a long text
    // is what shows.
    edit->moveCursor(QTextCursor::Start);
    edit->setCurrentCharFormat(QTextCharFormat());
    IgnoreErrors([&] { edit->verticalScrollBar()->setValue(0); });
    // As high as the rows shown: all of them, or those before the limit.
    const double margins = 2 * edit->document()->documentMargin();
    const double document = edit->document()->size().height() - margins;
    // The share of visible lines is taken from the document's height: 4 of 10 lines in 160 give
    // 64, plus the margins. With no lines the full height is used, which avoids a division by
    // zero.
    const double shown =
        margins + (m_msgLayout.TotalLines > 0
                       ? document * m_msgLayout.VisibleLines / m_msgLayout.TotalLines
                       : document);
    // No messages means no area at all, not an empty frame.
    m_msgHeight = m_messages.Empty() ? 0 : std::ceil(shown) + 2 * edit->frameWidth() + 2;
}

double Loan::MessageAreaHeight() const {
    return m_msgHeight;
}

void Loan::SetCaption(const std::string& caption) {
    forms::Form::SetCaption(caption);
}

// Works as a switch: a row holding an issue is cleared, an empty one opens the picker, and only a
// PromptResult of 1 stores the year and number chosen. Nothing happens while the desk is busy,
// outside the slip or for a row without a box.
void Loan::PickIssue(int row) {
    if (Busy() || row < 0 || m_desk->PanelTag() != "SCHEDA") return;
    forms::TextBox* box = BoxOf("ISSUE" + std::to_string(row));
    if (!box) return;
    const std::string period = vb::UCase(m_desk->Vars().Period);
    Guarded([&] {
        // Errors are caught here, inside the guard, so that after showing one the box and its
        // button are still brought in line with what the desk holds.
        try {
            // A row that shows an issue is emptied instead; its note stays.
            if (!m_desk->Vars().ANNOSER(row).empty()) {
                m_desk->ClearIssue(row);
            } else {
                auto picker = std::make_shared<FrmDays>();
                picker->Period = period;
                picker->Show(1);
                if (picker->PromptResult == 1) m_desk->SetIssue(row, picker->MyYear, picker->MyNum);
                IgnoreErrors([&] { CloseForm(*picker, true); });
            }
        } catch (...) {
            ErrSaveCurrent("CmdSerial_Click");
            ShowError();
        }
        // The box shows the desk's text, not something typed, so BoxChanged is kept out of it.
        m_noEvents = true;
        box->SetText(m_desk->Vars().MESSASER(row));
        m_noEvents = false;
        CaptionIssueButton(row);
        // The note of the same row is next.
        if (forms::TextBox* note = BoxOf("ISSUENOTE" + std::to_string(row)))
            IgnoreErrors([&] {
                if (note->Widget()->focusPolicy() == Qt::NoFocus) return;
                note->SetFocus();
                note->Widget()->setFocus(Qt::OtherFocusReason);
                SelectWhole(*note);
            });
    });
}

void Loan::CaptionIssueButton(int row) {
    // BoxChanged calls this for yearly serials too, which are given no buttons, so the row may
    // have none.
    if (row < 0 || row >= CmdSerial.Count()) return;
    // The same test as in PickIssue, so the caption names what the next press does.
    CmdSerial(row).SetCaption(m_desk->Vars().ANNOSER(row).empty() ? "NUMERO" : "CANCELLA");
}

// Needs the roles set by ShowBoxes. All buttons are hidden first, which is the whole result for a
// slip whose issues are not picked.
void Loan::LayoutIssueButtons(bool picked, bool enabled) {
    for (int i = 0; i < CmdSerial.Count(); ++i)
        CmdSerial(i).SetVisible(false);
    if (!picked) return;
    for (int row = 0; row < 3; ++row) {
        forms::TextBox* box = BoxOf("ISSUE" + std::to_string(row));
        // Issue rows are numbered without gaps, so the first one missing ends the search.
        if (!box) break;
        while (CmdSerial.Count() <= row)
            CmdSerial.Load(CmdSerial.Count());
        forms::CommandButton& b = CmdSerial(row);
        // A press leaves the focus where it was; PickIssue then decides where it goes.
        b.Widget()->setFocusPolicy(Qt::NoFocus);
        // The issue's label, then its button beside it.
        const double width = std::min(box->Width(), 260.0);
        // A box 500 wide is cut to 260 and one of 200 stays as it is; the button follows one
        // margin to its right.
        box->Move(box->Left(), box->Top(), width, box->Height());
        b.Move(box->Left() + width + Margin, box->Top(), 110, RowHeight);
        CaptionIssueButton(row);
        b.SetEnabled(enabled);
        b.SetVisible(true);
        b.ZOrder(0);
    }
}

// The text on screen comes first; the desk's stored note answers when the panel shows no note box
// for the row.
std::string Loan::IssueNote(int row) {
    if (forms::TextBox* note = BoxOf("ISSUENOTE" + std::to_string(row))) return note->Text();
    return m_desk->Vars().NOTESER(row);
}

} // namespace kora
