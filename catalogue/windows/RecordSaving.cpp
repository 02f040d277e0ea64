// The record window's saving: a new record, the edit, the save with its
// guide rows and carried keys, the abandoned edit and the delete.
#include "catalogue/windows/RecGrid.h"

#include "catalogue/editor/SaveRules.h"
#include "catalogue/editor/SegnaGuide.h"
#include "catalogue/lists/TestKTable.h"
#include "catalogue/windows/ButtonFiring.h"
#include "catalogue/windows/Zoom.h"
#include "circulation/engine/PatronSave.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextKeys.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/Areas.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"
#include "platform/forms/MoreControls.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/System.h"
#include "printing/windows/ParmsFrm.h"

#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kora::editor {

namespace {

// A button acts only when it shows as able to.
bool CanFire(const forms::CommandButton& b) {
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

} // namespace

void RecGrid::CmdAdd_Click() {
    // A holdings or acquisition window opened to create its record at once
    // starts from the values its activation put in, without a check.
    const bool opened = m_mode == 10 && m_keyDown == 45;
    if ((!opened && !CanFire(CmdAdd)) || m_mode == 6) return;
    try {
        if (!opened)
            for (const MaskFieldRef& f : *m_mask)
                f->FieldValue =
                    IsAutoField(*f) ? vb::Variant(std::string()) : vb::Variant(f->Default());
        const vb::Variant mark = opened ? vb::Variant() : Db->BookMark(MySet);
        bool useVerify = false;
        if (!opened &&
            Parts.Verifica(false, m_mode == 1 ? InsertValue : std::string(), false) != 0) {
            const int answer = TakeDialogResult();
            if (answer == 3) {
                // An existing record was chosen: it is shown instead.
                Parts.ShowRecord();
                return;
            }
            if (!mark.IsNull() && !mark.IsEmpty()) Db->BookMark(MySet, mark);
            if (answer == 2) {
                Parts.ShowRecord();
                return;
            }
            useVerify = answer == 1;
        }
        mbAddNewFlag = true;
        m_recordChanged = false;
        Parts.ApplyInsertValues();
        if (useVerify) Parts.ApplyVerifyEntries();
        if (IsGuideWindow()) {
            // The guide fills in the range's values or refuses it (its
            // reason already shown).
            BindGuide();
            if (TESTINSER(*m_mask)) {
                mbAddNewFlag = false;
                Parts.ShowRecord();
                return;
            }
        }
        m_currentRow = 0;
        LoadRecord();
        for (int r = 0; r < m_rows.Count(); ++r)
            if (!m_mask->Item(vb::Variant(m_rows.Row(r).Field))->NoEditable) {
                m_currentRow = r;
                break;
            }
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("CmdAdd");
        ShowError(true);
        mbAddNewFlag = false;
        LinkLabel("CURRENT");
    }
}

void RecGrid::cmdEdit_Click() {
    if (!CanFire(cmdEdit)) return;
    try {
        if (Db->BookMark(MySet).IsNull()) {
            ShowMessage("Record corrente non pi\xF9 valido", mb::Critical);
            return;
        }
        if (IsGuideWindow()) {
            BindGuide();
            const vb::Variant& oldForm = m_mask->Item(vb::Variant("ISRINVIO"))->FieldValue;
            if (!oldForm.IsNull() && !oldForm.IsEmpty() && vb::CBool(oldForm))
                ShowMessage("Questa segnatura \xE8 una forma vecchia: i dati utilizzati sono "
                            "quelli di " +
                            Text(m_mask->Item(vb::Variant("RINVIO"))->FieldValue));
            BeginWait();
            // The guide's own set takes the edit, so the range's two rows
            // are written together on save.
            if (EDITSEGNA(*m_mask)) {
                EndWait();
                AbandonEdit();
                return;
            }
            EndWait();
        } else {
            BeginWait();
            Db->RecEdit(MySet, true);
            EndWait();
        }
        mbEditFlag = true;
        m_recordChanged = false;
        // Mandatory fields start from their defaults.
        for (int r = 0; r < m_rows.Count(); ++r) {
            MaskField& f = *m_mask->Item(vb::Variant(m_rows.Row(r).Field));
            if (f.NoEmpty && m_rows.Row(r).Text.empty() &&
                (f.NoEmptyValues.empty() || TestNoEmptyValues(*m_mask, f.NoEmptyValues)))
                m_rows.Row(r).Text = f.Default();
        }
        ShowGrid();
        Parts.ApplyInsertRows();
        int row = m_currentRow;
        while (row < m_rows.Count() &&
               m_mask->Item(vb::Variant(m_rows.Row(row).Field))->NoEditable && !m_rulesOverride)
            ++row;
        m_currentRow = row < m_rows.Count() ? row : 0;
        SetCurrentRow(m_currentRow);
        EnabledButtons();
    } catch (...) {
        ErrSaveCurrent("cmdEdit");
        EndWait();
        ShowError(true);
        AbandonEdit();
    }
}

void RecGrid::AbandonEdit() {
    UndoPendingEdit();
    mbEditFlag = false;
    IgnoreErrors([&] { Parts.ShowRecord(); });
    EnabledButtons();
    SetText();
}

void RecGrid::UndoPendingEdit() {
    IgnoreErrors([&] {
        if (IsGuideWindow()) {
            BindGuide();
            EDITUNDO();
        } else {
            Db->RecUndo(MySet);
        }
    });
}

void RecGrid::BindGuide() {
    BindSegna(*Db, MyDbs, *m_guideMask);
}

void RecGrid::cmdUpDate_Click() {
    if (!CanFire(cmdUpDate) && !Parts.Validation().SavePass) return;
    std::optional<FormTransaction> trans;
    std::string oldCard;
    std::optional<RecordSave> save;
    RecordSaveRules& rules = RecordSaveRulesHook()();
    try {
        if (!ValidateAll()) return;
        m_rows.Compose(*m_mask);
        BeginWait();
        if (IsGuideWindow()) {
            if (!StoreGuideRow()) {
                // Refused: the guide has shown why; the window keeps the
                // typed values.
                EndWait();
                EnabledButtons();
                SetText();
                return;
            }
            EndSaved(std::string(), oldCard, std::string());
            return;
        }
        // The owner's rules of the table (the patron card's: its name, its
        // password, a replaced card's movements) run around the write.
        save.emplace(RecordSave{
            *Db, MyID, MySet, SetName, *m_mask, mbAddNewFlag, mbEditFlag, {}, {}, {}, {}});
        if (!rules.BeforeWrite(*save)) {
            EndWait();
            if (!save->RefusedField.empty()) SetCurrentField(save->RefusedField);
            SetText();
            return;
        }
        oldCard = save->OldCard;
        trans.emplace(*Db, MyID, true);
        std::int16_t failing = 0;
        KeyCarryOver keys;
        if (mbEditFlag) keys.Read(*Db, MySet, SetName);
        Db->RecUpdate(MySet, *m_mask, mbAddNewFlag, 8, &failing);
        if (keys.Active() && keys.Changed(*m_mask) && !CarryKeyOver(keys)) {
            trans->Rollback();
            EndWait();
            EnabledButtons();
            SetText();
            return;
        }
        rules.AfterWrite(*save);
        // Links to the father's records belong to the same transaction as
        // the record, so a failure leaves neither.
        LinkToFather();
        trans->Commit();
        EndSaved(save->AssignedPassword, oldCard, save->NewCard);
    } catch (...) {
        ErrSaveCurrent("CmdUpdate");
        ShowWaitMessage();
        Parts.EndSave();
        SetDialogResult(2);
        EndWait();
        trans.reset();
        ShowError(true);
        if (save) {
            try {
                rules.Failed(*save);
            } catch (...) {
            }
        }
        if (mbEditFlag) {
            try {
                if (IsGuideWindow()) {
                    // The range stays in edit on the guide's set.
                    BindGuide();
                    EDITUNDO();
                    if (EDITSEGNA(*m_mask)) mbEditFlag = false;
                } else {
                    Db->RecUndo(MySet);
                    Db->RecEdit(MySet, true);
                }
            } catch (...) {
                mbEditFlag = false;
            }
        }
        EnabledButtons();
        SetText();
    }
}

// The guide writes a range's rows itself, keeping its two rows, keys and
// fathers together; false when it refused.
bool RecGrid::StoreGuideRow() {
    BindGuide();
    if (mbAddNewFlag) {
        if (INSER(*m_mask)) return false;
        const std::string unk = Text(Db->FieldValue(MyDbs, "UNK"));
        Db->RefreshRecordset(MySet, {}, false, true);
        if (!unk.empty()) Db->FindFirst(MySet, "UNK=" + SqlLiteral(unk, dao::dbLong));
    } else if (MODIFY(*m_mask, true)) {
        return false;
    }
    return true;
}

// What every stored record ends with: the operator told what the store
// assigned, the record shown again, the opener told.
void RecGrid::EndSaved(const std::string& assigned, const std::string& oldCard,
                       const std::string& newCard) {
    mbAddNewFlag = mbEditFlag = false;
    m_recordChanged = false;
    EndWait();
    if (!assigned.empty())
        ShowMessage("La password assegnata \xE8: \r\n" + assigned, mb::Exclamation);
    LastAssignedPassword = assigned;
    if (!oldCard.empty())
        ShowMessage("TUTTI I MOVIMENTI DELLA TESSERA " + oldCard +
                        " SONO STATI ASSEGNATI ALLA TESSERA " + newCard,
                    mb::Information);
    const std::string given = AssignedValues(*m_mask);
    if (!given.empty()) ShowMessage("Assegnato: \r\n" + given, mb::Information);
    lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
    SetDialogResult(3);
    Parts.EndSave();
    DisplayRefresh();
    Parts.AfterSave();
}

// The records that took the changed key (or a field copied with it) from
// this lookup record take the new one, in this save's transaction.
bool RecGrid::CarryKeyOver(const KeyCarryOver& keys) {
    if (vb::SameText(DbOptions().Person, "TARNO") &&
        ShowMessage("Vuoi sostituire il valore modificato anche nei record collegati?",
                    mb::YesNo | mb::Question) != mb::IdYes)
        return true;
    std::int32_t ownerUnk = 0;
    if (m_mode == 1)
        if (auto* father = dynamic_cast<ChildWindow*>(m_father); father && father->Mode() != 9)
            if (auto* owner = dynamic_cast<RecGrid*>(father->FatherForm());
                owner && owner->mbEditFlag && owner->Db)
                ownerUnk = static_cast<std::int32_t>(
                    vb::Val(Text(owner->Db->FieldValue(owner->MySet, "UNK"))));
    return !lists::TestKTable(*Db, MyID, MySet, SetName, keys.NewKey(*m_mask), keys.OldValues(),
                              ownerUnk);
}

void RecGrid::cmdDelete_Click() {
    if (!CanFire(cmdDelete)) return;
    if (ShowMessage("Eliminare il record corrente?",
                    mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes) {
        SetText();
        return;
    }
    std::optional<FormTransaction> trans;
    try {
        if (Db->BookMark(MySet).IsNull()) {
            ShowMessage("Record corrente non pi\xF9 valido", mb::Critical);
            return;
        }
        BeginWait();
        const bool guide = IsGuideWindow();
        if (!guide && Db->HasKTable(SetName)) {
            Db->InitSelections(MySet);
            const bool linked = ShowMessage("Vuoi eliminare il valore anche dai record collegati?",
                                            mb::YesNo | mb::Question) == mb::IdYes;
            trans.emplace(*Db, MyID, true);
            // The records that took this value lose it first; a stop keeps
            // the record.
            if (linked && lists::TestKTable(*Db, MyID, MySet, SetName, std::string())) {
                trans->Rollback();
                EndWait();
                SetText();
                return;
            }
        } else {
            if (guide) BindGuide();
            trans.emplace(*Db, MyID, true);
        }
        bool deleted = true;
        if (guide) {
            // The range goes with its end row through the guide, which
            // re-parents the ranges it enclosed.
            if (DELSEGNA(true, vb::RTrim(Text(Db->FieldValue(MySet, "KEYROW"))))) {
                deleted = false;
                trans->Rollback();
                EndWait();
                ShowMessage("IMPOSSIBILE CANCELLARE: ESEGUIRE CONTROLLO SEGNATURE", mb::Critical);
            }
        } else {
            Db->RecDelete(MySet);
        }
        if (deleted) {
            trans->Commit();
            Db->MoveNext(MySet);
            if (guide)
                Db->RefreshRecordset(MySet, {}, false, true);
            else
                Db->RefreshRecordset(MySet, {}, true);
            EndWait();
        }
    } catch (...) {
        ErrSaveCurrent("cmdDelete");
        EndWait();
        trans.reset();
        ShowError(true);
    }
    try {
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("cmdDelete");
        ShowError(true);
    }
}

} // namespace kora::editor
