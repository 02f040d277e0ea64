// The procedure dialog's controls: the bar of picture buttons, the tabs and
// the floating panels of a filter row and of an identity criterion, built
// and wired to their handlers.
#include "exchange/windows/ProcedureDialog.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/WindowPlacement.h"
#include "data/definition/TagMaps.h"
#include "exchange/windows/ProcedurePictures.h"
#include "exchange/windows/ToolButtFrm.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace kora {

namespace {

// Picture numbers of the strip.
enum Picture {
    // Each number is a cell position in the picture strip, handed as it is to
    // ToolButtFrm::ButtonEnable, so the values must follow the drawing and cannot be renumbered
    // freely.
    PicModify = 0,
    PicNew = 1,
    PicDelete = 2,
    PicSave = 3,
    PicUndo = 4,
    PicStart = 5,
    PicPause = 6,
    PicEnd = 7,
    PicBrowse = 8,
    PicAdd = 9,
    PicRemove = 10,
    // 11 is skipped, so the value has to be spelled out: left to count on from PicRemove, it would
    // become 11 and select another cell.
    PicValidate = 12,
};

// Ties an element of the MenuButt control array to its tip and picture. The index is what the
// click handler in Build switches on; the place of the entry in the table is what sets the
// position on the bar.
struct MenuButton {
    int index;
    const char* tip;
    int picture;
};
// Listed from left to right as shown on the bar, which is not index order: "Nuovo" (1) stands
// before "Modifica" (0). Reordering entries moves buttons without changing what they do, while
// changing an index changes the action.
const MenuButton MenuButtons[] = {
    {1, " Nuovo ", PicNew},
    {0, " Modifica ", PicModify},
    {2, " Cancella ", PicDelete},
    {3, " Salva ", PicSave},
    {4, " Annulla modifiche ", PicUndo},
    {5, " Avvia ", PicStart},
    {6, " Sospendi ", PicPause},
    {7, " Fine ", PicEnd},
    {8, "Convalida trovati", PicValidate},
};

// Looks the picture up by control index, since index and picture number part ways at the end of
// the table: button 8 has picture 12.
int PictureOf(int menuIndex) {
    for (const MenuButton& b : MenuButtons)
        if (b.index == menuIndex) return b.picture;
    // An index absent from the table yields 0, which is also the number of PicModify, so a new
    // button needs its table entry before Enable can draw it properly.
    return 0;
}

forms::Font FixedFont() {
    forms::Font f;
    f.name = "Courier New";
    f.size = 9;
    return f;
}

// Reads a number the way Val does, from the leading digits, and drops the fraction towards zero:
// "12.9" gives 12, "-3.7" gives -3, and empty text gives 0.
std::int32_t WholeNumber(const std::string& text) {
    const double v = vb::Val(text);
    // The range is tested while the value is still a double, because converting one that does not
    // fit an integer is undefined in C++. Anything outside 32 bits becomes 0 instead of being cut
    // to the nearest limit.
    if (v > 2147483647.0 || v < -2147483648.0) return 0;
    // Negative values are negated in 64 bits, where the lowest one, -2147483648, still has a
    // positive counterpart.
    return static_cast<std::int32_t>(v < 0 ? -static_cast<std::int64_t>(-v)
                                           : static_cast<std::int64_t>(v));
}

} // namespace

// Common dress of the picture buttons: the caption is blanked, the tip text travels in the Tag,
// and the button starts enabled. It draws from PictureClip1, so the strip must already be loaded
// when this is called.
void ProcedureDialog::PictureButton(forms::CommandButton& button, const std::string& tip,
                                    int picture) {
    button.SetTag(tip);
    button.SetCaption("");
    // Keeps the picture buttons out of the Tab key's path, which then runs through the data
    // fields.
    button.SetTabStop(false);
    ToolButtFrm::ButtonEnable(button, PictureClip1, picture, true);
    ButtonTip().Watch(button);
}

