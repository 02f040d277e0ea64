// The title's sort key: what the save writes into the derived field, and
// what rows written without the record layer are given afterwards.

#include "AccessTestSupport.h"

#include "common/StringUtilities.h"
#include "data/access/DerivedKeys.h"
#include "data/definition/FieldValues.h"

#include <gtest/gtest.h>

#include <map>

namespace kora::test {
namespace {

struct KeyCase {
    const char* title;
    const char* key;
};

// With the demo's articles (IL, LA, L', UNO...): the article and what stands
// before it set aside, upper case, numbers as written.
const KeyCase Cases[] = {
    {"Il fu Mattia Pascal", "FU MATTIA PASCAL"},
    {"L'airone", "AIRONE"},
    {"La  casa", "CASA"},
    {"Lago di Como", "LAGO DI COMO"},
    {"Il", "IL"},
    {"Uno, nessuno e centomila", "UNO, NESSUNO E CENTOMILA"},
    {"\"La luna\" e i falo", "LUNA\" E I FALO"},
    {"Capitolo 10", "CAPITOLO 10"},
};

class DerivedKeysTest : public AccessTest {
protected:
    std::map<std::string, std::string> Keys() {
        std::map<std::string, std::string> keys;
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT TITOLO, TITOLOSORT FROM CATALOGO", dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            keys[DisplayPart(VarText(rs->Fields(0)->Value()))] = VarText(rs->Fields(1)->Value());
        return keys;
    }
};

TEST_F(DerivedKeysTest, TheSaveWritesTheTitlesSortKey) {
    Open();
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
    for (const KeyCase& c : Cases) {
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(std::string(c.title));
        m_db->RecUpdate(set, *mask, true);
    }
    m_db->CloseRecordset(set);
    const std::map<std::string, std::string> keys = Keys();
    for (const KeyCase& c : Cases) {
        ASSERT_TRUE(keys.count(c.title)) << c.title;
        EXPECT_EQ(keys.at(c.title), c.key) << c.title;
    }
}

TEST_F(DerivedKeysTest, RowsWrittenStraightInGetTheKeysTheSaveGives) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const KeyCase& c : Cases)
        rows.emplace_back(c.title, "2000");
    AddTitles(rows);
    Open();
    std::map<std::string, std::string> keys = Keys();
    for (const KeyCase& c : Cases)
        EXPECT_EQ(keys[c.title], c.key) << c.title;
    // A stale key is put right, and running again changes nothing.
    m_db->WorkDb()->Execute("UPDATE CATALOGO SET TITOLOSORT='X' WHERE TITOLO='L''airone'");
    FillDerivedKeys(*m_db, "F1", "CATALOGO");
    FillDerivedKeys(*m_db, "F1", "CATALOGO");
    EXPECT_EQ(Keys(), keys);
}

TEST_F(DerivedKeysTest, ATableWithoutDerivedFieldsIsLeftAlone) {
    Open();
    m_db->WorkDb()->Execute("INSERT INTO AUTORI (NOME) VALUES ('Il Rossi')");
    FillDerivedKeys(*m_db, "F1", "AUTORI");
    dao::RecordsetPtr rs =
        m_db->WorkDb()->OpenRecordset("SELECT NOME FROM AUTORI", dao::dbOpenSnapshot);
    EXPECT_EQ(VarText(rs->Fields(0)->Value()), "Il Rossi");
}

} // namespace
} // namespace kora::test
