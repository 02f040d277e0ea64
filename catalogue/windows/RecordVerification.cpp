// The existence check before a new record, the opener's values in a new
// record, and the word the window leaves its opener when it is done.
#include "catalogue/windows/EditorParts.h"

#include "catalogue/lists/ListResults.h"
#include "catalogue/windows/FrmVerify.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/ErrorLocks.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/Field.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

namespace {

// A missing value becomes an empty text, the form in which the check compares, joins and copies
// values.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

} // namespace

// Returns 0 when no check was needed and -1 when one was made. The outcome travels apart, through
// the dialog result: 1 goes on with a new record, 2 stops, 3 takes an existing record. Callers
// read it with TakeDialogResult, and only after a nonzero return. CmdAdd_Click calls it with
// manual false, CmdVerify_Click with manual true.
int EditorParts::Verifica(bool skip, const std::string& keyText, bool manual) {
    RecGrid& w = m_window;
    if (skip || w.Tag().rfind("SHOW", 0) == 0 || VerifyFields.empty() || w.Mode() == 1) return 0;
    // An empty table cannot hold a duplicate. A SEGNA window still needs its dialog, and a manual
    // check may look in other tables, so both go on.
    if (w.Tag() != "SEGNA" && !manual && w.Mode() == 0 && w.Db->TbEmpty(w.MySet)) return 0;
    // Results of an earlier check are cleared first, so that neither its answer nor its entries
    // can be taken for this one's.
    SetDialogResult(0);
    VerifyEntries.clear();
    // Kept because the check may switch the window's set to its verify index; RestoreOrder gets
    // this value back on the ways out that follow a search.
    const std::string entryOrder = w.tipo == 1 ? w.Db->Order(w.MySet) : std::string();
    int result = 0;
    std::string tables;
    // Picks the fields for the check: those naming verify tables, or those flagged Verify. The
    // values are read from the mask as it stands now, and the order of VerifyFields becomes the
    // order of the seek key's parts.
    auto copyEntries = [&](bool byTables) {
        for (const VerifyEntry& e : VerifyFields) {
            MaskField& f = *w.m_mask->Item(vb::Variant(e.Index));
            if (byTables ? f.VerifyTables.empty() : !f.Verify) continue;
            VerifyEntry entry = e;
            entry.Value = GetOccValue(f, 1, 1);
            VerifyEntries.push_back(entry);
        }
    };
    // A manual check prefers the fields that name other tables. When there are none, it falls
    // through to the Verify fields and the window's own table below.
    if (manual) {
        copyEntries(true);
        if (!VerifyEntries.empty()) {
            tables = VerifyTables;
            result = -1;
        }
    } else if (w.Mode() == 3 || w.Mode() == 10) {
        return 0;
    }
    if (VerifyEntries.empty()) {
        copyEntries(false);
        if (VerifyEntries.empty()) return 0;
        tables = w.SetName;
        result = -1;
    }
    // The answer starts as 1, so a check that finds no table to search lets the new record go on.
    int answer = 1;
    std::string set;
    // Cataloguing an acquisition: the other table's list may take a record
    // or start a new one, in a window of its own that goes on to the
    // holdings.
    const bool catalogue = w.CatalogueMode();
    // Opens the record window that carries on the cataloguing, over the one record chosen or over
    // the whole table for a new one. It leaves 3, 1 or, when the window could not be shown, 2 as
    // the dialog result.
    auto catalogueIn = [&](const std::string& table, bool existing) {
        // Fills this window's RecordMemory, which is passed to the new window further down.
        w.MnuCopy_Click();
        // The UNK and the order are read through the open set, so this must come before the set is
        // closed. A chosen record narrows the source to its UNK; a new one keeps the bare table
        // name and the order in use.
        std::string origine = table;
        std::string index;
        if (existing)
            origine = "SELECT * FROM " + table +
                      " WHERE UNK=" + SqlLiteral(Text(w.Db->FieldValue(set, "UNK")), dao::dbLong);
        else
            index = w.Db->Order(set);
        // The new window reads the table through a set of its own.
        w.Db->CloseRecordset(set);
        // An empty name tells the error path below that there is no set left to close.
        set.clear();
        std::shared_ptr<RecGrid> window =
            w.MakeRecordWindow(table, origine, existing ? 2 : 1, index);
        // Mode 10 together with key 45 is the pair CmdAdd_Click looks for to create the record at
        // once, without defaults or a second check. An existing record gets the mode without the
        // key.
        window->SetMode(10);
        window->SetFatherForm(&w);
        window->SetTag(existing ? "ACQUIEDIT" : "ACQUINEW");
        if (!existing) window->SetKeyDown(45);
        window->RecordMemory = std::move(w.RecordMemory);
        // A vector that has been moved from has no guaranteed content, so it is emptied
        // explicitly.
        w.RecordMemory.clear();
        if (w.ChildForm && w.ChildForm->IsLoaded()) CloseForm(w.ChildForm, true);
        w.ChildForm = window;
        // Set before the child is shown and taken back here only if showing it fails.
        w.m_noResize = true;
        if (ShowChild(w.ChildForm, 1) != 0) {
            w.m_noResize = false;
            w.ChildForm.reset();
            SetDialogResult(2);
            w.LinkLabel("ACQUISTI");
            return;
        }
        // An existing record has nothing to save first, so its holdings are updated at once; a
        // failure goes to the outer handler, which closes the child. For a new record the holdings
        // wait for AfterSave.
        if (existing) {
            if (window->DoAcquiPosse() != 0)
                vb::Raise(32000, "Verifica", "Impossibile aggiornare il posseduto");
            SetDialogResult(3);
        } else {
            SetDialogResult(1);
        }
    };
    try {
        if (!manual) {
            FrmVerify dialog;
            dialog.FatherForm = &w;
            std::size_t at = 0;
            for (const VerifyEntry& e : VerifyEntries) {
                MaskField& f = *w.m_mask->Item(vb::Variant(e.Index));
                std::string value = Text(e.Value);
                // A capture window's typed key goes to its insert fields.
                const bool insertField =
                    (',' + vb::UCase(InsertFields) + ',')
                        .find(',' + vb::UCase(f.Fieldname) + ',') != std::string::npos;
                if (w.Mode() == 1 && !keyText.empty() && insertField) {
                    const std::size_t n = f.FieldLen > 0 ? static_cast<std::size_t>(f.FieldLen) : 0;
                    value = at < keyText.size() ? vb::Trim(keyText.substr(at, n)) : std::string();
                    at += n;
                }
                dialog.AddField(f.FieldLabel, f.FieldLen, value);
            }
            // The pointer refers to a local dialog, so it is valid only while Show runs. It is
            // reset right after, and again in the error handler in case Show throws.
            VerifyDialog = &dialog;
            dialog.Show(1);
            VerifyDialog = nullptr;
            // Any result other than -1 skips the search and answers 1. The window's order has not
            // been touched yet, so there is nothing to restore.
            if (dialog.Result != -1) {
                SetDialogResult(1);
                return result;
            }
        }
        // A SEGNA window takes the values from the dialog without a search in the tables.
        if (w.Tag() == "SEGNA") {
            SetDialogResult(1);
            return result;
        }
        // The same formatted values serve twice: as separate parts for the seek and joined by
        // commas for the status text. Values A and B give "A,B", while values that are all empty
        // leave the text empty, which the direct index test below relies on.
        std::vector<std::string> seekKey;
        std::string check;
        for (VerifyEntry& e : VerifyEntries) {
            MaskField& f = *w.m_mask->Item(vb::Variant(e.Index));
            vb::Variant v(Text(e.Value));
            std::string formatted = FieldFormat(f, &v);
            seekKey.push_back(formatted);
            if (!check.empty()) check += ",";
            check += formatted;
        }
        const std::string verifyIndex = w.Db->TbGeneral(w.MySet, "VERIFYINDEX").Text;
        const bool directIndex = w.Db->TbGeneral(w.MySet, "DIRECTINDEX").Flag;
        // These modes search through a second set, so that the linked set shown by the window is
        // not moved by the seek.
        const bool linked = !manual && (w.Mode() == 5 || w.Mode() == 6 || w.Mode() == 7);
        if (linked) {
            // A window opened through a link looks in its whole table and
            // may move onto the record found there.
            set = w.Db->OpenRecordset(w.MyID, w.SetName, 1,
                                      verifyIndex.empty() ? std::string("-1") : verifyIndex, true);
            if (!w.Db->TbEmpty(set)) {
                SetStatusText("Verifica esistenza [" + vb::UCase(check) + "]");
                // With ">=" the list opens at the first key not below the one sought, so near
                // matches can be seen even without an exact one.
                if (!verifyIndex.empty()) w.Db->RsSeek(set, seekKey, ">=");
                // Without an installed list nobody can choose a record, and the answer is to go
                // on.
                answer = CheckListHook().IsInstalled() ? CheckListHook()(w, set, w.SetName, 2) : 1;
                SetStatusText("");
                if (answer == 3) {
                    // The UNK is read before the set is closed. The window's own set is then
                    // narrowed to that single record, which CmdAdd_Click shows on answer 3.
                    const std::string unk = Text(w.Db->FieldValue(set, "UNK"));
                    w.Db->CloseRecordset(set);
                    set.clear();
                    w.Origine =
                        "SELECT * FROM " + w.SetName + " WHERE UNK=" + SqlLiteral(unk, dao::dbLong);
                    w.Db->RefreshRecordset(w.MySet, w.Origine);
                }
            }
        }
        // A linked window has had its search above, so it gets an empty list here. Otherwise the
        // table names are separated by hyphens: "A-B" searches A, then B.
        for (const std::string& table : SplitAt(linked ? std::string() : tables, "-")) {
            if (table.empty()) continue;
            // The window's own set is searched directly only in an automatic check. In a manual
            // one even its own table goes through a separate set, as the window's set is on the
            // record being filled in.
            const bool own = SameTextTrimmed(table, w.SetName) && !manual;
            if (own) {
                // With nothing in the table, or no values for a direct index, there is nothing to
                // compare and the next table is tried.
                if (w.Db->TbEmpty(w.MySet) || (check.empty() && directIndex)) {
                    answer = 1;
                    continue;
                }
                // The seek depends on the current index, so the verify index is put in force
                // first, unless it already is.
                if (!verifyIndex.empty() && w.tipo == 1 &&
                    !SameTextTrimmed(w.Db->Order(w.MySet), verifyIndex))
                    w.Db->Order(w.MySet, verifyIndex);
                if (directIndex) {
                    // With a direct index an exact seek decides without a list: a true return is
                    // read as no match and gives 1, a false one gives 3.
                    answer = w.Db->RsSeek(w.MySet, seekKey, "=") ? 1 : 3;
                } else {
                    SetStatusText("Verifica esistenza [" + vb::UCase(check) + "]");
                    w.Db->RsSeek(w.MySet, seekKey, ">=");
                    answer = CheckListHook().IsInstalled()
                                 ? CheckListHook()(w, w.MySet, w.SetName, 2)
                                 : 1;
                    SetStatusText("");
                }
                // A chosen record or a stop ends the search; answer 1 moves on to the next table.
                if (answer == 3 || answer == 2) break;
                continue;
            }
            // Another table: only a table of this database is opened.
            if (!w.Db->TableDefs(table)) continue;
            set = w.Db->OpenRecordset(w.MyID, table, 1, "-1", true);
            // While cataloguing, the list is offered even for an empty table, because a new record
            // can be started from it.
            if (catalogue || !w.Db->TbEmpty(set)) {
                SetStatusText("Verifica esistenza [" + vb::UCase(check) + "]");
                if (!w.Db->TbEmpty(set)) w.Db->RsSeek(set, seekKey, ">=");
                answer = CheckListHook().IsInstalled()
                             ? CheckListHook()(w, set, table, catalogue ? 10 : 2)
                             : 1;
                SetStatusText("");
                if (catalogue && (answer == 3 || answer == 1)) {
                    // The new window has taken over; this check is done.
                    catalogueIn(table, answer == 3);
                    // This returns past the common ending, which would replace the dialog result
                    // and close the child window just opened.
                    RestoreOrder(entryOrder);
                    return result;
                }
                if (answer == 3) {
                    // Only a manual check gets here with the window's own table. Taking over a
                    // record of the same table makes a copy of it, so the operator must confirm; a
                    // refusal becomes answer 2.
                    if (SameTextTrimmed(table, w.SetName) &&
                        ShowMessage(
                            "ATTENZIONE: STATE DUPLICANDO I DATI DI UN RECORD!\r\nCONFERMI?",
                            mb::YesNo | mb::Exclamation) != mb::IdYes) {
                        answer = 2;
                    } else if (auto mask = w.Db->MFIELDS(set)) {
                        // The chosen record is read into its table's mask and replaces the record
                        // memory, from which CmdVerify_Click pastes it.
                        w.Db->LoadRecord(set, *mask, 0);
                        w.RecordMemory.clear();
                        for (const MaskFieldRef& f : *mask) {
                            // An acquisition keeps its own tag 43.
                            if (w.Options().Acquisti && vb::Trim(f->FieldTag) == "43") continue;
                            // An empty value is replaced by its field's default, so pasting does
                            // not blank a field that has one.
                            std::string value = Text(f->FieldValue);
                            w.RecordMemory.push_back({f->Fieldname,
                                                      value.empty() ? f->Default() : value,
                                                      f->FieldTag, f->QPTag});
                        }
                    }
                }
            }
            w.Db->CloseRecordset(set);
            if (answer == 3 || answer == 2) break;
        }
    } catch (...) {
        // The error is saved before the cleanup, which makes further calls on the database.
        ErrSaveCurrent("Verifica");
        VerifyDialog = nullptr;
        SetDialogResult(static_cast<std::int16_t>(answer));
        if (!set.empty()) w.Db->CloseRecordset(set);
        if (w.ChildForm) CloseForm(w.ChildForm, true);
        {
            // A failure while restoring the order is swallowed, so the caller gets the error that
            // stopped the check.
            ErrLockGuard quiet;
            try {
                RestoreOrder(entryOrder);
            } catch (...) {
            }
        }
        ErrRaise();
    }
    SetDialogResult(static_cast<std::int16_t>(answer));
    if (w.ChildForm) CloseForm(w.ChildForm, true);
    if (!set.empty()) w.Db->CloseRecordset(set);
    RestoreOrder(entryOrder);
    return result;
}

