// The demo catalogue through the record layer: a record loaded with its tag
// list, its ISBD composed by a definition of the database and laid out as
// its card; the cards come in title order, a leading article set aside.
#include "AccessTestSupport.h"

#include "printing/CardLayout.h"
#include "printing/RecordLayerPrinting.h"
#include "printing/RecordTagBuffer.h"

namespace kora {
namespace {

class DemoCatalogueTest : public test::AccessTest {
protected:
    void SetUp() override {
        // The demo's ISBD section: title, responsibility, publication,
        // physical description, series, each by its field's tag.
        test::AccessTest::SetUp();
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("CATALOGO", dao::dbOpenTable);
        struct Row {
            const char *title, *author, *publisher, *place, *year, *pages;
        } rows[] = {
            {"Il nome della rosa", "Eco, Umberto", "Bompiani", "Milano", "1980", "503 p. ; 22 cm"},
            {"Cuore", "De Amicis, Edmondo", "Treves", "Milano", "1886", "330 p."},
            {"Mastro-don Gesualdo", "Verga, Giovanni", "Treves", "Milano", "1889", "494 p."}};
        for (const Row& r : rows) {
            rs->AddNew();
            rs->SetValue("TITOLO", vb::Variant(r.title));
            rs->SetValue("AUTORE", vb::Variant(r.author));
            rs->SetValue("EDITORE", vb::Variant(r.publisher));
            rs->SetValue("LUOGO", vb::Variant(r.place));
            rs->SetValue("ANNO", vb::Variant(r.year));
            rs->SetValue("DESCRIZIONE", vb::Variant(r.pages));
            rs->Update();
        }
        rs->Close();
        db->Close();
        test::FillSortKeys(m_folder.Mdb());
    }
};

TEST_F(DemoCatalogueTest, RecordsGiveTheirIsbdAndCard) {
    DbObj& db = Open();
    RecordLayerPrinting printing(db);
    std::string set = db.OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    std::shared_ptr<MaskCollection> mask = db.MFIELDS(set);
    ASSERT_TRUE(mask);
    struct Expected {
        const char* card;
    } expected[] = {
        {"     Cuore / De Amicis, Edmondo. - Milano : Treves, 1886. - 330 p."},
        {"     Mastro-don Gesualdo / Verga, Giovanni. - Milano : Treves, 1889. - 494 p."},
        {"     Il nome della rosa / Eco, Umberto. - Milano : Bompiani, 1980. - 503 p. ; 22 cm."},
    };
    std::int16_t action = 2;
    for (const Expected& e : expected) {
        StringsCollection tags;
        db.LoadRecord(set, *mask, action, &tags);
        action = 5;
        ASSERT_EQ(BuildIsbd(*mask, &tags, true), 0);
        std::string card;
        ASSERT_EQ(LayoutCard(nullptr, &card), 0);
        EXPECT_EQ(card, e.card);
    }
    db.CloseRecordset(set);
}

} // namespace
} // namespace kora
