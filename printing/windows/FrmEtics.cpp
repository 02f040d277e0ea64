/*
 * Runs the label dialog: the constructor cuts the setup into inventory parts and lays out two
 * tabs, SelectTab refills the chosen page, and ConfirmClick prints labels or cards depending on
 * the tab. m_steps lists the boxes of the current page in keyboard order and m_step is the place
 * in it, kept up to date by the focus handlers and the arrow keys. Inventory boxes stand in the
 * reverse order of m_parts, so code that goes from one to the other has to turn the index round.
 */
#include "printing/windows/FrmEtics.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

constexpr int KeyUp = 38;
constexpr int KeyDown = 40;
constexpr double RowHeight = 390;

// Gives at least one element, even for an empty text, so callers may use the first one unchecked.
// The separator must not be empty, or the search would never move on.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    return out;
}

// Reads the leading number; an empty box or one without a number gives 0.
std::int64_t NumberIn(const forms::TextBox& box) {
    return static_cast<std::int64_t>(vb::Val(box.Text()));
}

} // namespace

FrmEtics::FrmEtics(LabelSetup setup) : forms::Form("FrmEtics"), m_setup(std::move(setup)) {
    SetCaption("Stampa etichette");
    SetKeyPreview(true);
    // A line holds label, default and length, separated by tabs: "Serie\tA\t2" gives the label
    // "Serie", the default "A" and length 2. A missing default is empty and a missing length is 0.
    for (const std::string& line : Split(m_setup.PartsInv, "\r\n")) {
        if (line.empty()) continue;
        const std::vector<std::string> f = Split(line, "\t");
        Part p;
        p.Label = f[0];
        p.Default = f.size() > 1 ? f[1] : std::string();
        p.Length = f.size() > 2 ? static_cast<int>(vb::Val(f[2])) : 0;
        m_parts.push_back(p);
    }
    // The four extra rows are the final number, the copies and the two shelf mark lines. Three
    // parts give 7 * 390 + 240 = 2970, which also leaves room for the three rows of the card page.
    const double pageHeight =
        RowHeight * static_cast<double>(std::max<std::size_t>(m_parts.size() + 4, 3)) + 240;
    Move(0, 0, 5400, pageHeight + 1500);
    Tabs.SetTabs(2);
    Tabs.SetTabCaption(0, "Inventari");
    Tabs.SetTabCaption(1, "Tessere");
    Tabs.Move(120, 120, 5040, 360);
    Tabs.OnTabClick = [this](int) { SelectTab(Tabs.Tab()); };
    InvPage.Move(120, 480, 5040, pageHeight);
    CodePage.Move(120, 480, 5040, pageHeight);
    Tabs.PlaceOnTab(0, InvPage);
    Tabs.PlaceOnTab(1, CodePage);
    InvFinalLabel.SetCaption("Numero finale");
    InvCopiesLabel.SetCaption("Copie");
    Text1Label.SetCaption("Coll. riga 1");
    Text2Label.SetCaption("Coll. riga 2");
    CodeLabel.SetCaption("Codice");
    CodeFinalLabel.SetCaption("Numero finale");
    CodeCopiesLabel.SetCaption("Copie");
    for (int i = 0; i < 3; ++i) {
        forms::Label* labels[] = {&CodeLabel, &CodeFinalLabel, &CodeCopiesLabel};
        forms::TextBox* boxes[] = {&CodeBox, &CodeFinal, &CodeCopies};
        labels[i]->Move(120, 240 + i * RowHeight, 1500, 285);
        boxes[i]->Move(1700, 210 + i * RowHeight, 2000, 315);
    }
    // Keeps m_step on the box that has the focus, however it got there, so that the arrow keys go
    // on from a box chosen with the mouse.
    auto track = [this](forms::TextBox& box) {
        box.OnGotFocus = [this, &box] {
            for (std::size_t i = 0; i < m_steps.size(); ++i)
                if (m_steps[i] == &box) m_step = static_cast<int>(i);
        };
    };
    InvBox.Wire(track);
    for (forms::TextBox* box :
         {&InvFinal, &InvCopies, &Text1, &Text2, &CodeBox, &CodeFinal, &CodeCopies})
        track(*box);
    const double bar = 480 + pageHeight + 180;
    Confirm.SetCaption("&Conferma");
    Confirm.SetDefault(true);
    Confirm.Move(1200, bar, 1300, 420);
    Confirm.OnClick = [this] { ConfirmClick(); };
    CancelButton.SetCaption("Ann&ulla");
    CancelButton.SetCancel(true);
    CancelButton.Move(2800, bar, 1300, 420);
    CancelButton.OnClick = [this] { Unload(); };
}