// The check may have put the window's set on its check index: the order the
// window had comes back, or the default one when it was on no index.
void EditorParts::RestoreOrder(const std::string& entryOrder) {
    // Does nothing when the order is already the one wanted, which also leaves the current record
    // alone.
    RecGrid& w = m_window;
    if (w.tipo != 1 || !w.Db || w.MySet.empty()) return;
    if (SameTextTrimmed(w.Db->Order(w.MySet), entryOrder)) return;
    // An empty entry order counts as valid and skips the loop. Any other must be among the set's
    // indexes, listed up to the first empty name; an order on a column without an index cannot be
    // set again this way.
    bool indexed = entryOrder.empty();
    for (std::int16_t i = 0; !indexed; ++i) {
        const std::string index = w.Db->Indexes(w.MySet, i);
        if (index.empty()) break;
        indexed = SameTextTrimmed(index, entryOrder);
    }
    // The record the check left the window on stays current.
    const vb::Variant here = w.Db->BookMark(w.MySet);
    if (indexed) {
        w.Db->Order(w.MySet, entryOrder);
    } else {
        ShowMessage("L'ATTUALE INSIEME E' ORDINATO SU UNA COLONNA NON IN INDICE:\r\n"
                    "VERRA' RIPRISTINATO L'ORDINAMENTO DI DEFAULT.",
                    mb::Exclamation);
        w.Db->Order(w.MySet, w.Db->Indexes(w.MySet, 0));
    }
    // Setting an order can move the set, so the record is put back afterwards.
    if (!here.IsNull() && !here.IsEmpty()) w.Db->BookMark(w.MySet, here);
    RunVerb("SETORDER");
}

