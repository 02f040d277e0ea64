#include "LoanTestSupport.h"
#include "circulation/engine/ReminderLetter.h"
#include "common/DateTexts.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <utility>
#include <vector>

namespace kora::test {
namespace {

class SollecitaTest : public DemoDatabase {
protected:
    // Overdue loans: (inventory, patron, reminders sent, flags letters).
    void Loans3() {
        const char* rows[][4] = {{"INV000001", "00000001", "N", "N"},
                                 {"INV000002", "00000002", "N", "N"},
                                 {"INV000003", "00000001", "1", "N"},
                                 {"INV000004", "00000009", "N", "N"}};
        for (auto& r : rows)
            Exec(
                std::string("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, M_AUT, "
                            "M_DATA, M_DATACON, M_DATARES, M_SOLLE, M_FLAGS, M_NATURA) VALUES ('") +
                r[1] + "', '4', '" + r[0] + "', 'Titolo " + r[0] + "', 'Autore', 46000, 46000, " +
                "46015, '" + r[2] + "', '" + r[3] + "', 'M')");
    }
    std::string OpenList() {
        return m_db->OpenRecordset(
            LoanFormId(), "SELECT UNK, M_CODICE FROM Q_MOVIM ORDER BY M_NINVENT", -4, "", true);
    }
    std::string Field(const std::string& inv, const std::string& field) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT " + field + " FROM Q_MOVIM WHERE M_NINVENT='" + inv + "'", dao::dbOpenSnapshot);
        const vb::Variant v = rs->Fields(0)->Value();
        rs->Close();
        return v.IsNull() ? std::string() : v.IsDate() ? NormDate(v) : vb::Trim(v.ToString());
    }
    void Templates() {
        std::ofstream(File("S1.STP"))
            << "LIVELLO 1 $DATA$ $NOME$ $NOME$|$INDI$|$CAP$|$CITTA$|$OPERA$";
        std::ofstream(File("S2.STP")) << "LIVELLO 2 $NOME$|$OPERA$";
        LoanParms().FSOLLE1STP = File("S1.STP");
        LoanParms().FSOLLE2STP = File("S2.STP");
    }
};

TEST_F(SollecitaTest, OneLetterPerPatronAndLevelAndTheRemindersRegistered) {
    Loans3();
    std::vector<std::pair<int, std::string>> letters;
    ScopedHook printer(ReminderLetterHook(), [&](const std::string& text, int level) {
        letters.push_back({level, text});
    });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    const std::string answer = loans.Sollecita(h, 0, OpenList(), 6);
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK");
    // Patron 1 appears twice, apart, in the list: still one letter per level.
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_EQ(letters[0].first, 1);
    EXPECT_EQ(letters[0].second.find("LIVELLO 1 " + TodayText() +
                                     " Maria Rossi $NOME$|Via Roma 1||Torino|"),
              0u)
        << letters[0].second;
    EXPECT_NE(letters[0].second.find("Titolo INV000001"), std::string::npos);
    EXPECT_EQ(letters[0].second.find("Titolo INV000003"), std::string::npos);
    EXPECT_EQ(letters[1].first, 2);
    EXPECT_NE(letters[1].second.find("Titolo INV000003"), std::string::npos);
    EXPECT_NE(letters[1].second.find("SOLLECITATO UNA VOLTA IL"), std::string::npos);
    EXPECT_NE(letters[2].second.find("Titolo INV000002"), std::string::npos);
    // A patron not in the archive: the code stands for the name.
    EXPECT_EQ(letters[3].second.find("LIVELLO 1 " + TodayText() + " 00000009 $NOME$|||"), 0u);

    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000001", "M_DATASOLL"), TodayText());
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "2");
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
        "SELECT U_TOTSOLL FROM Q_UTENTI WHERE U_CODICE='00000001'", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 1);
    rs->Close();
}

TEST_F(SollecitaTest, RegisterOnlyPrintsNothingAndPrintOnlyRegistersNothing) {
    Loans3();
    int printed = 0;
    ScopedHook printer(ReminderLetterHook(), [&](const std::string&, int) { ++printed; });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    loans.Sollecita(h, 0, OpenList(), 7);
    EXPECT_EQ(printed, 4);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "N");
    loans.Sollecita(h, 0, OpenList(), 8);
    EXPECT_EQ(printed, 4);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "2");
}

TEST_F(SollecitaTest, RenewedLoanIsRemindedAtTheFirstLevelAgain) {
    Loans3();
    Exec("UPDATE Q_MOVIM SET M_FLAGS='NG' WHERE M_NINVENT='INV000003'");
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
        "SELECT UNK FROM Q_MOVIM WHERE M_NINVENT='INV000003'", dao::dbOpenSnapshot);
    const auto unk = static_cast<std::int32_t>(rs->Fields(0)->Value().ToLong());
    rs->Close();
    Templates();
    EXPECT_EQ(loans.Sollecita(h, unk, "", 13, vb::Variant(113)),
              "OK#MSG#Primo sollecito effettuato#");
    EXPECT_EQ(Field("INV000003", "M_FLAGS"), "NH");
    EXPECT_EQ(loans.Sollecita(h, unk, "", 13, vb::Variant(113)),
              "OK#MSG#Secondo sollecito effettuato#");
    EXPECT_EQ(Field("INV000003", "M_FLAGS"), "N");
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "3");
    EXPECT_EQ(TokenAt(loans.Sollecita(h, unk, "", 13, vb::Variant(27)), "#", 1), "STOP");
    // Without a printer the letter fails and nothing is registered.
    const std::string error = ErrorOf([&] { loans.Sollecita(h, unk, "", 13, vb::Variant(117)); });
    EXPECT_NE(vb::UCase(error).find("STAMPANTE NON CONFIGURATA"), std::string::npos) << error;
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "3");
}

} // namespace
} // namespace kora::test
