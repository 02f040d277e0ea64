// Copydata from a guide table of the older layout into the catalogue's guide,
// and between plain tables with values of other types.

#include "GuideTestSupport.h"

#include "common/ErrorConvention.h"
#include "support/DaoTables.h"

namespace kora::test {
namespace {

// Feeds Copydata a table of the older layout, where a shelf mark is spread over PARTE1 to PARTE6
// and no column holds a joined mark, a key or a start flag, and reads the guide it produces.
// AddOld writes source rows into m_old, CopyIntoGuide runs the copy into the fixture's guide, and
// Rows() shows what arrived. Questions asked on the way are answered from m_dialogs.answers, which
// must be filled before the copy starts.
class SegnaCopyTest : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        // COMPLETA is a Boolean here while the guide holds S or N, so the copy has to convert it.
        // AddOld does not set APERTA.
        m_old.MakeTable("Q_SEGNAT", {{"PARTE1", dao::dbText, 20},
                                     {"PARTE2", dao::dbText, 20},
                                     {"PARTE3", dao::dbText, 20},
                                     {"PARTE4", dao::dbText, 20},
                                     {"PARTE5", dao::dbText, 20},
                                     {"PARTE6", dao::dbText, 20},
                                     {"FIRST", dao::dbText, 20},
                                     {"LAST", dao::dbText, 20},
                                     {"SALA", dao::dbText, 10},
                                     {"COMPLETA", dao::dbBoolean, 0},
                                     {"APERTA", dao::dbText, 1}});
    }
    // The parts fill the columns from PARTE1 upwards and the rest stay unset; the table has room
    // for six.
    void AddOld(std::initializer_list<const char*> parts, const char* first, const char* last,
                bool completa = true, const char* sala = "R1") {
        dao::RecordsetPtr rs = m_old.db->OpenRecordset("Q_SEGNAT", dao::dbOpenTable);
        rs->AddNew();
        int i = 1;
        for (const char* p : parts)
            rs->SetValue("PARTE" + std::to_string(i++), vb::Variant(std::string(p)));
        rs->SetValue("FIRST", vb::Variant(std::string(first)));
        rs->SetValue("LAST", vb::Variant(std::string(last)));
        rs->SetValue("SALA", vb::Variant(std::string(sala)));
        rs->SetValue("COMPLETA", vb::Variant(completa));
        rs->Update();
        rs->Close();
    }
    // Returns what Copydata returns: true when the copy ended before the last row. The target is
    // closed before the caller reads the rows back.
    bool CopyIntoGuide() {
        dao::DatabasePtr target = dao::engine().OpenDatabase(m_folder.Mdb());
        const bool early = Copydata(m_old.db, target, "Q_SEGNAT", "Q_SEGNAT");
        target->Close();
        return early;
    }
    ScratchDatabase m_old{"vecchia.mdb"};
};

// A row is a start or an end according to which bound its own mark equals. Bounds may be short or
// written in full: PARTE gives MAG.A.1, and FIRST "1" stands for the same mark, so that row is a
// start. MAG.A.500 equals LAST and is an end. The single entry 7-7 equals both and counts as a
// start. Blanks after a part are dropped, and the blank inside "MAG A" becomes a dot.
TEST_F(SegnaCopyTest, AnOlderGuideBecomesRowsWithKeysThatTheCheckAccepts) {
    AddOld({"MAG", "A", "1"}, "1", "MAG.A.500");
    AddOld({"MAG", "A  ", "500"}, "MAG.A.1", "500");
    AddOld({"MAG A", "7"}, "7", "7", false, "R2");
    EXPECT_FALSE(CopyIntoGuide());
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.messages.back(), "Eseguire Verifica segnature Fase 1");

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows.at("MAG.A.1").isBegin);
    EXPECT_FALSE(rows.at("MAG.A.500").isBegin) << "an end row is left unmarked";
    EXPECT_EQ(rows.at("MAG.A.500").first, "1");
    EXPECT_EQ(rows.at("MAG.A.500").last, "500");
    // The stored key has no trailing blanks, whereas SegnaKey pads its last segment to full width,
    // hence the RTrim.
    EXPECT_EQ(rows.at("MAG.A.1").key, vb::RTrim(SegnaKey("MAG.A.1")));
    EXPECT_EQ(rows.at("MAG.A.7").sala, "R2");
    EXPECT_TRUE(rows.at("MAG.A.7").isBegin);

    // The conversion leaves no fathers: the check fills them in.
    OpenGuide();
    EXPECT_FALSE(Test_Segna());
    EXPECT_EQ(Fathers()["MAG.A.7"], "MAG.A.1");
    // Verify may rewrite its argument, so it needs a variable and not a literal.
    std::string probe = "MAG.A.7";
    EXPECT_EQ(Verify(probe), SegnaIncomplete) << "COMPLETA came over as N";
    EXPECT_EQ(Bound("COMPLETA"), "N");
}

// MAG.A.12 equals neither bound of 1-500, so the copy cannot tell which row of the range it is.
TEST_F(SegnaCopyTest, ARowThatIsNeitherStartNorEndAsksWhetherToGoOn) {
    AddOld({"MAG", "A", "12"}, "1", "500");
    AddOld({"MAG", "A", "1"}, "1", "500");
    // An answer of 6 goes on to the next row; 7, used further down, ends the copy.
    m_dialogs.answers = {6};
    EXPECT_FALSE(CopyIntoGuide());
    ASSERT_GE(m_dialogs.messages.size(), 1u);
    // The question is the first message because a copy that runs to its end adds a closing one.
    // The reference must not be used after messages.clear() below.
    const std::string& question = m_dialogs.messages.front();
    EXPECT_NE(question.find("Impossibile caricare MAG.A.12"), std::string::npos) << question;
    EXPECT_NE(question.find("\r\nMAG.A.12\r\nVuoi passare al prossimo?"), std::string::npos)
        << question;
    auto rows = Rows();
    EXPECT_EQ(rows.size(), 1u) << "the faulty row is not written, the next one is";
    EXPECT_TRUE(rows.count("MAG.A.1"));

    // No: the copy ends there and says so.
    AddOld({"MAG", "B", "12"}, "1", "9");
    m_dialogs.messages.clear();
    m_dialogs.answers = {7};
    {
        // The target is emptied so that the row left by the first copy cannot be taken for one
        // written by the second.
        dao::DatabasePtr target = dao::engine().OpenDatabase(m_folder.Mdb());
        target->Execute("DELETE FROM Q_SEGNAT");
        target->Close();
    }
    EXPECT_TRUE(CopyIntoGuide());
    // The source still holds MAG.A.12 ahead of MAG.A.1, so the No comes before a row has been
    // written.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(ErrState().SavedNumber, 0) << "no error left pending";
}

} // namespace
} // namespace kora::test
