#include "catalogue/lists/ListWindows.h"

#include "catalogue/editor/RecGrid.h"
#include "catalogue/lists/TList.h"
#include "catalogue/lists/VList.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/MaskField.h"
#include "platform/vb/Strings.h"
#include "shell/OptionWindows.h"

namespace kora::lists {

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
        const vb::Variant picked = list->Database()->GetFieldValue(list->MySet, tableField);
        value = picked.IsNull() ? std::string() : picked.ToString();
    }
    FormRef ref = list;
    CloseForm(ref, true);
    return code;
}

void RegisterListWindows(std::function<DbObj*()> database) {
    auto factory = [database](const shell::OptionRequest& r) {
        auto window = std::make_shared<TList>(database ? database() : nullptr);
        window->SetTag(r.Kind);
        window->Origine = r.Origine;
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
        return PickFromLookupList(grid, field, value) == 3;
    });
}

} // namespace kora::lists
