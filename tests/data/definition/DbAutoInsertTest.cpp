// Automatic insertion of linked records, over a record layer made of plain
// table sets.

#include "DbTestSupport.h"

#include "data/definition/AutoInsert.h"
#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <map>

namespace kora::test {
namespace {

// Stands in for the record layer that DoAutoInser works through. Each handle maps to an open table
// recordset and its mask, and the counters let a test see how often sets were opened, ordered and
// added to.
class TableSetLayer : public RecordLayer {
public:
    struct Set {
        dao::RecordsetPtr rs;
        std::shared_ptr<MaskCollection> mask = std::make_shared<MaskCollection>();
    };
    std::string OpenRecordset(DbObj& db, const std::string&, const std::string& origine,
                              std::int16_t, const std::string& index) override {
        ++opens;
        Set set;
        set.rs = db.WorkDb->OpenRecordset(origine, dao::dbOpenTable);
        // The index is set directly and not through Order, so the orders counter shows only the
        // calls made on a set that is already open.
        set.rs->SetIndex(index);
        dao::TableDefPtr tdf = db.WorkDb->TableDefs(origine);
        ColumnSource columns = ColumnSource::FromTableDef(*tdf);
        db.MFieldInit(GetDbProperty(tdf, "MaskFields"), "", *set.mask, &columns);
        // The size plus one is a new handle as long as no set is taken out of the map, and nothing
        // here erases one.
        std::string handle = std::to_string(sets.size() + 1);
        sets[handle] = set;
        return handle;
    }
    void Order(DbObj&, const std::string& h, const std::string& index) override {
        ++orders;
        sets[h].rs->SetIndex(index);
    }
    // Returns true when nothing was found, the reverse of what the name suggests.
    bool RsSeek(DbObj&, const std::string& h, const std::vector<vb::Variant>& keys,
                const std::string& op) override {
        sets[h].rs->Seek(op, keys);
        return sets[h].rs->NoMatch();
    }
    void LoadRecord(DbObj&, const std::string& h, MaskCollection& mask, std::int16_t) override {
        for (const MaskFieldRef& f : mask) {
            vb::Variant v = sets[h].rs->Value(f->Fieldname);
            // A null column becomes an empty string, so the mask holds text in every field.
            f->FieldValue = v.IsNull() ? vb::Variant(std::string()) : vb::Variant(v.ToString());
        }
    }
    vb::Variant FieldValue(DbObj&, const std::string& h, const std::string& field) override {
        return sets[h].rs->Value(field);
    }
    // Returns true once the move has gone past the last record.
    bool MoveNext(DbObj&, const std::string& h) override {
        sets[h].rs->MoveNext();
        return sets[h].rs->Eof();
    }
    // Returns true at the first difference, letter case ignored. Only pairs present in both lists
    // are compared, so \"ROSSI\" against \"Rossi\" counts as equal, and so does an empty key list.
    bool RsCompare(DbObj&, const std::string& h, const std::vector<vb::Variant>& keys,
                   const std::vector<std::string>& fields, const std::string&) override {
        for (std::size_t i = 0; i < keys.size() && i < fields.size(); ++i)
            if (!vb::SameText(sets[h].rs->Value(fields[i]).ToString(), keys[i].ToString()))
                return true;
        return false;
    }
    void RecUpdate(DbObj&, const std::string& h, MaskCollection& mask, std::int16_t,
                   std::int16_t) override {
        dao::RecordsetPtr& rs = sets[h].rs;
        rs->AddNew();
        // UNK and empty texts are not written, so those columns keep what AddNew gave them.
        for (const MaskFieldRef& f : mask)
            if (f->Fieldname != "UNK" && !f->FieldValue.ToString().empty())
                rs->SetValue(f->Fieldname, f->FieldValue);
        rs->Update();
        ++added;
    }
    std::shared_ptr<MaskCollection> MFIELDS(DbObj&, const std::string& h) override {
        return sets[h].mask;
    }
    std::vector<std::string> IndexFields(DbObj&, const std::string& h,
                                         const std::string& index) override {
        std::vector<std::string> names;
        // The field names come from the table's definition, in the order the index holds them, so
        // they line up with the keys of a seek.
        dao::TableDefPtr tdf = sets[h].rs->OwnerDatabase()->TableDefs(sets[h].rs->Name());
        for (const dao::FieldPtr& f : tdf->Indexes(index)->Fields())
            names.push_back(f->Name());
        return names;
    }

