/*
 * Tests the database helpers against a real file: moving and seeking in recordsets, reading fields
 * without Null, checking typed text, storing long values in chunks, and compacting or repairing
 * the database. The fixture builds a table LIBRI with five rows in a scratch folder, and the tests
 * work on that file through m_db. Compaction needs the database closed, so those tests close it
 * first and open it again to look at the result. Some start child processes to act as another
 * station or as a run that is killed half-way.
 */
#include "common/FieldUtilities.h"

#include "TestSupport.h"
#include "common/FileAccess.h"
#include "platform/dao/Dao.h"
#include "support/ScopedEnv.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kora;

// Holds one open database per test. UNK runs from 10 to 50 in tens, titles from T1 to T5, and row
// 30 has no note, so it supplies the Null case. TITOLO is ten characters wide, which the cutting
// tests rely on.
class FieldUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Temporary work goes to the scratch folder too, where leftovers of a compaction can be
        // found by listing one folder.
        m_tmp.emplace("TMPDIR", m_dir.file(""));
        m_path = m_dir.file("CATALOGO.MDB");
        m_db = dao::engine().CreateDatabase(m_path);
        auto table = m_db->CreateTableDef("LIBRI");
        table->Fields().Append(table->CreateField("UNK", dao::dbLong));
        table->Fields().Append(table->CreateField("TITOLO", dao::dbText, 10));
        table->Fields().Append(table->CreateField("NOTE", dao::dbMemo));
        auto primary = table->CreateIndex("PRIMARY");
        primary->Fields().Append(primary->CreateField("UNK"));
        primary->SetPrimary(true);
        table->Indexes().Append(primary);
        // A second index, not primary, used to check that a seek puts the previous index back.
        auto titles = table->CreateIndex("TITOLO");
        titles->Fields().Append(titles->CreateField("TITOLO"));
        table->Indexes().Append(titles);
        m_db->TableDefs().Append(table);
        auto rs = m_db->OpenRecordset("LIBRI", dao::dbOpenTable);
        for (int i = 1; i <= 5; ++i) {
            rs->AddNew();
            rs->SetValue("UNK", i * 10);
            rs->SetValue("TITOLO", "T" + std::to_string(i));
            if (i != 3) rs->SetValue("NOTE", "nota " + std::to_string(i));
            rs->Update();
        }
        rs->Close();
    }
    void TearDown() override {
        // Some tests leave the database closed, so it is closed here only if still open. TMPDIR is
        // restored last.
        if (m_db && m_db->IsOpen()) m_db->Close();
        m_tmp.reset();
    }
    // Each call opens a fresh recordset ordered by UNK, so a test can count or move without
    // disturbing another one.
    dao::RecordsetPtr Table() {
        auto rs = m_db->OpenRecordset("LIBRI", dao::dbOpenTable);
        rs->SetIndex("PRIMARY");
        return rs;
    }
    kora::test::ScratchDir m_dir;
    std::optional<kora::test::ScopedEnv> m_tmp;
    std::string m_path;
    dao::DatabasePtr m_db;
};

TEST_F(FieldUtilitiesTest, EmptyTable) {
    EXPECT_EQ(EmptyTable(m_db, "NOSUCHTABLE"), -1);
    // The closing bracket would end the quoted name and start a second statement. The answer -1
    // and the five rows still present show that nothing was deleted.
    EXPECT_EQ(EmptyTable(m_db, "LIBRI]; DELETE FROM [LIBRI"), -1);
    EXPECT_EQ(Table()->RecordCount(), 5);
    EXPECT_EQ(EmptyTable(m_db, "LIBRI"), 0);
    EXPECT_EQ(Table()->RecordCount(), 0);
}