// Switches a button on or off and redraws it to match. ButtonEnable wants the picture number at
// each call and the button does not keep it here, so it is worked out again from the control's
// name and index. The choices must agree with the pictures given in the Build methods, or a button
// would change its drawing the first time its state changes.
void ProcedureDialog::Enable(forms::CommandButton& button, bool on) {
    // The fallback for names the chain below does not list, which suits the browse buttons DbrButt
    // and FltFldButt.
    int picture = PicBrowse;
    if (&button.Parent() == this) {
        // The name is shared by the whole control array and the index tells its elements apart:
        // FilterButt with index 1 gets PicModify, MergeCfrFldButt with index 1 gets PicRemove.
        if (button.Name() == "MenuButt")
            picture = PictureOf(button.Index());
        else if (button.Name() == "FilterButt" || button.Name() == "ValidButt")
            picture = button.Index() == 0 ? PicNew : button.Index() == 1 ? PicModify : PicDelete;
        else if (button.Name() == "MergeCfrFldButt" || button.Name() == "ValidFldButt")
            picture = button.Index() == 0 ? PicAdd : PicRemove;
        else if (button.Name() == "ClearButt")
            picture = PicDelete;
        else if (button.Name() == "FilterSave" || button.Name() == "ValidSave")
            picture = PicSave;
        else if (button.Name() == "FilterUndo" || button.Name() == "ValidUndo")
            picture = PicUndo;
    }
    ToolButtFrm::ButtonEnable(button, PictureClip1, picture, on);
}

// Creates the window in dependency order: first the picture strip that the buttons draw from, then
// the bar, the tabs and the pages. The three kinds share the same controls, and what a kind does
// not use is hidden or left without a tab.
void ProcedureDialog::Build() {
    const ProcKind kind = m_request.Kind;
    SetCaption(kind == ProcKind::Merge    ? "Noverum Merge"
               : kind == ProcKind::Import ? "Noverum Import"
                                          : "Noverum Export");
    SetBorderStyle(forms::BorderFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    Move(0, 0, 9720, 7440);
    // The grid and the image are set before the first PictureButton call, since that call already
    // draws a cell of the strip.
    PictureClip1.SetCols(ProcedurePictureCount);
    PictureClip1.SetRows(2);
    PictureClip1.SetPicture(ProcedurePictureStrip());

    SSPanel2.Move(0, 0, 9720, 495);
    SSPanel2.SetBorderStyle(0);
    // Highest button index of the kind: "Convalida trovati" (8) belongs to merge alone. The loop
    // starts at 1 because element 0 is there from the start and only the others have to be loaded.
    const int last = kind == ProcKind::Merge ? 8 : 7;
    for (int i = 1; i <= last; ++i)
        MenuButt.Load(i).SetVisible(true);
    // Counts the buttons really placed, so that a skipped entry leaves no gap. "Modifica" comes
    // second and lands at 60 + 1 * 405 = 465.
    int position = 0;
    for (const MenuButton& b : MenuButtons) {
        // An index above the last one was not loaded, so touching MenuButt(8) for import or export
        // would address a missing element.
        if (b.index > last) continue;
        MenuButt(b.index).Move(60 + position * 405, 60, 375, 375);
        PictureButton(MenuButt(b.index), b.tip, b.picture);
        ++position;
    }
    MenuButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("MenuButt_Click", [&] {
                // Dispatch is by control index, not by place on the bar. The handlers run inside
                // Guarded, which receives the event name along with the work.
                switch (b.Index()) {
                case 0:
                    return EditProc();
                case 1:
                    return AddProc();
                case 2:
                    return RemoveProc();
                case 3:
                    return SaveProc();
                case 4:
                    return UndoProc();
                case 5:
                    return StartClick();
                case 6:
                    // A pause is accepted in mode 2 only. The dialog enters mode 3 before the
                    // merge is told to pause, so the call already finds the new mode.
                    if (m_mode != 2) return;
                    SetMode(3);
                    return MergeCall(MergeAction::Pause);
                case 7:
                    // The second button, No, is the default, so a stray Enter does not interrupt a
                    // run.
                    if (ShowMessage("Confermi l'interruzione della procedura?",
                                    mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdNo)
                        StopMerge();
                    return;
                case 8:
                    return StartClick();
                }
            });
        };
    });
    // "Convalida trovati" starts the validation of the found records.
    if (MenuButt.Exists(8))
        MenuButt(8).OnClick = [this] {
            Guarded("MenuButt_Click", [&] {
                // Raised before StartClick, the same method "Avvia" calls, so that the flag is
                // already there when it runs. This handler replaces the one Wire gave to button 8,
                // which is why it is assigned after Wire.
                m_validating = true;
                StartClick();
            });
        };
    // Style 2 is the drop-down list: a procedure can be picked but no free text typed.
    ProcLst.SetStyle(2);
    // By now position is the number of buttons placed, so the list takes the rest of the bar. With
    // the 9 buttons of merge it starts at 60 + 3645 + 120 = 3825 and is 9720 - 3825 - 180 = 5715
    // wide.
    ProcLst.Move(60 + position * 405 + 120, 90, 9720 - (60 + position * 405 + 120) - 180, 315);
    ProcLst.OnClick = [this] {
        // m_noEvents is up while code itself changes a control. Handlers that test it then stay
        // quiet, so filling a control is not taken for an action of the operator.
        if (!m_noEvents) Guarded("ProcLst_Click", [&] { SelectProc(); });
    };

    // Tab 2 is "Validazione" for merge but "Campi" for import, so a tab number does not name a
    // page by itself: whoever turns one into the other has to look at the kind as well.
    SSTab1.SetTabs(kind == ProcKind::Merge ? 4 : kind == ProcKind::Import ? 3 : 2);
    SSTab1.SetTabCaption(0, "Files");
    SSTab1.SetTabCaption(1, "Filtri");
    if (kind == ProcKind::Merge) {
        SSTab1.SetTabCaption(2, "Validazione");
        SSTab1.SetTabCaption(3, "Campi");
    } else if (kind == ProcKind::Import) {
        SSTab1.SetTabCaption(2, "Campi");
    }
    SSTab1.Move(60, 540, 9480, 360);
    SSTab1.OnTabClick = [this](int) { Guarded("SSTab1_Click", [&] { TabSwitch(); }); };
    // The four pages lie on the same rectangle and visibility alone decides which one is seen, so
    // two visible pages would cover each other.
    for (forms::PictureBox* page : {&PageFiles, &PageFilters, &PageFields, &PageValid}) {
        page->Move(60, 900, 9480, 5940);
        page->SetBorderStyle(1);
        page->SetVisible(false);
    }
    // All four pages are built for each kind, even those without a tab. Code common to the kinds
    // can therefore reach their controls without first checking that they were set up.
    BuildFiles();
    BuildFilters();
    BuildFields();
    BuildValid();
    PageFiles.SetVisible(true);
}

