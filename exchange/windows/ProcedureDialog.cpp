/*
 * Drives one dialog in three kinds, merge, import and export, that lists stored procedures, edits
 * them and starts the one selected. Slot 0 of the shared procedure list is a working copy, and the
 * stored procedures follow from slot 1; the list box carries the slot number as item data because
 * it is sorted and, for merges, filtered. Loading, selecting, editing and saving pass through that
 * list, and SetMode then sets the controls to match. Import and export hand the chosen procedure
 * back to the caller, while a merge is run through MergeRunHook with the dialog still open.
 */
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

// The operator fills a column of two characters, padded with a space when it is shorter, so the
// descriptions line up. Form_Load adds the texts in this order.
const char* const CompareTexts[] = {"<  Minore di",   "<= Minore o uguale a",
                                    "=  Uguale a",    ">= Maggiore o uguale a",
                                    ">  Maggiore di", "!= Diverso da"};

// A path in the request replaces only the path of the default profile; its other settings are
// kept.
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
    // An empty mask stands in for a missing one, because Init dereferences Record without a test.
    if (!m_request.Record) m_request.Record = std::make_shared<MaskCollection>();
    Build();
}

ProcedureDialog::~ProcedureDialog() = default;

// Stops exceptions at the edge of an event handler: whatever the handler throws is saved under the
// given name and shown, and does not reach the caller.
void ProcedureDialog::Guarded(const char* where, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ErrSaveCurrent(std::string(where));
        ShowError(true);
    }
}

// ---- load, activation, close ------------------------------------------------

void ProcedureDialog::Form_Load() {
    // Form_Activate takes a saved error number other than 0 as a failed Init, so an error left
    // from earlier work must be cleared here.
    ErrClear();
    for (const char* text : CompareTexts)
        FilterCfrLst.AddItem(text);
    // A window that can't be centred is still usable, so a failure here is ignored.
    try {
        CenterForm(*this);
    } catch (...) {
    }
    SSTab1.SetTab(0);
    TabSwitch();
}