TEST_F(FieldUtilitiesTest, StepInsideAndBookmarks) {
    auto rs = Table();
    rs->MoveFirst();
    rs->MoveNext();
    // RsStepInside returns false when a record can be stood on and true when the recordset is
    // empty. From before the first row it moves to 10, from behind the last to 50.
    EXPECT_FALSE(RsStepInside(rs));
    EXPECT_EQ(rs->Value("UNK").ToLong(), 20) << "a recordset on a record does not move";
    // Taken while standing on 20 and used below from other positions.
    vb::Variant second = rs->Bookmark();
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_FALSE(RsStepInside(rs));
    EXPECT_EQ(rs->Value("UNK").ToLong(), 10);
    rs->MoveLast();
    rs->MoveNext();
    EXPECT_FALSE(RsStepInside(rs));
    EXPECT_EQ(rs->Value("UNK").ToLong(), 50);

    EXPECT_EQ(GotoBookmark(rs, second), 0);
    EXPECT_EQ(rs->Value("UNK").ToLong(), 20);
    rs->MoveFirst();
    EXPECT_EQ(BookmarkValid(rs, second), 0);
    EXPECT_EQ(rs->Value("UNK").ToLong(), 10) << "BookmarkValid leaves the position alone";
    // Row 10 is deleted and there is nothing before it, so the step goes forward to 20.
    EXPECT_EQ(DeleteAndStep(rs), 0) << "delete the first record, stand on the new first";
    EXPECT_EQ(rs->Value("UNK").ToLong(), 20);

    EmptyTable(m_db, "LIBRI");
    EXPECT_TRUE(RsStepInside(Table()));
}

TEST_F(FieldUtilitiesTest, IndexSeekKeys) {
    auto rs = Table();
    rs->MoveFirst();
    struct Case {
        const char* index;
        int key;
        const char* op;
        int result;
        int standsOn;
    } cases[] = {
        {"PRIMARY", 30, "=", 0, 30}, {"PRIMARY", 35, "=", -1, 30}, {"PRIMARY", 99, "*", 0, 50},
        {"PRIMARY", 35, "*", 0, 40}, {"PRIMARY", 35, "<", 0, 30},  {"", 20, "=", 0, 20},
    };
    // The rows share one recordset and run in order. An exact seek for 35 fails with -1 and stays
    // on 30, where the first row left it. With "*" the next higher key is taken, so 35 gives 40,
    // and 99 ends on the last row, 50. With "<" 35 gives 30.
    for (const auto& c : cases) {
        // The index name is passed as a variable because an empty one is filled in: the last row
        // comes back as PRIMARY.
        std::string index = c.index;
        std::string op = c.op;
        EXPECT_EQ(IndexSeekKeys(rs, index, {vb::Variant(c.key)}, op), c.result) << c.key << c.op;
        EXPECT_EQ(rs->Value("UNK").ToLong(), c.standsOn) << c.key << c.op;
        EXPECT_EQ(index, "PRIMARY");
    }
    std::string index = "TITOLO";
    std::string op = "=";
    EXPECT_EQ(IndexSeekKeys(rs, index, {vb::Variant("T4")}, op), 0);
    EXPECT_EQ(rs->Value("UNK").ToLong(), 40);
    EXPECT_EQ(rs->Index(), "PRIMARY") << "the previous index is put back";
    EXPECT_EQ(LookupFieldText(m_db, "LIBRI", "PRIMARY", {vb::Variant(20)}, "TITOLO"), "T2");
    // A missing key and a missing table both give an empty text, so a caller cannot tell them
    // apart.
    EXPECT_EQ(LookupFieldText(m_db, "LIBRI", "PRIMARY", {vb::Variant(21)}, "TITOLO"), "");
    EXPECT_EQ(LookupFieldText(m_db, "NOSUCH", "PRIMARY", {vb::Variant(21)}, "TITOLO"), "");
}

