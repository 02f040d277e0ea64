/*
 * Checks how a long text is kept as numbered properties (General1, General2 and so on) of at most
 * 2048 characters each, on a database, a table or a query. SetDbProperty splits and writes,
 * GetDbProperty joins the pieces again from number 1 upwards. Most tests reopen the scratch
 * database between the two, so that the answer comes from the file and not from objects still in
 * memory. The last two make the write fail and expect the previous value back.
 */
#include "data/definition/StoredProperties.h"
#include "DefinitionTestSupport.h"
#include "platform/dao/Connection.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

using test::RaisedBy;

// A text of n characters with accented letters, so that the 1252 bytes
// must survive the trip through the file.
std::string LongText(std::size_t n) {
    const std::string pattern = vb::Ansi("Città/perché=àèìòù#") + "0123456789";
    std::string text;
    while (text.size() < n)
        text += pattern;
    // The last repetition of the pattern usually overshoots, so the text is cut to exactly n.
    text.resize(n);
    return text;
}

// Counts the stored pieces whose name begins with the given one, ignoring case. The name has to be
// longer than the prefix, so a property called just "General" is not a piece. Refresh comes first
// so that the count reflects what is stored now.
int Chunks(dao::Properties& properties, const std::string& name) {
    properties.Refresh();
    int count = 0;
    for (const dao::PropertyPtr& p : properties)
        if (vb::UCase(p->Name()).starts_with(vb::UCase(name)) && p->Name().size() > name.size())
            ++count;
    return count;
}

class StoredPropertiesTest : public test::DefinitionTest {
protected:
    test::ScratchDatabase scratch;
};

TEST_F(StoredPropertiesTest, LongValuesRoundTripInChunks) {
    const struct {
        std::size_t length;
        int chunks;
    } cases[] = {{1, 1}, {2047, 1}, {2048, 1}, {2049, 2}, {5000, 3}, {2048 * 5 + 7, 6}};
    for (const auto& c : cases) {
        const std::string text = LongText(c.length);
        SetDbProperty(scratch.db, "General", text);
        scratch.Reopen();
        EXPECT_EQ(GetDbProperty(scratch.db, "General"), text) << c.length;
        EXPECT_EQ(Chunks(scratch.db->Properties(), "General"), c.chunks) << c.length;
        EXPECT_EQ(scratch.db->Properties("General1")->Type(), dao::dbText);
    }
    // Looks at one piece directly, with the value left by the last case: the second piece holds
    // the characters from offset 2048 to 4095.
    EXPECT_EQ(scratch.db->Properties("General2")->Value().ToString(),
              LongText(2048 * 5 + 7).substr(2048, 2048));
}

TEST_F(StoredPropertiesTest, AShorterValueLeavesNoOldChunk) {
    SetDbProperty(scratch.db, "Isbd", LongText(9000));
    // 9000 characters took five pieces and 100 take one. Pieces 2 to 5 must be deleted, or reading
    // would join them to the new text.
    SetDbProperty(scratch.db, "Isbd", LongText(100));
    scratch.Reopen();
    EXPECT_EQ(Chunks(scratch.db->Properties(), "Isbd"), 1);
    EXPECT_EQ(GetDbProperty(scratch.db, "Isbd"), LongText(100));
    // An empty value is stored as no piece at all, which reads back the same as a property that
    // was not set.
    SetDbProperty(scratch.db, "Isbd", "");
    EXPECT_EQ(Chunks(scratch.db->Properties(), "Isbd"), 0);
    EXPECT_EQ(GetDbProperty(scratch.db, "Isbd"), "");
}

TEST_F(StoredPropertiesTest, ReadingStopsAtTheFirstMissingChunk) {
    dao::Properties& properties = scratch.db->Properties();
    properties.Append(scratch.db->CreateProperty("Queries1", dao::dbText, vb::Variant("uno")));
    // With no Queries2 the reader ends after the first piece, and "tre" is not reached.
    properties.Append(scratch.db->CreateProperty("Queries3", dao::dbText, vb::Variant("tre")));
    EXPECT_EQ(GetDbProperty(scratch.db, "Queries"), "uno");
    EXPECT_EQ(GetDbProperty(scratch.db, "queries"), "uno");
    EXPECT_EQ(GetDbProperty(scratch.db, "Nothing"), "");
}

TEST_F(StoredPropertiesTest, TablesAndQueriesHoldThemToo) {
    auto table = scratch.MakeTable("LIBRI", {{"TITOLO", dao::dbText, 200}});
    scratch.db->CreateQueryDef("ELENCO", "SELECT * FROM LIBRI");
    const std::string mask = LongText(4100);
    SetDbProperty(table, "MaskFields", mask);
    SetDbProperty(scratch.db->QueryDefs("ELENCO"), "ListFields", "TITOLO#40#");
    scratch.Reopen();
    EXPECT_EQ(GetDbProperty(scratch.db->TableDefs("LIBRI"), "maskfields"), mask);
    EXPECT_EQ(GetDbProperty(scratch.db->QueryDefs("ELENCO"), "ListFields"), "TITOLO#40#");
    // The same name on the table does not show through on the database: each holder has its own
    // properties.
    EXPECT_EQ(GetDbProperty(scratch.db, "MaskFields"), "");
}

TEST_F(StoredPropertiesTest, AbsentHolderDoesNothing) {
    EXPECT_EQ(GetDbProperty(dao::TableDefPtr(), "MaskFields"), "");
    // Null holders are passed over without an error, in writing as in reading.
    SetDbProperty(dao::TableDefPtr(), "MaskFields", "x");
    SetDbProperty(dao::DatabasePtr(), "General", "x");
    SetDbProperty(dao::QueryDefPtr(), "General", "x");
}

TEST_F(StoredPropertiesTest, AFailureHalfWayLeavesTheOldValueWhole) {
    const std::string before = LongText(3000);
    SetDbProperty(scratch.db, "General", before);
    // The third chunk cannot be written: the first two must not change either.
    scratch.db->Conn().Exec(
        "CREATE TEMP TRIGGER NoThirdChunk BEFORE INSERT ON MSysProperties "
        "WHEN NEW.Name = 'General3' BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    // LongText(5000) begins with the same characters as the old value. Dropping 7 shifts the text,
    // so pieces 1 and 2 really differ and a partial write would be noticed. The new length is 4993
    // + 3 = 4996, still three pieces.
    EXPECT_THROW(SetDbProperty(scratch.db, "General", LongText(5000).substr(7) + "xyz"),
                 std::exception);
    // Read first on the same connection, then again after reopening, to show that neither the
    // session nor the file kept the new pieces.
    EXPECT_EQ(GetDbProperty(scratch.db, "General"), before);
    scratch.Reopen();
    EXPECT_EQ(GetDbProperty(scratch.db, "General"), before);
    EXPECT_EQ(Chunks(scratch.db->Properties(), "General"), 2);
}

TEST_F(StoredPropertiesTest, ReadOnlyDatabaseKeepsTheOldValue) {
    const std::string before = LongText(3000);
    SetDbProperty(scratch.db, "General", before);
    scratch.Reopen(true);
    const vb::Error e = RaisedBy([&] { SetDbProperty(scratch.db, "General", LongText(10)); });
    // 3027 is the DAO error for a database or object that is read-only.
    EXPECT_EQ(e.Number(), 3027);
    scratch.Reopen();
    EXPECT_EQ(GetDbProperty(scratch.db, "General"), before);
}

} // namespace
} // namespace kora
