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

const char* const CompareTexts[] = {"<  Minore di",   "<= Minore o uguale a",
                                    "=  Uguale a",    ">= Maggiore o uguale a",
                                    ">  Maggiore di", "!= Diverso da"};

// Picture numbers of the strip.
enum Picture {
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
    PicValidate = 12,
};

struct MenuButton {
    int index;
    const char* tip;
    int picture;
};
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

int PictureOf(int menuIndex) {
    for (const MenuButton& b : MenuButtons)
        if (b.index == menuIndex) return b.picture;
    return 0;
}

forms::Font FixedFont() {
    forms::Font f;
    f.name = "Courier New";
    f.size = 9;
    return f;
}

std::int32_t WholeNumber(const std::string& text) {
    const double v = vb::Val(text);
    if (v > 2147483647.0 || v < -2147483648.0) return 0;
    return static_cast<std::int32_t>(v < 0 ? -static_cast<std::int64_t>(-v)
                                           : static_cast<std::int64_t>(v));
}

std::string SiNo(std::int16_t flag) {
    return flag ? "S\xEC " : "No ";
}

IniProfile ProfileOf(const ProcedureDialogRequest& request) {
    if (request.IniPath.empty()) return DbIni();
    IniProfile p = DbIni();
    p.Path = request.IniPath;
    return p;
}

} // namespace

ProcedureDialog::ProcedureDialog(ProcedureDialogRequest request)
    : forms::Form(request.Kind == ProcKind::Merge    ? "MergeFrm"
                  : request.Kind == ProcKind::Import ? "ImportFrm"
                                                     : "ExportFrm"),
      m_request(std::move(request)) {
    if (!m_request.Record) m_request.Record = std::make_shared<MaskCollection>();
    Build();
}

ProcedureDialog::~ProcedureDialog() = default;

void ProcedureDialog::Guarded(const char* where, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ErrSaveCurrent(std::string(where));
        ShowError(true);
    }
}

void ProcedureDialog::PictureButton(forms::CommandButton& button, const std::string& tip,
                                    int picture) {
    button.SetTag(tip);
    button.SetCaption("");
    button.SetTabStop(false);
    ToolButtFrm::ButtonEnable(button, PictureClip1, picture, true);
    ButtonTip().Watch(button);
}

void ProcedureDialog::Enable(forms::CommandButton& button, bool on) {
    int picture = PicBrowse;
    if (&button.Parent() == this) {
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

void ProcedureDialog::Build() {
    const ProcKind kind = m_request.Kind;
    SetCaption(kind == ProcKind::Merge    ? "Noverum Merge"
               : kind == ProcKind::Import ? "Noverum Import"
                                          : "Noverum Export");
    SetBorderStyle(forms::BorderFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    Move(0, 0, 9720, 7440);
    PictureClip1.SetCols(ProcedurePictureCount);
    PictureClip1.SetRows(2);
    PictureClip1.SetPicture(ProcedurePictureStrip());

    SSPanel2.Move(0, 0, 9720, 495);
    SSPanel2.SetBorderStyle(0);
    const int last = kind == ProcKind::Merge ? 8 : 7;
    for (int i = 1; i <= last; ++i)
        MenuButt.Load(i).SetVisible(true);
    int position = 0;
    for (const MenuButton& b : MenuButtons) {
        if (b.index > last) continue;
        MenuButt(b.index).Move(60 + position * 405, 60, 375, 375);
        PictureButton(MenuButt(b.index), b.tip, b.picture);
        ++position;
    }
    MenuButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("MenuButt_Click", [&] {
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
                    if (m_mode != 2) return;
                    SetMode(3);
                    return MergeCall(MergeAction::Pause);
                case 7:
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
                m_validating = true;
                StartClick();
            });
        };
    ProcLst.SetStyle(2);
    ProcLst.Move(60 + position * 405 + 120, 90, 9720 - (60 + position * 405 + 120) - 180, 315);
    ProcLst.OnClick = [this] {
        if (!m_noEvents) Guarded("ProcLst_Click", [&] { SelectProc(); });
    };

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
    for (forms::PictureBox* page : {&PageFiles, &PageFilters, &PageFields, &PageValid}) {
        page->Move(60, 900, 9480, 5940);
        page->SetBorderStyle(1);
        page->SetVisible(false);
    }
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
        if (!m_noEvents && m_mode == 1) Current().Name = ProcTxt.Text();
    };
    // The name proposed ("Nuova procedura") is replaced by what is typed,
    // however the box is reached: selected after the click that gave the
    // focus has placed the caret.
    ProcTxt.OnGotFocus = [this] {
        QPointer<QLineEdit> line = ProcTxt.LineEdit();
        if (!line) return;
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
            if (m_mode != 1) return;
            std::string path;
            if (m_request.Kind == ProcKind::Merge)
                path = GetFileName(std::string("Archivio Noverum (????.DBR)|????.DBR"), 1,
                                   std::string("????.DBR"));
            else if (m_request.Kind == ProcKind::Import)
                path = GetFileName(std::string("Archivio di origine (????.DBR)|????.DBR"), 1,
                                   std::string("????.DBR"));
            else {
                const bool tag = m_request.Tag == "330";
                path = GetFileName(std::string("Archivio di destinazione|") +
                                       (tag ? "????.TAG" : "????.DAT"),
                                   2, std::string(tag ? "????.TAG" : "????.DAT"));
            }
            if (path.empty()) return;
            DbrTxt.SetText(path);
            Current().ArchiveFile = path;
        });
    };
    const bool withStart = kind != ProcKind::Export;
    StartLab.SetVisible(withStart);
    StartRec.SetVisible(withStart);
    StartLab.SetCaption("Record di partenza");
    StartLab.Move(120, 1020, 2200, 255);
    StartRec.Move(2400, 960, 1500, 315);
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
        std::int32_t value = Current().Threshold;
        NumberBox(Threshold, value);
        if (!m_noEvents && m_mode == 1)
            Current().Threshold = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    };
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
        for (forms::Control* c :
             std::initializer_list<forms::Control*>{&RunCaption(i), &RunLab(i), &ClearButt(i)})
            c->SetVisible(merge);
    }
    RunLab.Wire([this](forms::Label& l) {
        l.OnChange = [this, &l] {
            if (m_noEvents) return;
            const std::int32_t n = WholeNumber(l.Caption());
            ProcParms& p = Current();
            (l.Index() == 0 ? p.ReadCount : l.Index() == 1 ? p.ConfirmedCount : p.FoundCount) = n;
        };
    });
    ClearButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            if (m_mode == 1) RunLab(b.Index()).SetCaption("0");
        };
    });
    OptMode.Load(1).SetVisible(true);
    OptMode(0).SetCaption("Merge Interattivo");
    OptMode(0).Move(120, 2400, 2600, 315);
    OptMode(1).SetCaption("Merge Automatico");
    OptMode(1).Move(2900, 2400, 2600, 315);
    OptMode.ForEach([merge](forms::OptionButton& o) { o.SetVisible(merge); });
    OptMode.Wire([this](forms::OptionButton& o) {
        o.OnClick = [this, &o] {
            if (m_noEvents || m_mode != 1) return;
            Current().Mode = o.Index() == 0 ? -1 : 0;
            UpdateDb.SetEnabled(Current().Mode == 0);
        };
    });
    UpdateDb.SetCaption("Aggiorna Db");
    UpdateDb.Move(5700, 2400, 2400, 315);
    UpdateDb.OnClick = [this] {
        if (!m_noEvents) Current().UpdateDb = UpdateDb.Value() ? 1 : 0;
    };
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
        if (!m_noEvents && m_mode == 1) Current().NoPosse = PosseChk.Value() ? 0 : -1;
    };
    ConveTblChk.SetCaption("Usa tabella conversione posseduto");
    ConveTblChk.Move(4500, 120, 4800, 315);
    ConveTblChk.SetVisible(kind != ProcKind::Export);
    ConveTblChk.OnClick = [this] {
        if (!m_noEvents && m_mode == 1) Current().ConveTbl = ConveTblChk.Value() ? -1 : 0;
    };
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
    FilterHead.SetFont(FixedFont());
    FilterHead.Move(120, 1180, 6000, 255);
    FilterLst.SetFont(FixedFont());
    FilterLst.Move(120, 1440, 8520, 2640);
    for (int i = 1; i <= 2; ++i)
        FilterButt.Load(i).SetVisible(true);
    const char* tips[] = {" Nuovo ", " Modifica ", " Cancella "};
    const int pictures[] = {PicNew, PicModify, PicDelete};
    for (int i = 0; i <= 2; ++i) {
        FilterButt(i).Move(8760, 1440 + i * 420, 375, 375);
        PictureButton(FilterButt(i), tips[i], pictures[i]);
    }
    FilterButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("FilterButt_Click", [&] {
                if (b.Index() == 2)
                    DelFilterItem();
                else
                    EditFilterItem(b.Index() == 0 ? 1 : 2);
            });
        };
    });
    FilterNote.SetWordWrap(true);
    FilterNote.Move(120, 4200, 9120, 1560);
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
    FilterPan.SetBorderStyle(1);
    FilterPan.SetVisible(false);
    FilterFldCap.SetCaption("Campo");
    FilterFldCap.Move(120, 60, 2000, 255);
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
        FilterPosseCap.Move(3600, 330 + 4 * 420, 1200, 255);
        FilterPosseCap.SetVisible(true);
    }
    for (forms::ListBox* list : {&FilterFldList, &FilterPosseList}) {
        list->Move(120, 330, 3000, 2460);
        list->SetVisible(false);
    }
    FilterFldList.OnClick = [this] {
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
        MergeCfrFldLst(i).SetMultiSelect(2);
        MergeCfrFldLst(i).Move(i == 0 ? 120 : 5040, 420, 4200, 5280);
        MergeCfrFldButt(i).Move(4500, 1800 + i * 600, 375, 375);
        PictureButton(MergeCfrFldButt(i), i == 0 ? " Aggiungi " : " Rimuovi ",
                      i == 0 ? PicAdd : PicRemove);
    }
    MergeCfrFldButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            Guarded("MergeCfrFldButt_Click", [&] { MoveFields(b.Index() == 0); });
        };
    });
}