void FrmEtics::Form_Activate() {
    // Only the first activation sets the page up; doing it again when the dialog regains control
    // would wipe what was typed.
    if (!m_firstActivation) return;
    m_firstActivation = false;
    Tabs.SetTab(0);
    SelectTab(0);
}

// Changing tab rebuilds the page, so its boxes go back to their defaults. The build also replaces
// m_steps, which is why m_step starts again at 0 afterwards.
void FrmEtics::SelectTab(int tab) {
    InvPage.SetVisible(tab == 0);
    CodePage.SetVisible(tab == 1);
    if (tab == 0)
        BuildInventories();
    else
        BuildCodes();
    m_step = 0;
    if (!m_steps.empty() && m_steps.front()->Visible()) m_steps.front()->SetFocus();
}

void FrmEtics::BuildInventories() {
    // Element 0 stays loaded and is reused below; the others go from the highest index down.
    for (int i = InvBox.UBound(); i > 0; --i) {
        InvBox.Unload(i);
        InvLabel.Unload(i);
    }
    // The list still points to the boxes just unloaded, so it has to be emptied before anything
    // uses it.
    m_steps.clear();
    // From the last part (the running number, which also takes a whole
    // inventory typed or scanned) to the first.
    const int count = static_cast<int>(m_parts.size());
    for (int i = 0; i < count; ++i) {
        // With three parts, box 0 shows m_parts[2] and box 2 shows m_parts[0].
        const Part& part = m_parts[static_cast<std::size_t>(count - 1 - i)];
        forms::TextBox& box = i == 0 ? InvBox(0) : InvBox.Load(i);
        forms::Label& label = i == 0 ? InvLabel(0) : InvLabel.Load(i);
        // Only the first word of the part's label is shown.
        label.SetCaption(Split(vb::Trim(part.Label), " ").front());
        label.Move(120, 240 + i * RowHeight, 1500, 285);
        box.Move(1700, 210 + i * RowHeight, 2000, 315);
        // The first box must take a whole inventory, not just the running number; the others are
        // held to their own part.
        box.SetMaxLength(i == 0 ? m_setup.InventoryLength : part.Length);
        box.SetText(part.Default);
        label.SetVisible(true);
        box.SetVisible(true);
        m_steps.push_back(&box);
    }
    // Without parts the loop above never reaches element 0, so it is hidden here.
    InvBox(0).SetVisible(count > 0);
    InvLabel(0).SetVisible(count > 0);
    InvFinal.SetMaxLength(m_parts.empty() ? 0 : m_parts.back().Length);
    forms::Label* labels[] = {&InvFinalLabel, &InvCopiesLabel, &Text1Label, &Text2Label};
    forms::TextBox* boxes[] = {&InvFinal, &InvCopies, &Text1, &Text2};
    // These four rows follow the parts: with three parts the first label is at 240 + 3 * 390 =
    // 1410.
    for (int i = 0; i < 4; ++i) {
        labels[i]->Move(120, 240 + (count + i) * RowHeight, 1500, 285);
        boxes[i]->Move(1700, 210 + (count + i) * RowHeight, i < 2 ? 2000 : 3200, 315);
        m_steps.push_back(boxes[i]);
    }
    InvFinal.SetText("");
    InvCopies.SetText("1");
    Text1.SetText("");
    Text2.SetText("");
}

void FrmEtics::BuildCodes() {
    CodeBox.SetMaxLength(m_setup.CodeLength);
    // The final number is typed without the sign: a code length of 8 and a sign of 2 characters
    // leave 6. A longer sign gives 0, not a negative length.
    CodeFinal.SetMaxLength(std::max(m_setup.CodeLength - static_cast<int>(m_setup.Sign.size()), 0));
    CodeBox.SetText("");
    CodeFinal.SetText("");
    CodeCopies.SetText("1");
    m_steps = {&CodeBox, &CodeFinal, &CodeCopies};
}

void FrmEtics::Form_KeyDown(int& keyCode, int shift) {
    // A key pressed with Shift, Ctrl or Alt is stored as 0, so its release will not move the
    // focus.
    m_keyDown = shift == 0 ? keyCode : 0;
}

