// An archive of the legacy writer loaded into a catalogue whose holdings
// fields carry their exchange-format tags, then dumped in layout 3.0: the
// holdings file has every copy the load stored.

#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/ProcedureStore.h"
#include "exchange/import/RecordLoaderSupport.h"
#include "maintenance/DbObjCatalogueDump30.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

class LoadedArchiveDump30Test : public test::LoaderTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        std::string text = test::LoaderDefinition(m_folder.Text());
        test::FixHoldingsTable(text);
        for (const auto& [field, tag] :
             {std::pair{"INV/L=Inventario/", "43"}, std::pair{"SEZIONE/L=Sezione/", "49"},
              std::pair{"COLLOCAZIONE/L=Collocazione/", "45"}, std::pair{"STATUS/L=Stato/", "48"}})
            text = test::Edited(text, std::string("\t\t") + field,
                                std::string("\t\t") + field + "330=" + tag + "/");
        m_folder.SetText(text);
        ASSERT_EQ(test::Create(m_folder.Fld()), "");
        m_savedIni = DbIni();
        DbIni().Path = m_dir.file("CATALOGO.INI");
        ClearNextAnswers();
    }
};

TEST_F(LoadedArchiveDump30Test, EveryLoadedCopyIsInTheHoldingsFile) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    ASSERT_EQ(Load(Procedure(base)).Error, "");
    CloseMain();
    ASSERT_EQ(Rows("POSSEDUTO"), 8);

    Db();
    std::string main = m_db->OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
    std::string holdings = m_db->OpenRecordset("TEST", "POSSEDUTO", 1, "PRIMARY", true);
    std::vector<ProcParms> list(1);
    list[0].Name = "Scarico di prova";
    list[0].ArchiveFile = m_dir.file("CATA.DAT");
    list[0].Full = -1;
    list[0].Isbd = -1;
    list[0].NoFilter = -1;
    SaveExportProcedures(list, *m_db->MFIELDS(main), m_db->MFIELDS(holdings).get(), DbIni());
    list = LoadExportProcedures(*m_db->MFIELDS(main), m_db->MFIELDS(holdings).get(), DbIni());
    m_db->CloseRecordset(main);
    m_db->CloseRecordset(holdings);
    ChosenProc() = list.at(0);
    {
        DbObjCatalogueDump30 source(*m_db, ChosenProc());
        DbScarica30(source);
    }
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    CloseMain();
    const std::string nre = test::ReadBytes(m_dir.file("CATA.NRE"));
    EXPECT_EQ(std::count(nre.begin(), nre.end(), '\n'), 8) << nre;
    // Each stored copy on its own line.
    for (int inv = 1; inv <= 8; ++inv) {
        ASSERT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + test::Inv(inv) + "'"), "1");
        EXPECT_NE(nre.find(",\"" + test::Inv(inv) + "\","), std::string::npos) << inv << "\n"
                                                                               << nre;
    }
}

} // namespace
} // namespace kora
