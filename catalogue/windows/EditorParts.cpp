#include "catalogue/windows/EditorParts.h"

#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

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

VerbCall SplitVerb(const std::string& text) {
    std::size_t comma = text.find(',');
    if (comma == std::string::npos) return {text, {}};
    return {text.substr(0, comma), text.substr(comma + 1)};
}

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

namespace {

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// A lookup table of the open database, opened read-only on its index.
class DbLookup : public LookupTable {
public:
    DbLookup(DbObj& db, const std::string& formId, const std::string& table,
             const std::string& index)
        : m_db(db) {
        m_set = db.OpenRecordset(formId, table, 1, index, true);
        if (!index.empty()) db.Order(m_set, index);
        m_mask = db.MFIELDS(m_set);
        if (dao::TableDefPtr tdf = db.TableDef(m_set)) {
            std::string order = index.empty() ? db.Order(m_set) : index;
            if (dao::IndexPtr ix = order.empty() ? nullptr : tdf->Indexes(order))
                for (const std::string& part : SplitAt(ix->FieldsText(), ";")) {
                    std::string name = part.substr(part.empty() ? 0 : 1);
                    MaskField* f = Field(name);
                    m_keys.emplace_back(name, f ? f->FieldLen : 0);
                }
        }
    }
    ~DbLookup() override { m_db.CloseRecordset(m_set); }
    const std::string& Set() const { return m_set; }
    std::vector<std::pair<std::string, int>> KeyFields() override { return m_keys; }
    bool SeekEqual(const std::vector<std::string>& key) override {
        if (m_db.RsSeek(m_set, key, "=")) return false;
        Load();
        return true;
    }
    bool NextEqual(const std::vector<std::string>& key) override {
        if (m_db.MoveNext(m_set)) return false;
        std::vector<std::string> names;
        for (auto& k : m_keys)
            names.push_back(k.first);
        names.resize(key.size());
        if (m_db.RsCompare(m_set, key, names, "=")) return false;
        Load();
        return true;
    }
    void SeekAtLeast(const std::vector<std::string>& key) override {
        m_db.RsSeek(m_set, key, ">=");
    }
    std::string Value(const std::string& field) override {
        return Text(m_db.FieldValue(m_set, field));
    }
    MaskField* Field(const std::string& name) override {
        if (!m_mask) return nullptr;
        for (const MaskFieldRef& f : *m_mask)
            if (vb::UCase(f->Fieldname) == vb::UCase(name)) return f.get();
        return nullptr;
    }
    void Add(const std::map<std::string, std::string>& values) override {
        if (!m_mask) return;
        for (const MaskFieldRef& f : *m_mask) {
            auto found = values.find(vb::UCase(f->Fieldname));
            f->FieldValue = vb::Variant(found != values.end() ? found->second : f->Default());
        }
        m_db.RecUpdate(m_set, *m_mask, true);
    }

private:
    void Load() {
        if (m_mask) m_db.LoadRecord(m_set, *m_mask, 0);
    }
    DbObj& m_db;
    std::string m_set;
    std::shared_ptr<MaskCollection> m_mask;
    std::vector<std::pair<std::string, int>> m_keys;
};

} // namespace

