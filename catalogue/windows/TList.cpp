#include "catalogue/windows/TList.h"

#include "catalogue/editor/SegnaGuide.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/VList.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include "catalogue/lists/DbObjListSource.h"
#include "catalogue/lists/DuplicateSearch.h"
#include "catalogue/lists/ListFusion.h"
#include "catalogue/lists/ListResults.h"
#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/lists/TestKTable.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "platform/forms/Application.h"
#include "platform/forms/Font.h"
#include "platform/vb/Error.h"
#include "printing/ListPrinting.h"
#include "printing/RecordLayerPrinting.h"

#include <algorithm>
#include <optional>

namespace kora::lists {

namespace {

constexpr std::int32_t Cyan = forms::RGB(0, 255, 255);
const char* const ButtonCaptions[6] = {"|<", "<<", "<", ">", ">>", ">|"};
constexpr int CmdDetails = 0, CmdFind = 1, CmdClose = 2, CmdDelete = 3, CmdNew = 6;
// The bar left to right: index and caption. The totals button stays hidden
// until its command exists.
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

TList::TList(DbObj* db, const char* formName) : forms::Form(formName), m_db(db) {
    SetMdiChild(true);
    SetKeyPreview(true);
    SetCaption("Elenco");
    Move(0, 0, 9600, 6000);
    M_Action.SetCaption("&Azioni");
    FindMenu.SetCaption("&Trova\tF3");
    FindMenu.OnClick = [this] { Command1_Click(CmdFind); };
    FindDup.SetCaption("Tro&va duplicazioni\tShift+F3");
    FindDup.OnClick = [this] { FindDuplicatesCommand(false); };
    RemoveDup.SetCaption("&Rimuove duplicazioni\tCtrl+F3");
    RemoveDup.OnClick = [this] { FindDuplicatesCommand(true); };
    O_Action(0).SetVisible(false);
    SetSelectionEntries(1);
    O_Action.Wire(
        [this](forms::Menu& m) { m.OnClick = [this, &m] { O_Action_Click(m.Index()); }; });
    MnuFusion.SetCaption("&Fonde/Sostituisce\tCtrl+F");
    MnuFusion.OnClick = [this] { Fusion(); };
    MnuPrint.SetCaption("Stam&pa lista\tCtrl+P");
    MnuPrint.OnClick = [this] { PrintRows(); };
    MnuIsbd.SetCaption("Scarico &Isbd\tCtrl+I");
    MnuIsbd.SetVisible(false);
    MnuIsbd.OnClick = [this] { MnuIsbd_Click(); };
    MnuClose.SetCaption("Chi&udi");
    MnuClose.OnClick = [this] { EscapeCommand(); };
    MnuInfo.SetCaption("&Informazioni");
    MnuActiveDb.SetCaption("&Nome Db");
    MnuActiveDb.OnClick = [this] { ShowDatabaseName(); };
    M_Login.SetCaption("&Login");
    M_Lock.SetCaption("&Blocca stazione");
    // The station lock belongs to databases that lend.
    M_Lock.SetVisible(false);
    for (forms::Menu* entry : {&M_Login, &M_Lock}) {
        const std::string verb = entry == &M_Login ? "LOGIN" : "LOCK";
        entry->OnClick = [this, verb] {
            if (MainWindowHost* main = MainWindowServices()) main->LinkLabel(verb);
            if (!m_unloading && IsLoaded()) List1.SetFocus();
        };
    }
    M_Order.SetCaption("&Ordina");
    M_Order.SetVisible(false);
    O_Order(0).SetCaption("&Naturale");
    O_Order.Wire([this](forms::Menu& m) { m.OnClick = [this, &m] { O_Order_Click(m.Index()); }; });
    BuildConfigMenu();
    M_Elements.SetCaption("Elementi:");
    M_Sel.SetCaption("Selezionati:");
    MnuProperties.SetCaption("Pr&opriet\xE0\tCtrl+O");
    MnuProperties.OnClick = [this] { MnuProperties_Click(); };
    PictureHeader.SetBackColor(Cyan);
    List1.SetFont(ListFont());
    LabelHeader(0).SetFont(ListFont());
    LabelHeader(0).SetBackColor(Cyan);
    PictureTotals.SetBackColor(Cyan);
    PictureTotals.SetVisible(false);
    LabelTotal(0).SetFont(ListFont());
    LabelTotal(0).SetBackColor(Cyan);
    for (int i = 0; i < 6; ++i) {
        if (i > 0) ListButt.Load(i);
        ListButt(i).SetCaption(ButtonCaptions[i]);
        ListButt(i).SetVisible(true);
    }
    ListButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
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
        if (m_noEvents || !m_engine || m_showing) return;
        try {
            m_engine->ClickRow(List1.ListIndex());
        } catch (const std::exception& e) {
            Report(e);
        }
    };
    for (int i = 1; i < 8; ++i)
        Command1.Load(i);
    for (const auto& b : BarButtons) {
        Command1(b.index).SetCaption(b.caption);
        Command1(b.index).SetVisible(b.index != 7);
        Command1(b.index).SetTag("-1");
    }
    Command1.Wire(
        [this](forms::CommandButton& b) { b.OnClick = [this, &b] { Command1_Click(b.Index()); }; });
    List1.OnMouseDown = [this](int button, int shift, double, double y) {
        ListMouseDown(button, shift, y);
    };
    List1.OnMouseMove = [this](int, int, double, double y) { m_pointerY = y; };
    List1.OnMouseUp = [this](int, int, double, double) {
        if (m_dragging) StopRepeat();
    };
    ScrollPanel.OnMouseDown = [this](int button, int, double, double y) {
        if (button == 1) PanelClick(y);
    };
    HScroll1.SetVisible(false);
    HScroll1.OnChange = [this] { PlaceColumns(); };
    HScroll1.OnScroll = [this] { PlaceColumns(); };
    RepeatTimer.SetEnabled(false);
    RepeatTimer.OnTimer = [this] { RepeatStep(); };
    List1.OnDblClick = [this] {
        // The window it opens takes the button's release.
        StopRepeat();
        if (!m_noEvents && m_engine) DefaultCommand();
    };
    m_mnuLink.SetCaption("Colle&gamenti");
    m_mnuLink.SetVisible(false);
    m_popUpAuto.SetCaption("PopUpAuto");
    m_popUpAuto.SetVisible(false);
    m_lnk.Wire([this](forms::Menu& m) { m.OnClick = [this, &m] { M_Lnk_Click(m.Index()); }; });
    m_auto.Wire([this](forms::Menu& m) { m.OnClick = [this, &m] { M_Auto_Click(m.Index()); }; });
    // Deleted lookup values leave the records that used them.
    KeyTables = [](DbObj& db, const DeleteRequest& r) {
        return TestKTable(db, r.MyID, r.MySet, r.SetName, std::string());
    };
    CommLabel.SetVisible(false);
    CommLabel.OnChange = [this] { LinkLabel(CommLabel.Caption()); };
}

TList::~TList() = default;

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
    SetFont(ListFont());
}