TEST_F(FieldUtilitiesTest, FieldValuesWithoutNull) {
    auto rs = Table();
    std::string index = "PRIMARY";
    std::string op = "=";
    // Goes to row 30, the one whose NOTE is Null.
    IndexSeekKeys(rs, index, {vb::Variant(30)}, op);
    EXPECT_EQ(FieldText(rs->Fields("NOTE")), "") << "Null";
    EXPECT_EQ(FieldText(rs->Fields("TITOLO")), "T3");
    EXPECT_EQ(FieldLong(rs->Fields("UNK")), 30);
    // "T3" is no number and gives 0 instead of an error, the same value as a real zero.
    EXPECT_EQ(FieldInteger(rs->Fields("TITOLO")), 0) << "not convertible";
    EXPECT_DOUBLE_EQ(FieldDouble(rs->Fields("NOTE")), 0);
    EXPECT_EQ(FieldText(nullptr), "");
    // TITOLO holds ten characters, so thirteen are cut to ten. The memo field has no such limit
    // and keeps them all.
    EXPECT_EQ(FitToField(rs->Fields("TITOLO"), "0123456789ABC"), "0123456789");
    EXPECT_EQ(FitToField(rs->Fields("NOTE"), "0123456789ABC"), "0123456789ABC");
    rs->Edit();
    // Fifteen characters go in and ten are kept, including the blank after "titolo". The field
    // refuses longer text, so the helper cuts before it assigns.
    EXPECT_EQ(SetFieldText(rs->Fields("TITOLO"), "Un titolo lungo"), 0);
    rs->Update();
    EXPECT_EQ(LookupFieldText(m_db, "LIBRI", "PRIMARY", {vb::Variant(30)}, "TITOLO"), "Un titolo ");
}

// The answers are 0 for accepted, 1 for a required value that is missing, 2 for a value that
// differs from the comparison and -1 for text that does not fit the type. An accepted value is
// rewritten in normal form: "si" becomes -1, 5/3/2003 becomes 05/03/2003. A refused one stays as
// typed.
TEST_F(FieldUtilitiesTest, CheckFieldValue) {
    struct Case {
        const char* value;
        const char* compareWith;
        int type;
        bool required;
        bool compare;
        int result;
        const char* normalised;
    } cases[] = {
        {" n ", "", dao::dbBoolean, false, false, 0, "0"},
        {"si", "", dao::dbBoolean, false, false, 0, "-1"},
        {"12.5", "", dao::dbDouble, false, false, -1, "12.5"},
        {"", "", dao::dbText, true, false, 1, ""},
        {"", "", dao::dbText, false, false, 0, ""},
        {"", "", dao::dbBoolean, false, false, 0, "0"},
        {"", "", dao::dbBoolean, true, false, 1, ""},
        {"", "", dao::dbLong, false, false, 0, ""},
        {"", "", dao::dbDate, false, false, 0, ""},
        {"12", "13", dao::dbInteger, false, true, 2, "12"},
        {"12", "012", dao::dbInteger, false, true, 0, "12"},
        {"12", "", dao::dbInteger, false, true, 0, "12"},
        {"12", "x", dao::dbInteger, false, true, -1, "12"},
        {"rossi", "ROSSI ", dao::dbText, false, true, 0, "ROSSI"},
        {"31/02/2003", "", dao::dbDate, false, false, -1, "31/02/2003"},
        {"5/3/2003", "", dao::dbDate, false, false, 0, "05/03/2003"},
    };
    for (const auto& c : cases) {
        std::string value = c.value;
        std::string compareWith = c.compareWith;
        // Comparison follows the type: 12 equals 012 as a number, and rossi equals "ROSSI " as
        // text. An empty comparison value is accepted, but one that is no number gives -1.
        EXPECT_EQ(CheckFieldValue(value, compareWith, c.type, c.required, c.compare), c.result)
            << c.value;
        EXPECT_EQ(value, c.normalised) << c.value;
    }
    // Returns the offending text itself, and an empty text when the value is fine.
    EXPECT_EQ(InvalidValueText("12.5", dao::dbLong), "12.5");
    EXPECT_EQ(InvalidValueText("12", dao::dbLong), "");
}

