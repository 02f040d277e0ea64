/*
 * Connects the shell and the record editor to the list windows. RegisterListWindows registers one
 * factory under three window kinds and fills the editor's hooks, so that both reach the lists
 * without calling them directly. The functions that show a list differ in how the answer travels
 * back. ShowLookupList returns the open window and leaves the answer for later, while
 * ShowCheckList and PickFromLookupList wait in a modal Show and then take the shared dialog result
 * code.
 */
#include "catalogue/windows/ListWindows.h"

#include "catalogue/windows/ArchiveLookupList.h"

#include "catalogue/windows/DbConfig.h"
#include "catalogue/windows/Notizia.h"
#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "catalogue/windows/TblStruct.h"
#include "catalogue/windows/VList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/MaskField.h"
#include "platform/vb/Strings.h"

namespace kora::lists {

namespace {

// The list's order: the index of the field the lookup displays, else the
// field's own lookup index.
std::string LookupOrder(editor::RecGrid& editor, const std::string& lookupSet,
                        const editor::PickRequest& request) {
    try {
        MaskCollection& mask = editor.Mask();
        MaskField* field =
            mask.Item(vb::Variant(editor.Parts.Validation().Context.FieldIndex)).get();
        if (field && !field->ValidField.empty())
            for (const MaskFieldRef& f : mask)
                if (SameTextTrimmed(f->Fieldname, field->ValidField)) field = f.get();
        if (field && !field->TableDisplay.empty()) {
            // TableDisplay may hold several names parted by commas, and the first decides the
            // order: "TITLE,AUTHOR" gives "TITLE". A text without a comma is taken whole, because
            // find then answers npos.
            std::string display = field->TableDisplay.substr(0, field->TableDisplay.find(','));
            std::string index = editor.Db->IndexName(lookupSet, vb::Trim(display));
            if (!index.empty()) return index;
        }
    } catch (...) {
        // A failure costs just the preferred order: the error is cleared and the request's own
        // index is used.
        ErrClear(true);
    }
    return request.Index;
}

} // namespace

std::shared_ptr<forms::Form> ShowLookupList(editor::RecGrid& editor, const std::string& lookupSet,
                                            const editor::PickRequest& request) {
    if (!editor.Db || lookupSet.empty()) return nullptr;
    DbObj& db = *editor.Db;
    auto list = std::make_shared<VList>(&db);
    list->SetMode(1);
    list->MySet = lookupSet;
    list->MyID = editor.MyID;
    list->Origine = request.Table;
    list->SetName = vb::UCase(request.Table);
    list->tipo = 1;
    list->Indice = LookupOrder(editor, lookupSet, request);
    list->TableField = request.TableField;
    list->InsertValue = request.InsertValue;
    list->OtherField = request.OtherField;
    list->OtherValue = request.OtherValue;
    list->SetKeyDown(request.KeyDown);
    list->SetFatherForm(&editor);
    try {
        // The set stays where the check sought the typed value.
        if (!list->Indice.empty() && !SameTextTrimmed(db.Order(lookupSet), list->Indice)) {
            // The position is saved before the order changes and set again after it, since a
            // table's current record cannot be relied on once its index is replaced.
            const vb::Variant mark = db.BookMark(lookupSet);
            db.Order(lookupSet, list->Indice);
            if (!mark.IsNull()) db.BookMark(lookupSet, mark);
        }
    } catch (...) {
        ErrClear(true);
    }
    FormRef ref = list;
    // A non-zero answer means the list was not shown. A window that got as far as loading is
    // closed here, so the caller receives either a shown list or an empty pointer.
    if (ShowChild(ref, 1) != 0) {
        if (ref && ref->IsLoaded()) CloseForm(ref, true);
        return nullptr;
    }
    return list;
}

int ShowCheckList(editor::RecGrid& editor, const std::string& set, const std::string& table,
                  int mode) {
    if (!editor.Db || set.empty()) return 1;
    auto list = std::make_shared<QList>(editor.Db);
    list->SetMode(mode);
    list->MySet = set;
    list->Origine = table;
    list->SetName = vb::UCase(table);
    list->tipo = 1;
    list->Indice = editor.Db->Order(set);
    list->Tdf = editor.Db->TableDef(set);
    list->SetFatherForm(&editor);
    // Cleared first, so that a code left by an earlier dialog cannot pass for this list's answer.
    SetDialogResult(0);
    // Modal: the list unloads itself with its answer.
    list->Show(1);
    const int code = TakeDialogResult();
    FormRef ref = list;
    if (list->IsLoaded()) CloseForm(ref, true);
    // Codes other than 3 and 1 count as a cancel: a window closed without answering leaves the 0
    // set above, and the caller gets 2.
    return code == 3 || code == 1 ? code : 2;
}

int PickFromLookupList(editor::RecGrid& editor, MaskField& field, std::string& value) {
    auto list = std::make_shared<VList>(editor.Db);
    list->SetMode(1);
    list->Origine = field.Table;
    list->SetName = vb::UCase(field.Table);
    list->tipo = 1;
    list->Indice = field.TableIndex;
    std::string tableField = field.TableField.empty() ? field.Fieldname : field.TableField;
    tableField = tableField.substr(0, tableField.find(','));
    list->TableField = tableField;
    list->InsertValue = value;
    list->SetFatherForm(&editor);
    SetDialogResult(0);
    // The list hides itself when it hands the record back (or is closed).
    list->Show(1);
    const int code = TakeDialogResult();
    if (code == 3 && list->Database() && !list->MySet.empty()) {
        // The field is read while the list still holds its set, hence before the form is closed
        // below. With a code other than 3 the caller's value stays as it was typed; a null field
        // gives an empty string.
        const vb::Variant picked = list->Database()->GetFieldValue(list->MySet, tableField);
        value = picked.IsNull() ? std::string() : picked.ToString();
    }
    FormRef ref = list;
    CloseForm(ref, true);
    return code;
}

void RegisterListWindows(std::function<DbObj*()> database) {
    auto factory = [database](const shell::OptionRequest& r) {
        // Calling an empty std::function would throw, so it is tested first and the window then
        // starts with no database.
        auto window = std::make_shared<TList>(database ? database() : nullptr);
        window->SetTag(r.Kind);
        window->Origine = r.Origine;
        // A request whose tipo is 0 opens with 1, the value the lookup lists above use as well.
        window->tipo = r.tipo == 0 ? 1 : r.tipo;
        window->Indice = r.Indice;
        window->MyCaption = r.MyCaption;
        window->SetName = r.SetName;
        window->OptName = r.OptName;
        return shell::OptionWindow{window, {}};
    };
    shell::RegisterOptionWindow(shell::KindTList, factory);
    shell::RegisterOptionWindow(shell::KindQuery, factory);
    shell::RegisterOptionWindow(shell::KindSegna, factory);
    // The record editor looks a value up through the lookup list.
    editor::PickListHook().Install([](editor::RecGrid& grid, MaskField& field, std::string& value) {
        // The hook wants a yes or no: code 3 is the yes, and value has been changed in that case
        // alone.
        return PickFromLookupList(grid, field, value) == 3;
    });
    editor::ValidListHook().Install(ShowLookupList);
    editor::CheckListHook().Install(ShowCheckList);
    // "&Maschera" of the record window: the configuration's mask tab.
    editor::MaskConfigHook().Install([](editor::RecGrid& grid) {
        if (grid.Db) ShowDbConfig(*grid.Db, grid.MySet, MaskTab);
    });
    editor::TableStructureHook().Install([](editor::RecGrid& grid) {
        if (grid.Db) ShowTableStructure(grid.Db->TableDef(grid.MySet), grid);
    });
    // The record card of the ISBD display and of "&Mostra".
    InstallNotizia();
    InstallArchiveLookup();
}

} // namespace kora::lists