// Runs the manual check on the record being filled in and pastes a chosen record into it. The set
// is brought back to its starting record whether the check succeeds or fails.
void EditorParts::CmdVerify_Click() {
    RecGrid& w = m_window;
    const forms::CommandButton& b = CmdVerify;
    // The same test that CanFire makes for the window's own buttons.
    if (!b.Visible() || !b.Enabled() || b.Tag() != "-1" || EventLock) return;
    vb::Variant mark;
    try {
        // Taken before the check, which may move the window's set.
        mark = w.Db->BookMark(w.MySet);
        const bool catalogue = w.CatalogueMode();
        if (Verifica(false, "", true) != 0) {
            const int answer = TakeDialogResult();
            // Cataloguing: the acquisition window opened carries on.
            if (catalogue && (answer == 1 || answer == 3)) return;
            // MnuPaste_Click has an effect only while the window is editing. The memory is emptied
            // afterwards, so these values cannot be pasted a second time.
            if (answer == 3) {
                w.MnuPaste_Click();
                w.RecordMemory.clear();
            }
        }
    } catch (...) {
        ErrSaveCurrent("CmdVerify");
        ShowError(true);
    }
    // A separate try, so that it also runs after a failed check; if the record cannot be reached
    // again, the set stays where it is.
    try {
        if (!mark.IsNull() && !mark.IsEmpty()) w.Db->BookMark(w.MySet, mark);
    } catch (...) {
    }
    w.SetText();
}

