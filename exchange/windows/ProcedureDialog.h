#pragma once
// The import, export and merge procedure dialogs ("Noverum Import",
// "Noverum Export", "Noverum Merge"): one design for the three kinds. A bar
// of picture buttons and the list of the stored procedures of the kind; tabs
// that edit a working copy ("Files", "Filtri", "Campi", and for merge
// "Validazione"); the floating panels of one filter row and of one merge
// identity criterion. A save rewrites the kind's whole list in the database
// INI and reads it back. "Avvia" of import and export hands the procedure
// back in ChosenProc; that of merge starts the merge run.

#include "exchange/ProcedureDialogs.h"
#include "platform/forms/Forms.h"

#include <optional>
#include <vector>

namespace kora {

class ProcedureDialog : public forms::Form {
public:
    explicit ProcedureDialog(ProcedureDialogRequest request);
    ~ProcedureDialog() override;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;

    // Frame.
    bool Init(); // true when it failed
    void LoadData();
    void SaveData();
    void SetMode(int mode);
    int Mode() const { return m_mode; }
    void EnableObjects(int mode, int panel);
    void EditProc();
    void AddProc();
    void SaveProc();
    void UndoProc();
    void RemoveProc();
    bool CheckChanges(); // true cancels the close
    void ShowProc();
    ProcParms& Current();
    ProcKind Kind() const { return m_request.Kind; }
    // Filter editor.
    void EditFilterItem(int mode);
    bool SaveFilterItem(); // true when it did not store
    void UndoFilterItem();
    void DelFilterItem();
    void SetFilterList();
    // Merge identity criteria.
    void EditValidItem(int mode);
    bool SaveValidItem();
    void UndoValidItem();
    void DelValidItem();
    // "Fine" of a merge run.
    void StopMerge();
    // The merge field table: label and mask index of each row, in mask order.
    std::vector<std::pair<std::string, std::int16_t>> MergeFieldRows() const;

    // The button bar and the procedure list.
    forms::PictureBox SSPanel2{*this, "SSPanel2"};
    forms::ControlArray<forms::CommandButton> MenuButt{*this, "MenuButt", &SSPanel2};
    forms::ComboBox ProcLst{*this, "ProcLst", &SSPanel2};
    forms::TabControl SSTab1{*this, "SSTab1"};
    forms::PictureClip PictureClip1{*this, "PictureClip1"};
    // The pages.
    forms::PictureBox PageFiles{*this, "PictureTab0"};
    forms::PictureBox PageFilters{*this, "PictureTab1"};
    forms::PictureBox PageFields{*this, "PictureTab2"};
    forms::PictureBox PageValid{*this, "PictureTab3"};

    // Tab "Files".
    forms::Label ProcLab{*this, "ProcLab", &PageFiles};
    forms::TextBox ProcTxt{*this, "ProcTxt", &PageFiles};
    forms::Label DbrLab{*this, "DbrLab", &PageFiles};
    forms::TextBox DbrTxt{*this, "DbrTxt", &PageFiles}; // merge: MatchTxt
    forms::CommandButton DbrButt{*this, "DbrButt", &PageFiles};
    forms::Label StartLab{*this, "StartLab", &PageFiles};
    forms::TextBox StartRec{*this, "StartRec", &PageFiles};
    forms::Label FinalLab{*this, "FinalLab", &PageFiles};
    forms::TextBox FinalRec{*this, "FinalRec", &PageFiles};
    forms::Label ThresholdLab{*this, "ThresholdLab", &PageFiles};
    forms::TextBox Threshold{*this, "Threshold", &PageFiles};
    forms::ControlArray<forms::Label> RunCaption{*this, "RunCaption", &PageFiles};
    forms::ControlArray<forms::Label> RunLab{*this, "RunLab", &PageFiles};
    forms::ControlArray<forms::CommandButton> ClearButt{*this, "ClearButt", &PageFiles};
    forms::ControlArray<forms::OptionButton> OptMode{*this, "OptMode", &PageFiles};
    forms::CheckBox UpdateDb{*this, "UpdateDb", &PageFiles};
    forms::CheckBox FullChk{*this, "FullChk", &PageFiles};
    forms::CheckBox IsbdChk{*this, "IsbdChk", &PageFiles};

    // Tab "Filtri".
    forms::CheckBox PosseChk{*this, "PosseChk", &PageFilters};
    forms::CheckBox ConveTblChk{*this, "ConveTblChk", &PageFilters};
    forms::ControlArray<forms::CheckBox> FilterOpt{*this, "FilterOpt", &PageFilters};
    forms::Label FilterHead{*this, "FilterHead", &PageFilters};
    forms::ListBox FilterLst{*this, "FilterLst", &PageFilters};
    forms::ControlArray<forms::CommandButton> FilterButt{*this, "FilterButt", &PageFilters};
    forms::Label FilterNote{*this, "FilterNote", &PageFilters};