void ProcedureDialog::BuildFiles() {
    const ProcKind kind = m_request.Kind;
    ProcLab.SetCaption("Nome procedura");
    ProcLab.Move(120, 180, 2200, 255);
    ProcTxt.Move(2400, 120, 6800, 315);
    ProcTxt.OnChange = [this] {
        // Typing reaches the working copy only in mode 1, and not while code is filling the box.
        if (!m_noEvents && m_mode == 1) Current().Name = ProcTxt.Text();
    };
    // The name proposed ("Nuova procedura") is replaced by what is typed,
    // however the box is reached: selected after the click that gave the
    // focus has placed the caret.
    ProcTxt.OnGotFocus = [this] {
        // The guarded pointer matters because the selection happens later: the box may be gone by
        // then, and the pointer turns null instead of dangling.
        QPointer<QLineEdit> line = ProcTxt.LineEdit();
        if (!line) return;
        // A zero delay runs the lambda when control is back in the event loop, after the pending
        // mouse click. Focus is tested again because it may have moved on in the meantime.
        QTimer::singleShot(0, line, [line] {
            if (line && line->hasFocus()) line->selectAll();
        });
    };
    DbrLab.SetCaption(kind == ProcKind::Merge    ? "Db di confronto"
                      : kind == ProcKind::Import ? "Dbr di origine"
                                                 : "Destinazione");
    DbrLab.Move(120, 600, 2200, 255);
    DbrTxt.Move(2400, 540, 6240, 315);
    DbrTxt.SetLocked(true);
    // A path typed (export) counts like one chosen.
    DbrTxt.OnChange = [this] {
        if (!m_noEvents) Current().ArchiveFile = DbrTxt.Text();
    };
    DbrButt.Move(8760, 510, 375, 375);
    PictureButton(DbrButt, " Sfoglia ", PicBrowse);
    DbrButt.OnClick = [this] {
        Guarded("DbrButt_Click", [&] {
            // Browsing changes the procedure, so the button does nothing outside mode 1.
            if (m_mode != 1) return;
            std::string path;
            if (m_request.Kind == ProcKind::Merge)
                path = GetFileName(std::string("Archivio Noverum (????.DBR)|????.DBR"), 1,
                                   std::string("????.DBR"));
            else if (m_request.Kind == ProcKind::Import)
                path = GetFileName(std::string("Archivio di origine (????.DBR)|????.DBR"), 1,
                                   std::string("????.DBR"));
            else {
                // The file type of an export depends on the request's tag: "330" proposes a .TAG
                // file, any other tag a .DAT file.
                const bool tag = m_request.Tag == "330";
                path = GetFileName(std::string("Archivio di destinazione|") +
                                       (tag ? "????.TAG" : "????.DAT"),
                                   2, std::string(tag ? "????.TAG" : "????.DAT"));
            }
            // An empty path means that no file was chosen; the one already stored stays.
            if (path.empty()) return;
            // The path is also stored directly on the next line, so it is kept even if setting the
            // text raises no change, for instance when the same file is picked again.
            DbrTxt.SetText(path);
            Current().ArchiveFile = path;
        });
    };
    // Import and merge have a starting record; the end record, the threshold and the database
    // update further down are for merge alone.
    const bool withStart = kind != ProcKind::Export;
    StartLab.SetVisible(withStart);
    StartRec.SetVisible(withStart);
    StartLab.SetCaption("Record di partenza");
    StartLab.Move(120, 1020, 2200, 255);
    StartRec.Move(2400, 960, 1500, 315);
    // Current() is called at each change and not once while building, so the number goes to the
    // procedure selected at that moment.
    StartRec.OnChange = [this] { NumberBox(StartRec, Current().StartRec); };
    const bool merge = kind == ProcKind::Merge;
    for (forms::Control* c : std::initializer_list<forms::Control*>{
             &FinalLab, &FinalRec, &ThresholdLab, &Threshold, &UpdateDb})
        c->SetVisible(merge);
    FinalLab.SetCaption("Record di fine");
    FinalLab.Move(120, 1440, 2200, 255);
    FinalRec.Move(2400, 1380, 1500, 315);
    FinalRec.OnChange = [this] { NumberBox(FinalRec, Current().FinalRec); };
    ThresholdLab.SetCaption("Soglia record trovati");
    ThresholdLab.Move(120, 1860, 2200, 255);
    Threshold.Move(2400, 1800, 1500, 315);
    Threshold.OnChange = [this] {
        // The threshold is a 16-bit field while NumberBox writes 32 bits, so the number passes
        // through a local copy that is narrowed afterwards.
        std::int32_t value = Current().Threshold;
        NumberBox(Threshold, value);
        // Repeats the test NumberBox makes, so nothing is stored when that call returned early.
        // The clamp keeps a large entry from wrapping: 40000 is stored as 32767, not as a negative
        // number.
        if (!m_noEvents && m_mode == 1)
            Current().Threshold = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    };
    // The order is binding: index 0, 1 and 2 are mapped to ReadCount, ConfirmedCount and
    // FoundCount by the change handler below, and the clear buttons use the same index.
    const char* counters[] = {"Confrontati", "Confermati", "Trovati"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            RunCaption.Load(i).SetVisible(true);
            RunLab.Load(i).SetVisible(true);
            ClearButt.Load(i).SetVisible(true);
        }
        RunCaption(i).SetCaption(counters[i]);
        RunCaption(i).Move(4500, 1020 + i * 420, 1400, 255);
        RunLab(i).Move(6000, 960 + i * 420, 1200, 315);
        RunLab(i).SetBorderStyle(1);
        ClearButt(i).Move(7320, 930 + i * 420, 375, 375);
        PictureButton(ClearButt(i), "Azzera", PicDelete);
        // Comes after Load, which was followed by SetVisible(true) for elements 1 and 2; set
        // earlier, the counters would show up in import and export too.
        for (forms::Control* c :
             std::initializer_list<forms::Control*>{&RunCaption(i), &RunLab(i), &ClearButt(i)})
            c->SetVisible(merge);
    }
    // The captions double as the way into the stored counts: whoever sets one while m_noEvents is
    // down also updates the procedure. The mode is not tested, so this holds for captions set
    // outside editing as well.
    RunLab.Wire([this](forms::Label& l) {
        l.OnChange = [this, &l] {
            if (m_noEvents) return;
            const std::int32_t n = WholeNumber(l.Caption());
            // The nested choice below selects the field itself, not its value, so the assignment
            // at its end writes into one of the three counts.
            ProcParms& p = Current();
            (l.Index() == 0 ? p.ReadCount : l.Index() == 1 ? p.ConfirmedCount : p.FoundCount) = n;
        };
    });
    ClearButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            // Setting the caption is enough to reset the stored count too, through the OnChange
            // handler wired above.
            if (m_mode == 1) RunLab(b.Index()).SetCaption("0");
        };
    });
    OptMode.Load(1).SetVisible(true);
    OptMode(0).SetCaption("Merge Interattivo");
    OptMode(0).Move(120, 2400, 2600, 315);
    OptMode(1).SetCaption("Merge Automatico");
    OptMode(1).Move(2900, 2400, 2600, 315);
    // Runs over the loaded element as well, so it has to follow Load(1) to hide both options
    // outside merge.
    OptMode.ForEach([merge](forms::OptionButton& o) { o.SetVisible(merge); });
    OptMode.Wire([this](forms::OptionButton& o) {
        o.OnClick = [this, &o] {
            if (m_noEvents || m_mode != 1) return;
            // Truth values are stored in the Visual Basic manner: -1 for interactive, 0 for
            // automatic.
            Current().Mode = o.Index() == 0 ? -1 : 0;
            // "Aggiorna Db" can be chosen for an automatic merge only; switching to interactive
            // greys the box but leaves its stored value alone.
            UpdateDb.SetEnabled(Current().Mode == 0);
        };
    });
    UpdateDb.SetCaption("Aggiorna Db");
    UpdateDb.Move(5700, 2400, 2400, 315);
    UpdateDb.OnClick = [this] {
        if (!m_noEvents) Current().UpdateDb = UpdateDb.Value() ? 1 : 0;
    };
    // The two export boxes take the places of the start and end record labels (120, 1020 and 120,
    // 1440). This works because the two groups are never visible for the same kind.
    const bool exportKind = kind == ProcKind::Export;
    FullChk.SetCaption("Scarico completo");
    FullChk.Move(120, 1020, 3000, 315);
    IsbdChk.SetCaption("Prepara Isbd");
    IsbdChk.Move(120, 1440, 3000, 315);
    FullChk.SetVisible(exportKind);
    IsbdChk.SetVisible(exportKind);
    // Layout 3.0 neither dumps by parts nor prepares ISBD: the stored values stay.
    FullChk.OnClick = [this] {
        if (!m_noEvents && m_mode == 1 && m_request.Tag == "330")
            Current().Full = FullChk.Value() ? -1 : 0;
    };
    IsbdChk.OnClick = [this] {
        if (!m_noEvents && m_mode == 1 && m_request.Tag == "330")
            Current().Isbd = IsbdChk.Value() ? -1 : 0;
    };
}