void ProcedureDialog::BuildValid() {
    ValidCap.SetCaption("Criteri di identit\xE0:");
    ValidCap.Move(120, 120, 4000, 255);
    ValidHead.SetCaption("Campi            Ind. Rad. Par. 1^P. %");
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
        const int position = ValidIdxLst.ListIndex();
        const bool words = position >= 0 && KeyWordFlag(position) != 0;
        if ((ValidWordChk.Value() != 0) != words) {
            m_noEvents = true;
            ValidWordChk.SetValue(words ? 1 : 0);
            m_noEvents = false;
        }
    };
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

// ---- load, activation, close ------------------------------------------------

void ProcedureDialog::Form_Load() {
    ErrClear();
    for (const char* text : CompareTexts)
        FilterCfrLst.AddItem(text);
    try {
        CenterForm(*this);
    } catch (...) {
    }
    SSTab1.SetTab(0);
    TabSwitch();
}

void ProcedureDialog::Form_Activate() {
    if (!m_firstActivation && EventLock) return;
    try {
        if (m_firstActivation) {
            try {
                m_initFailed = Init();
            } catch (...) {
                ErrSaveCurrent("Init");
            }
            if (ErrState().SavedNumber != 0) {
                m_firstActivation = false;
                ShowError(true);
                Unload();
                return;
            }
            if (m_initFailed && m_request.Kind == ProcKind::Import) {
                m_firstActivation = false;
                Unload();
                return;
            }
            BringToFront(*this);
            if (m_request.Kind == ProcKind::Merge && m_fields.empty())
                ShowMessage("Nessun tag definito.", mb::Critical);
        }
        if (m_mode == 4) {
            // The record editor handed back.
            SetMode(2);
            MergeCall(MergeAction::Resume);
        } else {
            SetMode(m_mode);
        }
        m_firstActivation = false;
    } catch (...) {
        m_firstActivation = false;
        ErrSaveCurrent("Activate");
        ShowError(true);
        Unload();
    }
}

void ProcedureDialog::Form_QueryUnload(int& cancel, int unloadMode) {
    try {
        if (unloadMode == forms::UnloadFromControlMenu && CheckChanges()) cancel = 1;
    } catch (...) {
        ErrSaveCurrent("Form_QueryUnload");
        ShowError(true);
    }
}

void ProcedureDialog::Form_Unload(int&) {
    IgnoreErrors([] { UnloadButtonTip(); });
    // The run's sets go and the record editor hears that the merge is over.
    IgnoreErrors([&] { MergeCall(MergeAction::Close); });
}