// The first activation loads the data; later ones restore the mode or, in mode 4, resume a merge
// that waited for the editor. EventLock holds back later activations but not the first.
void ProcedureDialog::Form_Activate() {
    if (!m_firstActivation && EventLock) return;
    try {
        if (m_firstActivation) {
            try {
                m_initFailed = Init();
            } catch (...) {
                ErrSaveCurrent("Init");
            }
            // Tested apart from the catch, so that an error which Init saved without throwing also
            // closes the window.
            if (ErrState().SavedNumber != 0) {
                // Cleared before the message appears, so an activation raised meanwhile does not
                // run Init a second time.
                m_firstActivation = false;
                ShowError(true);
                Unload();
                return;
            }
            // An import without usable fields closes without a message of its own, whereas a merge
            // without fields gets the message below and stays open.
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
        // Only a close from the window's control menu asks the user; the Unload calls made by the
        // dialog itself go through without a question.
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

// Returns true when the window must stay open. During an edit that is the answer No.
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
        // True for either answer: Yes stops the merge but leaves the window open, so closing it
        // takes a second attempt. The session is thus not torn down from inside its own run.
        return true;
    }
    // Tells the caller of an import or export that nothing was chosen; StartClick sets -1 instead.
    if (m_request.Kind != ProcKind::Merge) SetDialogResult(0);
    return false;
}

// Returns true when a merge or import finds no field to work with, before a procedure is selected;
// the caller decides what follows.
bool ProcedureDialog::Init() {
    const ProcKind kind = m_request.Kind;
    MaskCollection& mask = *m_request.Record;
    // Must precede LoadData, which hands this name to the loader and uses it to choose the
    // procedures to list.
    if (kind == ProcKind::Merge) m_tableName = m_request.TableName + "_MAIN";
    LoadData();
    // Collects the index numbers of the first two search keys that list the tag; unused places
    // stay 0. With keys "200, 210" on index 3 and "210" on index 5, tag 210 gives {3, 5} and tag
    // 200 gives {3, 0}.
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
        // A field is entered once, under the first tag that leads to it, even when several tags of
        // the layout resolve to the same field.
        if (std::any_of(m_fields.begin(), m_fields.end(),
                        [&](const FieldEntry& e) { return e.Index == f.Index; }))
            return;
        // The number is written back without leading zeros, so a field tag "010" becomes "10". The
        // tags of the search keys are compared as text and must be written the same way.
        const std::string tag = std::to_string(static_cast<long>(tagNumber));
        m_fields.push_back({f.Fieldname, f.FieldLabel.empty() ? f.Fieldname : f.FieldLabel, f.Index,
                            tag, keysOf(tag)});
    };
    // The field of a legacy tag: its own tag, else the first field whose
    // legacy tags list it (a mask numbered in a layout of its own).
    auto fieldOfTag = [&mask](double tag) -> const MaskField* {
        // This pass finishes before the next begins, so a field's own tag wins over an earlier
        // field that merely lists it. In the second pass a QTag of "200-210" answers to both 200
        // and 210.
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
            // A hidden field is left out of the merge, and no other field is tried for its tag.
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
            // The field's index travels as item data, so a chooser's row position need not match
            // the mask.
            FilterFldList.SetItemData(FilterFldList.ListCount() - 1, e.Index);
        }
        for (const ProcSearchKey& row : m_request.SearchKeys)
            ValidIdxLst.AddItem(row.Label);
    } else {
        // The blank row lets an export filter name no field.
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
    // Export is exempt because m_fields is filled only for merge and import.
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

// Repairs the state before it answers: an empty list gets its slot 0, and a number out of range
// falls back to 0. The reference is good only until the list grows or is reloaded.
ProcParms& ProcedureDialog::Current() {
    std::vector<ProcParms>& list = ProcedureList();
    if (list.empty()) list.resize(1);
    if (m_current < 0 || m_current >= static_cast<int>(list.size())) m_current = 0;
    return list[static_cast<std::size_t>(m_current)];
}

// Refills the procedure list and the list box, leaving nothing selected and the box disabled;
// SetMode enables it again later.
void ProcedureDialog::LoadData() {
    ProcLst.SetEnabled(false);
    m_noEvents = true;
    ProcLst.Clear();
    m_noEvents = false;
    std::vector<ProcParms>& list = ProcedureList();
    // Keeps the working copy in slot 0 and drops the stored procedures behind it.
    list.resize(1);
    std::vector<ProcParms> loaded;
    auto fill = [&] {
        for (ProcParms& p : loaded)
            list.push_back(std::move(p));
        std::vector<std::pair<std::string, int>> names;
        // Merge procedures of another table, or unresolved ones, are not shown but stay in the
        // list, so that SaveData writes them back instead of losing them.
        for (std::size_t i = 1; i < list.size(); ++i)
            if (m_request.Kind != ProcKind::Merge ||
                (list[i].Resolved && vb::UCase(list[i].TableName) == vb::UCase(m_tableName)))
                names.emplace_back(list[i].Name, static_cast<int>(i));
        // Sorted by name without regard to case, with the slot number carried along: "beta" in
        // slot 1 and "Alfa" in slot 2 appear as Alfa with item data 2, then beta with 1.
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
        // What was read before the failure is still listed; the error then goes on to the caller.
        fill();
        throw;
    }
    fill();
}

void ProcedureDialog::SaveData() {
    std::vector<ProcParms>& list = ProcedureList();
    // Slot 0 is the working copy and is not stored, so stored[i] belongs to list[i + 1].
    std::vector<ProcParms> stored(list.begin() + 1, list.end());
    try {
        SaveProcedures(m_request.Kind, stored, Dictionary(), ProfileOf(m_request));
        // Assigned in place, without resizing: a running merge holds a pointer to its procedure in
        // this list and calls SaveData through start.Save.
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
    // With no row selected, slot 0 is reset to the defaults, so the controls don't show what an
    // earlier edit left there.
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
            // The two options exclude each other: Mode 0 gives off and on, Mode -1 gives on and
            // off.
            OptMode(0).SetValue(p.Mode != 0);
            OptMode(1).SetValue(p.Mode != -1);
            UpdateDb.SetValue(p.UpdateDb != 0 ? 1 : 0);
            FilterOpt(0).SetValue(p.NoFilter ? 1 : 0);
            FilterOpt(1).SetValue(p.NoFilter ? 0 : 1);
        }
        if (m_request.Kind == ProcKind::Export) {
            // For a tag other than "330" both boxes show as checked whatever the procedure says,
            // and SetMode keeps them disabled.
            const bool tag = m_request.Tag == "330";
            FullChk.SetValue(!tag || p.Full ? 1 : 0);
            IsbdChk.SetValue(!tag || p.Isbd ? 1 : 0);
        }
    } catch (...) {
        // Lowered on the error path too, or the flag would stay raised after the fill has failed.
        m_noEvents = false;
        throw;
    }
    m_noEvents = false;
    FillFilterList();
    SetFilterList();
    FillValidList();
    FillFieldLists();
}

// Editing works on a copy in slot 0, so the stored procedure stays untouched until SaveProc. The
// row stays selected, which tells SaveProc to replace and not to append.
void ProcedureDialog::EditProc() {
    m_rememberedNumber = m_current;
    m_rememberedPosition = ProcLst.ListIndex();
    ProcedureList()[0] = Current();
    m_current = 0;
    SetMode(1);
}

