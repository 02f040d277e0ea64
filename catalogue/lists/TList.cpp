/*
 * Shows a record set as a scrolling list with a header, scroll buttons and a command bar. The form
 * handles controls and events, while m_engine keeps the page, the current row and the last change,
 * and reads through m_source. The first resize after loading runs Init, which opens or adopts the
 * set; after that, events go to the engine and ShowPage copies its state to the list box.
 * m_noEvents and m_showing keep handlers from running while the form itself is at work.
 */
#include "catalogue/lists/TList.h"

#include "catalogue/lists/DbObjListSource.h"
#include "catalogue/lists/DuplicateSearch.h"
#include "catalogue/lists/ListResults.h"
#include "catalogue/lists/QueryTemplate.h"
#include "circulation/engine/Passwords.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "common/windows/ChildWindows.h"
#include "data/access/DbObj.h"
#include "platform/forms/Application.h"
#include "platform/forms/Font.h"
#include "platform/vb/Error.h"
#include "shell/OptionWindows.h"
#include "shell/Station.h"

#include <algorithm>

namespace kora::lists {

namespace {

constexpr int DeleteKey = 46;
constexpr std::int32_t Cyan = forms::RGB(0, 255, 255);
const char* const ButtonCaptions[6] = {"|<", "<<", "<", ">", ">>", ">|"};
constexpr int F3 = 114, F12 = 123;
constexpr int CmdDetails = 0, CmdFind = 1, CmdClose = 2, CmdDelete = 3, CmdNew = 6;
// The bar left to right: index and caption. The links and totals buttons
// stay hidden until their commands exist.
const struct {
    int index;
    const char* caption;
} BarButtons[] = {{0, "&Dettagli"}, {6, "&Nuovo"}, {3, "&Elimina"}, {1, "&Trova"},
                  {4, "M&ostra"},   {5, "Tutt&i"}, {7, "Tota&li"},  {2, "Chi&udi"}};

forms::Font ListFont() {
    forms::Font font;
    font.name = "Courier New";
    font.size = 9;
    return font;
}

// Always gives at least one part: "A|B" gives two, and empty text gives one empty part.
std::vector<std::string> SplitColumns(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = text.find('|', at);
        if (bar == std::string::npos) {
            parts.push_back(text.substr(at));
            return parts;
        }
        parts.push_back(text.substr(at, bar - at));
        at = bar + 1;
    }
}

} // namespace

// Builds and wires the controls but opens no data, because the opener still has to set the
// properties that Init reads.
TList::TList(DbObj* db) : forms::Form("TList"), m_db(db) {
    SetMdiChild(true);
    SetKeyPreview(true);
    SetCaption("Elenco");
    Move(0, 0, 9600, 6000);
    M_Order.SetCaption("&Ordina");
    M_Order.SetVisible(false);
    M_Elements.SetCaption("Elementi:");
    M_Sel.SetCaption("Selezionati:");
    PictureHeader.SetBackColor(Cyan);
    List1.SetFont(ListFont());
    LabelHeader(0).SetFont(ListFont());
    LabelHeader(0).SetBackColor(Cyan);
    for (int i = 0; i < 6; ++i) {
        if (i > 0) ListButt.Load(i);
        ListButt(i).SetCaption(ButtonCaptions[i]);
        ListButt(i).SetVisible(true);
    }
    ListButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            // m_engine is empty until Init or SetSource has run, so the handlers test it before
            // using it.
            if (m_noEvents || !m_engine) return;
            try {
                m_engine->PressScrollButton(b.Index());
                ShowPage();
            } catch (const std::exception& e) {
                Report(e);
            }
            List1.SetFocus();
        };
    });
    List1.OnClick = [this] {
        // m_showing is set while ShowPage selects a row, so that selection is not taken for a
        // click by the operator.
        if (m_noEvents || !m_engine || m_showing) return;
        try {
            m_engine->ClickRow(List1.ListIndex());
        } catch (const std::exception& e) {
            Report(e);
        }
    };
    // Element 0 is already there; the other seven are loaded before the table below gives them
    // captions.
    for (int i = 1; i < 8; ++i)
        Command1.Load(i);
    for (const auto& b : BarButtons) {
        Command1(b.index).SetCaption(b.caption);
        Command1(b.index).SetVisible(b.index != 4 && b.index != 5 && b.index != 7);
    }
    Command1.Wire(
        [this](forms::CommandButton& b) { b.OnClick = [this, &b] { Command1_Click(b.Index()); }; });
    CommLabel.SetVisible(false);
    // Lets other code drive the list by writing a verb into this hidden label's caption.
    CommLabel.OnChange = [this] { LinkLabel(CommLabel.Caption()); };
}

