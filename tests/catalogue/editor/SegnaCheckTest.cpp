// The whole-guide check on real guides: fathers rewritten, the reports on
// ranges that overlap, coincide, run backwards or lack a row, and a pass
// stopped from the progress window.

#include "GuideTestSupport.h"

#include "common/ErrorConvention.h"
#include "common/WorkProgress.h"
#include "platform/com/Com.h"
#include "support/RaisedErrors.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <optional>

namespace kora::test {
namespace {

// Runs Test_Segna over guides whose rows are written straight into the table, so that they can
// hold states the editor would refuse. Each test adds its rows first and then calls OpenGuide,
// which binds the set the check walks. A pass can end in three ways: false when it completes, a
// raised error whose description is the report, or true when the progress window stops it. Fault()
// catches the second kind and hands the report back as text.
class SegnaCheckTest : public GuideTest {
protected:
    // Takes the report from ErrState, where the source must name the routine, and then clears that
    // state so the next case starts without a pending error.
    std::string Fault() {
        const vb::Error e = RaisedBy([] { Test_Segna(); });
        EXPECT_EQ(e.Number(), ErrGeneral);
        EXPECT_NE(ErrState().Source.find("Test_Segna"), std::string::npos);
        const std::string report = ErrState().Description;
        ErrClear(true);
        return report;
    }
};

TEST_F(SegnaCheckTest, ANestedGuidePassesAndEveryFatherIsTheInnermostRange) {
    // Fathers as a careless load left them.
    AddRanges({Range("MAG.A.", "1", "500", "X"), Range("MAG.A.", "20", "30", "MAG.A.20"),
               Range("MAG.A.", "25", "25", "MAG.A.1"), Range("MAG.A.", "7", "7", "Y"),
               Range("MAG.B", "MAG.B", "MAG.B", "MAG.A.1")});
    OpenGuide();
    // The set is left on its last row so that the comparison at the end can tell a restored
    // position from one the pass merely happened to leave.
    ASSERT_FALSE(m_db->MoveLast(m_set));
    const std::string before = m_db->FieldValue(m_set, "DISPROW").ToString();
    EXPECT_FALSE(Test_Segna());
    // MAG.A.30 closes the range 20-30 but carries MAG.A.1, the father of that range, and not its
    // own start row. The odd MAG.BMAG.B comes from the prefix being joined to the first bound.
    const std::map<std::string, std::string> expected{
        {"MAG.A.1", "MAG.A.1"},      {"MAG.A.500", "MAG.A.1"}, {"MAG.A.7", "MAG.A.1"},
        {"MAG.A.20", "MAG.A.1"},     {"MAG.A.30", "MAG.A.1"},  {"MAG.A.25", "MAG.A.20"},
        {"MAG.BMAG.B", "MAG.BMAG.B"}};
    EXPECT_EQ(Fathers(), expected);
    EXPECT_EQ(m_db->FieldValue(m_set, "DISPROW").ToString(), before) << "back where it started";
}

TEST_F(SegnaCheckTest, FaultsAreReportedWithTheRangesAtFault) {
    const std::string trailer = "\r\nPRENDERE NOTA, QUINDI ELIMINARE LE SEGNATURE E RIPETERE LA "
                                "VERIFICA:\r\nA VERIFICA COMPLETATA REINSERIRE LE SEGNATURE "
                                "ELIMINATE";
    // An empty report means that just the sentence on coinciding bounds is looked for. The report
    // names a range by its bounds even when a row is lacking: the lone end row MAG.C.9 still gives
    // MAG.C.1 MAG.C.9. In the backwards case the end row MAG.D.3 sorts ahead of its start, yet the
    // bounds are reported and not a missing start. The unsortable key is reported without the
    // trailer.
    struct Case {
        const char* what;
        std::vector<GuideRow> rows;
        std::string report;
    } cases[] = {
        {"overlap",
         {MakeRow("MAG.A.1", "1", "500", true, ""), MakeRow("MAG.A.500", "1", "500", false, ""),
          MakeRow("MAG.A.400", "400", "600", true, ""),
          MakeRow("MAG.A.600", "400", "600", false, "")},
         "ERRORE SU MAG.A.1 MAG.A.500\r\n          MAG.A.400 MAG.A.600\r\nLA FINE DEL PRIMO E' "
         "MINORE DEL SECONDO" +
             trailer},
        {"same first",
         {MakeRow("MAG.A.1", "1", "500", true, ""), MakeRow("MAG.A.500", "1", "500", false, ""),
          MakeRow("MAG.A.1", "1", "300", true, ""), MakeRow("MAG.A.300", "1", "300", false, "")},
         ""},
        {"no end",
         {MakeRow("MAG.C.1", "1", "9", true, "")},
         "ERRORE SU MAG.C.1 MAG.C.9\r\nMANCA LA FINE" + trailer},
        {"no start",
         {MakeRow("MAG.C.9", "1", "9", false, "")},
         "ERRORE SU MAG.C.1 MAG.C.9\r\nMANCA L'INIZIO" + trailer},
        {"backwards",
         {MakeRow("MAG.D.9", "9", "3", true, ""), MakeRow("MAG.D.3", "9", "3", false, "")},
         "ERRORE SU MAG.D.9 MAG.D.3\r\nL'INIZIO E' MAGGIORE O UGUALE ALLA FINE" + trailer},
        {"not sortable", {MakeRow(".X", "X", "X", true, "")}, "CHIAVE NON SORTABILE: .X"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The old rows go through a separate connection, since m_db is closed at the end of
            // each turn and opened again by OpenGuide.
            dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
            db->Execute("DELETE FROM Q_SEGNAT");
            db->Close();
        }
        AddRows(c.rows);
        OpenGuide();
        const std::string report = Fault();
        if (c.report.empty())
            EXPECT_NE(report.find("LA FINE O L'INIZIO DI DUE INTERVALLI NON POSSONO COINCIDERE"),
                      std::string::npos)
                << report;
        else
            EXPECT_EQ(report, c.report);
        EXPECT_FALSE(WorkActive()) << "the progress window is closed";
        // The binding is dropped before the database it works on is shut down.
        ReleaseSegna();
        m_db->ShutDown();
        m_db.reset();
    }
}

TEST_F(SegnaCheckTest, StoppingThePassFromTheProgressWindow) {
    ScratchDir windir;
    ScopedEnv env("KORA62_WINDIR", windir.str());
    const std::string object = std::string(KORA_BINARY_DIR) + "/lib/libkora_com_testobject.so";
    ASSERT_TRUE(std::filesystem::exists(object));
    com::RegisterProgId(WorkProgId, object);
    AddRanges({Range("MAG.A.", "1", "500"), Range("MAG.A.", "7", "7", "X"),
               Range("MAG.A.", "9", "9", "X"), Range("MAG.A.", "11", "11", "X")});
    OpenGuide();
    // The window has to be shown before StopAfter is set, because the setting goes to the object
    // that WorkObject() returns.
    WorkShow(std::string("Verifica segnature"));
    com::invoke(WorkObject(), "StopAfter", com::PropertyLet, {vb::Variant(2)});
    EXPECT_TRUE(Test_Segna());
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.messages.back(), "PROCEDURA NON COMPLETATA REGOLARMENTE!");
    EXPECT_FALSE(WorkActive());
    // In key order the rows run 1, 7, 9, 11, 500, so a stop set at 2 comes before MAG.A.11. A full
    // pass would have replaced its X with MAG.A.1.
    EXPECT_EQ(Fathers()["MAG.A.11"], "X") << "the rows after the stop are untouched";
}

} // namespace
} // namespace kora::test