bool ProcedureDialog::CheckChanges() {
    if (m_mode == 1) {
        if (ShowMessage("Confermi la chiusura della finestra?\r\nSono in corso modifiche ad una "
                        "procedura. Chiudendo questa finestra adesso verranno perdute tutte le "
                        "modifiche effettuate.",
                        mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdNo)
            return true;
    } else if (m_request.Kind == ProcKind::Merge && (m_mode == 2 || m_mode == 3)) {
        if (ShowMessage("Confermi l'interruzione della procedura?",
                        mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdNo)
            StopMerge();
        return true;
    }
    if (m_request.Kind != ProcKind::Merge) SetDialogResult(0);
    return false;
}

bool ProcedureDialog::Init() {
    const ProcKind kind = m_request.Kind;
    MaskCollection& mask = *m_request.Record;
    if (kind == ProcKind::Merge) m_tableName = m_request.TableName + "_MAIN";
    LoadData();
    auto keysOf = [this](const std::string& tag) {
        std::array<int, 2> keys{};
        int found = 0;
        for (const ProcSearchKey& row : m_request.SearchKeys) {
            for (const std::string& t : vb::Split(row.Tags, ","))
                if (vb::Trim(t) == tag) {
                    keys[static_cast<std::size_t>(found++)] = row.IndexNo;
                    break;
                }
            if (found == 2) break;
        }
        return keys;
    };
    auto add = [&](const MaskField& f, double tagNumber) {
        if (std::any_of(m_fields.begin(), m_fields.end(),
                        [&](const FieldEntry& e) { return e.Index == f.Index; }))
            return;
        const std::string tag = std::to_string(static_cast<long>(tagNumber));
        m_fields.push_back({f.Fieldname, f.FieldLabel.empty() ? f.Fieldname : f.FieldLabel, f.Index,
                            tag, keysOf(tag)});
    };
    // The field of a legacy tag: its own tag, else the first field whose
    // legacy tags list it (a mask numbered in a layout of its own).
    auto fieldOfTag = [&mask](double tag) -> const MaskField* {
        for (const MaskFieldRef& f : mask)
            if (f && vb::Val(f->FieldTag) == tag) return f.get();
        for (const MaskFieldRef& f : mask) {
            if (!f || vb::Val(f->FieldTag) == 0) continue;
            for (const std::string& item : vb::Split(f->QTag, "-"))
                if (vb::Val(vb::Trim(item)) == tag) return f.get();
        }
        return nullptr;
    };
    if (kind == ProcKind::Merge) {
        MaskCollection layout;
        DefaultMergeTags(layout, false);
        for (const MaskFieldRef& entry : layout) {
            if (!entry) continue;
            const double tag = vb::Val(entry->FieldTag);
            if (tag == 0) continue;
            if (const MaskField* f = fieldOfTag(tag); f && !f->NoVisible()) add(*f, tag);
        }
    } else if (kind == ProcKind::Import) {
        for (const MaskFieldRef& f : mask)
            if (f && vb::Val(f->FieldTag) != 0) add(*f, vb::Val(f->FieldTag));
    }
    std::sort(m_fields.begin(), m_fields.end(),
              [](const FieldEntry& a, const FieldEntry& b) { return a.Index < b.Index; });
    // The filter field choosers.
    FilterFldList.Clear();
    FilterPosseList.Clear();
    if (kind == ProcKind::Merge) {
        for (const FieldEntry& e : m_fields) {
            FilterFldList.AddItem(e.Label);
            FilterFldList.SetItemData(FilterFldList.ListCount() - 1, e.Index);
        }
        for (const ProcSearchKey& row : m_request.SearchKeys)
            ValidIdxLst.AddItem(row.Label);
    } else {
        if (kind == ProcKind::Export) FilterFldList.AddItem("");
        std::vector<MaskFieldRef> ordered;
        for (const MaskFieldRef& f : mask)
            ordered.push_back(f);
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return a && b && a->Index < b->Index;
        });
        for (const MaskFieldRef& f : ordered)
            if (f) {
                FilterFldList.AddItem(f->Fieldname);
                FilterFldList.SetItemData(FilterFldList.ListCount() - 1, f->Index);
            }
        if (kind == ProcKind::Export && m_request.Holdings) {
            FilterPosseList.AddItem("");
            for (const MaskFieldRef& f : *m_request.Holdings)
                if (f) {
                    FilterPosseList.AddItem(f->Fieldname);
                    FilterPosseList.SetItemData(FilterPosseList.ListCount() - 1, f->Index);
                }
        }
    }
    if (kind != ProcKind::Export && m_fields.empty()) return true;
    if (ProcLst.ListCount() > 0) ProcLst.SetListIndex(0);
    SelectProc();
    SetMode(m_mode);
    return false;
}

// ---- the procedure list -----------------------------------------------------

ProcDictionary ProcedureDialog::Dictionary() {
    return {m_request.Record.get(), m_request.Holdings.get(), m_tableName};
}

ProcParms& ProcedureDialog::Current() {
    std::vector<ProcParms>& list = ProcedureList();
    if (list.empty()) list.resize(1);
    if (m_current < 0 || m_current >= static_cast<int>(list.size())) m_current = 0;
    return list[static_cast<std::size_t>(m_current)];
}

void ProcedureDialog::LoadData() {
    ProcLst.SetEnabled(false);
    m_noEvents = true;
    ProcLst.Clear();
    m_noEvents = false;
    std::vector<ProcParms>& list = ProcedureList();
    list.resize(1);
    std::vector<ProcParms> loaded;
    auto fill = [&] {
        for (ProcParms& p : loaded)
            list.push_back(std::move(p));
        std::vector<std::pair<std::string, int>> names;
        for (std::size_t i = 1; i < list.size(); ++i)
            if (m_request.Kind != ProcKind::Merge ||
                (list[i].Resolved && vb::UCase(list[i].TableName) == vb::UCase(m_tableName)))
                names.emplace_back(list[i].Name, static_cast<int>(i));
        std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return vb::UCase(a.first) < vb::UCase(b.first);
        });
        m_noEvents = true;
        for (const auto& [name, number] : names) {
            ProcLst.AddItem(name);
            ProcLst.SetItemData(ProcLst.ListCount() - 1, number);
        }
        ProcLst.SetListIndex(-1);
        m_noEvents = false;
        m_current = 0;
    };
    try {
        LoadProcedures(m_request.Kind, Dictionary(), ProfileOf(m_request), &loaded);
    } catch (...) {
        fill();
        throw;
    }
    fill();
}

void ProcedureDialog::SaveData() {
    std::vector<ProcParms>& list = ProcedureList();
    std::vector<ProcParms> stored(list.begin() + 1, list.end());
    try {
        SaveProcedures(m_request.Kind, stored, Dictionary(), ProfileOf(m_request));
        for (std::size_t i = 0; i < stored.size(); ++i)
            list[i + 1] = stored[i];
    } catch (const vb::Error& e) {
        if (m_request.Kind == ProcKind::Merge) {
            ErrSaveCurrent(std::string("SaveData"));
            ShowError(true);
        } else {
            ErrClear(true);
            ShowMessage(e.Description(), mb::Critical);
        }
    }
}

void ProcedureDialog::SelectProc() {
    const int position = ProcLst.ListIndex();
    if (position < 0) {
        m_current = 0;
        ProcedureList()[0] = DefaultProcedure(m_request.Kind, m_tableName);
    } else {
        m_current = ProcLst.ItemData(position);
    }
    ShowProc();
}

