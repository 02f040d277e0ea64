// Acquisitions stored through the record layer charge the residual of their
// budget line: the first acquisition of an empty table as much as the later
// ones, and a change of price gives the old amount back.

#include "AccessTestSupport.h"

#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

const char* AcquisitionTables = R"(BEGIN TABLE ACQUISIZIONI /ACQUISTI /NOKTABLE /C=Acquisizioni
	BEGIN FIELDS
		200,TITOLO,[TXT],250
		900,STATUS,[TXT],1
		901,TIPO,[TXT],1
		902,FLAGVOLUMI,[TXT],1
		903,COMPETENZA,[TXT],4
		904,MATERIA,[TXT],20
		905,CODICE,[TXT],10
		906,PREZZO,5
		907,TIPPRE,[TXT],1
	END FIELDS
	BEGIN INDEXES
		TITOLO,TITOLO/L=Titolo
	END INDEXES
	BEGIN MASKPROPERTIES
		TITOLO/L=Titolo#60#
		STATUS/L=Stato#1#
		TIPO/L=Tipo/QPTAG=26#1#
		FLAGVOLUMI/L=Volumi#1#
		COMPETENZA/L=Competenza#4#
		MATERIA/L=Materia#20#
		CODICE/L=Codice budget/QPTAG=19#10#
		PREZZO/L=Prezzo/QPTAG=22#12#
		TIPPRE/L=Tipo prezzo#1#
	END MASKPROPERTIES
END TABLE

BEGIN TABLE BUDGET /BUDGET /NOKTABLE /C=Budget
	BEGIN FIELDS
		800,ANNO,[TXT],4
		801,DEWEY,[TXT],20
		802,CODICE,[TXT],10
		803,BUDGET,5
		804,RESIDUO,5
	END FIELDS
	BEGIN INDEXES
		CHIAVE,ANNO-DEWEY-CODICE/UNIQUE/L=Chiave
	END INDEXES
	BEGIN ADDRECORD
		ANNO,2026
		DEWEY,853
		CODICE,A
		BUDGET,1000
		RESIDUO,1000
		STOP
	END ADDRECORD
END TABLE

)";

struct Acquisition {
    const char *status, *kind, *volumes, *price, *priceType;
};

class AcquisitionBudgetTest : public AccessTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        std::string text = m_folder.Text();
        std::string tables = AcquisitionTables;
        if (text.find("\r\n") != std::string::npos) tables = vb::Replace(tables, "\n", "\r\n");
        m_folder.SetText(Edited(text, "BEGIN TABLE POSSEDUTO", tables + "BEGIN TABLE POSSEDUTO"));
        ASSERT_EQ(MakeCatalogue(m_folder.Fld(), "DbDefinition",
                                [](const std::string& fld) { return Create(fld); }),
                  "");
        Open();
    }
    // Stores the acquisition through a set of its own, as a new record or
    // over the set's current one.
    void Store(std::string& set, const Acquisition& a, bool flagNew) {
        if (set.empty()) set = m_db->OpenRecordset("F1", "ACQUISIZIONI", 1, "PRIMARY");
        std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
        const std::pair<const char*, const char*> values[] = {
            {"TITOLO", "Acquisto"},    {"STATUS", a.status},   {"TIPO", a.kind},
            {"FLAGVOLUMI", a.volumes}, {"COMPETENZA", "2026"}, {"MATERIA", "853"},
            {"CODICE", "A"},           {"PREZZO", a.price},    {"TIPPRE", a.priceType}};
        for (const auto& [name, value] : values) {
            MaskFieldRef* f = mask->Find(name);
            ASSERT_TRUE(f) << name;
            (*f)->FieldValue = vb::Variant(std::string(value));
        }
        m_db->RecUpdate(set, *mask, flagNew);
    }
    double Residual() {
        dao::RecordsetPtr rs =
            m_db->WorkDb()->OpenRecordset("SELECT RESIDUO FROM BUDGET", dao::dbOpenSnapshot);
        const double value = rs->Value("RESIDUO").ToDouble();
        rs->Close();
        return value;
    }
};

TEST_F(AcquisitionBudgetTest, EachNewAcquisitionChargesItsLineFromTheFirstOfAnEmptyTable) {
    const struct {
        Acquisition acquisition;
        double residual; // after it is stored
    } cases[] = {
        {{"6", "O", "", "25", ""}, 975},      // the first record of the table
        {{"2", "O", "", "10", ""}, 975},      // only ordered
        {{"6", "X", "", "10", ""}, 975},      // neither ordered nor a gift
        {{"6", "O", "V", "10", ""}, 975},     // a volume of a work
        {{"4", "V", "", "5", ""}, 970},       // a gift
        {{"6", "O", "", "193627", "L"}, 870}, // lire
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.acquisition.status) + c.acquisition.kind + " " +
                     c.acquisition.price);
        std::string set;
        Store(set, c.acquisition, true);
        m_db->CloseRecordset(set);
        EXPECT_EQ(Residual(), c.residual);
        EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    }
}

TEST_F(AcquisitionBudgetTest, AChangeOfPriceGivesTheOldAmountBackAndTakesTheNew) {
    std::string set;
    Store(set, {"6", "O", "", "100", ""}, true);
    EXPECT_EQ(Residual(), 900);
    Store(set, {"6", "O", "", "150", ""}, false);
    EXPECT_EQ(Residual(), 850);
    // Moved to "only ordered", the acquisition charges nothing any more.
    Store(set, {"2", "O", "", "150", ""}, false);
    EXPECT_EQ(Residual(), 1000);
    m_db->CloseRecordset(set);
}

} // namespace
} // namespace kora::test