TList::~TList() = default;

// The engine is built on *m_source, so the two have to be replaced together. Init finds a source
// in place and opens nothing, and m_setGiven keeps Form_Unload from closing a set that this form
// did not open.
void TList::SetSource(std::unique_ptr<ListSource> source) {
    m_source = std::move(source);
    m_engine = std::make_unique<ListEngine>(*m_source);
    m_engine->OnBeep = [] { forms::Beep(); };
    m_setGiven = true;
}

void TList::Report(const std::exception& e) {
    if (const auto* error = dynamic_cast<const vb::Error*>(&e))
        ShowMessage(error->Description(), mb::Critical);
    else
        ShowMessage(e.what(), mb::Critical);
}

void TList::Form_Load() {
    if (MyID.empty()) MyID = std::to_string(UniqueTick());
    // BuildHeader and DoResize measure with the form's font, so it has to match the list's before
    // the first layout.
    SetFont(ListFont());
}

void TList::Init() {
    // Set before the work starts, so that an Init that fails is reported once and not tried again
    // at each resize.
    m_initDone = true;
    if (!m_source && m_db) {
        if (SetName.empty()) SetName = Origine;
        std::transform(SetName.begin(), SetName.end(), SetName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // An empty MySet means the form opens the set itself and closes it in Form_Unload. A name
        // set by the opener marks a set that is only borrowed.
        if (MySet.empty()) {
            MySet = m_db->OpenRecordset(MyID, Origine, static_cast<std::int16_t>(tipo), Indice,
                                        false, SetName, OptName);
        } else {
            m_setGiven = true;
        }
        m_source = std::make_unique<DbObjListSource>(*m_db, MySet);
        m_engine = std::make_unique<ListEngine>(*m_source);
        m_engine->OnBeep = [] { forms::Beep(); };
    }
    if (!m_engine) return;
    // The position of a borrowed set is kept so that the Close command can give it back unchanged.
    if (m_db && m_setGiven && !MySet.empty()) m_savedBookmark = m_db->BookMark(MySet);
    // A list opened as a query result is read only; the flags are read by EnabledButtons.
    if (Tag() == "QUERY") NoDelete = NoEditable = NoInser = true;
    BuildHeader();
    EnabledButtons();
}

// Places one label per column. Widths are character counts times the width of "M", which lines up
// with the rows because the list font has a fixed pitch. The "|" is put back on all but the last
// caption and is counted in its width.
void TList::BuildHeader() {
    const std::vector<std::string> columns = SplitColumns(m_engine->Header());
    const double charWidth = TextWidth("M");
    double left = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (i >= LabelHeader.Count()) LabelHeader.Load(i);
        forms::Label& label = LabelHeader(i);
        const std::string caption =
            columns[i] + (i + 1 < static_cast<int>(columns.size()) ? "|" : "");
        label.SetCaption(caption);
        const double width = charWidth * static_cast<double>(caption.size());
        label.Move(left, 0, width, TextHeight("M") + 30);
        label.SetVisible(true);
        // The first header stands above the mark; the others are list columns.
        label.OnDblClick = [this, i] {
            if (m_noEvents || !m_engine || i == 0) return;
            try {
                // Label 0 belongs to the mark, so label 1 sorts list column 0.
                m_engine->SortByColumn(i - 1);
                ShowPage();
            } catch (const std::exception& e) {
                Report(e);
            }
        };
        left += width;
    }
}

