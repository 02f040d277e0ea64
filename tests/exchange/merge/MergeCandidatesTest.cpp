// QMERGE.MDB: made beside the catalogue from its tables' columns, a
// candidate row stored with its holdings rows or not at all, and kept for
// the validation when the file is opened again.

#include "exchange/merge/MergeCandidates.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "common/Dialogs.h"
#include "common/RecordsetHolder.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/TableDef.h"
#include "platform/vb/Conversion.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

// Runs MergeCandidateDb against a small catalogue that the fixture builds in a scratch folder
// before each test. The tables' columns serve as the pattern for the candidate file, and Fields()
// makes the masks that are stored in it. A test calls Open() first, then SetHoldings() and Store()
// for each candidate, and checks the outcome with counting queries on the candidate file itself.
// Two MergeCandidateDb objects in one test share the same QMERGE.MDB through the folder, which is
// how keeping the rows is proved.
MaskCollection Fields(std::initializer_list<std::pair<const char*, const char*>> values) {
    MaskCollection mask;
    std::int16_t index = 0;
    for (const auto& [name, value] : values) {
        auto field = std::make_shared<MaskField>();
        field->Fieldname = name;
        // Positions count from 1 in the order of the list: {"NRE", ...}, {"UNK", ...} gives NRE 1
        // and UNK 2.
        field->Index = ++index;
        field->FieldValue = vb::Variant(std::string(value));
        mask.Add(field, vb::Variant(std::string(name)));
    }
    return mask;
}

class MergeCandidatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_catalogue = dao::engine().Workspaces(0)->CreateDatabase(m_dir.file("DEMO.MDB"));
        Table("LIBRI", {"AUT", "ANNO"});
        // Only the holdings table gets the UNKLNK column, which ties a holdings row to its
        // candidate.
        Table("POSSEDUTO", {"NRE", "TABLELNK"}, true);
    }
    void TearDown() override {
        // The pointer is still null when CreateDatabase threw in SetUp, since gtest calls TearDown
        // even then.
        if (m_catalogue) m_catalogue->Close();
    }

    // The definition is filled first and appended to the catalogue last, so the table appears with
    // its columns complete: UNK, then UNKLNK if linked, then the texts.
    void Table(const std::string& name, std::vector<std::string> texts, bool linked = false) {
        dao::TableDefPtr def = m_catalogue->CreateTableDef(name);
        dao::FieldPtr unk = def->CreateField("UNK", dao::dbLong);
        // The flag is or-ed in so that the attributes CreateField gave the column are kept.
        unk->SetAttributes(unk->Attributes() | dao::dbAutoIncrField);
        def->Fields().Append(unk);
        if (linked) def->Fields().Append(def->CreateField("UNKLNK", dao::dbLong));
        for (const std::string& t : texts)
            def->Fields().Append(def->CreateField(t, dao::dbText, 20));
        m_catalogue->TableDefs().Append(def);
    }

    MergeCandidateDb Candidates() {
        return MergeCandidateDb(m_dir.str() + "/", m_catalogue->TableDefs("LIBRI"),
                                m_catalogue->TableDefs("POSSEDUTO"));
    }

    // Reads the first column of the first row, so the query has to be a single COUNT; an empty
    // result counts as 0.
    long Count(MergeCandidateDb& db, const std::string& sql) {
        RecordsetHolder rs(db.Database()->OpenRecordset(sql, dao::dbOpenSnapshot));
        return rs->Eof() ? 0 : static_cast<long>(vb::CLng(rs->Fields(0)->Value()));
    }

    // Declared before the database pointer and so destroyed after it: the folder outlasts the
    // catalogue inside.
    test::ScratchDir m_dir;
    dao::DatabasePtr m_catalogue;
};

TEST_F(MergeCandidatesTest, ACandidateIsStoredWithItsHoldingsAndKeptForTheValidation) {
    {
        // The inner block destroys this object before the second one opens the same file.
        MergeCandidateDb db = Candidates();
        db.Open();
        EXPECT_TRUE(db.Created());
        EXPECT_EQ(db.RowCount(), 0);
        // The mask's own UNK of 0 must not end up in the row: the queries below find it under 12,
        // the number given to Store.
        MaskCollection found = Fields({{"UNK", "0"}, {"AUT", "Rossi, Mario"}, {"ANNO", "1950"}});
        auto holding = std::make_shared<MaskCollection>(Fields({{"NRE", "INV1"}, {"UNK", "99"}}));
        db.SetHoldings({holding, std::make_shared<MaskCollection>(Fields({{"NRE", "INV2"}}))});
        ASSERT_TRUE(db.Store(12, 1, found));
        // The list is emptied for the second candidate, so the holdings total stays at the 2 of
        // the first one instead of growing to 4.
        db.SetHoldings({});
        ASSERT_TRUE(db.Store(12, 3, found));
        EXPECT_TRUE(db.HasCandidates(12));
        EXPECT_FALSE(db.HasCandidates(13));
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM LIBRI_MAIN WHERE UNK=12 AND AUT='Rossi, Mario'"),
                  2);
        // Holdings point to the candidate row's MYUNK, not to the catalogue UNK 12, which both
        // candidate rows share.
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM POSSEDUTO_MAIN WHERE TABLELNK='LIBRI_MAIN' AND "
                            "UNKLNK IN (SELECT MYUNK FROM LIBRI_MAIN WHERE UNK=12)"),
                  2);
    }
    MergeCandidateDb again = Candidates();
    again.Open();
    EXPECT_FALSE(again.Created());
    EXPECT_EQ(again.RowCount(), 2);
    again.Clear();
    EXPECT_EQ(again.RowCount(), 0);
    EXPECT_EQ(Count(again, "SELECT COUNT(*) FROM POSSEDUTO_MAIN"), 0);
}

TEST_F(MergeCandidatesTest, ACandidateWhoseHoldingsCannotBeStoredLeavesNoRow) {
    // A holdings table without its link column: the holdings row fails
    // after the candidate row was added.
    Table("SENZALINK", {"NRE"});
    MergeCandidateDb db(m_dir.str() + "/", m_catalogue->TableDefs("LIBRI"),
                        m_catalogue->TableDefs("SENZALINK"));
    db.Open();
    MaskCollection found = Fields({{"AUT", "Verdi"}});
    db.SetHoldings({std::make_shared<MaskCollection>(Fields({{"NRE", "INV1"}}))});
    SetNextAnswer(1);
    EXPECT_FALSE(db.Store(5, 1, found));
    // Neither table may keep a trace: a candidate row left alone would make HasCandidates true for
    // UNK 5.
    EXPECT_FALSE(db.HasCandidates(5));
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM SENZALINK_MAIN"), 0);
}

TEST_F(MergeCandidatesTest, AFileThatCannotGetItsTablesIsNotLeftBehind) {
    // A main table named like no table can be: its copy fails.
    dao::TableDefPtr broken = dao::TableDef::Create("X]");
    MergeCandidateDb db(m_dir.str() + "/", broken, nullptr);
    EXPECT_ANY_THROW(db.Open());
    // A file left here would be taken by the next Open() for an existing one, although it lacks
    // its tables.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("QMERGE.MDB")));
}

} // namespace
} // namespace kora
