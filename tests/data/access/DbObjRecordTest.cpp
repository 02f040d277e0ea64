// The save path's edge cases: the main record of holdings through father
// links (and a cycle of them), values that do not fit, and typed dates.

#include "AccessTestSupport.h"

#include "data/definition/FieldValues.h"

#include <gtest/gtest.h>

#include <functional>

namespace kora::test {
namespace {

// Drives the save path with holdings linked to a father record, with values that do not fit their
// column and with dates typed by hand. SetUp has to change the definition text before the
// catalogue is built from it, so it starts from DefinitionTest's SetUp and calls MakeCatalogue
// itself. AddHolding writes rows straight through the engine, which leaves MAINUNK to be worked
// out when a test later edits and saves the row through DbObj. The errors are checked by number
// and by the text in m_lastError.
class DbObjRecordTest : public AccessTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        // Holdings that name their father record themselves (the demo's
        // holdings have their UNKLNK already).
        const std::string text = m_folder.Text();
        // The inserted line has to end like the rest of the file, and the searched text includes
        // the line end, so a wrong guess would find nothing to replace.
        const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        m_folder.SetText(Edited(text, "0,PREZZO,5" + eol,
                                "0,PREZZO,5" + eol + "\t\t961,TABLELNK,[TXT],40" + eol));
        ASSERT_EQ(MakeCatalogue(m_folder.Fld(), "DbDefinition",
                                [](const std::string& fld) { return Create(fld); }),
                  "");
        AddTitles({{"Cuore", "1886"}});
        Open();
    }
    // A holdings row whose father is (table, unk); unk -1 points at itself.
    std::int32_t AddHolding(const std::string& inv, const std::string& table, std::int32_t unk) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("POSSEDUTO", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("INV", vb::Variant(inv));
        rs->SetValue("TABLELNK", vb::Variant(table));
        rs->Update();
        // After Update the current record is not the added one; LastModified leads back to it so
        // that its own UNK can be read.
        rs->SetBookmark(rs->LastModified());
        const auto own = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
        rs->Edit();
        // The row's UNK is known only once it is stored, so a link to itself needs this second
        // edit.
        rs->SetValue("UNKLNK", vb::Variant(unk < 0 ? own : unk));
        rs->Update();
        rs->Close();
        return own;
    }
    std::int32_t CatalogueUnk() {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("CATALOGO", dao::dbOpenTable);
        rs->MoveFirst();
        const auto unk = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
        rs->Close();
        return unk;
    }
};

TEST_F(DbObjRecordTest, HoldingsGetTheirMainRecordAndACycleIsReported) {
    const std::int32_t main = CatalogueUnk();
    AddHolding("INV000001", "CATALOGO", main);
    // The father of this row is the row itself, the shortest cycle there can be.
    AddHolding("INV000002", "POSSEDUTO", -1);
    std::string set = m_db->OpenRecordset("F1", "POSSEDUTO", 1, "INV");
    ASSERT_FALSE(m_db->RsSeek(set, {"INV000001"}, "="));
    m_db->RecEdit(set);
    m_db->RecSave(set, 0, true);
    // The father is a CATALOGO record and has no father of its own, so the main record is that
    // same record.
    EXPECT_EQ(m_db->GetRs(set)->Value("MAINUNK").ToLong(), main);

    ASSERT_FALSE(m_db->RsSeek(set, {"INV000002"}, "="));
    m_db->RecEdit(set);
    // Following the links from this row comes back to it, so the save must stop with an error
    // instead of looping.
    EXPECT_EQ(ErrorOf([&] { m_db->RecSave(set, 0, true); }), ErrGeneral);
    EXPECT_NE(m_lastError.find("CIRCOLARE"), std::string::npos) << m_lastError;
    // The refused save must also have rolled back, leaving no transaction counted for the form.
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    m_db->CloseRecordset(set);
}

TEST_F(DbObjRecordTest, TextsLongerThanTheirColumnAreCutOnEveryPathAndBadValuesRefused) {
    // ANNO holds 10 characters.
    const std::string tooLong = "1234567890123";
    // Three ways to write the same 13 characters: field by field, in one call, and through a mask.
    // Each must store the first 10, "1234567890", and raise no error.
    struct Path {
        const char* name;
        std::function<void(DbObj&, const std::string&)> write;
    } paths[] = {
        {"FieldValue",
         [&](DbObj& db, const std::string& set) {
             db.RecEdit(set);
             db.FieldValue(set, "ANNO", vb::Variant(tooLong));
             db.RecSave(set);
         }},
        {"ReplaceCurrent",
         [&](DbObj& db, const std::string& set) {
             db.ReplaceCurrent(set, "ANNO", vb::Variant(tooLong));
         }},
        {"RecUpdate",
         [&](DbObj& db, const std::string& set) {
             std::shared_ptr<MaskCollection> mask = db.MFIELDS(set);
             // The mask is loaded first so that the other fields are saved with the values they
             // already have.
             db.LoadRecord(set, *mask);
             mask->Item(vb::Variant("ANNO"))->FieldValue = vb::Variant(tooLong);
             db.RecUpdate(set, *mask, false);
         }},
    };
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    for (const Path& path : paths) {
        m_db->MoveFirst(set);
        EXPECT_EQ(ErrorOf([&] { path.write(*m_db, set); }), 0) << path.name << " " << m_lastError;
        // The set is placed on the record again so that the check reads what was stored.
        m_db->MoveFirst(set);
        EXPECT_EQ(m_db->FieldValue(set, "ANNO").ToString(), "1234567890") << path.name;
    }
    m_db->MoveFirst(set);
    m_db->RecEdit(set);
    // Text can be cut to fit, but a date column cannot hold part of a word, so here the assignment
    // itself fails.
    EXPECT_NE(ErrorOf([&] { m_db->FieldValue(set, "DATECREATION", vb::Variant("non una data")); }),
              0);
    // The edit is still open after the refused value and has to be dropped before the set is
    // closed.
    m_db->RecUndo(set);
    m_db->CloseRecordset(set);
}

TEST_F(DbObjRecordTest, TypedDatesAreCheckedBeforeTheyReachACriterion) {
    AddHolding("INV000003", "CATALOGO", CatalogueUnk());
    // The set is a query ordered by DATAINV, so a seek turns the typed value into a date criterion
    // on that field.
    std::string set = m_db->OpenRecordset("F1", "SELECT * FROM POSSEDUTO ORDER BY DATAINV", 2, {},
                                          false, "POSSEDUTO");
    // Date literals stand between # signs, so this text would end the literal early and add a
    // condition of its own. It must be refused as a badly written date; the plain date below
    // passes.
    EXPECT_EQ(ErrorOf([&] { m_db->RsSeek(set, {"1/1/2000# OR #1/1/1900"}, ">="); }),
              ErrFieldFormat);
    EXPECT_EQ(ErrorOf([&] { m_db->RsSeek(set, {"01/01/2000"}, ">="); }), 0);
    m_db->CloseRecordset(set);
}

} // namespace
} // namespace kora::test
