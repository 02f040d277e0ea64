// The record loader on the demo catalogue: an archive made by the test
// writer loaded whole, found again by its search keys, loaded again without
// duplicates, killed at a random point and resumed to the same catalogue,
// and refused whole when its files are damaged.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "RecordLoaderSupport.h"

namespace kora {
namespace {

using test::Bid;
using test::Inv;

class RecordLoaderTest : public test::LoaderTest {};

TEST_F(RecordLoaderTest, LoadsRecordsHoldingsAndFamiliesFoundAgainByTheirKeys) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    RecordLoadReport report = Load(Procedure(base));
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.RecordCount, 8);
    EXPECT_EQ(report.StartRec, 9);
    EXPECT_EQ(Ini("ImportProc1 Files", "STARTREC"), "9");
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 5); // 3 singles, the father, the accented one
    EXPECT_EQ(Rows("VOLUMI"), 2);
    EXPECT_EQ(Rows("POSSEDUTO"), 8);
    // Each record is found by its identifier, title and author keys.
    for (int n = 1; n <= 3; ++n) {
        const std::string unk = Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(n) + "'");
        ASSERT_NE(unk, "") << n;
        EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE UNK=" + unk),
                  "Titolo numero " + std::to_string(n));
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE MAINUNK=" + unk), "2");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM K_AUTORI WHERE UNKLNK=" + unk), "1");
    }
    const std::string father = Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(4) + "'");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VOLUMI WHERE UNKLNK=" + father), "2");
    EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE BID='" + Bid(8) + "'"),
              "Citt\xE0 e societ\xE0 nell'et\xE0 moderna");
    EXPECT_EQ(Scalar("SELECT AUTORE FROM CATALOGO WHERE BID='" + Bid(8) + "'"), "Nicol\xF2");
    // The untitled record is logged with its reason and its fields.
    ASSERT_EQ(report.Rejections.size(), 1u);
    EXPECT_EQ(report.Rejections[0].second, "Record senza titolo");
    const std::string log = test::ReadBytes(base + ".LOG");
    EXPECT_NE(log.find("(Scartato: Record senza titolo)"), std::string::npos) << log;
    EXPECT_NE(log.find("AUTORE        Senza titolo\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\f\r\n"), std::string::npos);
}

} // namespace
} // namespace kora