// The declared size matters for type 10 alone: 30 gives 30 bytes, while 0 is counted as 20 bytes
// with no display width. The other types in the table have fixed figures.
TEST_F(FieldUtilitiesTest, TypeSizes) {
    struct Case {
        int type;
        int size;
        int bytes;
        int width;
        int typeClass;
    } cases[] = {{1, 0, 1, 1, 3},   {2, 0, 1, 1, 3},     {3, 0, 2, 6, 4},  {4, 0, 4, 11, 4},
                 {5, 0, 8, 22, 4},  {6, 0, 4, 13, 4},    {7, 0, 8, 22, 4}, {8, 0, 8, 10, 3},
                 {10, 0, 20, 0, 3}, {10, 30, 30, 30, 3}, {12, 0, 0, 0, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(TypeByteSize(c.type, c.size), c.bytes) << c.type;
        EXPECT_EQ(TypeDisplayWidth(c.type, c.size), c.width) << c.type;
        EXPECT_EQ(FieldTypeClass(c.type), c.typeClass) << c.type;
    }
}

TEST_F(FieldUtilitiesTest, LongFieldsToAndFromFiles) {
    std::string content;
    // Makes 26,390 bytes, so the copy is tested on far more than one short line.
    for (int i = 0; i < 2500; ++i)
        content += "riga " + std::to_string(i) + "\r\n";
    std::ofstream(m_dir.file("in.txt"), std::ios::binary) << content;
    auto rs = Table();
    rs->MoveFirst();
    rs->Edit();
    // Removes "nota 1" first, so the file's bytes are all the field should hold afterwards.
    rs->SetValue("NOTE", "");
    EXPECT_EQ(FileToField(m_dir.file("in.txt"), rs->Fields("NOTE")), 0);
    rs->Update();
    rs->MoveFirst();
    EXPECT_EQ(MemoText(rs->Fields("NOTE")), content);
    EXPECT_EQ(FieldToNewFile(m_dir.file("out.txt"), rs->Fields("NOTE")), 0);
    std::ifstream in(m_dir.file("out.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    EXPECT_EQ(FileToField(m_dir.file("missing.txt"), rs->Fields("NOTE")), -1);
}

// Writes 2400 values of mixed types into one memo field and reads them back in the same order. The
// stored data does not say what type comes next, so the reader must ask in exactly the order of
// writing.
TEST_F(FieldUtilitiesTest, ChunkValuesRoundTrip) {
    auto rs = Table();
    rs->MoveFirst();
    rs->Edit();
    rs->SetValue("NOTE", "");
    ChunkWriter writer;
    ASSERT_EQ(ChunkWriterInit(writer, rs->Fields("NOTE")), 0);
    std::vector<vb::Variant> values;
    for (int i = 0; i < 600; ++i) {
        values.push_back(vb::Variant(static_cast<std::int16_t>(i)));
        values.push_back(vb::Variant(i * 100000));
        values.push_back(vb::Variant(i + 0.25));
        values.push_back(vb::Variant("abc"));
    }
    for (const auto& v : values)
        ASSERT_EQ(ChunkAppendValue(writer, v), 0);
    // Null is refused, and since all the values read back correctly afterwards, the refusal leaves
    // nothing in the data.
    EXPECT_EQ(ChunkAppendValue(writer, vb::Variant::Null()), -1);
    EXPECT_GT(writer.count, 0) << "full chunks were written on the way";
    // Writes the last, partly filled chunk. Without it the final values would stay in memory and
    // be missing after Update.
    ASSERT_EQ(FlushChunk(writer), 0);
    rs->Update();
    rs->MoveFirst();
    ChunkWriter reader;
    ChunkWriterInit(reader, rs->Fields("NOTE"));
    // Loads the first chunk; the later ones are fetched while values are read.
    ASSERT_EQ(ChunkRead(reader, 0), 0);
    for (const auto& expected : values) {
        // The variable passed in tells the reader what to expect. For a string its length counts,
        // so "xxx" stands in for the three characters of "abc".
        vb::Variant value = expected.IsString() ? vb::Variant("xxx") : expected;
        ASSERT_EQ(ChunkReadValue(reader, value), 0);
        ASSERT_TRUE(value.SameAs(expected)) << expected.ToString();
    }
    vb::Variant beyond(static_cast<std::int16_t>(0));
    // Reading past the last value answers -1 instead of inventing one.
    EXPECT_EQ(ChunkReadValue(reader, beyond), -1);

    // A writer whose set-up failed answers -1 from then on.
    ChunkWriter orphan;
    EXPECT_EQ(ChunkWriterInit(orphan, nullptr), -1);
    EXPECT_EQ(ChunkAppendValue(orphan, vb::Variant(std::string(5000, 'x'))), -1);
    EXPECT_EQ(FlushChunk(orphan), -1);
    EXPECT_EQ(ChunkRead(orphan, 0), -1);
    ChunkWriter empty;
    vb::Variant number(static_cast<std::int32_t>(0));
    // A writer that was never set up has no data, so reading from it fails in the same way.
    EXPECT_EQ(ChunkReadValue(empty, number), -1);
    EXPECT_EQ(MemoText(nullptr), "");
    EXPECT_EQ(SetFieldText(nullptr, "x"), -1);
}

TEST_F(FieldUtilitiesTest, FreeTickKeyIsNotInTheIndex) {
    auto rs = Table();
    // The key must be non-zero and still free in the current index, which the seek below confirms.
    std::int32_t tick = FreeTickKey(rs);
    EXPECT_NE(tick, 0);
    rs->Seek("=", {vb::Variant(tick)});
    EXPECT_TRUE(rs->NoMatch());
}

TEST_F(FieldUtilitiesTest, CompactionReplacesTheDatabaseOnlyWhenItsCopyIsWhole) {
    // Compaction refuses a database that is open, so the fixture's own connection has to go first.
    m_db->Close();
    // Other stations keep their access to the compacted database.
    const auto shared = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                        std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                        std::filesystem::perms::others_read;
    std::filesystem::permissions(m_path, shared);
    EXPECT_EQ(CompactInPlace(m_path), 0);
    // The compacted copy takes the place of the old file, so it must take over its permissions as
    // well; otherwise other users could lose their access.
    EXPECT_EQ(std::filesystem::status(m_path).permissions(), shared);
    m_db = dao::engine().OpenDatabase(m_path);
    EXPECT_EQ(Table()->RecordCount(), 5);
    m_db->Close();
    // Allows the database, its lock file and folders here. The loop after the broken file then
    // shows that no folder is left either.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_TRUE(entry.path().filename() == "CATALOGO.MDB" ||
                    entry.path().filename() == "CATALOGO.LDB" || entry.is_directory())
            << "left behind: " << entry.path();

    // A file that cannot be compacted stays exactly as it was.
    std::string broken = m_dir.file("ROTTO.MDB");
    std::ofstream(broken, std::ios::binary) << "not a database at all";
    EXPECT_EQ(CompactInPlace(broken), -1);
    std::ifstream in(broken, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database at all");
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_FALSE(entry.is_directory()) << "left behind: " << entry.path();
    // A missing file is an error, and no empty database may be created in its place.
    EXPECT_EQ(CompactInPlace(m_dir.file("MISSING.MDB")), -1);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("MISSING.MDB")));
}

TEST_F(FieldUtilitiesTest, AKilledCompactionsCopyIsRemovedByTheNextRun) {
    m_db->Close();
    // Through this pipe the child reports that it is in the middle of a compaction, so the parent
    // does not have to guess with a delay.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The callback runs during the copy. It sends one byte and then blocks, which keeps the
        // partial copy on disk until the kill.
        dao::engine().SetCompactProgress([&] {
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            for (;;)
                pause(); // half-way: wait for SIGKILL
        });
        CompactInPlace(m_path);
        // Reached only if compaction returns without being stopped. _exit leaves without running
        // the fixture's destructors or the remaining tests, which belong to the parent.
        _exit(1);
    }
    // The parent must give up its writing end: if the child dies early, read then returns 0 and
    // the test fails instead of hanging.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the child died by the signal and did not finish by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The partial copy: a work folder, or a "~<name>.<pid>.compact" file
    // beside the database.
    auto workFolders = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            const std::string name = entry.path().filename().string();
            if ((entry.is_directory() && name.starts_with("kora-compact-")) ||
                (name.starts_with("~") && name.ends_with(".compact")))
                ++count;
        }
        return count;
    };
    EXPECT_EQ(workFolders(), 1) << "the killed run's partial copy";

    EXPECT_EQ(CompactInPlace(m_path), 0);
    EXPECT_EQ(workFolders(), 0) << "removed by the next run";
    m_db = dao::engine().OpenDatabase(m_path);
    EXPECT_EQ(m_db->OpenRecordset("LIBRI", dao::dbOpenTable)->RecordCount(), 5);
}