// Lays out the controls and derives the page size from the result. The first pass also runs Init,
// since the engine needs a row count before it can load a page.
void TList::DoResize() {
    // The opener sets the properties between construction and Load.
    if (m_noResize || !IsLoaded()) return;
    const double buttons = 450;
    const double barHeight = 450;
    const double headerHeight = TextHeight("M") + 60;
    const double listHeight = std::max(0.0, ScaleHeight() - barHeight);
    PicButts.Move(0, listHeight, ScaleWidth(), barHeight);
    {
        double left = 60;
        for (const auto& b : BarButtons) {
            // Hidden buttons take no space, so the visible ones close up.
            if (!Command1(b.index).Visible()) continue;
            Command1(b.index).Move(left, 45, 1200, barHeight - 90);
            left += 1260;
        }
    }
    PictureList.Move(0, 0, std::max(0.0, ScaleWidth() - buttons), listHeight);
    PictureHeader.Move(0, 0, PictureList.Width(), headerHeight);
    List1.Move(0, headerHeight, PictureList.Width(), std::max(0.0, listHeight - headerHeight));
    ScrollPanel.Move(PictureList.Width(), 0, buttons, listHeight);
    // At a listHeight of 5000 the buttons are 600 high: the first three start at 0, 600 and 1200,
    // the last three at 3200, 3800 and 4400. Below 3600 each takes a sixth and the six fill the
    // panel exactly.
    const double buttonHeight = std::min(600.0, listHeight / 6);
    for (int i = 0; i < 6; ++i) {
        // Row and page moves stand together in the middle of the panel.
        const double top = i < 3 ? i * buttonHeight : listHeight - (6 - i) * buttonHeight;
        ListButt(i).Move(0, top, buttons, buttonHeight);
    }
    if (!m_initDone) {
        try {
            Init();
        } catch (const std::exception& e) {
            Report(e);
        }
    }
    if (!m_engine) return;
    const int itemHeight = std::max(1, List1.ItemHeightPixels());
    // The borders take a few pixels; a row cut at the bottom is no row.
    const int rows =
        (static_cast<int>(List1.Height() / forms::Screen::TwipsPerPixelY()) - 4) / itemHeight;
    // The records are read again only if the number of rows changed or the page is still empty, so
    // a change of width alone costs no reload.
    if (rows != m_engine->PageRows() || m_engine->Rows().empty()) {
        m_engine->SetPageRows(rows);
        try {
            m_engine->LoadRecs(PageAction::Current);
            ShowPage();
        } catch (const std::exception& e) {
            Report(e);
        }
    }
}

void TList::Form_Resize() {
    DoResize();
}

// Brings the list box in line with the engine. It relies on the box still showing the page from
// before the last change, so it has to be called after each engine action that alters the page.
void TList::ShowPage() {
    if (!m_engine) return;
    m_showing = true;
    const auto& rows = m_engine->Rows();
    // A one-row scroll changes two lines of the list box, not the page.
    switch (m_engine->LastChange()) {
    case PageChange::None:
        break;
    case PageChange::RowAtTop:
        // One row leaves and one enters, so the box keeps its length and its indexes still match
        // the engine's rows.
        List1.RemoveItem(List1.ListCount() - 1);
        List1.AddItem(rows.front(), 0);
        break;
    case PageChange::RowAtBottom:
        List1.RemoveItem(0);
        List1.AddItem(rows.back());
        break;
    case PageChange::OneRow:
        List1.SetList(m_engine->LastChangedRow(), rows[m_engine->LastChangedRow()]);
        break;
    case PageChange::Whole:
        // Drawing is held back while the page is refilled, so the rows do not appear one by one.
        List1.SetRedraw(false);
        List1.Clear();
        for (const std::string& row : rows)
            List1.AddItem(row);
        List1.SetRedraw(true);
        break;
    }
    // A negative current row, or one beyond the box, selects nothing.
    if (m_engine->CurrentRow() >= 0 && m_engine->CurrentRow() < List1.ListCount())
        List1.SetListIndex(m_engine->CurrentRow());
    m_showing = false;
    ShowCounters();
    EnabledButtons();
}

void TList::ShowCounters() {
    M_Elements.SetCaption(m_engine->ElementsCaption());
    M_Sel.SetCaption(m_engine->SelectedCaption());
}

void TList::DoActivate() {
    if (m_firstShow) {
        m_firstShow = false;
        if (!MyCaption.empty()) SetCaption(MyCaption);
        if (m_keyDown != 0) {
            // Copied to a local because Form_KeyDown sets its argument to 0 when it uses the key;
            // the member is cleared first so the key is played once.
            int key = m_keyDown;
            m_keyDown = 0;
            Form_KeyDown(key, 0);
        }
    }
    List1.SetFocus();
}

void TList::Form_Activate() {
    if (m_noEvents) return;
    DoActivate();
}

