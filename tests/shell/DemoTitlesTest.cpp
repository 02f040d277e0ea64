// The demo catalogue as the first start makes it: its title index files a
// title by the word after its leading article, for the titles the record
// layer stores and for the seed records of the definition.
#include "ShellTestSupport.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kora;

namespace {

// Each test prepares the demo catalogue, then OpenTitles opens a recordset on a chosen index and
// keeps its name in m_set, which Store, Titles and TearDown all use. Store adds titles in one
// order and Titles reads them back in the order of the index, so the filing shows in the
// difference. Where a test counts on its own titles alone, the shipped ones are taken out of the
// file before OpenTitles opens it. Seeks on typed words and seed records written into the
// definition text are held to the same filing rule.
class DemoTitlesTest : public ::testing::Test {
protected:
    // The recordset is closed before the database that holds it. Both steps are skipped when a
    // failed preparation ended the test before OpenTitles made m_db.
    void TearDown() override {
        if (m_db) {
            m_db->CloseRecordset(m_set);
            m_db->ShutDown();
        }
        ErrClear(true);
    }
    void OpenTitles(const std::string& index = "TITOLO") {
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_install.HomeFile("CATALOGO.MDB"));
        m_set = m_db->OpenRecordset("DEMO", "CATALOGO", 1, index);
    }
    // Adds one record per call. Every field of the mask is blanked first, so that the new record
    // holds nothing but the title and, if given, the author.
    void Store(const std::string& title, const std::string& author = {}) {
        std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(m_set);
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        (*mask->Find("TITOLO"))->FieldValue = vb::Variant(title);
        (*mask->Find("AUTORE"))->FieldValue = vb::Variant(author);
        m_db->RecUpdate(m_set, *mask, true);
    }
    // The titles as shown, in the order of the set's index.
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        // An empty set returns here because MoveFirst needs a record to stand on.
        if (m_db->TbEmpty(m_set)) return titles;
        m_db->MoveFirst(m_set);
        // The walk uses the set's own recordset and leaves it past the last record, so a caller
        // that wants a current record has to seek or move again.
        for (dao::RecordsetPtr rs = m_db->GetRs(m_set); !rs->Eof(); rs->MoveNext())
            titles.push_back(DisplayPart(rs->Value("TITOLO").ToString()));
        return titles;
    }

    // Members are destroyed in reverse order, so the installation declared first outlives the
    // database object that works on its files.
    test::Installation m_install;
    DbObjRef m_db;
    std::string m_set;
};

TEST_F(DemoTitlesTest, TitlesFileByTheWordAfterTheirArticle) {
    ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
    test::WithoutShippedTitles(m_install.HomeFile("CATALOGO.MDB"));
    OpenTitles();
    for (const char* title :
         {"Il fu Mattia Pascal", "Gente in Aspromonte", "L'airone", "La coscienza di Zeno", "Cuore",
          "Uno, nessuno e centomila", "Il", "Zanna Bianca"})
        Store(title);
    // The order follows the keys airone, coscienza, cuore, fu, gente, il, uno, zanna. "Il" has no
    // word after the article, so it files under itself, between Gente and Uno, and not at the head
    // of the list under an empty key.
    const std::vector<std::string> expected = {"L'airone",
                                               "La coscienza di Zeno",
                                               "Cuore",
                                               "Il fu Mattia Pascal",
                                               "Gente in Aspromonte",
                                               "Il",
                                               "Uno, nessuno e centomila",
                                               "Zanna Bianca"};
    EXPECT_EQ(Titles(), expected);
    // What the list's find types is keyed as the index is.
    EXPECT_FALSE(m_db->RsSeek(m_set, {"fu mat"}, ">="));
    EXPECT_EQ(DisplayPart(m_db->FieldValue(m_set, "TITOLO").ToString()), "Il fu Mattia Pascal");
}

