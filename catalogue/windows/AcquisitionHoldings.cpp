// The holdings record of an acquisition: once the acquisition is stored, a
// holdings window opens on a new record of its holdings table, pre-filled
// with the values the acquisition handed down and pointing to its record.
#include "catalogue/windows/RecGrid.h"

#include "catalogue/lists/QueryTemplate.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/LinkedTbl.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

std::shared_ptr<RecGrid> RecGrid::MakeRecordWindow(const std::string& table,
                                                   const std::string& origine, int kind,
                                                   const std::string& index) {
    std::shared_ptr<RecGrid> window;
    // The shell's factory gives the window the rules of the table's option.
    if (shell::HasOptionWindow(shell::KindRecGrid)) {
        shell::OptionRequest request;
        request.Kind = shell::KindRecGrid;
        request.Origine = origine;
        request.tipo = kind;
        request.Indice = index;
        request.SetName = table;
        window = std::dynamic_pointer_cast<RecGrid>(shell::CreateOptionWindow(request).Window);
    }
    if (!window) {
        window = std::make_shared<RecGrid>();
        window->Origine = origine;
        window->tipo = static_cast<std::int16_t>(kind);
        window->Indice = index;
    }
    window->Db = Db;
    window->SetName = vb::UCase(table);
    if (window->MyCaption.empty()) window->MyCaption = StripAmpersand(window->Rules.Caption);
    return window;
}

int RecGrid::DoAcquiPosse() {
    if (AcquiHoldings.empty()) return 0;
    int result = -1;
    try {
        const LinkedTbl* posse = FirstHoldingsLink(Db->LTABLES(MySet).get());
        std::string origine;
        std::string table;
        if (posse) {
            table = vb::UCase(vb::Trim(posse->TableName));
            // Only a table of this database holds the holdings.
            if (!table.empty() && Db->TableDefs(table))
                origine = lists::SetQuery(*Db, MySet, posse->SQL, ShowAll(), true);
        }
        if (origine.empty())
            vb::Raise(32000, "DoAcquiPosse", "Impossibile aggiornare il posseduto");
        std::shared_ptr<RecGrid> child = MakeRecordWindow(table, origine, 2, std::string());
        child->RecordMemory = AcquiHoldings;
        child->SetMode(10);
        child->SetKeyDown(45);
        child->InsertValue = CurrentFieldText("UNK") + '\xFF' + SetName;
        child->TableField = std::string("UNKLNK") + '\xFF' + "TABLELNK";
        child->SetFatherForm(this);
        child->SetTag("RECGRID");
        if (ChildForm && ChildForm->IsLoaded()) CloseForm(ChildForm, true);
        ChildForm = child;
        m_noResize = true;
        if (ShowChild(ChildForm, 1) == 0) {
            result = 0;
        } else {
            m_noResize = false;
            ChildForm.reset();
        }
    } catch (...) {
        ErrSaveCurrent("DoAcquiPosse");
        ErrRaise();
    }
    return result;
}

} // namespace kora::editor