void FrmEtics::Form_KeyUp(int& keyCode, int shift) {
    // Only a key pressed in this dialog, without Shift, Ctrl or Alt.
    const bool ours = keyCode == m_keyDown && shift == 0;
    // Forgotten at once, so that one press moves one step at most.
    m_keyDown = 0;
    if (!ours) return;
    if (keyCode == KeyUp) MoveStep(-1);
    if (keyCode == KeyDown) MoveStep(1);
}

void FrmEtics::MoveStep(int delta) {
    const int next = m_step + delta;
    // Stops at the first and last box and does not wrap round.
    if (next < 0 || next >= static_cast<int>(m_steps.size())) return;
    m_step = next;
    m_steps[static_cast<std::size_t>(next)]->SetFocus();
}

void FrmEtics::ConfirmClick() {
    BeginWait();
    try {
        if (Tabs.Tab() == 1)
            PrintCards();
        else
            PrintLabels();
    } catch (...) {
        // Kept for later, because the message has to wait until the dialog is usable again.
        ErrSaveCurrent("FrmEtics");
    }
    // The wait disabled the dialog: it ends before the focus goes back.
    EndWait();
    if (ErrState().SavedNumber != 0) ShowError(true);
    // The focus goes back to the box last used, unless the dialog has meanwhile been closed or
    // disabled.
    if (m_step >= 0 && m_step < static_cast<int>(m_steps.size()) && IsLoaded() && Enabled())
        m_steps[static_cast<std::size_t>(m_step)]->SetFocus();
}

void FrmEtics::PrintCards() {
    // Copies below one would print nothing: one is meant.
    const auto copies = static_cast<std::int32_t>(std::max<std::int64_t>(NumberIn(CodeCopies), 1));
    PrintCardRange(m_setup.Cards, CodeBox.Text(), NumberIn(CodeFinal), copies, m_setup.Sign,
                   m_setup.CodeLength);
}

// Collects the inventory parts in the order of m_parts, either by cutting up the first box or from
// the separate boxes, then prints the range with an optional catalogue lookup.
void FrmEtics::PrintLabels() {
    const int count = static_cast<int>(m_parts.size());
    std::vector<std::string> parts(m_parts.size());
    const std::string first = count > 0 ? InvBox(0).Text() : std::string();
    int composed = 0;
    for (const Part& p : m_parts)
        composed += p.Length;
    // A whole inventory, as long as the field or as the composed parts
    // (a scanned label), is cut into its parts.
    const int typed = static_cast<int>(first.size());
    // With lengths 2, 3 and 6, "AB001000123" has 11 characters and is cut into "AB", "001" and
    // "000123". The other part boxes are ignored in this case.
    if (count > 1 && (typed == m_setup.InventoryLength || typed == composed)) {
        std::size_t at = 0;
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            const std::size_t length =
                last ? std::string::npos
                     : static_cast<std::size_t>(m_parts[static_cast<std::size_t>(i)].Length);
            // The last part takes all that remains; a part that starts beyond the text is empty,
            // where substr would throw.
            parts[static_cast<std::size_t>(i)] = at < first.size() ? first.substr(at, length) : "";
            if (!last) at += length;
        }
    } else {
        // Typed part by part: box 0, the running number, goes to the last place.
        for (int i = 0; i < count; ++i)
            parts[static_cast<std::size_t>(count - 1 - i)] = InvBox(i).Text();
    }
    const auto copies = static_cast<std::int32_t>(std::max<std::int64_t>(NumberIn(InvCopies), 1));
    dao::DatabasePtr db;
    // Opened shared and read-only. Without a path db stays null, and the lookup passed on is
    // empty.
    if (!m_setup.DatabasePath.empty())
        db = dao::engine().OpenDatabase(m_setup.DatabasePath, false, true);
    ItemLookupHook lookup;
    // The lookup refers to db, so the database has to stay open until PrintLabelRange has
    // returned.
    if (db)
        lookup = [&db](const std::string& inventory) {
            return LookupCatalogueItem(*db, inventory);
        };
    try {
        PrintLabelRange(m_setup.Labels, parts, NumberIn(InvFinal), copies, Text1.Text(),
                        Text2.Text(), m_setup.FormatInv, lookup);
    } catch (...) {
        // Closed on failure as well, before the error goes on to ConfirmClick.
        if (db) db->Close();
        throw;
    }
    if (db) db->Close();
}

} // namespace kora