// What the list's find types is keyed as the title index files its titles:
// the article set aside, letters without case or accent.
TEST_F(DemoTitlesTest, AFindLandsOnTheTitleItsWordsBegin) {
    ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
    test::WithoutShippedTitles(m_install.HomeFile("CATALOGO.MDB"));
    OpenTitles();
    // The accented letter is written as a single byte, and the space after it ends the hexadecimal
    // escape. A letter from a to f placed directly behind it would be read as part of the number.
    for (const char* title : {"Il fu Mattia Pascal", "Gente in Aspromonte", "L'airone",
                              "La coscienza di Zeno", "Citt\xe0 e campagna", "Zanna Bianca"})
        Store(title);
    struct Case {
        const char* typed;
        const char* lands;
    };
    // The seek takes the first key at or after the typed words. "gentf" begins no title: it sorts
    // after "gente in aspromonte", and the next key is "zanna bianca", so it lands there.
    const Case cases[] = {
        {"fu mat", "Il fu Mattia Pascal"},
        {"FU MATTIA", "Il fu Mattia Pascal"},
        {"il fu", "Il fu Mattia Pascal"},
        {"coscienza", "La coscienza di Zeno"},
        {"airone", "L'airone"},
        {"citt\xe0 e", "Citt\xe0 e campagna"},
        {"CITTA", "Citt\xe0 e campagna"},
        {"gente in a", "Gente in Aspromonte"},
        {"gentf", "Zanna Bianca"},
    };
    // The title index, and the demo's list of titles, a query ordered on it.
    for (const char* source : {"CATALOGO", "QTITOLI"}) {
        // The set opened by OpenTitles is closed before its name is overwritten, since TearDown
        // closes only the set m_set names at the end. No index name is passed here: the order
        // comes from the query itself.
        if (std::string(source) == "QTITOLI") {
            m_db->CloseRecordset(m_set);
            m_set = m_db->OpenRecordset("DEMO", source, 2);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(source) + ": " + c.typed);
            // RsSeek is expected to answer false when it lands on a record, and the title is then
            // read from that record.
            EXPECT_FALSE(m_db->RsSeek(m_set, {c.typed}, ">="));
            EXPECT_EQ(DisplayPart(m_db->FieldValue(m_set, "TITOLO").ToString()), c.lands);
        }
    }
}

TEST_F(DemoTitlesTest, AnAuthorsTitlesFileByTheWordAfterTheirArticle) {
    ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
    test::WithoutShippedTitles(m_install.HomeFile("CATALOGO.MDB"));
    OpenTitles("AUTORE");
    Store("Il fu Mattia Pascal", "Pirandello, Luigi");
    Store("Uno, nessuno e centomila", "Pirandello, Luigi");
    Store("L'esclusa", "Pirandello, Luigi");
    // All three share one author, so the title alone decides the order: esclusa, fu, uno.
    // "L'esclusa" is stored last and still comes first.
    const std::vector<std::string> expected = {"L'esclusa", "Il fu Mattia Pascal",
                                               "Uno, nessuno e centomila"};
    EXPECT_EQ(Titles(), expected);
}

TEST_F(DemoTitlesTest, SeedTitlesOfTheDefinitionGetTheirSortKey) {
    const std::string seeds = "\tBEGIN ADDRECORD\r\n"
                              "\t\tTITOLO,Il fu Mattia Pascal\r\n\t\tSTOP\r\n"
                              "\t\tTITOLO,Gente in Aspromonte\r\n\t\tSTOP\r\n"
                              "\t\tTITOLO,La coscienza di Zeno\r\n\t\tSTOP\r\n"
                              "\tEND ADDRECORD\r\n";
    ASSERT_EQ(test::PrepareEditedDemo(m_install.Home(), m_install.Home() + "/esempi",
                                      [&](std::string& text) {
                                          const std::string at = "\tBEGIN LINKEDTABLES\r\n"
                                                                 "\t\tPOSSEDUTO";
                                          // The seeds go in directly before the linked tables
                                          // block. The assertion leaves only this callback when
                                          // the block is not found, which keeps insert from being
                                          // called with npos.
                                          const auto pos = text.find(at);
                                          ASSERT_NE(pos, std::string::npos);
                                          text.insert(pos, seeds);
                                      }),
              "");
    OpenTitles();
    // Among the shipped archive's titles, which the first start loads.
    const std::vector<std::string> expected = {"Canne al vento",
                                               "La coscienza di Zeno",
                                               "Fontamara",
                                               "Il fu Mattia Pascal",
                                               "Gente in Aspromonte",
                                               "Lessico famigliare",
                                               "Marcovaldo",
                                               "Ossi di seppia",
                                               "Palomar",
                                               "Senilita"};
    EXPECT_EQ(Titles(), expected);
}

} // namespace