// The record window as the checks see it.
class RecGridHost : public ValidationHost {
public:
    explicit RecGridHost(RecGrid& w) : m_w(w) {}
    MaskCollection& Mask() override { return *m_w.m_mask; }
    GridRows& Rows() override { return m_w.m_rows; }
    int GridRow() override { return m_w.m_currentRow; }
    void SetGridRow(int row) override {
        if (row == m_w.m_currentRow) return;
        m_w.SetCurrentRow(row);
    }
    void PutRowText(int row, const std::string& text) override {
        if (row < 0 || row >= m_w.m_rows.Count()) return;
        if (m_w.m_rows.Row(row).Text == text) return;
        m_w.m_rows.Row(row).Text = text;
        m_w.Grid1.SetTextMatrix(row, 1, m_w.DisplayText(row));
        if (row == m_w.m_currentRow) m_w.SetText();
    }
    bool Adding() override { return m_w.mbAddNewFlag; }
    bool Editing() override { return m_w.mbEditFlag; }
    void Message(const std::string& text) override {
        ShowMessage(text, mb::Critical, std::string("Validazione"));
    }
    void PlainMessage(const std::string& text) override { ShowMessage(text, mb::OkOnly); }
    void Status(const std::string& text) override { SetStatusText(text); }
    void OpenZoom() override { m_w.ZoomCurrent(); }
    bool SiteTarno() override { return SameTextTrimmed(DbOptions().Person, "TARNO"); }
    // A record added from a lookup list hands back the fields the list
    // waits for: saved without them it would be an empty authority row.
    bool KeyField(const MaskField& field) override {
        if (m_w.Mode() != 1) return false;
        for (const std::string& group : SplitAt(m_w.TableField, std::string(1, '\xFF')))
            for (const std::string& name : SplitAt(group, ","))
                if (SameTextTrimmed(name, field.Fieldname)) return true;
        return false;
    }
    std::unique_ptr<LookupTable> OpenLookup(const std::string& table,
                                            const std::string& index) override {
        // Only a table of this database, never a name made of record data.
        if (!m_w.Db) return nullptr;
        try {
            if (!m_w.Db->TableDefs(table)) return nullptr;
        } catch (...) {
            return nullptr;
        }
        return std::make_unique<DbLookup>(*m_w.Db, m_w.MyID, table, index);
    }
    bool ShowPickList(LookupTable& table, const PickRequest& request) override {
        auto& lookup = static_cast<DbLookup&>(table);
        if (ValidListHook().IsInstalled()) {
            forms::Beep();
            m_w.m_noResize = true;
            m_w.Parts.ValidList = ValidListHook()(m_w, lookup.Set(), request);
            if (!m_w.Parts.ValidList) m_w.m_noResize = false;
            return m_w.Parts.ValidList != nullptr;
        }
        // A list that answers at once: its value is sought in the table.
        FieldValidation& v = m_w.Parts.Validation();
        v.PickPending = false;
        std::string value = v.Context.Value;
        MaskField& field = *m_w.m_mask->Item(vb::Variant(v.Context.FieldIndex));
        if (PickListHook().IsInstalled() && PickListHook()(m_w, field, value) && !value.empty()) {
            if (table.SeekEqual({value})) SetDialogResult(3);
        }
        return true;
    }

private:
    RecGrid& m_w;
};

EditorParts::EditorParts(RecGrid& window)
    : CmdVerify(window, "CmdVerify"), CmdDelLnk(window, "CmdDelLnk"), MnuInfo(window, "MnuInfo"),
      MnuActiveDb(window, "MnuActiveDb", &MnuInfo), M_Login(window, "M_Login", &MnuInfo),
      M_Lock(window, "M_Lock", &MnuInfo), m_window(window),
      m_host(std::make_unique<RecGridHost>(window)),
      m_validation(std::make_unique<FieldValidation>(*m_host)) {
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
        m_window.SetText();
    };
    M_Lock.OnClick = [this] {
        if (MainMailboxHook().IsInstalled()) MainMailboxHook()("LOCK");
        m_window.SetText();
    };
    window.CmdIsbd.OnClick = [this] { CmdIsbd_Click(); };
    window.MnuPrint.OnClick = [this] { MnuPrint_Click(); };
}

EditorParts::~EditorParts() {
    try {
        if (ValidList) CloseForm(ValidList, true);
    } catch (...) {
    }
}

bool EditorParts::ChildRefusesClose() {
    RecGrid& w = m_window;
    if (!w.ChildForm || !w.ChildForm->IsLoaded()) return false;
    int cancel = 0;
    try {
        w.ChildForm->Form_QueryUnload(cancel, 0);
    } catch (...) {
    }
    return cancel != 0;
}

RecGrid* EditorParts::Father() const {
    return dynamic_cast<RecGrid*>(m_window.m_father);
}

bool EditorParts::CheckRow(bool validation) {
    FieldValidation& v = Validation();
    if (v.PickPending) return false;
    return v.ValidFields(validation) == 0 && !v.PickPending;
}