void ProcedureDialog::BuildFilters() {
    const ProcKind kind = m_request.Kind;
    PosseChk.SetCaption(kind == ProcKind::Merge    ? "Importa il posseduto"
                        : kind == ProcKind::Import ? "Sovrascrive il posseduto"
                                                   : "Scarica il posseduto");
    PosseChk.Move(120, 120, 4200, 315);
    PosseChk.OnClick = [this] {
        // The box and the field have opposite senses: ticked means holdings are included, so
        // NoPosse becomes 0, and unticked stores -1. ConveTbl below is stored straight.
        if (!m_noEvents && m_mode == 1) Current().NoPosse = PosseChk.Value() ? 0 : -1;
    };
    ConveTblChk.SetCaption("Usa tabella conversione posseduto");
    ConveTblChk.Move(4500, 120, 4800, 315);
    ConveTblChk.SetVisible(kind != ProcKind::Export);
    ConveTblChk.OnClick = [this] {
        if (!m_noEvents && m_mode == 1) Current().ConveTbl = ConveTblChk.Value() ? -1 : 0;
    };
    // Index 0 takes all records, index 1 only those that pass the filters. These are check boxes,
    // which do not exclude each other as option buttons would, so the click goes to FilterOptClick
    // with its index.
    FilterOpt.Load(1).SetVisible(true);
    const char* all = kind == ProcKind::Merge    ? "Verifica tutti i record"
                      : kind == ProcKind::Import ? "Sovrascrive sempre i record"
                                                 : "Scarica tutti i record";
    const char* some = kind == ProcKind::Merge ? "Verifica solo i record con i seguenti attributi:"
                       : kind == ProcKind::Import
                           ? "Sovrascrive solo i record che hanno i seguenti attributi:"
                           : "Scarica solo i record che hanno i seguenti attributi:";
    FilterOpt(0).SetCaption(all);
    FilterOpt(0).Move(120, 500, 8800, 315);
    FilterOpt(1).SetCaption(some);
    FilterOpt(1).Move(120, 820, 8800, 315);
    FilterOpt.Wire([this](forms::CheckBox& c) {
        c.OnClick = [this, &c] { Guarded("FilterOpt_Click", [&] { FilterOptClick(c.Index()); }); };
    });
    FilterHead.SetCaption("Campi            Cfr.  Valore");
    // Heading and list share a fixed-pitch font, as the columns are made of spaces inside plain
    // text; with a proportional font they would not line up.
    FilterHead.SetFont(FixedFont());
    FilterHead.Move(120, 1180, 6000, 255);
    FilterLst.SetFont(FixedFont());
    FilterLst.Move(120, 1440, 8520, 2640);
    for (int i = 1; i <= 2; ++i)
        FilterButt.Load(i).SetVisible(true);
    // Tips and pictures are matched by index, and Enable derives the same three pictures from the
    // same indexes: a change here has to be made there too.
    const char* tips[] = {" Nuovo ", " Modifica ", " Cancella "};
    const int pictures[] = {PicNew, PicModify, PicDelete};
    for (int i = 0; i <= 2; ++i) {
        FilterButt(i).Move(8760, 1440 + i * 420, 375, 375);
        PictureButton(FilterButt(i), tips[i], pictures[i]);
    }
    FilterButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("FilterButt_Click", [&] {
                // Index 2 deletes; 0 and 1 open the row panel in mode 1 (new) or 2 (modify), so
                // the mode is the button index plus one.
                if (b.Index() == 2)
                    DelFilterItem();
                else
                    EditFilterItem(b.Index() == 0 ? 1 : 2);
            });
        };
    });
    FilterNote.SetWordWrap(true);
    FilterNote.Move(120, 4200, 9120, 1560);
    // The accented letters are written as single bytes (\xE0, \xE8). A hex escape swallows all hex
    // digits after it, so a letter from a to f directly behind one would need the literal to be
    // split.
    if (kind == ProcKind::Import)
        FilterNote.SetCaption(
            "I record non trovati vengono sempre importati completi di posseduto. Per quelli "
            "gi\xE0 "
            "presenti verranno sovrascritti solo i campi indicati nella sezione campi per i record "
            "che soddisfano le condizioni impostate nei filtri, ed il posseduto (in base al flag). "
            "Valori in OR su ciascun filtro vanno separati con #.");
    else if (kind == ProcKind::Export)
        FilterNote.SetCaption("Attenzione: \xE8 possibile specificare filtri anche sul possuduto, "
                              "tuttavia la condizione non ha effetto sui record padre, ma solo sul "
                              "posseduto stesso.");
    else
        FilterNote.SetVisible(false);

    // The panel of one row.
    FilterPan.Move(0, 0, 7860, 3900);
    // The panel is a child of the form and not of the page, so hiding the "Filtri" page does not
    // hide it: its visibility has to be handled on its own.
    FilterPan.SetBorderStyle(1);
    FilterPan.SetVisible(false);
    FilterFldCap.SetCaption("Campo");
    FilterFldCap.Move(120, 60, 2000, 255);
    // Six slots, as many as m_slotIndex holds; the button index is passed on as the slot number to
    // FilterFieldBrowse.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            FilterFldTxt.Load(i).SetVisible(true);
            FltFldButt.Load(i).SetVisible(true);
        }
        FilterFldTxt(i).Move(120, 330 + i * 420, 3000, 315);
        FilterFldTxt(i).SetBorderStyle(1);
        FilterFldTxt(i).SetBackColor(forms::White);
        FltFldButt(i).Move(3180, 300 + i * 420, 375, 375);
        PictureButton(FltFldButt(i), " Sfoglia ", PicBrowse);
    }
    FltFldButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("FltFldButt_Click", [&] { FilterFieldBrowse(b.Index()); });
        };
    });
    FilterPosseCap.SetCaption("Posseduto");
    FilterPosseCap.Move(120, 330 + 4 * 420 - 20, 0, 0);
    FilterPosseCap.SetVisible(false);
    if (kind == ProcKind::Export) {
        // Level with slot 4, whose row is at 330 + 4 * 420 = 2010, and to the right of its browse
        // button.
        FilterPosseCap.Move(3600, 330 + 4 * 420, 1200, 255);
        FilterPosseCap.SetVisible(true);
    }
    // Both lists lie over the slot labels: they reach from 330 to 2790, and the last label ends at
    // 330 + 5 * 420 + 315 = 2745. They stay hidden here so that the slots can be read.
    for (forms::ListBox* list : {&FilterFldList, &FilterPosseList}) {
        list->Move(120, 330, 3000, 2460);
        list->SetVisible(false);
    }
    FilterFldList.OnClick = [this] {
        // The two lists end in the same method; the argument tells it whether the chosen field is
        // one of the holdings.
        if (!m_noEvents) Guarded("FilterFldList_Click", [&] { FilterFieldChosen(false); });
    };
    FilterPosseList.OnClick = [this] {
        if (!m_noEvents) Guarded("FilterPosseList_Click", [&] { FilterFieldChosen(true); });
    };
    FilterCfrCap.SetCaption("Cfr.");
    FilterCfrCap.Move(3900, 60, 2000, 255);
    FilterCfrLst.Move(3900, 330, 3780, 1560);
    FilterValCap.SetCaption(kind == ProcKind::Merge ? "Valore             (* per radice)"
                                                    : "Valore          (* per radice)");
    FilterValCap.Move(3900, 1980, 3780, 255);
    FilterValTxt.Move(3900, 2250, 3780, 315);
    FilterValTxt.SetMaxLength(255);
    FilterValTxt.OnChange = [this] {
        // Text and check box share one set of rules, so both changes lead there. The flag keeps
        // changes made by code from starting them again.
        if (!m_noEvents) FilterValueRules();
    };
    FilterChkCfr.SetCaption("Campo Db cfr.");
    FilterChkCfr.Move(3900, 2700, 3000, 315);
    FilterChkCfr.SetVisible(kind != ProcKind::Export);
    FilterChkCfr.OnClick = [this] {
        if (!m_noEvents) FilterValueRules();
    };
    FilterSave.Move(6780, 3360, 375, 375);
    PictureButton(FilterSave, " Salva ", PicSave);
    FilterSave.OnClick = [this] { Guarded("FilterButt_Click", [&] { SaveFilterItem(); }); };
    FilterUndo.Move(7230, 3360, 375, 375);
    PictureButton(FilterUndo, " Annulla ", PicUndo);
    FilterUndo.OnClick = [this] { Guarded("FilterButt_Click", [&] { UndoFilterItem(); }); };
}