void ProcedureDialog::ShowProc() {
    const ProcParms& p = Current();
    m_noEvents = true;
    try {
        ProcTxt.SetText(p.Name);
        DbrTxt.SetText(p.ArchiveFile);
        StartRec.SetText(std::to_string(p.StartRec));
        if (m_request.Kind == ProcKind::Merge) {
            FinalRec.SetText(std::to_string(p.FinalRec));
            Threshold.SetText(std::to_string(p.Threshold));
            RunLab(0).SetCaption(std::to_string(p.ReadCount));
            RunLab(1).SetCaption(std::to_string(p.ConfirmedCount));
            RunLab(2).SetCaption(std::to_string(p.FoundCount));
            OptMode(0).SetValue(p.Mode != 0);
            OptMode(1).SetValue(p.Mode != -1);
            UpdateDb.SetValue(p.UpdateDb != 0 ? 1 : 0);
            FilterOpt(0).SetValue(p.NoFilter ? 1 : 0);
            FilterOpt(1).SetValue(p.NoFilter ? 0 : 1);
        }
        if (m_request.Kind == ProcKind::Export) {
            const bool tag = m_request.Tag == "330";
            FullChk.SetValue(!tag || p.Full ? 1 : 0);
            IsbdChk.SetValue(!tag || p.Isbd ? 1 : 0);
        }
    } catch (...) {
        m_noEvents = false;
        throw;
    }
    m_noEvents = false;
    FillFilterList();
    SetFilterList();
    FillValidList();
    FillFieldLists();
}

void ProcedureDialog::EditProc() {
    m_rememberedNumber = m_current;
    m_rememberedPosition = ProcLst.ListIndex();
    ProcedureList()[0] = Current();
    m_current = 0;
    SetMode(1);
}

void ProcedureDialog::AddProc() {
    m_rememberedNumber = m_current;
    m_rememberedPosition = ProcLst.ListIndex();
    m_noEvents = true;
    ProcLst.SetListIndex(-1);
    m_noEvents = false;
    m_current = 0;
    ProcedureList()[0] = DefaultProcedure(m_request.Kind, m_tableName);
    ProcedureList()[0].Name = "Nuova procedura";
    SetMode(1);
    ShowProc();
}

void ProcedureDialog::SaveProc() {
    ProcParms& edited = ProcedureList()[0];
    edited.Name = vb::Trim(edited.Name);
    if (edited.Name.empty()) {
        ShowMessage("Non \xE8 stato assegnato un nome alla procedura.", mb::Exclamation);
        return;
    }
    if (m_request.Kind != ProcKind::Merge && edited.ArchiveFile.empty()) {
        ShowMessage(m_request.Kind == ProcKind::Import
                        ? "Non \xE8 stato indicato il file di import."
                        : "Non \xE8 stato indicato il file di Export.",
                    mb::Exclamation);
        return;
    }
    SetEnabled(false);
    std::vector<ProcParms>& list = ProcedureList();
    const std::string savedName = edited.Name;
    int savedNumber = m_rememberedNumber;
    if (ProcLst.ListIndex() < 0 || m_rememberedNumber <= 0 ||
        m_rememberedNumber >= static_cast<int>(list.size())) {
        list.push_back(edited);
        savedNumber = static_cast<int>(list.size()) - 1;
    } else {
        list[static_cast<std::size_t>(m_rememberedNumber)] = edited;
    }
    SaveData();
    try {
        LoadData();
    } catch (...) {
        ErrSaveCurrent(std::string("LoadData"));
        ShowError(true);
    }
    // The list is sorted by name: the dialog stays on the procedure saved,
    // wherever it now stands.
    const std::vector<ProcParms>& reloaded = ProcedureList();
    for (int i = 0; i < ProcLst.ListCount(); ++i) {
        const int number = ProcLst.ItemData(i);
        if (number == savedNumber && number < static_cast<int>(reloaded.size()) &&
            reloaded[static_cast<std::size_t>(number)].Name == savedName) {
            m_rememberedPosition = i;
            break;
        }
        if (number < static_cast<int>(reloaded.size()) &&
            reloaded[static_cast<std::size_t>(number)].Name == savedName)
            m_rememberedPosition = i;
    }
    UndoProc();
    SetEnabled(true);
}

void ProcedureDialog::UndoProc() {
    if (m_filterMode != 0) UndoFilterItem();
    if (m_validMode != 0) UndoValidItem();
    int position = m_rememberedPosition;
    const int count = ProcLst.ListCount();
    if (position >= count) position = count - 1;
    if (position < 0 && count > 0) position = 0;
    m_noEvents = true;
    ProcLst.SetListIndex(position);
    m_noEvents = false;
    SelectProc();
    SetMode(0);
}