    // The panel of one filter row.
    forms::PictureBox FilterPan{*this, "FilterPan"};
    forms::Label FilterFldCap{*this, "FilterFldCap", &FilterPan};
    forms::Label FilterPosseCap{*this, "FilterPosseCap", &FilterPan};
    forms::ControlArray<forms::Label> FilterFldTxt{*this, "FilterFldTxt", &FilterPan};
    forms::ControlArray<forms::CommandButton> FltFldButt{*this, "FltFldButt", &FilterPan};
    forms::Label FilterCfrCap{*this, "FilterCfrCap", &FilterPan};
    forms::ListBox FilterCfrLst{*this, "FilterCfrLst", &FilterPan};
    forms::Label FilterValCap{*this, "FilterValCap", &FilterPan};
    forms::TextBox FilterValTxt{*this, "FilterValTxt", &FilterPan};
    forms::CheckBox FilterChkCfr{*this, "FilterChkCfr", &FilterPan};
    forms::CommandButton FilterSave{*this, "FilterSave", &FilterPan};
    forms::CommandButton FilterUndo{*this, "FilterUndo", &FilterPan};
    forms::ListBox FilterFldList{*this, "FilterFldList", &FilterPan};
    forms::ListBox FilterPosseList{*this, "FilterPosseList", &FilterPan};

    // Tab "Campi".
    forms::Label FieldsCap{*this, "FieldsCap", &PageFields};
    forms::ControlArray<forms::ListBox> MergeCfrFldLst{*this, "MergeCfrFldLst", &PageFields};
    forms::ControlArray<forms::CommandButton> MergeCfrFldButt{*this, "MergeCfrFldButt",
                                                              &PageFields};

    // Tab "Validazione" and the panel of one criterion.
    forms::Label ValidCap{*this, "ValidCap", &PageValid};
    forms::Label ValidHead{*this, "ValidHead", &PageValid};
    forms::ListBox ValidLst{*this, "ValidLst", &PageValid};
    forms::ControlArray<forms::CommandButton> ValidButt{*this, "ValidButt", &PageValid};
    forms::PictureBox ValidPan{*this, "ValidPan"};
    forms::Label ValidPanCap{*this, "ValidPanCap", &ValidPan};
    forms::ControlArray<forms::ListBox> ValidFldLst{*this, "ValidFldLst", &ValidPan};
    forms::ControlArray<forms::CommandButton> ValidFldButt{*this, "ValidFldButt", &ValidPan};
    forms::Label ValidIdxCap{*this, "ValidIdxCap", &ValidPan};
    forms::ListBox ValidIdxLst{*this, "ValidIdxLst", &ValidPan};
    forms::CheckBox ValidStemChk{*this, "ValidStemChk", &ValidPan};
    forms::CheckBox ValidFirstWordChk{*this, "ValidFirstWordChk", &ValidPan};
    forms::CheckBox ValidWordChk{*this, "ValidWordChk", &ValidPan};
    forms::ControlArray<forms::Label> ValidRangeCap{*this, "ValidRangeCap", &ValidPan};
    forms::ControlArray<forms::TextBox> ValidRangeTxt{*this, "ValidRangeTxt", &ValidPan};
    forms::ControlArray<forms::TextBox> ValidPercTxt{*this, "ValidPercTxt", &ValidPan};
    forms::ControlArray<forms::Label> ValidPercCap{*this, "ValidPercCap", &ValidPan};
    forms::CommandButton ValidSave{*this, "ValidSave", &ValidPan};
    forms::CommandButton ValidUndo{*this, "ValidUndo", &ValidPan};

    // What the dialog was opened with.
    const ProcedureDialogRequest& Request() const { return m_request; }

private:
    struct FieldEntry {
        std::string Name;
        std::string Label;
        std::int16_t Index = 0;
        std::string Tag;
        std::array<int, 2> Keys{};
    };
    void Build();
    void BuildFiles();
    void BuildFilters();
    void BuildFields();
    void BuildValid();
    void PictureButton(forms::CommandButton& button, const std::string& tip, int picture);
    void Enable(forms::CommandButton& button, bool on);
    void Guarded(const char* where, const std::function<void()>& handler);
    void SelectProc();
    void StartClick();
    void MergeCall(MergeAction action, bool validate = false);
    void TabSwitch();
    ProcDictionary Dictionary();
    std::string FieldName(std::int16_t index, bool holdings) const;
    std::string FieldLabel(std::int16_t index) const;
    std::optional<std::int16_t> FieldIndex(const std::string& name, bool holdings) const;
    // Filter editor.
    std::string FilterLine(const ProcFilter& row) const;
    void FillFilterList();
    void FilterOptClick(int index);
    void FilterFieldBrowse(int slot);
    void FilterFieldChosen(bool holdings);
    void FilterValueRules();
    // "Campi" and the criterion's field lists.
    void FillFieldLists();
    void MoveFields(bool add);
    std::string ValidLine(const ProcValid& valid) const;
    void FillValidList();
    void ValidKeyChosen();
    void FillValidFieldLists();
    void MoveValidFields(bool add);
    int KeyWordFlag(int position) const;
    void NumberBox(forms::TextBox& box, std::int32_t& target);

    ProcedureDialogRequest m_request;
    std::vector<FieldEntry> m_fields; // the field table of the kind
    std::string m_tableName;          // merge: the table + "_MAIN"
    int m_mode = 0;
    int m_current = 0;
    int m_rememberedNumber = 0;
    int m_rememberedPosition = -1;
    int m_filterMode = 0;
    int m_validMode = 0;
    int m_browseSlot = -1;
    std::array<std::int16_t, 6> m_slotIndex{};
    ProcValid m_validEdit;
    bool m_firstActivation = true;
    bool m_initFailed = false;
    bool m_noEvents = false;
    bool m_validating = false;
};

// Opens the dialog of the request modally (the hook the windows floor
// installs): -1 with ChosenProc set when a procedure was started, else 0.
int RunProcedureDialog(const ProcedureDialogRequest& request);

} // namespace kora