void TList::Init() {
    m_initDone = true;
    if (!m_source && m_db) {
        if (SetName.empty()) SetName = Origine;
        std::transform(SetName.begin(), SetName.end(), SetName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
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
    if (m_db && m_setGiven && !MySet.empty()) m_savedBookmark = m_db->BookMark(MySet);
    if (Tag() == "QUERY") NoDelete = NoEditable = NoInser = true;
    if (m_db && !MySet.empty()) {
        try {
            if (auto links = m_db->LTABLES(MySet)) m_links = *links;
        } catch (...) {
            ErrClear(true);
        }
    }
    LoadLinks(m_links);
    if (m_db && !MySet.empty()) {
        // The list columns, read with the header, set the totals flag.
        m_engine->Header();
        m_totals = (m_db->Flags(MySet) & 4) != 0;
    }
    Command1(7).SetVisible(m_totals);
    BuildOrderMenu();
    BuildHeader();
    // The download is the option's: its mask form ("<SetName>2") asks for it.
    if (OffersIsbd()) {
        MainWindowHost* main = MainWindowServices();
        MnuIsbd.SetVisible(main && !SetName.empty() && main->OptionIsbd(SetName + "2"));
    }
    AfterInit();
    EnabledButtons();
}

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
                HeaderSort(i - 1);
            } catch (const std::exception& e) {
                Report(e);
            }
        };
        if (m_totals) {
            if (i >= LabelTotal.Count()) LabelTotal.Load(i);
            forms::Label& total = LabelTotal(i);
            total.SetCaption(std::string(caption.size(), ' '));
            total.Move(left, 0, width, TextHeight("M") + 30);
            total.SetVisible(true);
        }
        left += width;
    }
    m_lineWidth = left + 60;
}

