/*
 * Wires the record window's extra buttons and menus, checks rows and records before they are
 * accepted, and reloads the record shown. A save can stop halfway: CheckRecord sets SavePass, a
 * lookup leaves PickPending set, and the verb CONTINUEVALIDATE later reads both flags to decide
 * how to go on. That state lives in the shared FieldValidation object, and EndSave or ShowRecord
 * clears it.
 */
#include "catalogue/windows/EditorParts.h"

#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/windows/ChildWindows.h"
#include "data/access/DbObj.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

// The static is built on the first call and returned by reference, so installer and caller meet at
// one object; the hooks below work alike.
Hook<std::shared_ptr<forms::Form>(RecGrid&, const std::string&, const PickRequest&)>&
ValidListHook() {
    static Hook<std::shared_ptr<forms::Form>(RecGrid&, const std::string&, const PickRequest&)>
        hook;
    return hook;
}

Hook<int(RecGrid&, const std::string&, const std::string&, int)>& CheckListHook() {
    static Hook<int(RecGrid&, const std::string&, const std::string&, int)> hook;
    return hook;
}

Hook<bool(RecGrid&, int)>& CompareRecordHook() {
    static Hook<bool(RecGrid&, int)> hook;
    return hook;
}

Hook<void(const std::string&)>& MergeWindowHook() {
    static Hook<void(const std::string&)> hook;
    return hook;
}

Hook<void(const std::string&)>& MainMailboxHook() {
    static Hook<void(const std::string&)> hook;
    return hook;
}

// Splits at the first comma and trims nothing: "A,B,C" gives "A" and "B,C"; text without a comma
// is a verb with an empty argument.
VerbCall SplitVerb(const std::string& text) {
    std::size_t comma = text.find(',');
    if (comma == std::string::npos) return {text, {}};
    return {text.substr(0, comma), text.substr(comma + 1)};
}

// "AB CDE" with lengths 3, 2, 4 gives "AB", "CD", "E". A length of zero or less gives an empty
// value without advancing, and slices past the end are empty, so the result always has one entry
// per length.
std::vector<std::string> SliceByLengths(const std::string& text, const std::vector<int>& lengths) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (int len : lengths) {
        std::size_t n = len > 0 ? static_cast<std::size_t>(len) : 0;
        out.push_back(at < text.size() ? vb::Trim(text.substr(at, n)) : std::string());
        at += n;
    }
    return out;
}

// The validation is built from *m_host, so m_host must stay declared before it. The handlers
// capture this, so the object must stay at its address.
EditorParts::EditorParts(EditorWindow& window)
    : CmdVerify(window.EditorForm(), "CmdVerify"), CmdDelLnk(window.EditorForm(), "CmdDelLnk"),
      MnuInfo(window.EditorForm(), "MnuInfo"),
      MnuActiveDb(window.EditorForm(), "MnuActiveDb", &MnuInfo),
      M_Login(window.EditorForm(), "M_Login", &MnuInfo),
      M_Lock(window.EditorForm(), "M_Lock", &MnuInfo), m_view(window), m_window(window.Self()),
      m_host(window.MakeChecksHost()), m_validation(std::make_unique<FieldValidation>(*m_host)) {
    CmdVerify.SetCaption("&Verifica");
    CmdVerify.SetTabStop(false);
    CmdVerify.SetVisible(false);
    CmdDelLnk.SetCaption("&Lega");
    CmdDelLnk.SetTabStop(false);
    CmdDelLnk.SetVisible(false);
    MnuInfo.SetCaption("&Informazioni");
    MnuActiveDb.SetCaption("&Nome Db");
    M_Login.SetCaption("&Login");
    M_Lock.SetCaption("&Blocca stazione");
    CmdVerify.OnClick = [this] { CmdVerify_Click(); };
    CmdDelLnk.OnClick = [this] { CmdDelLnk_Click(); };
    MnuActiveDb.OnClick = [this] { MnuActiveDb_Click(); };
    M_Login.OnClick = [this] {
        if (MainMailboxHook().IsInstalled()) MainMailboxHook()("LOGIN");
        m_view.SetText();
    };
    M_Lock.OnClick = [this] {
        if (MainMailboxHook().IsInstalled()) MainMailboxHook()("LOCK");
        m_view.SetText();
    };
    window.IsbdButton().OnClick = [this] { CmdIsbd_Click(); };
    window.PrintMenu().OnClick = [this] { MnuPrint_Click(); };
}

EditorParts::~EditorParts() {
    try {
        if (ValidList) CloseForm(ValidList, true);
    } catch (...) {
    }
}

// Puts the unload question to the child without unloading it. A child that throws before setting
// cancel counts as consenting.
bool EditorParts::ChildRefusesClose() {
    const std::shared_ptr<forms::Form> child = m_view.OpenChild();
    if (!child || !child->IsLoaded()) return false;
    int cancel = 0;
    try {
        child->Form_QueryUnload(cancel, 0);
    } catch (...) {
    }
    return cancel != 0;
}

bool EditorParts::CheckRow(bool validation) {
    FieldValidation& v = Validation();
    if (v.PickPending) return false;
    // The walk can itself open a pick list, so the flag is read again: zero with a pick open is no
    // pass.
    return v.ValidFields(validation) == 0 && !v.PickPending;
}