void TList::DeleteItems() {
    if (!m_db || !m_engine) return;
    try {
        // The set is moved to the highlighted row first, because the deletion works on the set and
        // knows nothing of the list box.
        if (m_engine->CurrentRow() >= 0)
            m_source->BookMarkLSet(static_cast<std::int16_t>(m_engine->CurrentRow()));
        // The qualifier is needed: inside the class the plain name would find this method.
        const DeleteOutcome outcome = lists::DeleteItems(*m_db, {MySet, MyID, SetName}, KeyTables);
        // Nothing was changed, so the page can stay as it is.
        if (outcome == DeleteOutcome::Declined) return;
        m_engine->LoadRecs(PageAction::Current);
        ShowPage();
    } catch (const std::exception& e) {
        Report(e);
    }
}

// Setting keyCode to 0 marks the key as used. The form's own keys are tested first and the rest
// are offered to the engine.
void TList::Form_KeyDown(int& keyCode, int shift) {
    if (m_noEvents || !m_engine) return;
    if (keyCode == F3 && (shift & 3) != 0 && m_db) {
        keyCode = 0;
        // Shift with F3 searches for duplicates, Ctrl with F3 also asks for their removal; with
        // both held, Ctrl decides.
        const bool remove = (shift & 2) != 0;
        try {
            if (m_engine->CurrentRow() >= 0)
                m_source->BookMarkLSet(static_cast<std::int16_t>(m_engine->CurrentRow()));
            // Keeps this form's handlers quiet during the search; the catch branch clears the flag
            // too, or the list would stay deaf after an error.
            m_noEvents = true;
            FindDuplicates(*m_db, {MySet, MyID, Indice, remove});
            m_noEvents = false;
            m_engine->SetCurrentRow(0);
            m_engine->LoadRecs(PageAction::Current);
            ShowPage();
        } catch (const std::exception& e) {
            m_noEvents = false;
            Report(e);
        }
        return;
    }
    if (keyCode == F12 && (shift & 1) != 0) {
        keyCode = 0;
        LiftRestrictions();
        return;
    }
    if (keyCode == DeleteKey && shift == 0) {
        keyCode = 0;
        // Asking the button's state makes the key obey the same restrictions as the mouse.
        if (Command1(CmdDelete).Enabled()) Command1_Click(CmdDelete);
        return;
    }
    try {
        if (m_engine->KeyDown(keyCode, shift)) {
            keyCode = 0;
            ShowPage();
        }
    } catch (const std::exception& e) {
        keyCode = 0;
        Report(e);
    }
}

void TList::LinkLabel(const std::string& verb) {
    if (!m_engine) return;
    try {
        // The engine sees the verb first, so the names below count only when it does not take
        // them. A verb that nobody knows is ignored.
        if (m_engine->KeyVerb(verb)) {
            ShowPage();
        } else if (verb == "REFRESH") {
            m_engine->LoadRecs(PageAction::Again);
            ShowPage();
        } else if (verb == "CURRENT") {
            m_engine->LoadRecs(PageAction::Current);
            ShowPage();
        } else if (verb == "SETORDER") {
            SetOrderMark();
        } else if (verb.rfind("GETFIELD,", 0) == 0) {
            // "GETFIELD," has nine characters, so the field name starts at position 9.
            if (m_db) SharedVariantResult() = m_db->FieldValue(MySet, verb.substr(9));
        } else if (verb == "GETORIGINE") {
            // Expanded for the current record alone, even if others are selected. Without a
            // database the template is handed back unexpanded.
            SharedResultText() = m_db ? SetQuery(*m_db, MySet, LastSQL, false, true) : LastSQL;
        } else if (verb == "HIDEOBJECTS") {
            PictureList.SetVisible(false);
            ScrollPanel.SetVisible(false);
        }
    } catch (const std::exception& e) {
        Report(e);
    }
}

void TList::EnabledButtons() {
    const std::int32_t records = m_source ? m_source->RecordCount() : 0;
    Command1(CmdDetails).SetEnabled(records > 0);
    Command1(CmdNew).SetEnabled(!NoInser && !NoEditable);
    // NoEmpty protects the last record: deleting is allowed with two records and barred with one.
    Command1(CmdDelete).SetEnabled(records > 0 && !NoDelete && !(NoEmpty && records < 2));
    Command1(CmdFind).SetEnabled(records > 0);
}