void ProcedureDialog::AddProc() {
    m_rememberedNumber = m_current;
    // Taken before the row is deselected, so that UndoProc can return to it. The missing selection
    // marks the procedure as new for SaveProc.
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
    // A failed check returns with the dialog still in mode 1, so the user can complete the entry.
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
    // Copied because edited refers into the list, whose elements may move on push_back and are
    // replaced by LoadData.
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
        // Number and name together settle it when two procedures share a name; failing that, the
        // last row with the name is taken. If Alfa in slot 1 is renamed Zeta beside Beta in slot
        // 2, the rows become Beta, Zeta and the position remembered is 1.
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

// Ends an edit, whether cancelled or just saved, and is also the last step of RemoveProc. Item
// edits still open go first.
void ProcedureDialog::UndoProc() {
    if (m_filterMode != 0) UndoFilterItem();
    if (m_validMode != 0) UndoValidItem();
    int position = m_rememberedPosition;
    const int count = ProcLst.ListCount();
    // Brings the remembered row into range: 3 of 3 rows becomes 2, -1 becomes 0, and an empty list
    // gives -1, for which SelectProc loads the defaults.
    if (position >= count) position = count - 1;
    if (position < 0 && count > 0) position = 0;
    m_noEvents = true;
    ProcLst.SetListIndex(position);
    m_noEvents = false;
    SelectProc();
    SetMode(0);
}

void ProcedureDialog::RemoveProc() {
    // Slot 0 is the working copy, not a stored procedure, so there is nothing to delete.
    if (m_current <= 0) return;
    if (ShowMessage("Confermi la cancellazione della procedura \"" + Current().Name + "\"?",
                    mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes)
        return;
    SetEnabled(false);
    m_rememberedPosition = ProcLst.ListIndex();
    std::vector<ProcParms>& list = ProcedureList();
    list.erase(list.begin() + m_current);
    // The erase shifts the later slots down by one, so the old number would now point at another
    // procedure.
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
    // The request to validate counts for one start: it is read and cleared before the checks that
    // may return early.
    const bool validate = m_validating;
    m_validating = false;
    if (m_request.Kind != ProcKind::Merge) {
        if (m_mode != 0 || ProcLst.ListIndex() < 0) return;
        SetDialogResult(-1);
        // The procedure is copied out before the window unloads, since the caller reads it after
        // the dialog has gone.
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
    // Set before the call, because the hook may run the merge to its end and set the resulting
    // mode before it returns.
    SetMode(2);
    MergeCall(MergeAction::Start, validate);
}

void ProcedureDialog::MergeCall(MergeAction action, bool validate) {
    if (m_request.Kind != ProcKind::Merge || !MergeRunHook().IsInstalled()) return;
    if (ProcLst.ListIndex() < 0 && action == MergeAction::Start) {
        ShowMessage("Nessuna procedura di merge selezionata.", mb::Exclamation);
        // Takes back the mode 2 that StartClick has just set. The other actions go on without a
        // selection, with a null Procedure.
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
    // Must be stored as a ProcedureDialog*: the hook casts to exactly that type, and a pointer to
    // the base class would make the cast throw.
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
    // The hook's Stop action leaves the mode alone, so the dialog returns to rest here.
    SetMode(0);
    SetCaption("Noverum Merge");
}

void ProcedureDialog::TabSwitch() {
    // Tab 2 shows the validation page in a merge and the field page otherwise. In the latter case
    // tabs 2 and 3 share one page, so the loop compares pages as well as numbers, or it would hide
    // the page about to be shown.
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

// Sets the controls for a mode: 0 at rest, 1 editing, 2 running, 3 paused, 4 waiting for the
// record editor. Mode 4 leaves the controls much as at rest, as the dialog is normally hidden
// then. It reads the list count and Current(), so both must be up to date before the call.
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
    // Usable at rest when there is a procedure to start, and during a pause to go on.
    Enable(MenuButt(5), paused || (h && !e && !r));
    const bool merge = m_request.Kind == ProcKind::Merge;
    Enable(MenuButt(6), merge && r && !paused);
    Enable(MenuButt(7), merge && r);
    if (MenuButt.Exists(8)) Enable(MenuButt(8), !e && !r);
    Enable(DbrButt, e);
    for (int i = 0; i < 3; ++i)
        Enable(ClearButt(i), e);
    OptMode.ForEach([e](forms::OptionButton& o) { o.SetEnabled(e); });
    // Depends on the procedure being edited as well as on the mode: updating can be chosen only
    // while its Mode is 0.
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
    // Last, because in a merge the visible page is enabled or disabled according to m_mode.
    if (merge) TabSwitch();
}

// Mode 0 opens an item panel and any other mode closes it. While the panel is open the tabs, the
// pages and buttons 3 and 4 are disabled, so the procedure can't be saved or dropped halfway
// through an item. Panel 1 is the filter, 2 the validation; other numbers switch only the
// surroundings.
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
        // Centred in the window: a panel 5000 wide in a width of 9000 starts at 2000.
        pan->Move((ScaleWidth() - pan->Width()) / 2, (ScaleHeight() - pan->Height()) / 2);
        pan->SetVisible(true);
        pan->SetEnabled(true);
        pan->ZOrder(0);
    } else {
        pan->SetVisible(false);
        pan->SetEnabled(false);
    }
}

// Returns -1 when a procedure was chosen, which is then in ChosenProc(), and 0 when the dialog was
// closed without a choice. The dialog lives on the stack and ends with this call, unlike the merge
// window, which can outlast its modal call.
int RunProcedureDialog(const ProcedureDialogRequest& request) {
    SetDialogResult(0);
    ProcedureDialog dialog(request);
    dialog.Show(1);
    if (dialog.IsLoaded()) dialog.ForceUnload();
    return DialogResult();
}

} // namespace kora
