#pragma once
// The demo catalogue built once per test program from the example
// definition; every test works on its own copy of the database.

#include "TestSupport.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/engine/PatronCode.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Hook.h"
#include "common/TextUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Err.h"
#include "support/ExampleCatalogue.h"
#include "support/ServerBackEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace kora::test {

// Runs fn and answers the saved error description, "" when nothing was raised.
template <class F> std::string ErrorOf(F&& fn) {
    try {
        fn();
    } catch (const vb::Error& e) {
        return e.Description();
    }
    return {};
}

class DemoDatabase : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // On the server each test makes its own (no schema copies as a file).
        if (s_master || OnServerBackEnd()) return;
        s_master = std::make_unique<ScratchDir>();
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            std::filesystem::copy_file(ExampleFile(f), s_master->file(f));
        ErrClear(true);
        auto db = std::make_shared<DbObj>();
        db->CreateDataBase(s_master->file("CATALOGO.Fld"));
        ASSERT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        db->ShutDown();
    }

protected:
    void SetUp() override {
        ErrClear(true);
        vb::Err().Clear();
        ClearNextAnswers();
        if (OnServerBackEnd()) {
            // A schema cannot be copied as a file: each test makes its own, a
            // copy of the run's template made the same way.
            for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
                std::filesystem::copy_file(ExampleFile(f), m_dir.file(f),
                                           std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(MakeCatalogue(m_dir.file("CATALOGO.Fld"), "DbObj", CreateWithDbObj), "");
        } else {
            for (const char* f : {"CATALOGO.MDB", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
                std::filesystem::copy_file(s_master->file(f), m_dir.file(f),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        LoanHostMode() = HostMain;
    }
    void TearDown() override {
        m_loans.reset();
        if (m_db) m_db->ShutDown();
        m_db.reset();
        Loans::ShareDatabase(nullptr);
        LoanHostMode() = 0;
        ClearNextAnswers();
        ErrClear(true);
        vb::Err().Clear();
    }

    std::string Mdb() const { return m_dir.file("CATALOGO.MDB"); }
    std::string File(const std::string& name) const { return m_dir.file(name); }

    // Runs SQL on the copy before the engine opens it.
    void Exec(const std::string& sql) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(Mdb());
        db->Execute(sql);
        db->Close();
    }

    // The main program's way: its own database object, shared with the service.
    Loans& MainService() {
        LoanHostMode() = HostMain;
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(Mdb());
        Loans::ShareDatabase(m_db);
        m_loans = std::make_unique<Loans>();
        return *m_loans;
    }
    // An outside program's way: the service opens the file itself.
    Loans& OutsideService() {
        LoanHostMode() = HostOutside;
        m_loans = std::make_unique<Loans>();
        m_loans->OpenDatabase(Mdb());
        return *m_loans;
    }

    ScratchDir m_dir;
    DbObjRef m_db;
    std::unique_ptr<Loans> m_loans;

private:
    static inline std::unique_ptr<ScratchDir> s_master;
};

} // namespace kora::test
