// The record window as the field checks see it, and the lookup tables of
// the open database they read.
#include "catalogue/windows/RecGrid.h"

#include "common/Dialogs.h"
#include "common/StringUtilities.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

namespace {

// Lets the field checks work on a record window and on lookup tables of the same database.
// MakeChecksHost hands out a RecGridHost that keeps just a reference to the window, so the window
// must outlive it. OpenLookup makes a DbLookup with a recordset and mask of its own, which its
// destructor closes. The checks seek and step in that lookup, and ShowPickList then lets the user
// choose a value from the same set. Changes to the record go back through the host, which keeps
// row text, grid cell and edit box in step.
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
            // Without a given index the set's current order supplies the key; a set with no order
            // gets no key fields.
            std::string order = index.empty() ? db.Order(m_set) : index;
            if (dao::IndexPtr ix = order.empty() ? nullptr : tdf->Indexes(order))
                for (const std::string& part : SplitAt(ix->FieldsText(), ";")) {
                    // The first character of each part is a sort sign, so "+CODE;-YEAR" gives CODE
                    // and YEAR. The test for an empty part matters because substr(1) on an empty
                    // string throws.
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
        // RsSeek answers true when nothing was found. Only a hit loads the mask, so after a miss
        // the mask still holds the record loaded before.
        if (m_db.RsSeek(m_set, key, "=")) return false;
        Load();
        return true;
    }
    bool NextEqual(const std::vector<std::string>& key) override {
        if (m_db.MoveNext(m_set)) return false;
        std::vector<std::string> names;
        for (auto& k : m_keys)
            names.push_back(k.first);
        // Only as many index fields are compared as the key has values: with one value on a
        // two-field index, the second field may differ and the record still counts as equal.
        names.resize(key.size());
        if (m_db.RsCompare(m_set, key, names, "=")) return false;
        Load();
        return true;
    }
    void SeekAtLeast(const std::vector<std::string>& key) override {
        // Only positions the set and loads no mask; Value reads the set itself, so it needs no
        // load.
        m_db.RsSeek(m_set, key, ">=");
    }
    std::string Value(const std::string& field) override {
        return Text(m_db.FieldValue(m_set, field));
    }
    MaskField* Field(const std::string& name) override {
        if (!m_mask) return nullptr;
        for (const MaskFieldRef& f : *m_mask)
            if (vb::UCase(f->Fieldname) == vb::UCase(name)) return f.get();
        // The pointer belongs to the mask and must not be kept longer than this lookup.
        return nullptr;
    }
    void Add(const std::map<std::string, std::string>& values) override {
        if (!m_mask) return;
        for (const MaskFieldRef& f : *m_mask) {
            // The keys of values must be upper case, since the field name is upper-cased before
            // the search. A field that is not given takes its default, so nothing of a record
            // loaded earlier remains.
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
        // The text is stored before the cell is drawn, because DisplayText is given only the row
        // number. The cell gets that display form, not the raw text.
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
        // TableField holds groups split by character 255, each a comma list: "CODE,NAME",
        // character 255, "CITY" makes all three names key fields.
        for (const std::string& group : SplitAt(m_w.TableField, std::string(1, '\xFF')))
            for (const std::string& name : SplitAt(group, ","))
                if (SameTextTrimmed(name, field.Fieldname)) return true;
        return false;
    }
    std::unique_ptr<LookupTable> OpenLookup(const std::string& table,
                                            const std::string& index) override {
        // Only a table of this database, never a name made of record data.
        if (!m_w.Db) return nullptr;
        // An exception and a null definition both mean that the table is unknown, and the answer
        // is then no lookup.
        try {
            if (!m_w.Db->TableDefs(table)) return nullptr;
        } catch (...) {
            return nullptr;
        }
        return std::make_unique<DbLookup>(*m_w.Db, m_w.MyID, table, index);
    }
    bool ShowPickList(LookupTable& table, const PickRequest& request) override {
        // The cast is unchecked, so the table must be one that OpenLookup of this host made.
        auto& lookup = static_cast<DbLookup&>(table);
        if (ValidListHook().IsInstalled()) {
            forms::Beep();
            // Resizing is held back before the list opens and stays so while it is up; it is
            // released here only when no list came.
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
            // The dialog result is set only if the chosen value exists in the table; the seek also
            // loads that record into the lookup's mask.
            if (table.SeekEqual({value})) SetDialogResult(3);
        }
        return true;
    }

private:
    RecGrid& m_w;
};

std::unique_ptr<ValidationHost> RecGrid::MakeChecksHost() {
    return std::make_unique<RecGridHost>(*this);
}

} // namespace kora::editor