TEST_F(FieldUtilitiesTest, CompactionHoldsTheDatabaseAloneAndDropsTheOldWriteAheadLog) {
    m_db->Close();
    // A station killed after its commit leaves its write-ahead log behind.
    const pid_t killed = fork();
    if (killed == 0) {
        // The connection is left open and the process kills itself, so no closing code runs and
        // the committed row may exist only in the write-ahead log.
        auto db = dao::engine().OpenDatabase(m_path);
        db->Execute("INSERT INTO LIBRI (UNK, TITOLO) VALUES (60, 'T6')");
        kill(getpid(), SIGKILL);
    }
    waitpid(killed, nullptr, 0);
    ASSERT_TRUE(std::filesystem::exists(m_path + "-wal"));
    EXPECT_EQ(CompactInPlace(m_path), 0);
    EXPECT_FALSE(std::filesystem::exists(m_path + "-wal")) << "the old file's log";
    m_db = dao::engine().OpenDatabase(m_path);
    // Five rows from the fixture and the one saved by the killed station. Dropping the log before
    // merging it would give 5.
    EXPECT_EQ(Table()->RecordCount(), 6) << "the killed station's commit stands";

    // A database another station has open is not compacted.
    EXPECT_EQ(CompactInPlace(m_path), -1);
    m_db->Close();

    // Another station saving while the database is compacted again and again:
    // every save it was told succeeded is there, and the file is sound. Notes
    // of some size make each compaction last.
    m_db = dao::engine().OpenDatabase(m_path);
    m_db->Execute("UPDATE LIBRI SET NOTE = '" + std::string(200000, 'n') + "'");
    m_db->Close();
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t station = fork();
    if (station == 0) {
        close(done[0]);
        int saved = 0;
        // Stops after 40 saves, or after 4000 attempts if the database stays busy, so the child
        // ends in either case.
        for (int i = 0; saved < 40 && i < 4000; ++i) {
            try {
                auto db = dao::engine().OpenDatabase(m_path);
                db->Execute("INSERT INTO LIBRI (UNK, TITOLO) VALUES (" +
                            std::to_string(100 + saved) + ", 'S')");
                db->Close();
                // Counted after the close has succeeded. A failed attempt leaves the number
                // unchanged and tries the same key again.
                ++saved;
            } catch (const vb::Error&) {
                usleep(2000);
            }
        }
        // At most 40, so the count fits in the single byte sent back.
        const char byte = static_cast<char>(saved);
        _exit(write(done[1], &byte, 1) == 1 ? 0 : 1);
    }
    close(done[1]);
    int compactions = 0;
    for (;;) {
        // A failed compaction is normal here, since the station may have the database open at that
        // moment.
        if (CompactInPlace(m_path) == 0) ++compactions;
        usleep(500);
        int status = 0;
        // WNOHANG returns at once while the station is running, so compactions go on until it has
        // ended.
        if (waitpid(station, &status, WNOHANG) == station) break;
    }
    char saved = 0;
    ASSERT_EQ(read(done[0], &saved, 1), 1);
    close(done[0]);
    // Both sides must have got through at least once, or the checks below would prove nothing
    // about the two working side by side.
    EXPECT_GT(saved, 0);
    EXPECT_GT(compactions, 0);
    m_db = dao::engine().OpenDatabase(m_path);
    auto check =
        m_db->OpenRecordset("SELECT COUNT(*) FROM LIBRI WHERE TITOLO='S'", dao::dbOpenSnapshot);
    // The station's own count against the rows found: a lower number here would mean that a
    // compaction replaced the file over a finished save.
    EXPECT_EQ(check->Fields(0)->Value().ToLong(), saved);
    auto all = m_db->OpenRecordset("SELECT COUNT(*) FROM LIBRI", dao::dbOpenSnapshot);
    // The six earlier rows must have survived every replacement as well.
    EXPECT_EQ(all->Fields(0)->Value().ToLong(), 6 + saved);
    m_db->Close();
    // The file is sound: every row is still found through its index.
    EXPECT_EQ(RepairDb(m_path), 0);
    m_db = dao::engine().OpenDatabase(m_path);
    EXPECT_EQ(Table()->RecordCount(), 6 + saved);
}

// Repairing a good database succeeds, and a missing file answers -1.
TEST_F(FieldUtilitiesTest, RepairOfAGoodDatabase) {
    m_db->Close();
    EXPECT_EQ(RepairDb(m_path), 0);
    EXPECT_EQ(RepairDb(m_dir.file("MISSING.MDB")), -1);
}

} // namespace