bool EditorParts::CheckRecord() {
    FieldValidation& v = Validation();
    if (v.PickPending && v.GetBadValidate()) return false;
    // The walk checks the field values: the grid goes into them first.
    if (!v.SavePass) m_window.m_rows.Compose(*m_window.m_mask);
    // The walk visits every row; a record that passes leaves the operator
    // where the save was asked, a failing one on the failing row.
    if (!v.SavePass) m_rowBeforeSave = m_window.m_currentRow;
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
    else if (m_rowBeforeSave < m_window.m_rows.Count())
        m_window.m_currentRow = m_rowBeforeSave;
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
    RecGrid& w = m_window;
    FieldValidation& v = Validation();
    w.mbAddNewFlag = w.mbEditFlag = false;
    v.ArchiveMerged = v.PickPending = v.SavePass = false;
    const bool merge = v.MergeState != 0;
    v.MergeState = 0;
    if (!w.Db || !w.m_mask) return;
    try {
        BeginWait();
        w.lblStatus.SetCaption(w.Db->LoadRecord(w.MySet, *w.m_mask, 0, nullptr, true));
        w.DisplayRefresh();
        EndWait();
        forms::DoEvents();
        if (merge && MergeWindowHook().IsInstalled()) MergeWindowHook()("SHOW");
        w.m_recordChanged = false;
    } catch (...) {
        EndWait();
        if (merge) throw;
        ErrSaveCurrent("ShowRecord");
        ShowError(true);
        w.EnabledButtons();
    }
}

void EditorParts::InitVerifyFields() {
    RecGrid& w = m_window;
    m_verifyInit = true;
    VerifyFields.clear();
    VerifyTables.clear();
    if (w.m_mask) CollectVerifyFields(*w.m_mask, w.Mode(), w.SetName, VerifyFields, VerifyTables);
}

void EditorParts::EnabledButtons(const EditorButtons& buttons) {
    RecGrid& w = m_window;
    auto set = [](forms::CommandButton& b, bool on) {
        b.SetTag(on ? "-1" : "0");
        b.SetEnabled(on);
    };
    if (!m_verifyInit && w.m_mask) InitVerifyFields();
    const bool editing = w.Editing();
    const bool empty = !w.Db || w.MySet.empty() || w.Db->TbEmpty(w.MySet);
    // The verify button: its rule needs the window's verify tables.
    CmdVerify.SetVisible(!VerifyTables.empty());
    const bool blocked = (w.Mode() == 1 && editing) || (w.Mode() == 0 && empty && !editing);
    set(CmdVerify, !VerifyTables.empty() && !blocked && editing && !w.Rules.NoEditable);
    CmdVerify.SetCaption(buttons.VerifyCaption.empty() ? "&Verifica" : buttons.VerifyCaption);
    // The link button of a back link or a special search link.
    const int mode = w.Mode();
    RecGrid* father = Father();
    if ((mode == 5 || mode == 7) && father) {
        CmdDelLnk.SetVisible(true);
        RecGrid* target = father;
        if (mode == 7 && father->SetName == w.SetName)
            target = dynamic_cast<RecGrid*>(father->FatherForm());
        if (w.m_firstInit) {
            w.m_linkState = !empty;
            if (target && !(mode == 7 && target != father && target->ShowAll()) && target->Db) {
                try {
                    FatherUnk = static_cast<std::int32_t>(
                        vb::CLng(target->Db->FieldValue(target->MySet, "UNK")));
                } catch (...) {
                    FatherUnk = 0;
                }
            }
        }
        bool on = !editing && !empty;
        if (mode == 7) on = on && !(target ? target->ShowAll() : father->ShowAll());
        set(CmdDelLnk, on && FatherUnk != 0);
        CmdDelLnk.SetCaption(w.m_linkState ? "&Slega" : "&Lega");
    } else {
        CmdDelLnk.SetVisible(false);
        set(CmdDelLnk, false);
    }
    MnuInfo.SetEnabled(!Validation().Unattended);
}

} // namespace kora::editor