// Puts the opener's values in the mask of a new record. In mode 1 a single text is cut across
// several fields; in the other modes names and values come as two parallel lists.
void EditorParts::ApplyInsertValues() {
    RecGrid& w = m_window;
    if (w.InsertValue.empty()) return;
    // Names match without regard to case or surrounding blanks. An unknown name gives null, and
    // the callers pass over it.
    auto byName = [&](const std::string& name) -> MaskField* {
        for (const MaskFieldRef& f : *w.m_mask)
            if (vb::UCase(f->Fieldname) == vb::UCase(vb::Trim(name))) return f.get();
        return nullptr;
    };
    if (w.Mode() == 1) {
        // A "," list of fields sharing the typed text, cut by their lengths.
        auto apply = [&](const std::string& names, const std::string& value) {
            std::vector<MaskField*> fields;
            std::vector<int> lengths;
            // A name missing from the mask adds no length, so it takes no part of the text. With
            // lengths 3 and 5, ABCDEFGH gives ABC to the first field and DEFGH to the second.
            for (const std::string& n : SplitAt(names, ","))
                if (MaskField* f = byName(n)) {
                    fields.push_back(f);
                    lengths.push_back(f->FieldLen);
                }
            auto slices = SliceByLengths(value, lengths);
            for (std::size_t i = 0; i < fields.size(); ++i)
                fields[i]->FieldValue = vb::Variant(slices[i]);
        };
        // InsertFields comes first; TableField serves when it is empty. ApplyInsertRows makes the
        // same choice.
        const std::string fields = InsertFields.empty() ? w.TableField : InsertFields;
        apply(fields, w.InsertValue);
        if (!OtherField.empty()) {
            // Each part of OtherField may itself be a comma list, whose fields share the value at
            // the same position. Parts without a partner are ignored.
            auto names = SplitAt(OtherField, std::string(1, '\xFF'));
            auto values = SplitAt(OtherValue, std::string(1, '\xFF'));
            for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
                if (!names[i].empty()) apply(names[i], values[i]);
        }
        return;
    }
    auto fields = SplitAt(w.TableField, std::string(1, '\xFF'));
    auto values = SplitAt(w.InsertValue, std::string(1, '\xFF'));
    // Marks the fields filled from the opener's lists, by mask index. The extra slot leaves room
    // for an index equal to the field count.
    std::vector<bool> given(static_cast<std::size_t>(w.m_mask->Count()) + 1, false);
    // The shorter list sets the limit: names A and B with the single value v fill A and leave B as
    // it was.
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i)
        if (MaskField* f = byName(fields[i])) {
            f->FieldValue = vb::Variant(values[i]);
            if (f->Index >= 0 && static_cast<std::size_t>(f->Index) < given.size())
                given[static_cast<std::size_t>(f->Index)] = true;
        }
    // A list opened by a plain link: the father's values of CopyFather fields.
    RecGrid* father = Father();
    // The direct father is the list; the record whose values are copied belongs to the window
    // above it.
    RecGrid* grand = father ? dynamic_cast<RecGrid*>(father->FatherForm()) : nullptr;
    if (w.Mode() == 3 && grand) {
        for (const MaskFieldRef& f : *w.m_mask) {
            // A value given explicitly by the opener wins over the one copied from the father.
            if (!f->CopyFather || (f->Index >= 0 && given[static_cast<std::size_t>(f->Index)]))
                continue;
            // The answer comes back through a shared variant, so it must be read before another
            // request replaces it. FatherField names the source when it is called differently
            // there.
            grand->LinkLabel("GETFIELD," +
                             (f->FatherField.empty() ? f->Fieldname : f->FatherField));
            f->FieldValue = vb::Variant(Text(lists::SharedVariantResult()));
        }
    }
}