// SavePass tells a first call from a resumed one: only the first composes the grid and notes the
// row. A pending pick ends the wait but keeps SavePass, so the save can resume. On success both
// the wait and SavePass stay on until EndSave.
bool EditorParts::CheckRecord() {
    FieldValidation& v = Validation();
    if (v.PickPending && v.GetBadValidate()) return false;
    // The walk checks the field values: the grid goes into them first.
    if (!v.SavePass) m_view.EditedRows().Compose(*m_view.EditedMask());
    // The walk visits every row; a record that passes leaves the operator
    // where the save was asked, a failing one on the failing row.
    if (!v.SavePass) m_rowBeforeSave = m_view.CurrentRow();
    v.SavePass = true;
    BeginWait();
    int r = v.ValidFields(true, v.MergeState != 0 || v.ArchiveMerged);
    if (v.PickPending) {
        EndWait();
        return false;
    }
    v.SetBadValidate(r);
    if (r != 0)
        EndSave();
    else if (m_rowBeforeSave < m_view.EditedRows().Count())
        m_view.KeepRow(m_rowBeforeSave);
    return r == 0;
}

void EditorParts::EndSave() {
    FieldValidation& v = Validation();
    v.SavePass = false;
    v.PickPending = false;
    v.Context.NextField = v.Context.RowCursor = 0;
    v.CloseLookups();
    EndWait();
}

void EditorParts::ShowRecord() {
    EditorWindow& w = m_view;
    FieldValidation& v = Validation();
    w.EndEditing();
    v.ArchiveMerged = v.PickPending = v.SavePass = false;
    // Noted before MergeState is cleared, because the SHOW message and the error path still need
    // it: during a merge a failure goes on to the caller, otherwise it is shown here.
    const bool merge = v.MergeState != 0;
    v.MergeState = 0;
    if (!w.Database() || !w.EditedMask()) return;
    try {
        BeginWait();
        w.SetStatusCaption(
            w.Database()->LoadRecord(w.RecordSet(), *w.EditedMask(), 0, nullptr, true));
        w.DisplayRefresh();
        EndWait();
        forms::DoEvents();
        if (merge && MergeWindowHook().IsInstalled()) MergeWindowHook()("SHOW");
        w.RecordUnchanged();
    } catch (...) {
        EndWait();
        if (merge) throw;
        ErrSaveCurrent("ShowRecord");
        ShowError(true);
        w.EnabledButtons();
    }
}

void EditorParts::InitVerifyFields() {
    EditorWindow& w = m_view;
    // Set before the scan, so a mask without verify fields is not scanned again at each button
    // refresh.
    m_verifyInit = true;
    VerifyFields.clear();
    VerifyTables.clear();
    if (w.EditedMask())
        CollectVerifyFields(*w.EditedMask(), w.Mode(), w.TableName(), VerifyFields, VerifyTables);
}

void EditorParts::EnabledButtons(const EditorButtons& buttons) {
    EditorWindow& w = m_view;
    auto set = [](forms::CommandButton& b, bool on) {
        b.SetTag(on ? "-1" : "0");
        b.SetEnabled(on);
    };
    if (!m_verifyInit && w.EditedMask()) InitVerifyFields();
    const bool editing = w.Editing();
    const bool empty =
        !w.Database() || w.RecordSet().empty() || w.Database()->TbEmpty(w.RecordSet());
    // The verify button: its rule needs the window's verify tables.
    CmdVerify.SetVisible(!VerifyTables.empty());
    const bool blocked = (w.Mode() == 1 && editing) || (w.Mode() == 0 && empty && !editing);
    set(CmdVerify, !VerifyTables.empty() && !blocked && editing && !w.RecordNoEditable());
    CmdVerify.SetCaption(buttons.VerifyCaption.empty() ? "&Verifica" : buttons.VerifyCaption);
    // The link button of a back link or a special search link.
    const int mode = w.Mode();
    EditorWindow* father = w.FatherEditor();
    if ((mode == 5 || mode == 7) && father) {
        CmdDelLnk.SetVisible(true);
        EditorWindow* target = father;
        // A father on the same table is stepped over; its own father becomes the target and can be
        // null.
        if (mode == 7 && father->TableName() == w.TableName()) target = father->FatherEditor();
        // Done only while FirstInit holds: a set with records starts as linked, and the target's
        // UNK is kept. If it cannot be read, FatherUnk becomes 0, which keeps the link button off
        // below.
        if (w.FirstInit()) {
            w.SetLinkState(!empty);
            if (target && !(mode == 7 && target != father && target->ShowAll()) &&
                target->Database()) {
                try {
                    FatherUnk = static_cast<std::int32_t>(
                        vb::CLng(target->Database()->FieldValue(target->RecordSet(), "UNK")));
                } catch (...) {
                    FatherUnk = 0;
                }
            }
        }
        bool on = !editing && !empty;
        if (mode == 7) on = on && !(target ? target->ShowAll() : father->ShowAll());
        set(CmdDelLnk, on && FatherUnk != 0);
        CmdDelLnk.SetCaption(w.LinkState() ? "&Slega" : "&Lega");
    } else {
        CmdDelLnk.SetVisible(false);
        set(CmdDelLnk, false);
    }
    MnuInfo.SetEnabled(!Validation().Unattended);
}

} // namespace kora::editor
