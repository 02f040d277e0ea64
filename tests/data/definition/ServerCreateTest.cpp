// A catalogue created on a server from a definition that fails half way:
// what the creation made goes, as a file made goes.
#include "DbTestSupport.h"
#include "common/IniProfile.h"
#include "data/definition/DbOpen.h"
#include "platform/dao/Dao.h"
#include "platform/dao/ServerConnect.h"
#include "support/PgTestServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kora::test {
namespace {

class ServerCreateTest : public DefinitionTest {
protected:
    void SetUp() override {
        KORA_NEED_SERVER();
        DefinitionTest::SetUp();
        auto& server = PgTestServer::Instance();
        m_address = server.Address(server.NewDatabase());
        std::ofstream(m_folder.File("CATALOGO.INI"), std::ios::app)
            << "\r\n[SERVER]\r\nCONNECT=ODBC;DRIVER=PostgreSQL;SERVER=" << m_address.host
            << ";PORT=" << m_address.port << ";DATABASE=" << m_address.database
            << ";UID=" << m_address.user << ";PWD=" << m_address.password << ";SCHEMA=CATALOGO\r\n";
        m_session = std::make_unique<dao::pg::Session>(m_address);
    }
    void TearDown() override {
        if (!m_session) return;
        dao::engine().SetServerCatalogue(m_folder.Mdb(), "");
        DefinitionTest::TearDown();
    }
    bool SchemaThere() {
        return m_session
                   ->Run("SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname = 'CATALOGO'")
                   .Int(0, 0) > 0;
    }
    std::int64_t TablesInSchema() {
        return m_session
            ->Run("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = 'CATALOGO'")
            .Int(0, 0);
    }

    ExampleFolder m_folder;
    dao::pg::ServerAddress m_address;
    std::unique_ptr<dao::pg::Session> m_session;
};

TEST_F(ServerCreateTest, AFailedCreationDropsOnlyTheSchemaItMade) {
    // A fault in the fourth table: the first ones are made on the server by then.
    const std::string fault = "\t\tDATE/L=Date#20#";
    struct Case {
        const char* what;
        bool schemaBefore;  // made by the server's administrator beforehand
        bool catalogBefore; // a catalogue there, changed by the definition
        bool schemaAfter;
    };
    const Case cases[] = {
        {"nothing there", false, false, false},
        {"an empty schema made beforehand", true, false, true},
        {"a catalogue being changed", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_session->Exec("DROP SCHEMA IF EXISTS \"CATALOGO\" CASCADE");
        m_folder.SetText(ReadBytes(ExampleFile("CATALOGO.Fld")));
        if (c.schemaBefore) m_session->Exec("CREATE SCHEMA \"CATALOGO\"");
        if (c.catalogBefore) {
            ASSERT_EQ(Create(m_folder.Fld()), "");
        }
        const std::int64_t tablesBefore = TablesInSchema();
        m_folder.SetText(Edited(m_folder.Text(), fault, "\t\tDATA/L=Data#20#"));
        const std::string error = Create(m_folder.Fld());
        EXPECT_NE(error.find("[Tabella AUTORI]"), std::string::npos) << error;
        EXPECT_EQ(SchemaThere(), c.schemaAfter);
        EXPECT_EQ(TablesInSchema(), tablesBefore) << "left as it was";
        EXPECT_FALSE(std::filesystem::exists(m_folder.Mdb()));
        // Nothing in the way of a creation from the mended definition.
        if (!c.catalogBefore) {
            m_folder.SetText(ReadBytes(ExampleFile("CATALOGO.Fld")));
            EXPECT_EQ(Create(m_folder.Fld()), "");
            EXPECT_TRUE(SchemaThere());
        }
    }
}

// A password an administrator typed in clear into the station's INI is kept
// enciphered once the catalogue has been reached, the rest of the text as
// it was; the enciphered text opens the same server.
TEST_F(ServerCreateTest, AClearServerPasswordIsEncipheredAtTheFirstOpen) {
    IniProfile ini;
    ini.Path = m_folder.File("CATALOGO.INI");
    const std::string typed = ReadIni("SERVER", "CONNECT", "", ini);
    ASSERT_NE(typed.find(";PWD=" + m_address.password + ";"), std::string::npos);
    const std::string used = CatalogueServerConnect(m_folder.Mdb());
    const std::string stored = ReadIni("SERVER", "CONNECT", "", ini);
    EXPECT_EQ(used, stored);
    EXPECT_EQ(stored.find(m_address.password), std::string::npos) << stored;
    EXPECT_NE(stored.find(";PWD=ENC1:"), std::string::npos) << stored;
    EXPECT_EQ(stored.substr(stored.find(";SCHEMA=")), ";SCHEMA=CATALOGO");
    EXPECT_EQ(dao::pg::ParseServerConnect(stored).password, m_address.password);
    EXPECT_EQ(Create(m_folder.Fld()), "") << "the enciphered text reaches the server";
    EXPECT_EQ(CatalogueServerConnect(m_folder.Mdb()), stored) << "enciphered once";
}

} // namespace
} // namespace kora::test