void ProcedureDialog::RemoveProc() {
    if (m_current <= 0) return;
    if (ShowMessage("Confermi la cancellazione della procedura \"" + Current().Name + "\"?",
                    mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes)
        return;
    SetEnabled(false);
    m_rememberedPosition = ProcLst.ListIndex();
    std::vector<ProcParms>& list = ProcedureList();
    list.erase(list.begin() + m_current);
    m_current = 0;
    SaveData();
    try {
        LoadData();
    } catch (...) {
        ErrSaveCurrent(std::string("LoadData"));
        ShowError(true);
    }
    UndoProc();
    SetEnabled(true);
}

void ProcedureDialog::StartClick() {
    const bool validate = m_validating;
    m_validating = false;
    if (m_request.Kind != ProcKind::Merge) {
        if (m_mode != 0 || ProcLst.ListIndex() < 0) return;
        SetDialogResult(-1);
        ChosenProc() = Current();
        Unload();
        return;
    }
    if (!MergeRunHook().IsInstalled()) {
        if (m_mode == 3 && !validate)
            SetMode(2);
        else
            ShowMessage(shell::NotAvailableText(std::string()), mb::Information);
        return;
    }
    // A paused run goes on where it stood.
    if (m_mode != 3 && m_mode != 0) return;
    SetMode(2);
    MergeCall(MergeAction::Start, validate);
}

void ProcedureDialog::MergeCall(MergeAction action, bool validate) {
    if (m_request.Kind != ProcKind::Merge || !MergeRunHook().IsInstalled()) return;
    if (ProcLst.ListIndex() < 0 && action == MergeAction::Start) {
        ShowMessage("Nessuna procedura di merge selezionata.", mb::Exclamation);
        SetMode(0);
        return;
    }
    MergeStart start;
    start.Action = action;
    start.Procedure = ProcLst.ListIndex() < 0 ? nullptr : &Current();
    start.Request = &m_request;
    start.ValidateFound = validate;
    start.Resume = action == MergeAction::Resume;
    start.Save = [this] { SaveData(); };
    start.SetMode = [this](int mode) { SetMode(mode); };
    start.Mode = [this] { return m_mode; };
    start.Dialog = this;
    MergeRunHook()(start);
}

std::vector<std::pair<std::string, std::int16_t>> ProcedureDialog::MergeFieldRows() const {
    std::vector<std::pair<std::string, std::int16_t>> rows;
    for (const FieldEntry& e : m_fields)
        rows.emplace_back(e.Label, e.Index);
    return rows;
}

void ProcedureDialog::StopMerge() {
    m_validating = false;
    MergeCall(MergeAction::Stop);
    SSTab1.SetVisible(true);
    SetMode(0);
    SetCaption("Noverum Merge");
}

void ProcedureDialog::TabSwitch() {
    forms::PictureBox* pages[] = {&PageFiles, &PageFilters,
                                  m_request.Kind == ProcKind::Merge ? &PageValid : &PageFields,
                                  &PageFields};
    const int tab = SSTab1.Tab();
    for (int i = 0; i < 4; ++i)
        if (i != tab && pages[i] != pages[tab]) pages[i]->SetVisible(false);
    if (tab >= 0 && tab < 4) {
        pages[tab]->SetVisible(true);
        if (m_request.Kind == ProcKind::Merge) pages[tab]->SetEnabled(m_mode == 1);
    }
}

void ProcedureDialog::SetMode(int mode) {
    m_mode = mode;
    const bool e = mode == 1;
    const bool r = mode == 2 || mode == 3;
    const bool paused = mode == 3;
    const bool h = ProcLst.ListCount() > 0;
    if (mode == 0) SSTab1.SetVisible(true);
    if (mode == 2) {
        SSTab1.SetTab(0);
        TabSwitch();
    }
    ProcLst.SetEnabled(!e && !r);
    ProcTxt.SetLocked(!e);
    StartRec.SetLocked(!e);
    FinalRec.SetLocked(!e);
    Threshold.SetLocked(!e);
    DbrTxt.SetLocked(!(e && m_request.Kind == ProcKind::Export));
    Enable(MenuButt(0), h && !e && !r);
    Enable(MenuButt(2), h && !e && !r);
    Enable(MenuButt(1), !e && !r);
    Enable(MenuButt(3), e);
    Enable(MenuButt(4), e);
    Enable(MenuButt(5), paused || (h && !e && !r));
    const bool merge = m_request.Kind == ProcKind::Merge;
    Enable(MenuButt(6), merge && r && !paused);
    Enable(MenuButt(7), merge && r);
    if (MenuButt.Exists(8)) Enable(MenuButt(8), !e && !r);
    Enable(DbrButt, e);
    for (int i = 0; i < 3; ++i)
        Enable(ClearButt(i), e);
    OptMode.ForEach([e](forms::OptionButton& o) { o.SetEnabled(e); });
    UpdateDb.SetEnabled(e && Current().Mode == 0);
    FullChk.SetEnabled(e && m_request.Tag == "330");
    IsbdChk.SetEnabled(e && m_request.Tag == "330");
    PosseChk.SetEnabled(e);
    ConveTblChk.SetEnabled(e);
    FilterOpt.ForEach([e](forms::CheckBox& c) { c.SetEnabled(e); });
    for (int i = 0; i < 3; ++i)
        Enable(FilterButt(i), e && !Current().NoFilter);
    for (int i = 0; i < 3; ++i)
        Enable(ValidButt(i), e);
    for (int i = 0; i < 2; ++i) {
        Enable(MergeCfrFldButt(i), e);
        Enable(ValidFldButt(i), e);
    }
    SSTab1.SetEnabled(!r);
    if (merge) TabSwitch();
}

void ProcedureDialog::EnableObjects(int mode, int panel) {
    const bool on = mode != 0;
    SSTab1.SetEnabled(on);
    for (forms::PictureBox* page : {&PageFiles, &PageFilters, &PageFields, &PageValid})
        page->SetEnabled(on);
    Enable(MenuButt(3), on);
    Enable(MenuButt(4), on);
    forms::PictureBox* pan = panel == 1 ? &FilterPan : panel == 2 ? &ValidPan : nullptr;
    if (!pan) return;
    if (!on) {
        pan->Move((ScaleWidth() - pan->Width()) / 2, (ScaleHeight() - pan->Height()) / 2);
        pan->SetVisible(true);
        pan->SetEnabled(true);
        pan->ZOrder(0);
    } else {
        pan->SetVisible(false);
        pan->SetEnabled(false);
    }
}

void ProcedureDialog::NumberBox(forms::TextBox& box, std::int32_t& target) {
    if (m_noEvents || m_mode != 1) return;
    const std::int32_t n = WholeNumber(box.Text());
    target = n;
    if (box.Text() != std::to_string(n)) {
        m_noEvents = true;
        box.SetText(std::to_string(n));
        box.SetSelStart(static_cast<int>(box.Text().size()));
        m_noEvents = false;
    }
}

// ---- fields -------------------------------------------------------------------

std::string ProcedureDialog::FieldName(std::int16_t index, bool holdings) const {
    MaskCollection* mask = holdings ? m_request.Holdings.get() : m_request.Record.get();
    if (!mask || index == 0) return {};
    for (const MaskFieldRef& f : *mask)
        if (f && f->Index == index) return f->Fieldname;
    return {};
}

std::string ProcedureDialog::FieldLabel(std::int16_t index) const {
    for (const FieldEntry& e : m_fields)
        if (e.Index == index) return e.Label;
    return FieldName(index, false);
}

std::optional<std::int16_t> ProcedureDialog::FieldIndex(const std::string& name,
                                                        bool holdings) const {
    MaskCollection* mask = holdings ? m_request.Holdings.get() : m_request.Record.get();
    if (mask)
        for (const MaskFieldRef& f : *mask)
            if (f && vb::UCase(f->Fieldname) == vb::UCase(name)) return f->Index;
    return std::nullopt;
}

// ---- the filter editor ------------------------------------------------------

std::string ProcedureDialog::FilterLine(const ProcFilter& row) const {
    std::string names;
    for (int k = 0; k < 6; ++k) {
        const std::int16_t index = row.FieldIdx[static_cast<std::size_t>(k)];
        if (index == 0) continue;
        const std::string name =
            m_request.Kind == ProcKind::Merge
                ? FieldLabel(index)
                : FieldName(index, m_request.Kind == ProcKind::Export && k >= 4);
        names += (names.empty() ? "" : ",") + name;
    }
    const int compare = std::clamp<int>(row.Compare, 0, 5);
    return FitLeft(names, 17) + "    " + std::string(CompareTexts[compare]).substr(0, 2) + "   " +
           (row.CfrFlag ? std::string("<CFR>") : row.Value);
}

void ProcedureDialog::FillFilterList() {
    const ProcParms& p = Current();
    m_noEvents = true;
    PosseChk.SetValue(p.NoPosse ? 0 : 1);
    ConveTblChk.SetValue(p.ConveTbl ? 1 : 0);
    if (m_request.Kind != ProcKind::Merge) {
        FilterOpt(0).SetValue(p.NoFilter ? 1 : 0);
        FilterOpt(1).SetValue(p.NoFilter ? 0 : 1);
    }
    FilterLst.SetEnabled(false);
    FilterLst.Clear();
    for (const ProcFilter& row : p.Filters)
        FilterLst.AddItem(FilterLine(row));
    FilterLst.SetListIndex(-1);
    FilterLst.SetEnabled(true);
    if (FilterLst.ListCount() > 0) FilterLst.SetListIndex(0);
    m_noEvents = false;
}

void ProcedureDialog::SetFilterList() {
    if (FilterOpt(0).Value()) {
        for (int i = 0; i < 3; ++i)
            Enable(FilterButt(i), false);
        FilterLst.Clear();
        return;
    }
    for (int i = 0; i < 3; ++i)
        Enable(FilterButt(i), m_mode == 1);
    const int keep = FilterLst.ListIndex();
    FilterLst.Clear();
    for (const ProcFilter& row : Current().Filters)
        FilterLst.AddItem(FilterLine(row));
    if (FilterLst.ListCount() > 0)
        FilterLst.SetListIndex(std::clamp(keep, 0, FilterLst.ListCount() - 1));
}

void ProcedureDialog::FilterOptClick(int index) {
    if (m_mode != 1 || m_noEvents) return;
    m_noEvents = true;
    const bool on = FilterOpt(index).Value() != 0;
    FilterOpt(1 - index).SetValue(on ? 0 : 1);
    Current().NoFilter = FilterOpt(0).Value() ? -1 : 0;
    m_noEvents = false;
    SetFilterList();
}

void ProcedureDialog::EditFilterItem(int mode) {
    FilterFldList.SetVisible(false);
    FilterPosseList.SetVisible(false);
    FltFldButt.ForEach([this](forms::CommandButton& b) { Enable(b, true); });
    m_noEvents = true;
    if (mode == 1) {
        for (int k = 0; k < 6; ++k)
            FilterFldTxt(k).SetCaption("");
        m_slotIndex = {};
        FilterCfrLst.SetListIndex(CompareEqual);
        FilterChkCfr.SetValue(0);
        FilterValTxt.SetText("");
    } else {
        const int selected = FilterLst.ListIndex();
        const std::vector<ProcFilter>& rows = Current().Filters;
        if (selected < 0 || selected >= static_cast<int>(rows.size())) {
            m_noEvents = false;
            return;
        }
        const ProcFilter& row = rows[static_cast<std::size_t>(selected)];
        for (int k = 0; k < 6; ++k) {
            const std::int16_t index = row.FieldIdx[static_cast<std::size_t>(k)];
            m_slotIndex[static_cast<std::size_t>(k)] = index;
            FilterFldTxt(k).SetCaption(
                m_request.Kind == ProcKind::Merge
                    ? (index ? FieldLabel(index) : std::string())
                    : FieldName(index, m_request.Kind == ProcKind::Export && k >= 4));
        }
        FilterCfrLst.SetListIndex(std::clamp<int>(row.Compare, 0, 5));
        FilterChkCfr.SetValue(row.CfrFlag ? 1 : 0);
        FilterValTxt.SetText(row.Value);
    }
    m_noEvents = false;
    FilterValueRules();
    m_filterMode = mode;
    EnableObjects(0, 1);
}

void ProcedureDialog::FilterValueRules() {
    if (m_request.Kind == ProcKind::Export) return;
    FilterChkCfr.SetEnabled(FilterValTxt.Text().empty());
    FilterValTxt.SetEnabled(FilterChkCfr.Value() == 0);
}

void ProcedureDialog::FilterFieldBrowse(int slot) {
    FltFldButt.ForEach([this](forms::CommandButton& b) { Enable(b, false); });
    forms::ListBox& chooser =
        m_request.Kind == ProcKind::Export && slot >= 4 ? FilterPosseList : FilterFldList;
    m_noEvents = true;
    chooser.SetListIndex(-1);
    m_noEvents = false;
    chooser.SetVisible(true);
    chooser.ZOrder(0);
    chooser.SetFocus();
    m_browseSlot = slot;
}

void ProcedureDialog::FilterFieldChosen(bool holdings) {
    forms::ListBox& chooser = holdings ? FilterPosseList : FilterFldList;
    const int line = chooser.ListIndex();
    if (line < 0 || m_browseSlot < 0) return;
    FilterFldTxt(m_browseSlot).SetCaption(chooser.List(line));
    m_slotIndex[static_cast<std::size_t>(m_browseSlot)] =
        static_cast<std::int16_t>(chooser.List(line).empty() ? 0 : chooser.ItemData(line));
    FltFldButt.ForEach([this](forms::CommandButton& b) { Enable(b, true); });
    chooser.SetVisible(false);
    m_browseSlot = -1;
}

bool ProcedureDialog::SaveFilterItem() {
    const bool exportKind = m_request.Kind == ProcKind::Export;
    ProcFilter row;
    std::vector<std::int16_t> record, holdings;
    for (int k = 0; k < 6; ++k) {
        const std::string caption = vb::Trim(FilterFldTxt(k).Caption());
        if (caption.empty()) continue;
        const bool inHoldings = exportKind && k >= 4;
        std::int16_t index = m_slotIndex[static_cast<std::size_t>(k)];
        // Import and export name their fields: the name must be the schema's.
        if (m_request.Kind != ProcKind::Merge) {
            std::optional<std::int16_t> found = FieldIndex(caption, inHoldings);
            if (!found) {
                ShowMessage("Campo " + caption + " inesistente.", mb::Exclamation);
                return true;
            }
            index = *found;
        }
        if (index == 0) continue;
        (inHoldings ? holdings : record).push_back(index);
    }
    if (record.empty() && holdings.empty()) {
        ShowMessage("Dev'essere specificato almeno un campo!", mb::Exclamation);
        return true;
    }
    if (exportKind && !record.empty() && !holdings.empty()) {
        ShowMessage("Impossibile specificare campi record insieme a posseduto!", mb::Exclamation);
        return true;
    }
    for (std::size_t j = 0; j < record.size() && j < (exportKind ? 4u : 6u); ++j)
        row.FieldIdx[j] = record[j];
    for (std::size_t j = 0; j < holdings.size() && j < 2; ++j)
        row.FieldIdx[4 + j] = holdings[j];
    row.Compare = static_cast<std::int16_t>(std::max(0, FilterCfrLst.ListIndex()));
    row.CfrFlag = exportKind ? 0 : (FilterChkCfr.Value() ? 1 : 0);
    row.Value = FilterValTxt.Text();
    std::vector<ProcFilter>& rows = Current().Filters;
    int position = static_cast<int>(rows.size());
    if (m_filterMode == 2) {
        position = FilterLst.ListIndex();
        if (position < 0 || position >= static_cast<int>(rows.size())) return true;
        rows[static_cast<std::size_t>(position)] = row;
        FilterLst.RemoveItem(position);
    } else {
        rows.push_back(row);
    }
    FilterLst.AddItem(FilterLine(row), position);
    FilterLst.SetListIndex(position);
    UndoFilterItem();
    return false;
}

void ProcedureDialog::UndoFilterItem() {
    m_filterMode = 0;
    FilterFldList.SetVisible(false);
    FilterPosseList.SetVisible(false);
    EnableObjects(-1, 1);
    IgnoreErrors([this] { FilterLst.SetFocus(); });
}

void ProcedureDialog::DelFilterItem() {
    const int selected = FilterLst.ListIndex();
    std::vector<ProcFilter>& rows = Current().Filters;
    if (selected < 0 || selected >= static_cast<int>(rows.size())) return;
    rows.erase(rows.begin() + selected);
    FilterLst.RemoveItem(selected);
    if (FilterLst.ListCount() > 0)
        FilterLst.SetListIndex(std::min(selected, FilterLst.ListCount() - 1));
}

// ---- "Campi" --------------------------------------------------------------------

void ProcedureDialog::FillFieldLists() {
    const std::vector<std::int16_t>& chosen = Current().Fields;
    for (int i = 0; i < 2; ++i)
        MergeCfrFldLst(i).Clear();
    for (const FieldEntry& e : m_fields) {
        const bool in = std::find(chosen.begin(), chosen.end(), e.Index) != chosen.end();
        forms::ListBox& list = MergeCfrFldLst(in ? 0 : 1);
        list.AddItem(m_request.Kind == ProcKind::Merge ? e.Label : e.Name);
        list.SetItemData(list.ListCount() - 1, e.Index);
    }
}

void ProcedureDialog::MoveFields(bool add) {
    if (m_mode != 1) return;
    forms::ListBox& from = MergeCfrFldLst(add ? 1 : 0);
    std::vector<std::int16_t> selected;
    for (int i = 0; i < from.ListCount(); ++i)
        if (from.Selected(i)) selected.push_back(static_cast<std::int16_t>(from.ItemData(i)));
    if (selected.empty()) return;
    SetEnabled(false);
    std::vector<std::int16_t>& fields = Current().Fields;
    std::vector<std::int16_t> result;
    for (const FieldEntry& e : m_fields) {
        const bool was = std::find(fields.begin(), fields.end(), e.Index) != fields.end();
        const bool picked = std::find(selected.begin(), selected.end(), e.Index) != selected.end();
        if (add ? (was || picked) : (was && !picked)) result.push_back(e.Index);
    }
    fields = result;
    FillFieldLists();
    SetEnabled(true);
}

// ---- identity criteria ----------------------------------------------------------

int ProcedureDialog::KeyWordFlag(int position) const {
    if (position < 0 || position >= static_cast<int>(m_request.SearchKeys.size())) return 0;
    return m_request.SearchKeys[static_cast<std::size_t>(position)].Words ? -1 : 0;
}

std::string ProcedureDialog::ValidLine(const ProcValid& v) const {
    std::string names;
    for (std::int16_t index : v.FieldIdx)
        if (index != 0) names += (names.empty() ? "" : ",") + FieldLabel(index);
    std::string line = FitLeft(names, 17) + PadNumber(vb::Variant(v.IndexNo), 3, "0") + "  " +
                       SiNo(v.Stem) + "  " + SiNo(v.Words) + "  " + SiNo(v.FirstWord);
    if (v.Words)
        for (std::size_t k = 0; k < 3; ++k)
            line += FitRight(vb::Variant(v.Percent[k]), 3) + " ";
    return line;
}

void ProcedureDialog::FillValidList() {
    if (m_request.Kind != ProcKind::Merge) return;
    ValidLst.Clear();
    for (const ProcValid& v : Current().Valids)
        ValidLst.AddItem(ValidLine(v));
    if (ValidLst.ListCount() > 0) ValidLst.SetListIndex(0);
}

void ProcedureDialog::EditValidItem(int mode) {
    m_noEvents = true;
    if (mode == 1) {
        const std::int16_t firstWord = ValidFirstWordChk.Value() ? 1 : 0;
        m_validEdit = ProcValid{};
        m_validEdit.FirstWord = firstWord;
        ValidStemChk.SetValue(0);
        ValidWordChk.SetValue(0);
        for (int k = 0; k < 3; ++k) {
            ValidRangeTxt(k).SetText("");
            ValidPercTxt(k).SetText("");
        }
        ValidIdxLst.SetListIndex(ValidIdxLst.ListCount() > 0 ? 0 : -1);
    } else {
        const int selected = ValidLst.ListIndex();
        const std::vector<ProcValid>& valids = Current().Valids;
        if (selected < 0 || selected >= static_cast<int>(valids.size())) {
            m_noEvents = false;
            return;
        }
        m_validEdit = valids[static_cast<std::size_t>(selected)];
        int position = -1;
        for (std::size_t i = 0; i < m_request.SearchKeys.size(); ++i)
            if (m_request.SearchKeys[i].IndexNo == m_validEdit.IndexNo)
                position = static_cast<int>(i);
        if (position < 0 && ValidIdxLst.ListCount() > 0) position = 0;
        ValidIdxLst.SetListIndex(position);
        ValidStemChk.SetValue(m_validEdit.Stem ? 1 : 0);
        ValidWordChk.SetValue(m_validEdit.Words ? 1 : 0);
        ValidFirstWordChk.SetValue(m_validEdit.FirstWord ? 1 : 0);
        for (std::size_t k = 0; k < 3; ++k) {
            const int at = static_cast<int>(k);
            ValidRangeTxt(at).SetText(m_validEdit.Words ? std::to_string(m_validEdit.Range[k])
                                                        : "");
            ValidPercTxt(at).SetText(m_validEdit.Words ? std::to_string(m_validEdit.Percent[k])
                                                       : "");
        }
    }
    m_noEvents = false;
    ValidKeyChosen();
    m_validMode = mode;
    EnableObjects(0, 2);
}

void ProcedureDialog::ValidKeyChosen() {
    const int position = ValidIdxLst.ListIndex();
    const int w = KeyWordFlag(position);
    m_noEvents = true;
    ValidWordChk.SetValue(w != 0 ? 1 : 0);
    m_noEvents = false;
    ValidWordChk.SetEnabled(false);
    ValidFirstWordChk.SetEnabled(w != -1);
    for (int k = 0; k < 3; ++k) {
        ValidRangeTxt(k).SetEnabled(w != 0);
        ValidPercTxt(k).SetEnabled(w != 0);
    }
    FillValidFieldLists();
}

void ProcedureDialog::FillValidFieldLists() {
    const int position = ValidIdxLst.ListIndex();
    const int key = position >= 0 && position < static_cast<int>(m_request.SearchKeys.size())
                        ? m_request.SearchKeys[static_cast<std::size_t>(position)].IndexNo
                        : -1;
    for (int i = 0; i < 2; ++i)
        ValidFldLst(i).Clear();
    for (const FieldEntry& e : m_fields) {
        if (e.Keys[0] != key && e.Keys[1] != key) continue;
        const bool in = std::find(m_validEdit.FieldIdx.begin(), m_validEdit.FieldIdx.end(),
                                  e.Index) != m_validEdit.FieldIdx.end();
        forms::ListBox& list = ValidFldLst(in ? 0 : 1);
        list.AddItem(e.Label);
        list.SetItemData(list.ListCount() - 1, e.Index);
    }
}

void ProcedureDialog::MoveValidFields(bool add) {
    forms::ListBox& from = ValidFldLst(add ? 1 : 0);
    std::vector<std::int16_t> selected;
    for (int i = 0; i < from.ListCount(); ++i)
        if (from.Selected(i)) selected.push_back(static_cast<std::int16_t>(from.ItemData(i)));
    if (selected.empty()) return;
    std::vector<std::int16_t> chosen;
    for (int i = 0; i < ValidFldLst(0).ListCount(); ++i)
        chosen.push_back(static_cast<std::int16_t>(ValidFldLst(0).ItemData(i)));
    std::vector<std::int16_t> result;
    for (const FieldEntry& e : m_fields) {
        const bool was = std::find(chosen.begin(), chosen.end(), e.Index) != chosen.end();
        const bool picked = std::find(selected.begin(), selected.end(), e.Index) != selected.end();
        if (add ? (was || picked) : (was && !picked)) result.push_back(e.Index);
    }
    m_validEdit.FieldIdx = {};
    for (std::size_t j = 0; j < result.size() && j < 6; ++j)
        m_validEdit.FieldIdx[j] = result[j];
    if (m_validMode == 2) {
        const int selectedLine = ValidLst.ListIndex();
        std::vector<ProcValid>& valids = Current().Valids;
        if (selectedLine >= 0 && selectedLine < static_cast<int>(valids.size()))
            valids[static_cast<std::size_t>(selectedLine)].FieldIdx = m_validEdit.FieldIdx;
    }
    FillValidFieldLists();
}

bool ProcedureDialog::SaveValidItem() {
    ProcValid v = m_validEdit;
    v.FieldIdx = {};
    for (int i = 0; i < ValidFldLst(0).ListCount() && i < 6; ++i)
        v.FieldIdx[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(ValidFldLst(0).ItemData(i));
    if (v.FieldIdx[0] == 0) {
        ShowMessage("Dev'essere specificato almeno un campo!", mb::Exclamation);
        return true;
    }
    const int position = ValidIdxLst.ListIndex();
    v.IndexNo = position >= 0 && position < static_cast<int>(m_request.SearchKeys.size())
                    ? static_cast<std::int16_t>(
                          m_request.SearchKeys[static_cast<std::size_t>(position)].IndexNo)
                    : 0;
    v.Stem = ValidStemChk.Value() ? 1 : 0;
    v.Words = ValidWordChk.Value() ? 1 : 0;
    v.FirstWord = ValidFirstWordChk.Value() ? 1 : 0;
    v.Range = {};
    v.Percent = {};
    if (v.Words) {
        for (std::size_t k = 0; k < 3; ++k) {
            const int at = static_cast<int>(k);
            const std::string range = vb::Trim(ValidRangeTxt(at).Text());
            const std::string percent = vb::Trim(ValidPercTxt(at).Text());
            if (!range.empty() && !IsNumberText(range)) {
                ShowMessage("Range di parole non valido.", mb::Exclamation);
                IgnoreErrors([&] { ValidRangeTxt(at).SetFocus(); });
                return true;
            }
            if (!percent.empty() && !IsNumberText(percent)) {
                ShowMessage("Percentuale non valida.", mb::Exclamation);
                IgnoreErrors([&] { ValidPercTxt(at).SetFocus(); });
                return true;
            }
            v.Range[k] = static_cast<std::int16_t>(WholeNumber(range));
            v.Percent[k] = static_cast<std::int16_t>(WholeNumber(percent));
        }
        if (std::optional<RangeProblem> problem = CheckValidRanges(v)) {
            ShowMessage(problem->Message, mb::Exclamation);
            const int box = problem->Box;
            IgnoreErrors(
                [&] { (box < 3 ? ValidRangeTxt(box) : ValidPercTxt(box - 3)).SetFocus(); });
            return true;
        }
    }
    std::vector<ProcValid>& valids = Current().Valids;
    int line = static_cast<int>(valids.size());
    if (m_validMode == 2) {
        line = ValidLst.ListIndex();
        if (line < 0 || line >= static_cast<int>(valids.size())) return true;
        valids[static_cast<std::size_t>(line)] = v;
        ValidLst.RemoveItem(line);
    } else {
        valids.push_back(v);
    }
    ValidLst.AddItem(ValidLine(v), line);
    ValidLst.SetListIndex(line);
    UndoValidItem();
    return false;
}

void ProcedureDialog::UndoValidItem() {
    m_validMode = 0;
    EnableObjects(-1, 2);
    IgnoreErrors([this] { ValidLst.SetFocus(); });
}

void ProcedureDialog::DelValidItem() {
    const int selected = ValidLst.ListIndex();
    std::vector<ProcValid>& valids = Current().Valids;
    if (selected < 0 || selected >= static_cast<int>(valids.size())) return;
    valids.erase(valids.begin() + selected);
    ValidLst.RemoveItem(selected);
    if (ValidLst.ListCount() > 0)
        ValidLst.SetListIndex(std::min(selected, ValidLst.ListCount() - 1));
}

int RunProcedureDialog(const ProcedureDialogRequest& request) {
    SetDialogResult(0);
    ProcedureDialog dialog(request);
    dialog.Show(1);
    if (dialog.IsLoaded()) dialog.ForceUnload();
    return DialogResult();
}

} // namespace kora
