// An export procedure made in the export dialog over the demo catalogue,
// saved, reopened after the database was closed, started, and the dump it
// drives read back.

#include "ProcedureDialogSupport.h"
#include "maintenance/DemoDumpSupport.h"

#include "exchange/windows/ToolButtFrm.h"
#include "maintenance/DbObjCatalogueDump30.h"

namespace kora {
namespace {

// Drives an export procedure from the dialog to the dump on disk, over three added titles. Request
// opens the two recordsets the dialog works on and keeps their names in m_main and m_holdings,
// which CloseSets later needs, so each Request is paired with one CloseSets. The test uses the
// dialog twice, with the database closed in between, so the second dialog can only list what was
// stored. The chosen procedure then steers DbScarica30, whose output file is searched for the
// titles.
class ExportByProcedureTest : public test::DemoDumpTest {
protected:
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        AddTitles({{"Il nome della rosa", "1980"}, {"Cuore", "1886"}, {"Pinocchio", "1883"}});
    }
    void TearDown() override {
        UnloadButtonTip();
        test::DemoDumpTest::TearDown();
    }
    ProcedureDialogRequest Request(DbObj& db) {
        m_main = db.OpenRecordset("EXPORT", "CATALOGO", 1, "PRIMARY", true);
        m_holdings = db.OpenRecordset("EXPORT", "POSSEDUTO", 1, "PRIMARY", true);
        ProcedureDialogRequest r;
        r.Kind = ProcKind::Export;
        r.Record = db.MFIELDS(m_main);
        r.Holdings = db.MFIELDS(m_holdings);
        r.Tag = "300";
        r.Db = &db;
        return r;
    }
    void CloseSets(DbObj& db) {
        db.CloseRecordset(m_main);
        db.CloseRecordset(m_holdings);
    }
    std::string m_main, m_holdings;
};

TEST_F(ExportByProcedureTest, TheProcedureMadeInTheDialogDrivesTheDump) {
    using namespace kora::test;
    const std::string dat = m_dir.file("CUOR.DAT");
    {
        DbObj& db = Open();
        ProcedureDialog d(Request(db));
        test::Open(d);
        Click(d.MenuButt(1));
        Type(d.ProcTxt, "Solo Cuore");
        SetNextFileName(dat);
        Click(d.DbrButt);
        ClickTab(d.SSTab1, 1);
        Tick(d.FilterOpt(1));
        Click(d.FilterButt(0));
        Click(d.FltFldButt(0));
        ClickLine(d.FilterFldList, LineOf(d.FilterFldList, "TITOLO"));
        Type(d.FilterValTxt, "cuore");
        Click(d.FilterSave);
        Click(d.MenuButt(3));
        ASSERT_EQ(d.ProcLst.ListCount(), 1);
        // The dialog is unloaded before its recordsets are closed, and those before the database,
        // since its request points into both.
        d.ForceUnload();
        CloseSets(db);
        Close();
    }
    // The database opened again: the procedure as saved, started.
    DbObj& db = Open();
    {
        ProcedureDialog d(Request(db));
        test::Open(d);
        ASSERT_EQ(d.ProcLst.ListCount(), 1);
        d.ProcLst.SetListIndex(0);
        Settle();
        ASSERT_EQ(d.FilterLst.ListCount(), 1);
        Click(d.MenuButt(5));
        EXPECT_EQ(DialogResult(), -1);
    }
    CloseSets(db);
    // Read after the dialog object is gone, so the choice has to outlive it.
    ASSERT_EQ(ChosenProc().ArchiveFile, dat);
    ASSERT_EQ(ChosenProc().Filters.size(), 1u);
    DbObjCatalogueDump30 source(db);
    DbScarica30(source);
    const std::string dump = ReadBytes(dat);
    // An empty dump would pass the two absence checks below by itself; this one shows that
    // something was written.
    EXPECT_NE(dump.find("Cuore"), std::string::npos) << dump.substr(0, 400);
    EXPECT_EQ(dump.find("Pinocchio"), std::string::npos);
    EXPECT_EQ(dump.find("Il nome della rosa"), std::string::npos);
}

} // namespace
} // namespace kora