// The counterpart of ApplyInsertValues for an existing record. cmdEdit_Click has already laid out
// the grid when it calls this, so the values go to the rows instead of the mask.
void EditorParts::ApplyInsertRows() {
    RecGrid& w = m_window;
    if (w.Mode() != 1 || w.InsertValue.empty()) return;
    const std::string names = InsertFields.empty() ? w.TableField : InsertFields;
    std::vector<std::int16_t> fields;
    std::vector<int> lengths;
    for (const std::string& n : SplitAt(names, ","))
        for (const MaskFieldRef& f : *w.m_mask)
            if (vb::UCase(f->Fieldname) == vb::UCase(vb::Trim(n))) {
                fields.push_back(f->Index);
                lengths.push_back(f->FieldLen);
            }
    const auto slices = SliceByLengths(w.InsertValue, lengths);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int row = w.m_rows.GetRow(fields[i], 1);
        // A field without a row in the grid is passed over, though its slice of the text stays
        // used up.
        if (row < 0) continue;
        w.m_rows.Row(row).Text = slices[i];
        // Marked by hand, since the text was not typed by the operator. The cell is then redrawn
        // from the row.
        w.m_rows.Row(row).Changed = true;
        w.Grid1.SetTextMatrix(row, 1, w.DisplayText(row));
    }
}

