/*
 * Gives each test a new catalogue built from the example definition, with helpers to open it, fill
 * it and catch its errors. SetUp creates the database file; Open then keeps a DbObj on it in m_db,
 * which TearDown shuts down before the base fixture is torn down. AddTitles and AddCounterTable
 * use an engine connection of their own and close it before they return.
 */
#pragma once
// A catalogue made from the example definition, opened through DbObj, with
// records filled in through the data engine directly and given the sort keys
// of the record layer.

#include "DbTestSupport.h"
#include "DefinitionTestSupport.h"
#include "tests/support/ExampleCatalogue.h"
#include "tests/support/SortKeys.h"

#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kora::test {

class AccessTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        ASSERT_EQ(MakeCatalogue(m_folder.Fld(), "DbDefinition",
                                [](const std::string& fld) { return Create(fld); }),
                  "");
    }
    void TearDown() override {
        if (m_db) m_db->ShutDown();
        m_db.reset();
        DefinitionTest::TearDown();
    }
    // The reference points to the object held by m_db, so a further Open makes an earlier one
    // stale.
    DbObj& Open(bool exclusive = false) {
        m_db = std::make_shared<DbObj>();
        m_db->OpenDatabase(m_folder.Mdb(), exclusive);
        return *m_db;
    }
    // Adds catalogue rows (title, year) straight through the engine.
    void AddTitles(const std::vector<std::pair<std::string, std::string>>& rows) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("CATALOGO", dao::dbOpenTable);
        for (const auto& [title, year] : rows) {
            rs->AddNew();
            rs->SetValue("TITOLO", vb::Variant(title));
            rs->SetValue("ANNO", vb::Variant(year));
            rs->Update();
        }
        rs->Close();
        db->Close();
        // Rows written through the engine bypass the record layer and have no sort keys yet. They
        // are filled in through the open database if there is one, otherwise by path.
        if (m_db)
            FillSortKeys(*m_db);
        else
            FillSortKeys(m_folder.Mdb());
    }
    // The counter table AUTOINCR, as a database with numbered fields has it.
    void AddCounterTable() {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        // A table that already exists is left as it is, so calling this twice does no harm.
        if (!db->TableDefs().Find("AUTOINCR")) {
            dao::TableDefPtr t = db->CreateTableDef("AUTOINCR");
            dao::FieldPtr unk = t->CreateField("UNK", dao::dbLong);
            unk->SetAttributes(dao::dbAutoIncrField);
            t->Fields().Append(unk);
            for (const char* name : {"GROUPNAME", "TABLENAME", "FIELDNAME", "DISABLED", "UNIQUEKEY",
                                     "IDCREATOR", "IDLASTUPDATE"})
                t->Fields().Append(t->CreateField(name, dao::dbText, 50));
            t->Fields().Append(t->CreateField("LASTVALUE", dao::dbLong));
            t->Fields().Append(t->CreateField("MAXVALUE", dao::dbLong));
            t->Fields().Append(t->CreateField("DATECREATION", dao::dbDate));
            t->Fields().Append(t->CreateField("DATELASTUPDATE", dao::dbDate));
            dao::IndexPtr p = t->CreateIndex("PRIMARY");
            p->Fields().Append(p->CreateField("UNK"));
            p->SetPrimary(true);
            p->SetUnique(true);
            t->Indexes().Append(p);
            db->TableDefs().Append(t);
        }
        db->Close();
    }
    // The error number a call raises; 0 when it succeeds.
    template <class F> int ErrorOf(F&& f) {
        // Only vb::Error is turned into a number; other exceptions pass through to the test.
        try {
            f();
        } catch (const vb::Error& e) {
            // The description in the error state comes before the exception's own, and has to be
            // copied before ErrClear empties that state.
            m_lastError = ErrState().Description.empty() ? e.Description() : ErrState().Description;
            ErrClear(true);
            return e.Number();
        }
        return 0;
    }

    ExampleFolder m_folder;
    std::shared_ptr<DbObj> m_db;
    std::string m_lastError;
};

} // namespace kora::test