void TList::DoResize() {
    // The opener sets the properties between construction and Load.
    if (m_noResize || !IsLoaded()) return;
    // The set, its columns and its totals flag decide the layout.
    if (!m_initDone) {
        try {
            Init();
        } catch (const std::exception& e) {
            Report(e);
        }
    }
    m_laidOutWidth = ScaleWidth();
    m_laidOutHeight = ScaleHeight();
    const double buttons = 450;
    const double barHeight = 450;
    const double headerHeight = TextHeight("M") + 60;
    const double listHeight = std::max(0.0, ScaleHeight() - barHeight);
    PicButts.Move(0, listHeight, ScaleWidth(), barHeight);
    LayoutBar(ScaleWidth(), barHeight);
    const double inside = std::max(0.0, ScaleWidth() - buttons);
    PictureList.Move(0, 0, inside, listHeight);
    // Lines wider than the window scroll sideways under the bar.
    const bool wide = m_lineWidth > inside;
    const double barSize = wide ? 255 : 0;
    const double lineWidth = wide ? m_lineWidth : inside;
    PictureHeader.Move(0, 0, lineWidth, headerHeight);
    const double totalsHeight = m_totals ? headerHeight : 0;
    List1.Move(0, headerHeight, lineWidth,
               std::max(0.0, listHeight - barSize - headerHeight - totalsHeight));
    PictureTotals.SetVisible(m_totals);
    if (m_totals) PictureTotals.Move(0, headerHeight + List1.Height(), lineWidth, totalsHeight);
    HScroll1.SetVisible(wide);
    if (wide) {
        HScroll1.Move(0, listHeight - barSize, inside, barSize);
        const int max = std::max(0, static_cast<int>(m_lineWidth - inside - 60) / 10);
        const int large = std::max(1, std::min(max / 2, static_cast<int>(inside) / 20));
        HScroll1.SetMin(0);
        HScroll1.SetMax(max);
        HScroll1.SetLargeChange(large);
        HScroll1.SetSmallChange(std::max(1, large / 5));
        HScroll1.SetValue(0);
    }
    PlaceColumns();
    ScrollPanel.Move(PictureList.Width(), 0, buttons, listHeight);
    const double buttonHeight = std::min(600.0, listHeight / 6);
    for (int i = 0; i < 6; ++i) {
        // Row and page moves stand together in the middle of the panel.
        const double top = i < 3 ? i * buttonHeight : listHeight - (6 - i) * buttonHeight;
        ListButt(i).Move(0, top, buttons, buttonHeight);
    }
    if (!m_engine) return;
    const int itemHeight = std::max(1, List1.ItemHeightPixels());
    // The borders take a few pixels; a row cut at the bottom is no row.
    const int rows =
        (static_cast<int>(List1.Height() / forms::Screen::TwipsPerPixelY()) - 4) / itemHeight;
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

void TList::LayoutBar(double width, double barHeight) {
    (void)width;
    double left = 60;
    for (const auto& b : BarButtons) {
        if (!Command1(b.index).Visible()) continue;
        Command1(b.index).Move(left, 45, 1100, barHeight - 90);
        left += 1140;
    }
}

void TList::Form_Resize() {
    DoResize();
}

void TList::ShowPage() {
    if (!m_engine) return;
    m_showing = true;
    const auto& rows = m_engine->Rows();
    // A one-row scroll changes two lines of the list box, not the page.
    switch (m_engine->LastChange()) {
    case PageChange::None:
        break;
    case PageChange::RowAtTop:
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
        List1.SetRedraw(false);
        List1.Clear();
        for (const std::string& row : rows)
            List1.AddItem(row);
        List1.SetRedraw(true);
        break;
    }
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

void TList::OpenSegnaSet() {
    if (Tag() != "SEGNA" || !m_segnaSet.empty() || !m_db) return;
    try {
        m_segnaSet = m_db->OpenRecordset(MyID, SetName, 1, "SEGNATURA");
        m_segnaMask = m_db->MFIELDS(m_segnaSet);
        if (m_segnaMask) BindSegna(*m_db, m_segnaSet, *m_segnaMask);
    } catch (const std::exception& e) {
        Report(e);
    }
}

void TList::CloseSegnaSet() {
    if (m_segnaMask && IsSegnaBoundTo(*m_segnaMask)) ReleaseSegna();
    m_segnaMask.reset();
    if (m_db && !m_segnaSet.empty()) {
        try {
            m_db->CloseRecordset(m_segnaSet);
        } catch (...) {
            ErrClear(true);
        }
    }
    m_segnaSet.clear();
}

void TList::CheckSegna(const std::string& answer) {
    BeginWait();
    try {
        if (m_segnaSet.empty() || !m_segnaMask) vb::Raise(32000, "CheckSegna", "Guida non aperta");
        BindSegna(*m_db, m_segnaSet, *m_segnaMask);
        std::string typed = answer;
        const std::string normal = NormalizeSegna(typed);
        std::string checked = answer;
        std::int32_t unk = 0;
        const int result = Verify(checked, &unk);
        std::string lines;
        if (result == SegnaWrong) {
            lines = "COLLOCAZIONE " + checked + " ERRATA";
        } else if (result == SegnaIncomplete) {
            lines = "COLLOCAZIONE " + checked + " INCOMPLETA";
        } else {
            lines = "COLLOCAZIONE " + normal + " CORRETTA";
            if (result == SegnaReferral) lines += "\r\nFORMA ACCETTATA: " + checked;
            if (result == SegnaComplete || result == SegnaReferral)
                lines += "\r\nINTERVALLO: " + GetRangeFirst() + "-" + GetRangeLast();
        }
        if (unk != 0) m_db->ListFind(MySet, "UNK=" + std::to_string(unk));
        ShowMessage(lines);
        m_engine->LoadRecs(PageAction::Reordered);
        ShowPage();
    } catch (...) {
        ErrSaveCurrent("FindInList");
    }
    EndWait();
    ShowError(true);
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::DoActivate() {
    // The show left the hourglass on and the windows disabled: the list's
    // activation ends the wait and comes to the top.
    SetEnabled(true);
    EndWait();
    ZOrder(0);
    // Shown again without a new layout, the list puts back what the show
    // hid while it was being set up.
    PictureList.SetVisible(true);
    ScrollPanel.SetVisible(true);
    // Resized while a window it opened held its layout back: laid out anew,
    // so its buttons follow its edges.
    if (m_initDone && (ScaleWidth() != m_laidOutWidth || ScaleHeight() != m_laidOutHeight)) {
        const bool held = m_noResize;
        m_noResize = false;
        DoResize();
        m_noResize = held;
    }
    OpenSegnaSet();
    if (m_firstShow) {
        m_firstShow = false;
        if (!MyCaption.empty()) SetCaption(MyCaption);
        if (m_keyDown != 0) {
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
        if (m_engine->CurrentRow() >= 0)
            m_source->BookMarkLSet(static_cast<std::int16_t>(m_engine->CurrentRow()));
        DeleteRequest request{MySet, MyID, SetName, {}, nullptr};
        if (Tag() == "SEGNA" && m_segnaMask) {
            request.GuideSet = m_segnaSet;
            request.GuideMask = m_segnaMask.get();
        }
        const DeleteOutcome outcome = lists::DeleteItems(*m_db, request, KeyTables);
        if (outcome == DeleteOutcome::Declined) return;
        m_engine->LoadRecs(PageAction::Current);
        ShowPage();
    } catch (const std::exception& e) {
        Report(e);
    }
}

void TList::PlaceColumns() {
    const double left = HScroll1.Visible() ? -10.0 * HScroll1.Value() : 0.0;
    List1.Move(left, List1.Top(), List1.Width(), List1.Height());
    PictureHeader.Move(left, PictureHeader.Top(), PictureHeader.Width(), PictureHeader.Height());
    if (m_totals)
        PictureTotals.Move(left, PictureTotals.Top(), PictureTotals.Width(),
                           PictureTotals.Height());
}

void TList::LinkLabel(const std::string& verb) {
    if (!m_engine) return;
    try {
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
            if (m_db) SharedVariantResult() = m_db->FieldValue(MySet, verb.substr(9));
        } else if (verb == "GETORIGINE") {
            SharedResultText() = ExpandLink(LastSQL, false);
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
    Command1(CmdDelete).SetEnabled(records > 0 && !NoDelete && !(NoEmpty && records < 2));
    Command1(CmdFind).SetEnabled(records > 0);
    MnuIsbd.SetEnabled(records > 0);
}

void TList::LiftRestrictions() {
    // The code is the station's configured one (a salted hash in the
    // application INI); its use is logged there. There is no built-in code.
    const bool refused =
        AskPassword([](const std::string& typed) { return editor::AccessCodeHook()(typed); }, 1);
    if (refused) return;
    NoEmpty = NoDelete = NoEditable = NoInser = false;
    EnabledButtons();
}

void TList::Command1_Click(int index) {
    if (m_noEvents || !m_engine || !CanFireButton(Command1, index)) return;
    try {
        if (index != CmdClose) MoveToCurrentRow();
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
            FindInList(m_findText);
            break;
        case 4:
        case 5:
            ShowAutoLinks(index == 5);
            return;
        case 7:
            SetTotals();
            break;
        case CmdClose:
            if (m_db && !m_savedBookmark.IsNull()) {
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
    EnabledButtons();
    if (IsLoaded()) List1.SetFocus();
}

void TList::MoveToCurrentRow() {
    if (m_engine && m_engine->CurrentRow() >= 0)
        m_source->BookMarkLSet(static_cast<std::int16_t>(m_engine->CurrentRow()));
}

void TList::EndCommand() {
    ShowError(true);
    m_noResize = false;
    EndWait();
    EventLock = false;
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::Form_Unload(int& cancel) {
    (void)cancel;
    StopRepeat();
    m_noEvents = true;
    m_unloading = true;
    for (std::shared_ptr<forms::Form>* held : {&ChildWindowRef, &LinkedForm}) {
        if (!*held) continue;
        FormRef child = *held;
        held->reset();
        if (child->IsLoaded()) CloseForm(child, true);
    }
    if (auto* owner = dynamic_cast<editor::RecGrid*>(m_father);
        owner && owner->LinkedForm.get() == this)
        owner->LinkedForm.reset();
    CloseSegnaSet();
    if (m_db && !m_setGiven && !MySet.empty()) m_db->CloseRecordset(MySet);
}

} // namespace kora::lists
