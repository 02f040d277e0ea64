// The verbs other windows write into the record window's mailbox.
#include "catalogue/windows/EditorParts.h"

#include "catalogue/lists/ListResults.h"
#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/windows/FrmVerify.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

// Answers do not come back through the return value, which only says whether the verb was handled
// here: GETFIELD and GETORIGINE leave theirs in shared results. An error outside a merge is raised
// to the caller; during one, MergeFailed deals with it and the verb counts as handled.
bool EditorParts::RunVerb(const std::string& text) {
    RecGrid& w = m_window;
    FieldValidation& v = Validation();
    const VerbCall call = SplitVerb(text);
    const std::string& verb = call.Verb;
    try {
        if (verb == "GETFIELD") {
            lists::SharedVariantResult() = w.Db->FieldValue(w.MySet, call.Argument);
        } else if (verb == "GETORIGINE") {
            lists::SharedResultText() =
                LastSQL.empty() ? w.Origine : lists::SetQuery(*w.Db, w.MySet, LastSQL, w.ShowAll());
        } else if (verb == "REFRESH") {
            // ShowRecord ends editing, so a record being edited is left alone.
            if (!w.Editing()) ShowRecord();
        } else if (verb == "GETVERIFY") {
            // Entries count from 0 and dialog fields from 1: entry 0 takes Value(1). Entries
            // beyond the dialog's fields keep their value.
            for (std::size_t i = 0; i < VerifyEntries.size(); ++i)
                if (VerifyDialog && static_cast<int>(i) + 1 <= VerifyDialog->FieldCount())
                    VerifyEntries[i].Value =
                        vb::Variant(VerifyDialog->Value(static_cast<int>(i) + 1));
        } else if (verb == "SETORDER") {
            w.SyncOrderMenu();
        } else if (verb == "CONTINUEVALIDATE") {
            // The list is gone: the window is whole again before the
            // validation goes on and perhaps shows its box.
            w.LayoutIfStale();
            if (v.PickPending) {
                BeginWait();
                int r = v.ContinueValidation();
                w.m_noResize = false;
                // Going on can open another pick list; ValidList is closed only once no pick is
                // pending.
                if (!v.PickPending) {
                    if (!w.Editing())
                        ShowRecord();
                    else if (!v.SavePass)
                        w.EnabledButtons();
                    if (ValidList) CloseForm(ValidList, true);
                }
                EndWait();
                w.SetText();
                if (v.PickPending || r != 0) return true;
            } else {
                w.m_noResize = false;
                if (ValidList) CloseForm(ValidList, true);
                ShowRecord();
            }
            // Reached when the checks passed or no pick was pending. An interrupted save is
            // started again, otherwise the key that began the check is replayed. ShowRecord clears
            // SavePass, so after a reload no save follows.
            if (v.SavePass) {
                w.cmdUpDate_Click();
            } else if (int key = w.m_keyDown; key != 0) {
                w.Form_KeyDown(key, 0);
            }
        } else if (verb == "ACQUISTI") {
            w.m_noResize = false;
            if (w.ChildForm) CloseForm(w.ChildForm, true);
            // In mode 10 this window hides and passes the same verb to its father, which then does
            // its own part.
            if (w.Mode() == 10) {
                ShowRecord();
                w.m_noResize = true;
                RecGrid* father = Father();
                if (father) father->SetNoResize(true);
                w.Hide();
                if (father) father->LinkLabel("ACQUISTI");
            } else {
                std::string box;
                if (DialogResult() == 3) {
                    // The grid goes into the mask first, so that composing cannot overwrite the
                    // status set next.
                    w.m_rows.Compose(*w.m_mask);
                    const std::string status = Fields("ACQUISTATUS");
                    for (const MaskFieldRef& f : *w.m_mask)
                        if (SameTextTrimmed(f->Fieldname, status)) f->FieldValue = vb::Variant("7");
                    w.Db->RecEdit(w.MySet, true);
                    w.Db->RecUpdate(w.MySet, *w.m_mask, false);
                    box = "ACQUISIZIONE COMPLETATA";
                    ShowLoanMessage(box, mb::Information);
                } else {
                    box = "ACQUISIZIONE NON COMPLETATA";
                    ShowLoanMessage(box, mb::Exclamation);
                }
                ShowRecord();
            }
        } else if (verb.rfind("MERGE-", 0) == 0) {
            return Merge(verb, call.Argument);
        } else {
            return false;
        }
    } catch (...) {
        ErrSaveCurrent("LinkLabel");
        // MergeState must still be nonzero here for the error to be treated as a merge failure.
        if (v.MergeState == 0) ErrRaise();
        MergeFailed();
    }
    return true;
}

