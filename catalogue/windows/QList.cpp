/*
 * Runs a list window whose result goes back to its opener as a dialog result code. The rows come
 * from a database set or, for an archive, from index files or a server behind ArchiveListSource.
 * Nothing is listed at load: the first DoResize prepares the source and calls Init, and DoActivate
 * then shows the controls or reports a failure saved on the way. Buttons and released keys meet in
 * DoCommand, which ends through Finish: a Lookup() list hides and can be shown again, the others
 * unload. Other windows steer the list by verbs sent to LinkLabel.
 */
#include "catalogue/windows/QList.h"

#include "catalogue/windows/ArchiveLookupList.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/LoanState.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/ErrorNumbers.h"
#include "common/FileAccess.h"
#include "common/IgnoreErrors.h"
#include "common/RetryPauses.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/TextMeasuring.h"
#include "common/windows/WindowPlacement.h"
#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/ListField.h"
#include "data/definition/MaskField.h"
#include "data/definition/TagMaps.h"
#include "data/definition/ValueMasks.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/vb/Strings.h"
#include "platform/win/SharedFile.h"
#include "printing/IsbdComposition.h"

#include <algorithm>

namespace kora::lists {

namespace {

constexpr int EnterKey = 13, EscKey = 27, InsertKey = 45, DeleteKey = 46, F3 = 114, F12 = 123;

} // namespace

QList::QList(DbObj* db) : TList(db, "QList") {
    SetMdiChild(false);
    SetBorderStyle(forms::BorderFixedSingle);
    SetMaxButton(false);
    SetTag("$NAME=LIST");
    SetCaption("Elenco");
    // Its commands are its own buttons; it fuses, deletes and links nothing.
    for (forms::Menu* m : {&FindDup, &RemoveDup, &MnuFusion, &MnuIsbd, &MnuClose, &MnuInfo})
        m->SetVisible(false);
    for (int i = 0; Command1.Exists(i); ++i)
        Command1(i).SetVisible(false);
    MnuPrint.SetCaption("&Stampa lista\tCtrl+P");
    FindMenu.OnClick = [this] { DoCommand(4); };
    // The shared commands, after which the list comes back to the front.
    MnuPrint.OnClick = [this] {
        PrintRows();
        BackToList();
    };
    MnuProperties.SetCaption("P&ropriet\xE0\tCtrl+I");
    MnuProperties.OnClick = [this] { Properties(); };
    M_PrintCfg.OnClick = [this] {
        M_PrintCfg_Click();
        BackToList();
    };
    M_ListCfg.OnClick = [this] {
        M_ListCfg_Click();
        BackToList();
    };
    O_Order(0).SetCaption(std::string());
    // Entries 0 to 2 remain, the range that O_Action_Click lets through.
    O_Action.Unload(3);
    SetSelectionEntries(0);
    // The desk's movement lists hand these answers to the loan service.
    MnuSolleciti.SetCaption("S&olleciti");
    MnuSchede.SetCaption("Stampa sc&hede");
    const struct {
        forms::Menu* menu;
        const char* caption;
        int code;
    } answers[] = {{&M_SollPrint, "&Stampa e Registra", 6},
                   {&M_SollLetter, "Solo stampa &Lettera", 7},
                   {&M_SollRecord, "Solo &Registra sollecito", 8},
                   {&M_SchLocal, "&Locale", 10},
                   {&M_SchGroups, "Secondo &gruppi", 9}};
    for (const auto& a : answers) {
        a.menu->SetCaption(a.caption);
        const int code = a.code;
        a.menu->OnClick = [this, code] {
            // These codes go to a desk, so they are answered by a Lookup() list alone, and not
            // while another event is being handled.
            if (!Lookup() || m_noEvents) return;
            SetDialogResult(0);
            Answer(code);
        };
    }
    MnuSolleciti.SetVisible(false);
    MnuSchede.SetVisible(false);
    // The command number is the index DoCommand expects. Totals has -1 because it gives no answer
    // and runs on its own path. The captions are starting values that EnabledButtons may replace.
    const struct {
        forms::CommandButton* button;
        const char* caption;
        int command;
    } bar[] = {{&CmdConfirm, "&Cattura", 1}, {&CmdShow, "&Mostra", 3},
               {&CmdNew, "A&ssente", 2},     {&CmdFind, "&Trova", 4},
               {&CmdTotals, "Tota&li", -1},  {&CmdClose, "Chi&udi", 0}};
    for (const auto& b : bar) {
        b.button->SetCaption(b.caption);
        b.button->SetVisible(b.button != &CmdTotals);
        b.button->SetTag("-1");
        const int command = b.command;
        forms::CommandButton* button = b.button;
        b.button->OnClick = [this, command, button] {
            if (command >= 0) {
                // DoCommand makes its own check whether the button may fire, so none is needed on
                // this path.
                DoCommand(command);
                return;
            }
            if (!CanFireButton(*button)) return;
            SetTotals();
            BackToList();
        };
    }
    // A verb written on the label: taken, the label emptied, then run.
    CommLabel.OnChange = [this] {
        const std::string verb = CommLabel.Caption();
        if (verb.empty()) return;
        // Emptied before the verb runs, so that the same verb can be written again later and still
        // count as a change. The change caused by the emptying itself ends at the test above.
        CommLabel.SetCaption(std::string());
        try {
            LinkLabel(verb);
        } catch (...) {
            ErrSaveCurrent("CommLabel");
            ShowError(true, this);
        }
    };
}

void QList::Form_Load() {
    try {
        TList::Form_Load();
        // The controls stay hidden until the first activation, so that an unfilled list is not
        // seen.
        ShowObjects(false);
        Place();
    } catch (...) {
        // The error is saved and not shown here: DoActivate sees the flag, reports the error and
        // closes the list.
        m_failed = true;
        ErrSaveCurrent("Load");
    }
    // Place() leaves the flag set after moving the window. Without this line DoResize would return
    // at once and the list would never be initialised.
    m_noResize = false;
}

void QList::Place() {
    // A minimised or maximised window is left where it is; the positions below are meant for the
    // normal state.
    if (WindowState() != forms::StateNormal) return;
    m_noResize = true;
    const double screenWidth = forms::Screen::Width();
    const double screenHeight = forms::Screen::Height();
    Move(0, Top(), screenWidth, Height());
    forms::Form* main = MainWindow();
    MainWindowHost* host = MainWindowServices();
    forms::PictureBox* bar = host ? host->ToolBar() : nullptr;
    forms::PictureBox* status = host ? host->StatusBar() : nullptr;
    if (!m_father) {
        CenterForm(*this);
    } else if (Lookup() && main && vb::SameText(vb::Trim(OptName), "LOAN8")) {
        // The patron's movements under the patron card across the top quarter.
        const double quarter = static_cast<double>(static_cast<long>(main->Height()) / 4);
        // The division is done in whole numbers: a main window 10001 high gives a quarter of 2500,
        // and the list takes the 7500 below it.
        Move(0, quarter, screenWidth, quarter * 3);
    } else if (!main || !bar || !status || !m_father->MdiChild()) {
        // Three quarters of the screen height, centred, when there is no main window with both
        // bars, or the opener is not one of its child windows: 10800 gives 8100.
        SetHeight(static_cast<double>(static_cast<long>(screenHeight) / 4 * 3));
        CenterForm(*this);
    } else {
        // Between the main window's tool bar and its status line; a status
        // line docked at the bottom stands at the foot of the inside height.
        const double barBottom = bar->Top() + bar->Height();
        double statusTop = status->Top();
        if (statusTop <= barBottom) statusTop = main->ScaleHeight() - status->Height();
        const double height = statusTop - barBottom;
        const double frame =
            static_cast<double>(static_cast<long>(main->Height() - main->ScaleHeight()) / 4);
        if (height > 0) {
            // As height is statusTop less barBottom, the top works out as the main window's top
            // plus barBottom plus the frame share. With the bar ending at 600 and the status line
            // at 6600, the list is 6000 high and starts 600 plus the frame below the main window's
            // top.
            Move(0, main->Top() + statusTop - height + frame, screenWidth, height);
        } else {
            SetHeight(static_cast<double>(static_cast<long>(screenHeight) / 4 * 3));
            CenterForm(*this);
        }
    }
}

void QList::ShowObjects(bool show) {
    PicButts.SetVisible(show);
    PictureList.SetVisible(show);
    PictureHeader.SetVisible(show);
    ScrollPanel.SetVisible(show);
    // The totals come back just when they are switched on, so showing the list again does not open
    // an empty totals strip.
    PictureTotals.SetVisible(show && m_totals);
}

void QList::PrepareInit() {
    if (SetName.empty()) SetName = Origine;
    // Without a set or an opener there is nothing to take over, and the name filled in above is
    // all that changes.
    if (MySet.empty() || !m_father) return;
    if (auto* grid = dynamic_cast<editor::RecGrid*>(m_father)) {
        MyID = grid->MyID;
        // The opener's caption is taken just when both windows stand on the same set; on another
        // set it would name the wrong data.
        if (SameTextTrimmed(grid->MySet, MySet)) MyCaption = grid->Caption();
    } else if (auto* list = dynamic_cast<TList*>(m_father)) {
        MyID = list->MyID;
        if (SameTextTrimmed(list->MySet, MySet)) MyCaption = list->Caption();
    }
}

// Besides laying out the window, the first call does the initialisation, since the source is not
// prepared at load. An error marks the initialisation as done, so that later resizes do not try it
// again, and leaves the report to DoActivate.
void QList::DoResize() {
    if (m_noResize || !IsLoaded()) return;
    if (!m_initDone && Archive()) {
        try {
            PrepareArchive();
            Init();
        } catch (...) {
            m_initDone = true;
            m_failed = true;
            ErrSaveCurrent("Init");
        }
    }
    if (!m_initDone) {
        if (!Served() && !Lookup()) {
            // Only the existence check's modes list a set here.
            m_initDone = true;
        } else {
            try {
                PrepareInit();
                Init();
            } catch (...) {
                m_initDone = true;
                m_failed = true;
                ErrSaveCurrent("Init");
            }
        }
    }
    // A list that failed has no layout to compute; the base class is not called for it.
    if (m_failed) return;
    TList::DoResize();
}

// A desk's lookup list tells the desk when it is minimised and restored,
// so the patron card above it goes and comes with it.
void QList::Form_WindowState() {
    if (!Lookup()) return;
    const bool minimised = WindowState() == forms::StateMinimized;
    // Only a change of state is passed on, so repeated resize events do not hide or show the
    // patron card over and over.
    if (minimised == m_minimised) return;
    m_minimised = minimised;
    try {
        if (auto* owner = dynamic_cast<ChildWindow*>(m_father))
            owner->LinkLabel(minimised ? "HIDEUSER" : "SHOWUSER");
    } catch (...) {
        ErrSaveCurrent("Form_Resize");
        ShowError(true, this);
    }
}

void QList::PrepareArchive() {
    if (IH != 0) {
        // The opener's files, read through views of our own.
        auto attach = [](ArchiveFile& file, int number) {
            // The number is looked up among the program's open files and the handle is attached to
            // a separate ArchiveFile. A number that is not open raises the error at once, before
            // any index is read through it.
            win::SharedFile* shared = FileOfNumber(static_cast<std::int16_t>(number));
            if (!shared || !file.Attach(shared->Handle()))
                vb::Raise(52, "Init", "File dell'archivio non aperto");
        };
        attach(m_indexI, IH);
        attach(m_indexL, LH);
        attach(m_dbi, DBI);
        attach(m_dbr, DBR);
        m_entries = std::make_unique<KeyIndexEntries>(m_indexI, m_indexL);
    } else {
        // The server variant stands behind the same entries interface, so the list source below is
        // built alike for both.
        m_entries = std::make_unique<ServerEntries>(Server, qFlds);
    }
    auto source = std::make_unique<ArchiveListSource>(*m_entries, ListHeader, StartTid);
    // The plain pointer is taken before ownership moves to the base class, as the unique_ptr is
    // empty afterwards. It is a view for the archive methods and must be cleared when the list
    // unloads.
    m_archiveSource = source.get();
    SetSource(std::move(source));
}

std::int32_t QList::SelectedEntry() const {
    if (!m_archiveSource) return 0;
    return m_archiveSource->EntryOfRow(List1.ListIndex());
}

void QList::AfterInit() {
    // An archive list stops here, because the links, the table definition and the captions below
    // belong to database sets.
    if (Archive()) {
        m_mnuLink.SetVisible(false);
        return;
    }
    // Its links are no commands of this list.
    LoadLinks(LinkCollection());
    m_mnuLink.SetVisible(false);
    for (int i = 0; Command1.Exists(i); ++i)
        Command1(i).SetVisible(false);
    // A definition handed over by the opener is kept, as the existence check does; it is fetched
    // just when none was given.
    if (!Tdf && m_db && !MySet.empty()) Tdf = m_db->TableDef(MySet);
    // The caption is sought under the name with a "2" behind it: SetName "BOOKS" looks for
    // "BOOKS2", and when that has no text the name itself is shown.
    const std::string option = OptionCaption(SetName + "2");
    const std::string name = option.empty() ? SetName : option;
    if (m_mode == 2) MyCaption = "VERIFICA ESISTENZA SU: " + name;
    if (m_mode == 10) MyCaption = "CATALOGA SU: " + name;
    // A row asked for by the opener can be set now that the engine exists; a negative number means
    // that none was asked for.
    if (m_requestedRow >= 0 && m_engine) m_engine->SetCurrentRow(m_requestedRow);
}

void QList::EnabledButtons() {
    const bool rows = m_engine && !m_engine->Rows().empty();
    Recs = m_source ? m_source->RecordCount() : 0;
    if (Served()) {
        CmdConfirm.SetVisible(true);
        CmdConfirm.SetCaption("&Conferma");
        CmdNew.SetVisible(true);
        CmdNew.SetCaption("&Assente");
        CmdShow.SetVisible(true);
        CmdShow.SetCaption("&Mostra");
    }
    if (Archive()) {
        CmdConfirm.SetVisible(true);
        CmdConfirm.SetCaption("&Cattura");
        CmdNew.SetVisible(true);
        CmdNew.SetCaption("&Assente");
        CmdShow.SetVisible(true);
        CmdShow.SetCaption("&Mostra");
    }
    const bool outside = LoanHostMode() == HostOutside;
    if (Lookup()) {
        CmdConfirm.SetVisible(true);
        CmdConfirm.SetCaption("&Conferma");
        // An outside program's desk has no record window to show or add in.
        CmdNew.SetVisible(!outside);
        // The same button has two meanings: in a movement list under the main host it leads to the
        // patron, elsewhere it adds a record. DoCommand answers 11 or 1 to match.
        CmdNew.SetCaption(MovementList() && LoanHostMode() == HostMain ? "U&tente" : "&Nuovo");
        CmdShow.SetVisible(!outside);
        CmdShow.SetCaption("&Mostra");
    }
    MnuPrint.SetEnabled(m_mode != 4);
    MnuSolleciti.SetVisible(Lookup() && vb::SameText(vb::Trim(OptName), "LOAN11"));
    MnuSchede.SetVisible(Lookup() && vb::SameText(vb::Trim(OptName), "LOAN14"));
    // "-32000" is the mark DoActivate puts on the close button for a forced close, so the ordinary
    // "-1" must not overwrite it.
    if (CmdClose.Tag() != "-32000") CmdClose.SetTag("-1");
    CmdNew.SetTag("-1");
    // These four commands need a current row. CmdNew keeps "-1" on an empty list, where answering
    // that the record is absent matters most.
    for (forms::CommandButton* b : {&CmdTotals, &CmdShow, &CmdConfirm, &CmdFind})
        b->SetTag(rows ? "-1" : "0");
    // The tag is the state that counts and the enabled look is derived from it, so the tags must
    // be complete before this loop.
    for (forms::CommandButton* b :
         {&CmdConfirm, &CmdShow, &CmdNew, &CmdFind, &CmdTotals, &CmdClose})
        b->SetEnabled(b->Tag() == "-1");
    FindMenu.SetEnabled(CmdFind.Enabled());
    CmdTotals.SetVisible(m_totals);
    if (Lookup() && outside) {
        MnuConfig.SetVisible(false);
        MnuPrint.SetVisible(false);
        M_Action.SetVisible(false);
    }
}

bool QList::MovementList() const {
    return vb::SameText(vb::Trim(Tag()), "SHOWMOVIM");
}

void QList::Answer(int code) {
    // The code is set before hiding, because the opener's modal Show may return as soon as the
    // window is hidden. Layout stays blocked until DoActivate runs at the next showing.
    SetDialogResult(static_cast<std::int16_t>(code));
    m_noResize = true;
    IgnoreErrors([&] { SetTopMost(*this, false); });
    Hide();
}

void QList::LayoutBar(double width, double barHeight) {
    (void)width;
    // Visible buttons are set side by side at 60, 1200, 2340 and so on, each 1100 wide with a gap
    // of 40. A hidden one takes no place, so there are no holes.
    double left = 60;
    for (forms::CommandButton* b :
         {&CmdConfirm, &CmdShow, &CmdNew, &CmdFind, &CmdTotals, &CmdClose}) {
        if (!b->Visible()) continue;
        b->Move(left, 45, 1100, barHeight - 90);
        left += 1140;
    }
}

void QList::Form_Activate() {
    // Past its first showing the list waits while the program is busy.
    if (EventLock && !m_firstShow) return;
    DoActivate();
}

void QList::DoActivate() {
    if (m_failed) {
        // A list that could not be set up reports why and closes.
        m_failed = false;
        // The locks are lifted first, as a failure during set-up can leave them on and the close
        // command must get through. The error is shown before the list goes, while it can still
        // own the message.
        m_noEvents = false;
        EventLock = false;
        EndWait();
        ShowError(true, this);
        CmdClose.SetTag("-32000");
        DoCommand(0);
        return;
    }
    // Guards against re-entry: bringing the window forward and handling waiting events below can
    // activate it again.
    if (m_noEvents) return;
    m_noEvents = true;
    m_keyPressed = 0;
    m_noResize = true;
    try {
        BringToFront(*this);
        EnabledButtons();
        if (m_firstShow) {
            if (MyCaption.empty()) MyCaption = Caption();
            SetCaption(MyCaption);
            ShowObjects(true);
        } else if (m_engine) {
            // A list shown again reads its page anew, since records may have changed while it was
            // hidden.
            m_engine->LoadRecs(PageAction::Current);
            ShowPage();
        }
    } catch (...) {
        ErrSaveCurrent("Activate");
        ShowError(true, this);
    }
    m_firstShow = false;
    if (!m_unloading && IsLoaded()) List1.SetFocus();
    // Waiting events are handled while m_noEvents is still set, so that keys and activations
    // queued meanwhile are dropped and not run as commands.
    SafeDoEvents();
    m_noEvents = false;
    m_noResize = false;
    if (m_keyDown != 0 && IsLoaded() && !m_unloading) {
        // A key handed over by the opener is played as a press and a release, because the commands
        // act at the release and need the press recorded. The press handler may set its argument
        // to 0, so the key is loaded again for the second half.
        int key = m_keyDown;
        Form_KeyDown(key, 0);
        key = m_keyDown;
        Form_KeyUp(key, 0);
    }
}

void QList::BackToList() {
    if (m_unloading || !IsLoaded()) return;
    // Shows the error a command has saved, which is why the commands can save theirs and simply
    // come here.
    ShowError(true, this);
    // A mode 9 list that answered is hidden until the desk shows it again.
    if (!Visible()) return;
    BringToFront(*this);
    List1.SetFocus();
}

void QList::DoCommand(int index) {
    // The order of this array defines the command numbers: 0 close, 1 confirm, 2 new, 3 show, 4
    // find. A button that may not fire blocks the command for menus and keys as well.
    forms::CommandButton* buttons[] = {&CmdClose, &CmdConfirm, &CmdNew, &CmdShow, &CmdFind};
    if (index < 0 || index > 4 || !CanFireButton(*buttons[index])) return;
    SetDialogResult(0);
    if (index == 0) {
        try {
            Finish(2);
        } catch (...) {
            // Closing must succeed whatever happens, so an error here is cleared and not shown.
            ErrClear(true);
        }
        return;
    }
    try {
        switch (index) {
        case 1:
            Take();
            break;
        case 2:
            if (Lookup()) {
                MoveToCurrentRow();
                // The current row becomes the set's current record first, since the desk works on
                // that record once it has the code.
                Finish(MovementList() ? 11 : 1);
            } else {
                Finish(1);
            }
            break;
        case 3:
            ShowCard();
            break;
        case 4:
            Find(m_findText);
            break;
        default:
            break;
        }
    } catch (...) {
        // An inner step may have stopped under the wait pointer, so it is put back before the
        // error is shown by BackToList.
        EndWait();
        ErrSaveCurrent("DoCommand");
    }
    BackToList();
}

// Code 2 is a cancel and 3 a record taken. After the unloading branch the window may no longer be
// used, which is why BackToList tests for that first.
void QList::Finish(int code) {
    if (Lookup()) {
        // The desk shows the list again or closes it.
        Answer(code);
        return;
    }
    SetDialogResult(static_cast<std::int16_t>(code));
    Unload();
}

void QList::Take() {
    if (Archive()) {
        // An entry is a place in the list and not yet a record number; 0 means that no row is
        // selected, and the command then does nothing.
        const std::int32_t entry = SelectedEntry();
        if (entry <= 0) return;
        if (IH == 0) {
            // The opener reads the captured record where the server stands.
            if (auto* server = dynamic_cast<ServerEntries*>(m_entries.get())) server->MoveTo(entry);
            // With a server the entry number itself is the answer.
            CapturingTid = entry;
        } else {
            // With index files the entry is resolved to the record it points at. An entry that
            // leads to no record is refused with an error, so the opener never receives a number
            // below 1.
            CapturingTid = static_cast<KeyIndexEntries*>(m_entries.get())->RecordOf(entry);
            if (CapturingTid <= 0)
                vb::Raise(ErrGeneral, "DoCommand",
                          "La voce scelta non rimanda ad alcuna notizia dell'archivio");
        }
        // Called before Finish, while the list's files are still open; unloading closes them.
        if (OnCapture) OnCapture(CapturingTid);
        Finish(3);
        return;
    }
    if (!Served() && !Lookup()) return;
    MoveToCurrentRow();
    Finish(3);
}

void QList::ShowCard() {
    if (Archive()) {
        // The card asks this list for the record (LOADDBR).
        if (SelectedEntry() > 0 && NotiziaFactoryHook().IsInstalled()) ShowNotizia(*this);
        return;
    }
    if (Lookup()) {
        // The desk opens the record window.
        MoveToCurrentRow();
        Finish(4);
        return;
    }
    if (!Served() || !m_db || MySet.empty()) return;
    MoveToCurrentRow();
    std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(MySet);
    if (!mask) return;
    // The record is loaded into the mask first, as BuildIsbd composes the card text from the mask,
    // and the card window then draws that text.
    m_db->LoadRecord(MySet, *mask, 0);
    // A record whose text cannot be composed is no card.
    if (BuildIsbd(*mask, nullptr, true) != 0) return;
    if (NotiziaFactoryHook().IsInstalled()) ShowNotizia(*this);
}

void QList::Properties() {
    MnuProperties_Click();
    BackToList();
}

void QList::DefaultCommand() {
    // Enter and the like take the row where taking is offered, and otherwise just show it.
    DoCommand(CmdConfirm.Visible() ? 1 : 3);
}

void QList::FindCommand(const std::string& text) {
    // DoCommand has no room for an argument, so the text travels in a member. It is emptied
    // afterwards, or the next use of the Find button would start from an old text.
    m_findText = text;
    DoCommand(4);
    m_findText.clear();
}

void QList::FindInArchive(const std::string& text) {
    if (!m_archiveSource || !m_engine) return;
    // Just the index files can be searched; for a server-backed archive the command ends without
    // doing anything.
    if (IH != 0) {
        std::string answer;
        std::string typed = text;
        if (AskPosition(answer, typed, nullptr) != 1 || answer.empty()) return;
        const int pointer = BeginWait();
        try {
            const std::int32_t entry = IndexSeek(answer, m_indexI, m_indexL, QDbRule, 0);
            m_archiveSource->SeekEntry(entry);
            // Seeking moves the source alone, so the page is loaded from the new position and then
            // painted.
            m_engine->LoadRecs(PageAction::Current);
            ShowPage();
        } catch (...) {
            // The pointer is put back on the failing path too, before the error goes on to
            // DoCommand.
            EndWait(pointer);
            throw;
        }
        EndWait(pointer);
    }
}

void QList::LoadArchiveRecord() {
    const std::int32_t entry = SelectedEntry();
    // Nothing stale is shown: the buffer is emptied before the read.
    ResetTagBuffer();
    if (entry <= 0) return;
    if (IH == 0) {
        auto* server = dynamic_cast<ServerEntries*>(m_entries.get());
        if (!server) return;
        // The server is moved to the entry before the loader asks for the fields, since the
        // answers are those of the record it stands on.
        server->MoveTo(entry);
        LoadDbrFromServer([server](std::int16_t tag, std::string& value) {
            return server->Answer(ServerFieldOf(TagText(tag)), value);
        });
        return;
    }
    // If the entry leads to no record, the buffer stays empty and the card shows no text from the
    // record before.
    const std::int32_t record = static_cast<KeyIndexEntries*>(m_entries.get())->RecordOf(entry);
    if (record > 0) LoadDbr(m_dbi, m_dbr, record);
}

void QList::Find(const std::string& text) {
    if (Archive()) {
        FindInArchive(text);
        return;
    }
    if (!m_db || !m_engine || MySet.empty()) return;
    std::string answer;
    std::string label;
    // A set of type 1 is sought by its index, so the answer is split into one key for each part of
    // it. Other sets get the answer whole, as a single key.
    const bool tableSet = m_db->tipo(MySet) == 1;
    // This list compares without regard to case, its source text too.
    if (!AskFindAnswer(answer, text, tableSet, true, label)) return;
    if (answer.empty()) {
        ShowMessage("NESSUN ORDINAMENTO ATTIVO");
        return;
    }
    const int pointer = BeginWait();
    try {
        const std::vector<std::string> keys =
            tableSet ? SeekKeys(answer, Tdf) : std::vector<std::string>{answer};
        // Asked before the seek, so that the position left behind is the one from the seek and the
        // page is loaded from there.
        const bool exact = MatchesExactly(*m_db, MySet, keys);
        // With ">=" the set stands on the first key not below the one typed: typing "MAR" where no
        // such key exists can land on "MARE". The operator is then told by the status text and a
        // beep.
        m_db->RsSeek(MySet, keys, ">=");
        m_engine->LoadRecs(PageAction::Reordered);
        ShowPage();
        SetStatusText(exact ? std::string() : NearestKeyText(answer));
        if (!exact) forms::Beep();
    } catch (...) {
        EndWait(pointer);
        throw;
    }
    EndWait(pointer);
}

void QList::ContinueValidate() {
    if (ChildWindowRef) {
        // The member is emptied before the child closes, while the local reference keeps the
        // window alive; a call that comes back in meanwhile finds no child to close twice.
        FormRef child = ChildWindowRef;
        ChildWindowRef.reset();
        if (child->IsLoaded()) CloseForm(child, true);
    }
    const std::int16_t code = TakeDialogResult();
    // Code 2 from the child closes this list as well. Code 3 reloads the page, since the child may
    // have changed data, and then confirms the current row. Other codes leave the list as it is.
    if (code == 2) {
        DoCommand(0);
    } else if (code == 3) {
        if (m_engine) {
            m_engine->LoadRecs(PageAction::Current);
            ShowPage();
        }
        DoCommand(1);
    }
}

void QList::LinkLabel(const std::string& message) {
    // The verb is the part before the first comma, trimmed and in capitals: " redo,x" gives
    // "REDO". A verb not known here is offered whole to the engine as a key, which is how the card
    // window's "40" and "38" move the row.
    const std::string verb = vb::UCase(vb::Trim(message.substr(0, message.find(','))));
    // Read before BeginWait changes the pointer. A caller that is already waiting, like a card
    // asking for LOADDBR while it draws, must not have the list pulled in front of it at the end.
    const bool waiting = forms::Screen::MousePointer() == PointerHourglass;
    const int pointer = BeginWait();
    try {
        if (verb == "HIDEOBJECTS") {
            ShowObjects(false);
        } else if (verb == "SETORDER") {
            SetOrderMark();
        } else if (verb == "REDO") {
            if (m_db && m_engine && !MySet.empty()) {
                m_db->RefreshRecordset(MySet);
                m_engine->LoadRecs(PageAction::Reordered);
                ShowPage();
            }
        } else if (verb == "REFRESH" || verb == "CURRENT") {
            if (m_engine) {
                m_engine->LoadRecs(verb == "REFRESH" ? PageAction::Again : PageAction::Current);
                ShowPage();
            }
        } else if (verb == "LOADDBR") {
            if (Archive()) LoadArchiveRecord();
        } else if (verb == "CONTINUEVALIDATE") {
            ContinueValidate();
        } else if (verb == "SHOWMOVIM") {
            if (ChildWindowRef) {
                FormRef child = ChildWindowRef;
                ChildWindowRef.reset();
                if (child->IsLoaded()) CloseForm(child, true);
            }
            if (auto* owner = dynamic_cast<ChildWindow*>(m_father)) owner->LinkLabel("SHOWMOVIM");
        } else if (m_engine && m_engine->KeyVerb(vb::Trim(message))) {
            ShowPage();
        }
    } catch (...) {
        EndWait(pointer);
        ErrSaveCurrent("LinkLabel");
        // Raised again after saving, so that the sender learns that its verb failed; the label's
        // handler shows it.
        ErrRaise();
    }
    EndWait(pointer);
    if (!m_unloading && !waiting && IsLoaded() && Visible()) {
        BringToFront(*this);
        List1.SetFocus();
    }
}

void QList::O_Action_Click(int index) {
    if (index >= 0 && index <= 2) SelectionCommand(index);
}

void QList::Form_KeyDown(int& keyCode, int shift) {
    if (m_noEvents || keyCode == 0) return;
    // Remembered for Form_KeyUp, which runs a command just when press and release were both seen
    // here.
    m_keyPressed = keyCode;
    if (shift == 2 && (keyCode == 'I' || keyCode == 'O')) {
        const bool properties = keyCode == 'I';
        keyCode = 0;
        if (properties) Properties();
        return;
    }
    // The commands act at the key's release; the table list's own keys
    // (restrictions, deletion) are none of this list's.
    if (keyCode == EnterKey || keyCode == EscKey || keyCode == InsertKey || keyCode == F3 ||
        keyCode == F12 || keyCode == DeleteKey || keyCode == -32000) {
        keyCode = 0;
        return;
    }
    TList::Form_KeyDown(keyCode, shift);
}

void QList::Form_KeyUp(int& keyCode, int shift) {
    if (m_noEvents || keyCode == 0) return;
    if (!m_unloading && IsLoaded()) List1.SetFocus();
    const int key = keyCode;
    const bool command = key == EnterKey || key == EscKey || key == InsertKey || key == F3;
    if (!command) {
        // Keys that are no command of this list go on to the base class with their code intact.
        TList::Form_KeyUp(keyCode, shift);
        return;
    }
    keyCode = 0;
    // A release whose press went to another window is dropped.
    if (m_keyPressed != key) return;
    // Cleared before the command runs, so that one press cannot serve two releases.
    m_keyPressed = 0;
    // With Shift, Ctrl or Alt held the key is used up but runs no command.
    if (shift != 0) return;
    if (key == EnterKey) DefaultCommand();
    if (key == EscKey) DoCommand(0);
    if (key == InsertKey) DoCommand(2);
    if (key == F3) FindCommand({});
}

void QList::Form_QueryUnload(int& cancel, int unloadMode) {
    if (unloadMode != forms::UnloadFromControlMenu) return;
    if (ChildWindowRef && ChildWindowRef->IsLoaded()) {
        // An open child is asked first and can refuse, in which case this list stays open too.
        ChildWindowRef->Form_QueryUnload(cancel, unloadMode);
        if (cancel) return;
    }
    // The close box is the close button; in mode 9 that hides the list.
    if (Lookup()) {
        // The unloading is refused and the close command hides the list instead, so the desk can
        // show it again.
        cancel = 1;
        DoCommand(0);
        return;
    }
    // Closing by the window's own box counts as a cancel, so the opener does not read the 0 as
    // some other answer.
    SetDialogResult(2);
}

void QList::Form_Unload(int& cancel) {
    ErrLockGuard quiet;
    try {
        TList::Form_Unload(cancel);
    } catch (...) {
        ErrClear(true);
    }
    Tdf.reset();
    // The source belongs to the base class, so this view must not outlive the unloading.
    m_archiveSource = nullptr;
    for (ArchiveFile* file : {&m_indexI, &m_indexL, &m_dbi, &m_dbr})
        file->Close();
    // Modes 2 and 10 skip this step. In other modes the editor's reference is dropped just when it
    // points to this very list, so a newer child is left in place.
    if (m_mode != 2 && m_mode != 10) {
        if (auto* grid = dynamic_cast<editor::RecGrid*>(m_father);
            grid && grid->ChildForm.get() == this)
            grid->ChildForm.reset();
    }
    m_father = nullptr;
    ErrClear(true);
}

} // namespace kora::lists