void TList::LiftRestrictions() {
    // The code is the station's configured one (a salted hash in the
    // application INI); its use is logged there. There is no built-in code.
    const bool refused = AskPassword(
        [](const std::string& typed) { return shell::IsOperatorAccessCode(typed, AppProfile()); },
        1);
    if (refused) return;
    // All four flags fall together, including those that Init set for a query list, and they stay
    // down for this window.
    NoEmpty = NoDelete = NoEditable = NoInser = false;
    EnabledButtons();
}

void TList::SetOrderMark() {
    if (!m_source) return;
    try {
        const std::string order = BareFieldName(m_source->Order());
        // Indice follows the set's order so that FindInList and the duplicate search use the field
        // the list is now sorted by. A failure leaves it as it was.
        if (tipo == 1) Indice = order;
    } catch (...) {
    }
}

void TList::Command1_Click(int index) {
    if (m_noEvents || !m_engine) return;
    try {
        // The commands act on the set's current record, so the highlighted row is made current
        // first. Close is left out because it puts the set back elsewhere.
        if (index != CmdClose && m_engine->CurrentRow() >= 0)
            m_source->BookMarkLSet(static_cast<std::int16_t>(m_engine->CurrentRow()));
        switch (index) {
        case CmdDetails:
            OpenRecord(false);
            return;
        case CmdNew:
            OpenRecord(true);
            return;
        case CmdDelete:
            DeleteItems();
            break;
        case CmdFind:
            FindInList();
            break;
        case CmdClose:
            if (m_db && !m_savedBookmark.IsNull()) {
                // A bookmark that is no longer valid must not keep the window open, so the failure
                // is swallowed and Unload still runs.
                try {
                    m_db->BookMark(MySet, m_savedBookmark);
                } catch (...) {
                }
            }
            Unload();
            return;
        default:
            break;
        }
    } catch (const std::exception& e) {
        Report(e);
    }
    // Reached after deleting, searching or an error. The commands that open or unload a window
    // return earlier and do not pull the focus back to the list.
    EnabledButtons();
    if (IsLoaded()) List1.SetFocus();
}

void TList::OpenRecord(bool newRecord) {
    // The record editor is the shell's to create; it opens over this set.
    shell::OptionRequest request;
    request.Kind = shell::KindRecGrid;
    request.Origine = Origine;
    request.tipo = tipo;
    request.Indice = Indice;
    request.SetName = SetName;
    request.OptName = OptName;
    request.MyCaption = MyCaption;
    shell::OptionWindow made = shell::CreateOptionWindow(request);
    if (!made.Window) return;
    if (auto* record = dynamic_cast<ChildWindow*>(made.Window.get())) {
        record->SetFatherForm(this);
        // 45 is the Insert key: the editor is told through a key that it should begin a new
        // record.
        record->SetKeyDown(newRecord ? 45 : -32000);
    }
    // Kept so that Form_Unload can close the editor with the list; it is dropped again if
    // ShowChild reports anything but 0.
    m_child = made.Window;
    FormRef child = m_child;
    if (ShowChild(child, 1) != 0) m_child.reset();
}

void TList::FindInList() {
    // The search needs an index to seek on, so it does nothing unless tipo is 1 and Indice names
    // one.
    if (!m_db || tipo != 1 || Indice.empty()) return;
    std::string answer;
    if (InputText("Posizionamento su " + Capitalize(Indice), Caption(), "", 100, answer) != 1 ||
        answer.empty())
        return;
    // A true result means nothing was found. With ">=" the answer may be just the beginning of a
    // key: the set then stops at the first key not below it.
    if (m_db->RsSeek(MySet, {answer}, ">=")) {
        forms::Beep();
        return;
    }
    m_engine->LoadRecs(PageAction::Reordered);
    ShowPage();
}

void TList::Form_Unload(int& cancel) {
    (void)cancel;
    // Set first, because closing the child can activate this form again while it is being taken
    // down.
    m_noEvents = true;
    if (m_child) {
        FormRef child = m_child;
        CloseForm(child, true);
        m_child.reset();
    }
    // Runs after the child is closed, since the editor was opened over this set. A borrowed set
    // stays open for its owner.
    if (m_db && !m_setGiven && !MySet.empty()) m_db->CloseRecordset(MySet);
}

} // namespace kora::lists