    std::map<std::string, Set> sets;
    int opens = 0;
    int orders = 0;
    int added = 0;
};

class DbAutoInsertTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        ASSERT_EQ(Create(m_folder.Fld()), "");
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_folder.Mdb());
        m_layer = std::make_shared<TableSetLayer>();
        // The layer is registered for the whole process, so TearDown has to take it out again for
        // the next test.
        SetRecordLayer(m_layer);
        dao::TableDefPtr tdf = m_db->WorkDb->TableDefs("CATALOGO");
        ColumnSource columns = ColumnSource::FromTableDef(*tdf);
        m_db->MFieldInit(GetDbProperty(tdf, "MaskFields"), "", m_mask, &columns);
        // Every test starts with this one author in AUTORI; the counts expected below include it.
        AddAuthor("Rossi, Mario");
    }
    void TearDown() override {
        // The recordsets belong to m_db's database, so they are closed before it is shut down. The
        // loop uses m_layer, which still holds them even when a test has unregistered the layer.
        for (auto& [h, set] : m_layer->sets)
            set.rs->Close();
        SetRecordLayer(nullptr);
        m_db->ShutDown();
        DefinitionTest::TearDown();
    }
    void AddAuthor(const std::string& name) {
        dao::RecordsetPtr rs = m_db->WorkDb->OpenRecordset("AUTORI", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("NOME", vb::Variant(name));
        rs->Update();
        rs->Close();
    }
    // The position counts from 1, as DoAutoInser expects it; 0 means the mask has no such field.
    std::int16_t Position(const std::string& name) {
        for (std::int32_t i = 1; i <= m_mask.Count(); ++i)
            if (m_mask.Item(vb::Variant(i))->Fieldname == name) return static_cast<std::int16_t>(i);
        return 0;
    }
    long Authors() {
        dao::RecordsetPtr rs = m_db->WorkDb->OpenRecordset("AUTORI", dao::dbOpenDynaset);
        long n = rs->RecordCount();
        rs->Close();
        return n;
    }
    ExampleFolder m_folder;
    std::shared_ptr<DbObj> m_db;
    std::shared_ptr<TableSetLayer> m_layer;
    MaskCollection m_mask;
    // Handles of sets already opened. The test passes the same collection to each call, and that
    // is what lets a second call reuse a set.
    StringsCollection m_sets;
};

TEST_F(DbAutoInsertTest, AddsOnlyTheValuesTheLinkedTableLacks) {
    // Rossi is there from SetUp and Bianchi is not: one record is added, and the table goes from
    // one author to two.
    m_mask.Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant("Rossi, Mario ; Bianchi, Anna");
    DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets);
    EXPECT_EQ(m_layer->added, 1);
    EXPECT_EQ(Authors(), 2);

    // The second call reuses the cached set and finds both values.
    DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets);
    // Over both calls the layer sees one open and one Order: the set starts on its index and is
    // ordered again when it is reused.
    EXPECT_EQ(m_layer->opens, 1);
    EXPECT_EQ(m_layer->orders, 1);
    EXPECT_EQ(m_layer->added, 1);
}

TEST_F(DbAutoInsertTest, EmptyFieldInsertsNothingButOpensTheSet) {
    m_mask.Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant(std::string());
    DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets);
    EXPECT_EQ(m_layer->opens, 1);
    EXPECT_EQ(m_layer->added, 0);
    // The handle is cached even though there was no value to look up.
    EXPECT_EQ(m_sets.Count(), 1);
}

TEST_F(DbAutoInsertTest, WithoutARecordLayerTheCallFails) {
    SetRecordLayer(nullptr);
    m_mask.Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant("Verdi");
    EXPECT_THROW(DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets), vb::Error);
    ErrClear(true);
    // The error comes before anything is written, so only the author from SetUp is left.
    EXPECT_EQ(Authors(), 1);
}

} // namespace
} // namespace kora::test