void ProcedureDialog::BuildFields() {
    FieldsCap.SetCaption(m_request.Kind == ProcKind::Merge ? "Importa dal db di confronto:"
                                                           : "Sovrascrive solo i campi:");
    FieldsCap.Move(120, 120, 6000, 255);
    MergeCfrFldLst.Load(1).SetVisible(true);
    MergeCfrFldButt.Load(1).SetVisible(true);
    for (int i = 0; i < 2; ++i) {
        // Mode 2 is extended selection: with Shift or Ctrl several fields can be marked and moved
        // by one click.
        MergeCfrFldLst(i).SetMultiSelect(2);
        MergeCfrFldLst(i).Move(i == 0 ? 120 : 5040, 420, 4200, 5280);
        MergeCfrFldButt(i).Move(4500, 1800 + i * 600, 375, 375);
        PictureButton(MergeCfrFldButt(i), i == 0 ? " Aggiungi " : " Rimuovi ",
                      i == 0 ? PicAdd : PicRemove);
    }
    MergeCfrFldButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            // Button 0 adds and button 1 removes, matching the tips and pictures assigned in the
            // loop above.
            Guarded("MergeCfrFldButt_Click", [&] { MoveFields(b.Index() == 0); });
        };
    });
}

void ProcedureDialog::BuildValid() {
    ValidCap.SetCaption("Criteri di identit\xE0:");
    ValidCap.Move(120, 120, 4000, 255);
    ValidHead.SetCaption("Campi            Ind. Rad. Par. 1^P. %");
    // Fixed pitch for the same reason as in the filter list: each criterion is one line of text
    // whose columns must stand under this heading.
    ValidHead.SetFont(FixedFont());
    ValidHead.Move(120, 420, 6000, 255);
    ValidLst.SetFont(FixedFont());
    ValidLst.Move(120, 680, 8520, 5040);
    for (int i = 1; i <= 2; ++i)
        ValidButt.Load(i).SetVisible(true);
    const char* tips[] = {" Nuovo ", " Modifica ", " Cancella "};
    const int pictures[] = {PicNew, PicModify, PicDelete};
    for (int i = 0; i <= 2; ++i) {
        ValidButt(i).Move(8760, 680 + i * 420, 375, 375);
        PictureButton(ValidButt(i), tips[i], pictures[i]);
    }
    ValidButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("ValidButt_Click", [&] {
                if (b.Index() == 2)
                    DelValidItem();
                else
                    EditValidItem(b.Index() == 0 ? 1 : 2);
            });
        };
    });
    // Like the filter panel, this one belongs to the form, so it appears and disappears
    // independently of the "Validazione" page.
    ValidPan.Move(0, 0, 8100, 4680);
    ValidPan.SetBorderStyle(1);
    ValidPan.SetVisible(false);
    ValidPanCap.SetCaption("Ricerca sul db di confronto utilizzando:");
    ValidPanCap.Move(120, 60, 5000, 255);
    ValidFldLst.Load(1).SetVisible(true);
    ValidFldButt.Load(1).SetVisible(true);
    for (int i = 0; i < 2; ++i) {
        ValidFldLst(i).SetMultiSelect(2);
        ValidFldLst(i).Move(i == 0 ? 120 : 3720, 360, 3000, 2400);
        ValidFldButt(i).Move(3240, 900 + i * 600, 375, 375);
        PictureButton(ValidFldButt(i), i == 0 ? " Aggiungi " : " Rimuovi ",
                      i == 0 ? PicAdd : PicRemove);
    }
    ValidFldButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("ValidFldButt_Click", [&] { MoveValidFields(b.Index() == 0); });
        };
    });
    ValidIdxCap.SetCaption("Indice");
    ValidIdxCap.Move(120, 2880, 2000, 255);
    ValidIdxLst.Move(120, 3120, 3000, 1440);
    ValidIdxLst.OnClick = [this] {
        if (!m_noEvents) Guarded("ValidIdxLst_Click", [&] { ValidKeyChosen(); });
    };
    ValidStemChk.SetCaption("Radice");
    ValidStemChk.Move(3300, 2880, 1600, 315);
    ValidFirstWordChk.SetCaption("1^ Parola");
    ValidFirstWordChk.Move(3300, 3260, 1600, 315);
    ValidWordChk.SetCaption("Parole");
    ValidWordChk.Move(3300, 3640, 1600, 315);
    // "Parole" follows the chosen key, not the operator.
    ValidWordChk.OnClick = [this] {
        if (m_noEvents) return;
        // With no key chosen the index is -1; the test on the next line then settles for "no
        // words" without asking KeyWordFlag about a position that does not exist.
        const int position = ValidIdxLst.ListIndex();
        const bool words = position >= 0 && KeyWordFlag(position) != 0;
        // A click that contradicts the key is undone at once: if the key is not made of words and
        // the operator ticks the box, it goes back to 0.
        if ((ValidWordChk.Value() != 0) != words) {
            // Setting the value can raise the click event again, and the flag makes that nested
            // call return at once.
            m_noEvents = true;
            ValidWordChk.SetValue(words ? 1 : 0);
            m_noEvents = false;
        }
    };
    // One row per range of word counts, each with its own percentage: two upper limits and a last
    // row for longer texts. The index k ties together the caption, the limit and the percentage of
    // a row.
    const char* rows[] = {"parole <=", "parole <=", "parole >"};
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            ValidRangeCap.Load(k).SetVisible(true);
            ValidRangeTxt.Load(k).SetVisible(true);
            ValidPercTxt.Load(k).SetVisible(true);
            ValidPercCap.Load(k).SetVisible(true);
        }
        ValidRangeCap(k).SetCaption(rows[k]);
        ValidRangeCap(k).Move(5040, 2940 + k * 420, 1000, 255);
        ValidRangeTxt(k).Move(6060, 2880 + k * 420, 600, 315);
        // Three characters leave room for 100 in the percentage boxes below, but also for 999 or
        // letters: the length limits what is typed, not its value.
        ValidRangeTxt(k).SetMaxLength(3);
        ValidPercTxt(k).Move(6780, 2880 + k * 420, 600, 315);
        ValidPercTxt(k).SetMaxLength(3);
        ValidPercCap(k).SetCaption("%");
        ValidPercCap(k).Move(7440, 2940 + k * 420, 300, 255);
    }
    ValidSave.Move(7080, 4200, 375, 375);
    PictureButton(ValidSave, " Salva ", PicSave);
    ValidSave.OnClick = [this] { Guarded("ValidButt_Click", [&] { SaveValidItem(); }); };
    ValidUndo.Move(7560, 4200, 375, 375);
    PictureButton(ValidUndo, " Annulla ", PicUndo);
    ValidUndo.OnClick = [this] { Guarded("ValidButt_Click", [&] { UndoValidItem(); }); };
}

// Stores the number typed and then makes the box show exactly what was stored. Typing "12a" stores
// 12 and puts the text back to "12"; clearing the box stores 0 and shows "0"; a 5 typed after that
// gives "05", which becomes "5".
void ProcedureDialog::NumberBox(forms::TextBox& box, std::int32_t& target) {
    // Outside mode 1 the target is left untouched, so showing a procedure in the boxes cannot
    // alter it.
    if (m_noEvents || m_mode != 1) return;
    const std::int32_t n = WholeNumber(box.Text());
    target = n;
    if (box.Text() != std::to_string(n)) {
        // Rewriting the text raises OnChange again, and the flag stops that second pass. It can
        // simply be lowered afterwards, because the test at the top made sure it was down on
        // entry.
        m_noEvents = true;
        box.SetText(std::to_string(n));
        // Replacing the text would lose the caret's place; putting it at the end lets the operator
        // go on typing.
        box.SetSelStart(static_cast<int>(box.Text().size()));
        m_noEvents = false;
    }
}

} // namespace kora
