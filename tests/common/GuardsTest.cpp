// The guards release on the error path what the success path releases: a
// transaction is rolled back unless committed, recordsets and file numbers
// are closed, and an ignored clean-up step leaves the pending error alone.

#include "common/FileAccess.h"
#include "common/FileNumberHolder.h"
#include "common/IgnoreErrors.h"
#include "common/RecordsetHolder.h"
#include "common/TransactionGuard.h"
#include "platform/vb/Err.h"
#include "support/DaoTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kora {
namespace {

using test::FieldSpec;

// Each test gets its own scratch database with an empty LIBRI table. The error object is shared by
// the process, so it is cleared on both sides of a test.
class GuardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vb::Err().Clear();
        test::MakeTable(m_scratch.db, "LIBRI", {FieldSpec{"TITOLO", dao::dbText, 40}});
    }
    void TearDown() override { vb::Err().Clear(); }

    long Count() {
        // The holder closes the snapshot on return, so counting leaves no recordset open between
        // the steps of a test.
        RecordsetHolder rs(
            m_scratch.db->OpenRecordset("SELECT COUNT(*) AS N FROM LIBRI", dao::dbOpenSnapshot));
        return static_cast<long>(rs->Value("N").ToDouble());
    }
    void Insert(const char* title) {
        // The title goes into the SQL text as it stands, so the tests pass plain words without an
        // apostrophe.
        m_scratch.db->Execute(std::string("INSERT INTO LIBRI (TITOLO) VALUES ('") + title + "')");
    }

    test::ScratchDatabase m_scratch;
};

TEST_F(GuardsTest, TransactionIsRolledBackUnlessCommitted) {
    try {
        // The guard lives inside the try block, so unwinding destroys it before the handler runs
        // and the count below already sees the rollback.
        TransactionGuard trans(m_scratch.ws);
        Insert("Lost");
        throw std::runtime_error("failure half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Count(), 0) << "an error leaving the scope rolls back";
    EXPECT_EQ(m_scratch.ws->TransactionDepth(), 0);

    {
        TransactionGuard trans(m_scratch.ws);
        Insert("Kept");
        // Commit makes the guard inactive, so its destructor has nothing left to undo and the row
        // survives the scope.
        trans.Commit();
        EXPECT_FALSE(trans.Active());
    }
    EXPECT_EQ(Count(), 1);

    TransactionGuard late;
    EXPECT_FALSE(late.Active()) << "without a workspace nothing is begun";
    late.Begin(m_scratch.ws);
    Insert("Undone");
    late.Rollback();
    late.Rollback(); // a second rollback is harmless
    // Still 1, the row committed above: "Undone" is gone and the second Rollback took nothing
    // further with it.
    EXPECT_EQ(Count(), 1);
}

TEST_F(GuardsTest, RecordsetIsClosedOnScopeExitUnlessReleased) {
    dao::RecordsetPtr seen;
    {
        RecordsetHolder rs(m_scratch.db->OpenRecordset("LIBRI", dao::dbOpenTable));
        // A second pointer keeps the recordset object alive after the holder has gone, so its
        // state can still be asked.
        seen = rs.Get();
        EXPECT_TRUE(seen->IsOpen());
    }
    EXPECT_FALSE(seen->IsOpen());

    dao::RecordsetPtr kept;
    {
        RecordsetHolder rs(m_scratch.db->OpenRecordset("LIBRI", dao::dbOpenTable));
        // Release passes on the duty to close: the holder is empty afterwards and the test must
        // call Close itself.
        kept = rs.Release();
        EXPECT_FALSE(rs);
    }
    EXPECT_TRUE(kept->IsOpen());
    kept->Close();

    RecordsetHolder reused(m_scratch.db->OpenRecordset("LIBRI", dao::dbOpenTable));
    dao::RecordsetPtr first = reused.Get();
    reused = m_scratch.db->OpenRecordset("LIBRI", dao::dbOpenTable);
    EXPECT_FALSE(first->IsOpen()) << "assigning closes the one held before";
}

TEST_F(GuardsTest, FileNumberIsClosedOnScopeExit) {
    const std::string path = m_scratch.dir.file("righe.txt");
    std::int16_t number = 0;
    {
        FileNumberHolder file;
        std::int16_t length = 0;
        // Number() gives File_Open the holder's own variable to fill, so the holder owns the
        // number from the moment the open succeeds.
        ASSERT_EQ(File_Open(path, fileflag::Write | fileflag::MayCreate | fileflag::Text, 0, length,
                            file.Number()),
                  0);
        // The plain value is copied out because the holder no longer exists when the number is
        // looked up after the scope.
        number = file;
        ASSERT_NE(FileOfNumber(number), nullptr);
        EXPECT_TRUE(FilePrintLine(file, "riga"));
    }
    EXPECT_EQ(FileOfNumber(number), nullptr);
}

TEST(IgnoreErrorsTest, AFailingStepLeavesThePendingErrorAsItWas) {
    vb::Err().SetNumber(3260);
    vb::Err().SetSource("Caller");
    // False means the step failed. The error 53 raised inside is discarded, and both number and
    // source return to the values set before.
    EXPECT_FALSE(IgnoreErrors([] { vb::Err().Raise(53, "CleanUp"); }));
    EXPECT_EQ(vb::Err().Number(), 3260);
    EXPECT_EQ(vb::Err().Source(), "Caller");
    // Ordinary C++ exceptions are swallowed too, not just errors raised through Err.
    EXPECT_FALSE(IgnoreErrors([] { throw std::runtime_error("not a runtime error"); }));
    EXPECT_EQ(vb::Err().Number(), 3260);
    int ran = 0;
    EXPECT_TRUE(IgnoreErrors([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    // This test has no fixture to clear the shared error object, so it does so itself.
    vb::Err().Clear();
}

} // namespace
} // namespace kora
