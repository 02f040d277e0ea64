// The record window a list opens on its current row or for a new record,
// and the list shown again when that window comes back.
#include "catalogue/windows/TList.h"

#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/OptionWindows.h"

namespace kora::lists {

namespace {

constexpr int InsertKey = 45;

} // namespace

std::shared_ptr<forms::Form> TList::MakeRecordWindow() {
    shell::OptionRequest request;
    request.Kind = shell::KindRecGrid;
    request.Origine = Origine;
    request.tipo = tipo;
    request.Indice = Indice;
    request.SetName = SetName;
    request.OptName = OptName;
    request.MyCaption = MyCaption;
    std::shared_ptr<forms::Form> window;
    if (shell::HasOptionWindow(shell::KindRecGrid))
        window = shell::CreateOptionWindow(request).Window;
    if (!window && m_db) {
        auto grid = std::make_shared<editor::RecGrid>();
        grid->Db = m_db;
        grid->Origine = Origine;
        grid->tipo = static_cast<std::int16_t>(tipo);
        grid->Indice = Indice;
        grid->SetName = SetName;
        grid->MyCaption = MyCaption;
        window = grid;
    }
    if (auto* grid = dynamic_cast<editor::RecGrid*>(window.get())) {
        // The record window works on the list's own set.
        grid->MySet = MySet;
        if (!grid->Db) grid->Db = m_db;
    }
    return window;
}

bool TList::ShowRecordAgain(FormRef ref, bool newRecord) {
    auto* record = dynamic_cast<ChildWindow*>(ref.get());
    if (record) record->SetNoResize(false);
    if (ShowChild(ref, 0) != 0) return false;
    // Shown again, the window had its first activation long ago: the list
    // hands it the record and the key itself.
    if (record) {
        record->LinkLabel("CURRENT");
        if (newRecord) {
            int key = InsertKey;
            ref->Form_KeyDown(key, 0);
        }
    }
    return true;
}

void TList::OpenRecord(bool newRecord) {
    m_noResize = true;
    BeginWait();
    EventLock = true;
    if (LinkedForm && LinkedForm->IsLoaded()) {
        if (!ShowRecordAgain(LinkedForm, newRecord)) {
            LinkedForm.reset();
            EndCommand();
        }
        return;
    }
    // Opened by a record window's list command: that window comes back.
    auto* owner = dynamic_cast<editor::RecGrid*>(m_father);
    if (owner && owner->LinkedForm && owner->IsLoaded()) {
        // The owner outlives its list; the reference must not own it.
        FormRef ref(owner, [](forms::Form*) {});
        if (!ShowRecordAgain(ref, newRecord)) EndCommand();
        return;
    }
    LinkedForm.reset();
    std::shared_ptr<forms::Form> made = MakeRecordWindow();
    if (!made) {
        EndCommand();
        return;
    }
    if (auto* record = dynamic_cast<ChildWindow*>(made.get())) {
        record->SetFatherForm(this);
        if (newRecord) record->SetKeyDown(InsertKey);
    }
    made->SetTag(Tag());
    if (auto* grid = dynamic_cast<editor::RecGrid*>(made.get()); grid && Tag() == "SEGNA")
        grid->MyDbs = m_segnaSet;
    LinkedForm = made;
    ChildWindowRef = made;
    FormRef child = made;
    if (ShowChild(child, 1) != 0) {
        LinkedForm.reset();
        ChildWindowRef.reset();
        EndCommand();
    }
}

} // namespace kora::lists
