// The record loader where the stored catalogue disagrees with the archive
// or a step keeps failing: a holdings key already under another table's
// record, a chain whose father is rejected, a check that fails every time.

#include <gtest/gtest.h>

#include "RecordLoaderSupport.h"
#include "platform/vb/Error.h"

namespace kora {
namespace {

using test::ArchiveRecord;
using test::ArchiveWriter;
using test::Bid;
using test::Inv;

class RecordLoaderFaultsTest : public test::LoaderTest {
protected:
    void AddHoldingsRow(const std::string& inv, int owner, const std::string& table) {
        CloseMain();
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("POSSEDUTO", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("INV", vb::Variant(inv));
        rs->SetValue("UNKLNK", vb::Variant(owner));
        rs->SetValue("TABLELNK", vb::Variant(table));
        rs->Update();
        rs->Close();
        db->Close();
    }
};

TEST_F(RecordLoaderFaultsTest, AHoldingsKeyUnderAnotherTablesRecordRejectsTheRecordSayingWhy) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    AddHoldingsRow(Inv(3), 99, "VOLUMI"); // record 2's first copy
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "");
    ASSERT_EQ(report.Rejections.size(), 2u);
    EXPECT_EQ(report.Rejections[0].first, 2);
    EXPECT_EQ(report.Rejections[0].second,
              "Posseduto " + Inv(3) + " gi\xE0 presente sotto un record di VOLUMI");
    CloseMain();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CATALOGO WHERE BID='" + Bid(2) + "'"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + Inv(3) + "'"), "1");
    EXPECT_EQ(Scalar("SELECT UNKLNK FROM POSSEDUTO WHERE INV='" + Inv(3) + "'"), "99");
    // The records around it are loaded.
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM CATALOGO WHERE BID IN ('" + Bid(1) + "','" + Bid(3) + "')"),
        "2");
    EXPECT_NE(test::ReadBytes(base + ".LOG").find("\"" + Inv(3) + "\""), std::string::npos);
}

TEST_F(RecordLoaderFaultsTest, AChainFatherRejectedLeavesNoChildrenOrHoldingsBehind) {
    const std::string base = m_dir.file("CHAIN");
    ArchiveWriter w;
    ArchiveRecord father;
    father.tags = {{1, Bid(1)}, {5, "Opera senza posseduto"}, {3, "1970"}};
    const std::int32_t f = w.AddRecord(father);
    for (int c = 2; c <= 3; ++c) {
        ArchiveRecord child;
        child.father = f;
        child.tags = {{1, Bid(c)}, {5, "Volume " + std::to_string(c)}};
        w.AddRecord(child);
        w.AddHoldings(Bid(c), {Bid(c), Inv(c), "NAR " + std::to_string(c), "BIB"});
    }
    w.Write(base);
    Db();
    DbOptions().TestRecords = "POSSEDUTO";
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "");
    ASSERT_EQ(report.Rejections.size(), 1u);
    EXPECT_EQ(report.Rejections[0].second, "Mancanza di posseduto");
    EXPECT_EQ(report.StartRec, 4);
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 0);
    EXPECT_EQ(Rows("VOLUMI"), 0);
    EXPECT_EQ(Rows("POSSEDUTO"), 0);
}

TEST_F(RecordLoaderFaultsTest, AChainWhoseChildrenAreKnownUpdatesTheirFatherAndLinksThem) {
    const std::string base = m_dir.file("CHAIN");
    ArchiveWriter w;
    ArchiveRecord father;
    father.tags = {{1, Bid(7)}, {5, "Opera nota"}, {3, "1970"}};
    const std::int32_t f = w.AddRecord(father);
    ArchiveRecord child;
    child.father = f;
    child.tags = {{1, Bid(8)}, {5, "Volume noto"}};
    w.AddRecord(child);
    w.AddHoldings(Bid(8), {Bid(8), Inv(8), "NAR 8", "BIB"});
    w.Write(base);
    // The catalogue has the work and its volume, whose copy is the archive's.
    CloseMain();
    {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("INSERT INTO CATALOGO (TITOLO, BID) VALUES ('Opera vecchia', 'VECCHIO')");
        db->Execute("INSERT INTO VOLUMI (TITOLO, UNKLNK) VALUES ('Volume vecchio', 1)");
        db->Close();
    }
    AddHoldingsRow(Inv(8), 1, "VOLUMI");
    Db();
    DbOptions().TestRecords = "POSSEDUTO";
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "");
    EXPECT_TRUE(report.Rejections.empty()) << report.Rejections[0].second;
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 1);
    EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE UNK=1"), "Opera nota");
    EXPECT_EQ(Rows("VOLUMI"), 1);
    EXPECT_EQ(Scalar("SELECT TITOLO FROM VOLUMI WHERE UNK=1"), "Volume noto");
    EXPECT_EQ(Rows("POSSEDUTO"), 1);
}

// A check that fails with an error every time it runs.
class FailingCheckHost : public test::RecordingHost {
public:
    int calls = 0;
    int CheckField(DbObj&, const std::string&, MaskCollection& mask, std::int16_t index, bool, bool,
                   std::string&) override {
        for (const MaskFieldRef& f : mask)
            if (f->Index == index && f->Fieldname == "AUTORE") {
                ++calls;
                vb::Raise(3260, "CheckField", "Tabella AUTORI bloccata da un altro utente");
            }
        return 0;
    }
};

TEST_F(RecordLoaderFaultsTest, AStepThatKeepsFailingIsTriedABoundedNumberOfTimesThenRejected) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 2);
    FailingCheckHost host;
    RecordLoadReport report = Load(Procedure(base), false, 1, &host);
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.StartRec, 8);
    // Every titled record with an author: three tries each, then its rejection.
    const int withAuthor = 4;
    EXPECT_EQ(host.calls, 3 * withAuthor);
    int failed = 0;
    for (const auto& [record, reason] : report.Rejections)
        if (reason.find("Campo Autore: Tabella AUTORI bloccata") == 0) ++failed;
    EXPECT_EQ(failed, withAuthor);
    CloseMain();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CATALOGO WHERE AUTORE<>''"), "0");
}

TEST_F(RecordLoaderFaultsTest,
       IdentityThroughHoldingsFindsAnUnknownCopysRecordByItsStandardNumber) {
    const std::string base = m_dir.file("ISBN");
    ArchiveWriter w;
    ArchiveRecord r;
    r.tags = {{1, Bid(1)}, {5, "Titolo nuovo"}, {28, "88-06-12345"}};
    w.AddRecord(r);
    w.AddHoldings(Bid(1), {Bid(1), Inv(1), "NAR 1", "BIB"});
    ArchiveRecord other;
    other.tags = {{1, Bid(2)}, {5, "Senza copie note"}, {28, "88-00-00000"}};
    w.AddRecord(other);
    w.Write(base);
    CloseMain();
    {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("INSERT INTO CATALOGO (TITOLO, ISBN) VALUES ('Titolo vecchio', '88-06-12345')");
        db->Close();
    }
    Db();
    DbOptions().TestRecords = "POSSEDUTO";
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "");
    ASSERT_EQ(report.Rejections.size(), 1u);
    EXPECT_EQ(report.Rejections[0].second, "Opera singola senza posseduto");
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 1);
    EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE UNK=1"), "Titolo nuovo");
    EXPECT_EQ(Scalar("SELECT MAINUNK FROM POSSEDUTO WHERE INV='" + Inv(1) + "'"), "1");
}

} // namespace
} // namespace kora