// Copies the entries of the last Verifica into the mask. CmdAdd_Click calls it after
// ApplyInsertValues, so on a shared field the checked value wins.
void EditorParts::ApplyVerifyEntries() {
    RecGrid& w = m_window;
    for (const VerifyEntry& e : VerifyEntries) {
        MaskField& f = *w.m_mask->Item(vb::Variant(e.Index));
        f.FieldValue = e.Value;
    }
}

// Returns true when the window has been hidden and its father given a word to act on, false when
// no father was told.
bool EditorParts::TellFatherOnClose(bool abandoned) {
    RecGrid& w = m_window;
    FieldValidation& v = Validation();
    // A window working for a merge reports 2 and leaves its father out of it.
    if (v.MergeState != 0) {
        SetDialogResult(2);
        return false;
    }
    auto* father = dynamic_cast<ChildWindow*>(w.FatherForm());
    if (!father) return false;
    // LinkLabel comes last because the father acts on the word: by then both windows must have
    // resizing off and this one must be hidden. The dialog result is set before hand is called for
    // the same reason.
    auto hand = [&](const std::string& word) {
        w.m_noResize = true;
        father->SetNoResize(true);
        w.Hide();
        father->LinkLabel(word);
    };
    if (father->Mode() == 9) {
        SetDialogResult(2);
        hand(w.Tag());
        return true;
    }
    // The father is the list and the window above it asked for the value. It is told to continue
    // its validation only if it is still editing.
    if (w.Mode() == 1) {
        auto* fatherForm = w.FatherForm();
        auto* owner = fatherForm ? dynamic_cast<ChildWindow*>(fatherForm) : nullptr;
        auto* asking = owner ? dynamic_cast<RecGrid*>(owner->FatherForm()) : nullptr;
        if (asking && asking->Editing()) {
            SetDialogResult(2);
            hand("CONTINUEVALIDATE");
            return true;
        }
        return false;
    }
    if (w.Mode() == 10) {
        // Here the father must know whether the record was stored: 2 for an abandoned one, 3
        // otherwise.
        SetDialogResult(abandoned ? 2 : 3);
        hand("ACQUISTI");
        return true;
    }
    return false;
}