// An unattended run drops the edit, reports result 2 and asks the merge window to go on. Otherwise
// the record is shown again. A failing undo is swallowed so that the first error is still shown.
void EditorParts::MergeFailed() {
    FieldValidation& v = Validation();
    if (v.Unattended) {
        m_window.mbEditFlag = false;
        try {
            m_window.Db->RecUndo(m_window.MySet);
        } catch (...) {
        }
    }
    ShowError(true);
    SetDialogResult(2);
    if (v.Unattended) {
        // Both flags are cleared before the merge window is called, so whatever it sends back
        // finds no run in progress.
        v.MergeState = 0;
        v.Unattended = false;
        if (MergeWindowHook().IsInstalled()) MergeWindowHook()("MERGE-UPDATE");
    } else {
        ShowRecord();
    }
}

bool EditorParts::Merge(const std::string& verb, const std::string& argument) {
    RecGrid& w = m_window;
    FieldValidation& v = Validation();
    auto load = [&] {
        const int n = static_cast<int>(vb::Val(argument));
        return CompareRecordHook().IsInstalled() && CompareRecordHook()(w, n);
    };
    if (verb == "MERGE-STOP") {
        v.MergeState = 0;
    } else if (verb == "MERGE-CLOSE") {
        // Still nonzero, so the next ShowRecord sends SHOW to the merge window.
        v.MergeState = -32000;
    } else if (verb == "MERGE-CONFIRMED" || verb == "MERGE-REVISED") {
        v.MergeState = -1;
        // A revised record skips the load and keeps the values already in the mask; only
        // MERGE-CONFIRMED copies from the archive.
        if (verb == "MERGE-REVISED" || load()) {
            w.DisplayRefresh();
            w.cmdEdit_Click();
        } else {
            // Nothing was copied: as a cancel, and the record as it was.
            v.MergeState = 0;
            SetDialogResult(2);
            ShowRecord();
        }
    } else if (verb == "MERGE-UPDATE") {
        // Set before the load, so that an exception there reaches MergeFailed instead of being
        // raised.
        v.MergeState = -1;
        if (!load()) {
            // Nothing was copied: the run takes its next record.
            SetDialogResult(2);
            v.MergeState = 0;
            if (MergeWindowHook().IsInstalled()) MergeWindowHook()("MERGE-UPDATE");
            return true;
        }
        w.Db->RecEdit(w.MySet, true);
        // The record is being changed: a failing field must stop the store.
        w.mbEditFlag = true;
        v.Unattended = true;
        // Fields count from 1 and the first failure ends the walk: if field 2 of 3 fails, field 3
        // is not checked, the edit is undone and the merge window is told to go on with result 2.
        for (int i = 1; i <= w.m_mask->Count(); ++i)
            if (v.Datavalidate(static_cast<std::int16_t>(i), false, nullptr, false, true) != 0) {
                // The field has said why; the record is not stored.
                v.CloseLookups();
                try {
                    w.Db->RecUndo(w.MySet);
                } catch (...) {
                }
                w.mbEditFlag = false;
                SetDialogResult(2);
                v.MergeState = 0;
                v.Unattended = false;
                if (MergeWindowHook().IsInstalled()) MergeWindowHook()("MERGE-UPDATE");
                return true;
            }
        v.CloseLookups();
        w.mbEditFlag = false;
        // Unattended is still set here, so a store that throws is undone by MergeFailed. Result 3
        // is set only after the update returns.
        w.Db->RecUpdate(w.MySet, *w.m_mask, false);
        SetDialogResult(3);
        v.MergeState = 0;
        v.Unattended = false;
        if (MergeWindowHook().IsInstalled()) MergeWindowHook()("MERGE-UPDATE");
    } else {
        return false;
    }
    return true;
}

} // namespace kora::editor