// The last step of EndSaved. It decides who takes over after a stored record: the merge window,
// the holdings, or the father through a word.
void EditorParts::AfterSave() {
    RecGrid& w = m_window;
    // A merged record saved: the merge window takes the run up again.
    if (FieldValidation& v = Validation(); v.MergeState != 0 && !v.Unattended) {
        // Cleared before the merge window is called, so that TellFatherOnClose no longer treats
        // this window as part of a merge.
        v.MergeState = 0;
        if (MergeWindowHook().IsInstalled()) MergeWindowHook()("SHOW");
        return;
    }
    auto* father = dynamic_cast<ChildWindow*>(w.FatherForm());
    if (!father || (w.Mode() != 1 && w.Mode() != 10)) return;
    // A stored acquisition goes on to its holdings; the holdings window
    // tells its father when it is done.
    if (w.Mode() == 10 && !w.AcquiHoldings.empty() && father->Mode() != 10) {
        if (w.DoAcquiPosse() != 0)
            vb::Raise(32000, "CmdUpdate", "Impossibile aggiornare il posseduto");
        return;
    }
    auto* asking = dynamic_cast<RecGrid*>(father->FatherForm());
    const bool askingEdits = asking && asking->Editing();
    // Set before the father is called, so the answer is in place when it reacts.
    if (w.Mode() == 10 || father->Mode() == 9 || askingEdits) SetDialogResult(3);
    auto hand = [&](const std::string& word) {
        w.m_noResize = true;
        father->SetNoResize(true);
        w.Hide();
        father->LinkLabel(word);
    };
    // The order matters when more than one case holds: an acquisition comes first, then a father
    // in mode 9, then the window waiting with its edit. When none applies, the window stays open
    // on the saved record.
    if (w.Mode() == 10) {
        hand("ACQUISTI");
    } else if (father->Mode() == 9) {
        hand(w.Tag());
    } else if (askingEdits) {
        hand("CONTINUEVALIDATE");
    }
}

} // namespace kora::editor
