// Records, holdings and index searches of archive sets made by the test
// writer, and damaged or cut-short files.

#include "maintenance/formats/ArchiveReaders.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "maintenance/formats/ArchiveKeys.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Error.h"
#include "support/ArchiveWriter.h"

namespace kora {
namespace {

using test::ArchiveRecord;
using test::ArchiveWriter;

// Opens the files of one set from their common base path. The checks are EXPECT because the ASSERT
// macros return from the function with an expression, which a constructor does not allow.
struct OpenSet {
    ArchiveFile dbi, dbr, dbg, i996, l996, i000, l000;
    std::string keyTable;
    explicit OpenSet(const std::string& base) {
        EXPECT_TRUE(dbi.Open(base + ".DBI"));
        EXPECT_TRUE(dbr.Open(base + ".DBR"));
        EXPECT_TRUE(dbg.Open(base + ".DBG"));
        EXPECT_TRUE(i996.Open(base + "_I.996"));
        EXPECT_TRUE(l996.Open(base + "_L.996"));
        EXPECT_TRUE(i000.Open(base + "_I.000"));
        EXPECT_TRUE(l000.Open(base + "_L.000"));
        keyTable = ReadKeyTable(base + ".FLR");
    }
};

// A catalogue record with an accented title, repeated tag, masks and a
// family: father 1 with children 2 and 3, record 4 deleted.
std::string MakeFamily(const test::ScratchDir& dir, int holdingsFields = 4) {
    ArchiveWriter w;
    w.SetHoldingsFieldCount(holdingsFields);
    // The last value of a record is the number of its father, with 0 for none. Records are
    // numbered from 1 in the order they are added, so this one is father 1.
    w.AddRecord({{{1, "CAT0000001"},
                  {5, "_Il_mondo* \xe8 bello"},
                  {7, "prima"},
                  {7, "seconda"},
                  {9, ""},
                  {17, "Rossi, Mario"},
                  {18, "2"},
                  {13, "\\Le \\\\opere"}},
                 0});
    w.AddRecord({{{1, "CAT0000002"}, {5, "Volume primo (Vol. 1)"}, {60, "CAT0000001"}}, 1});
    w.AddRecord({{{1, "CAT0000003"}, {5, "Volume secondo"}, {60, "CAT0000001"}}, 1});
    // The deleted record still takes number 4, which lets a test ask for a number that exists but
    // holds nothing.
    ArchiveRecord gone;
    gone.deleted = true;
    w.AddRecord(gone);
    std::vector<std::string> h1 = {"CAT0000001", "BIB000123", "SEZ 12.3 A", "BIB"};
    std::vector<std::string> h2 = {"CAT0000001", "BIB000124", "Citt\xe0", "BIB"};
    // With six fields, the first holdings record gets "x" in fields 5 and 6 and the second gets
    // empty texts there. Fields 1 to 4 are the same for both layouts.
    if (holdingsFields > 4) {
        h1.resize(static_cast<std::size_t>(holdingsFields), "x");
        h2.resize(static_cast<std::size_t>(holdingsFields), "");
    }
    // The holdings of CAT0000001 are added with one of CAT0000003 between them, so reading them in
    // sequence has to follow the index and not the order in the holdings file.
    w.AddHoldings("CAT0000001", h1);
    w.AddHoldings("CAT0000003", {"CAT0000003", "BIB000200", "", "BIB"});
    w.AddHoldings("CAT0000001", h2);
    std::string base = dir.file("ARCH");
    w.Write(base);
    return base;
}

TEST(ArchiveReaders, RecordRoundTripWithTrailerAndFamily) {
    test::ScratchDir dir;
    OpenSet set(MakeFamily(dir));
    // LoadDbr fills the shared tag buffer and the family links. The reads that follow answer from
    // this record until the next load replaces it.
    ASSERT_EQ(LoadDbr(set.dbi, set.dbr, 1), 0);
    EXPECT_EQ(GetTagText(1), "CAT0000001");
    // "_" becomes a blank, "*" goes, the accented letter comes back from OEM.
    EXPECT_EQ(GetTagText(5, 1), "Il mondo \xe8 bello");
    // The slot keeps the blank that the leading "_" became, while GetTagText above trims it.
    EXPECT_EQ(RecordTags().Slot(5)->front(), " Il mondo \xe8 bello");
    // The record holds tag 7 twice. The load keeps one occurrence, and the later text is the one
    // that stays.
    EXPECT_EQ(GetTagText(7), "seconda");
    EXPECT_EQ(TagOccurrences("7"), 1);
    // GetTag sets occ to 0 when the occurrence is missing, so a 1 that stays 1 tells an empty item
    // from an absent one.
    int occ = 1;
    std::string empty = "x";
    GetTag("9", empty, occ);
    EXPECT_EQ(occ, 1) << "an empty item still exists";
    EXPECT_EQ(TagOccurrences("8"), 0);
    EXPECT_EQ(GetTagText(18), "2");
    EXPECT_EQ(GetTagText(13), "Le opere"); // display form of the mask
    EXPECT_FALSE(DbrHasFather());
    // On a father, child link 1 is the record number of its first child, here 2.
    EXPECT_EQ(DbrChildCount(), 2);
    EXPECT_EQ(DbrChildLink(1), 2);

    ASSERT_EQ(LoadDbr(set.dbi, set.dbr, 2), 0);
    EXPECT_TRUE(DbrHasFather());
    EXPECT_EQ(DbrFather(), 1);
    // On a child, link 0 is the next record of the same family. Record 2 leads to 3, and record 3,
    // the last, answers 0 further down.
    EXPECT_EQ(DbrChildLink(0), 3);
    EXPECT_TRUE(HasVolumeNumber(GetTagText(5)));
    ASSERT_EQ(LoadDbr(set.dbi, set.dbr, 3), 0);
    EXPECT_EQ(DbrChildLink(0), 0);

    // The error state is cleared first, so the 0 checked below shows that these calls set nothing.
    // A deleted or missing record is told by -1 alone, unlike a damaged one, which also sets an
    // error.
    ErrClear(true);
    EXPECT_EQ(LoadDbr(set.dbi, set.dbr, 4), -1); // deleted
    EXPECT_EQ(LoadDbr(set.dbi, set.dbr, 0), -1);
    EXPECT_EQ(ErrState().Number, 0) << "no message for a missing record";
}

TEST(ArchiveReaders, HoldingsSequenceForFourAndSixFields) {
    for (int fields : {4, 6}) {
        SCOPED_TRACE(fields);
        test::ScratchDir dir;
        OpenSet set(MakeFamily(dir, fields));
        // A count of 0 looks up the key and answers the number of its holdings. Later calls with a
        // count other than 0 step through them: the next call passes 2 and still reads the first
        // record, so the value is not a position and the reader remembers where it stands.
        std::int32_t count = 0;
        ASSERT_EQ(LoadDbg(set.i996, set.l996, set.dbg, set.keyTable, "CAT0000001", count), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(DbgFieldCount(), fields);
        ASSERT_EQ(LoadDbg(set.i996, set.l996, set.dbg, set.keyTable, "CAT0000001", count), 0);
        EXPECT_EQ(GetPosseTagText(2), "BIB000123");
        EXPECT_EQ(GetPosseTagText(3), "SEZ 12.3 A");
        // The top slot of the holdings buffer follows the field count of the archive, 4 or 6.
        EXPECT_EQ(PosseTags().Top(), fields);
        count = 2;
        ASSERT_EQ(LoadDbg(set.i996, set.l996, set.dbg, set.keyTable, "CAT0000001", count), 0);
        EXPECT_EQ(GetPosseTagText(3), "Citt\xe0");
        // A key without holdings is no failure: the result is 0 and the count stays 0.
        count = 0;
        ASSERT_EQ(LoadDbg(set.i996, set.l996, set.dbg, set.keyTable, "CAT0000099", count), 0);
        EXPECT_EQ(count, 0);
    }
}

// An archive that has no holdings at all: its ".DBG" and pair 996 may be
// empty files, or hold only a header and an index of no entries.
TEST(ArchiveReaders, HoldingsOfAnArchiveWithoutAnyAreNone) {
    using test::I16;
    using test::I32;
    struct Case {
        const char* name;
        std::string i996;
        std::string l996;
        // The contents below are built with an explicit length of 2 because a plain literal would
        // end at its first NUL and give an empty string.
        std::string dbg;
    } const cases[] = {
        {"all three empty", "", "", ""},
        {"empty holdings file", I32(0) + I16(2), "", ""},
        {"empty index", "", "", std::string("\0\6", 2)},
        {"index of no entries", I32(0) + I16(2), "", std::string("\0\6", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile i996 = ArchiveFile::FromBytes(c.i996), l996 = ArchiveFile::FromBytes(c.l996),
                    dbg = ArchiveFile::FromBytes(c.dbg);
        // Cleared before the call so that the check on Number speaks only of this case.
        ErrClear(true);
        std::int32_t count = 0;
        EXPECT_EQ(LoadDbg(i996, l996, dbg, ArchiveWriter::KeyTable(), "CAT0000001", count), 0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
    }
}

TEST(ArchiveReaders, IndexSeekExactAndNearest) {
    test::ScratchDir dir;
    ArchiveWriter w;
    std::map<std::string, std::vector<std::int32_t>> keys;
    const char* words[] = {"ALFA",  "BETA",  "DELTA", "EPSILON", "GAMMA",
                           "KAPPA", "OMEGA", "SIGMA", "ZETA"};
    // Each key gets two postings. GAMMA, the fifth word, gets 5 and 24. The words are already in
    // order, so a key's place in the index is i + 1.
    for (int i = 0; i < 9; ++i)
        keys[words[i]] = {i + 1, 20 + i};
    w.AddIndex(5, 2, keys);
    // An index without entries, for the two searches at the edge below.
    w.AddIndex(6, 2, {});
    w.AddIndex(7, 2, {{"\\\\1950\\Storia", {1}}, {"\\\\12\\ABC\\\\34\\DEF", {2}}});
    w.Write(dir.file("IDX"));
    ArchiveFile i5, l5, i6, l6, i7, l7;
    ASSERT_TRUE(i5.Open(dir.file("IDX_I.005")) && l5.Open(dir.file("IDX_L.005")));
    ASSERT_TRUE(i6.Open(dir.file("IDX_I.006")) && l6.Open(dir.file("IDX_L.006")));
    ASSERT_TRUE(i7.Open(dir.file("IDX_I.007")) && l7.Open(dir.file("IDX_L.007")));
    std::string table = ArchiveWriter::KeyTable();
    // The last argument chooses the search: 1 wants the exact key and answers 0 if it is not
    // there, 0 accepts the nearest. The answer is the key's place counted from 1.
    EXPECT_EQ(IndexSeek("gamma", i5, l5, table, 1), 5); // case folded by the index's flags
    // The search leaves the file position just behind the key, so the caller reads on from there:
    // first the number of postings, 2, then the first posting, 5.
    EXPECT_EQ(l5.ReadI32(), 2) << "the _L file stands on the posting count";
    EXPECT_EQ(l5.ReadI32(), 5);
    EXPECT_EQ(IndexSeek("GIOVE", i5, l5, table, 1), 0);
    // GIOVE sorts between GAMMA at 5 and KAPPA at 6, so either neighbour will do.
    std::int32_t near = IndexSeek("GIOVE", i5, l5, table, 0);
    EXPECT_TRUE(near == 5 || near == 6) << near;
    EXPECT_EQ(IndexSeek("X", i6, l6, table, 1), 0);
    // On an empty index the nearest search answers 1 although no key stands there, so a caller
    // cannot take a result other than 0 as proof of an entry.
    EXPECT_EQ(IndexSeek("X", i6, l6, table, 0), 1);
    // These keys are found by the text without their sort-only groups: a group runs from two
    // backslashes to the next single one, so "\\1950\Storia" is found as "storia".
    EXPECT_NE(IndexSeek("storia", i7, l7, table, 1), 0);
    EXPECT_NE(IndexSeek("abcdef", i7, l7, table, 1), 0);
    EXPECT_EQ(RemoveSortOnlyGroups("\\\\1950\\Storia"), "Storia");
    EXPECT_EQ(RemoveSortOnlyGroups("\\\\12\\ABC\\\\34\\DEF"), "ABCDEF");
}

// The rest of the program holds its files by number.
TEST(ArchiveReaders, FilesOpenedByNumberAndTheCatalogueServer) {
    test::ScratchDir dir;
    std::string base = MakeFamily(dir);
    // Opens a file for shared binary reading and returns the number it was given. A result of 0
    // from File_Open means success.
    auto open = [](const std::string& path) {
        std::int16_t length = 0;
        std::int16_t number = 0;
        EXPECT_EQ(
            File_Open(path, fileflag::Read | fileflag::Binary, fileshare::Shared, length, number),
            0);
        return number;
    };
    std::int16_t dbi = open(base + ".DBI"), dbr = open(base + ".DBR"), dbg = open(base + ".DBG");
    std::int16_t i996 = open(base + "_I.996"), l996 = open(base + "_L.996");
    std::string table = ReadKeyTable(base + ".FLR");
    ASSERT_EQ(LoadDbr(dbi, dbr, 2), 0);
    EXPECT_EQ(GetTagText(1), "CAT0000002");
    std::int32_t count = 0;
    ASSERT_EQ(LoadDbg(i996, l996, dbg, table, "CAT0000001", count), 0);
    ASSERT_EQ(count, 2);
    // The first of these two calls reads BIB000123 and the second BIB000124. The sequence is
    // remembered between calls by number just as it is with file objects.
    ASSERT_EQ(LoadDbg(i996, l996, dbg, table, "CAT0000001", count), 0);
    ASSERT_EQ(LoadDbg(i996, l996, dbg, table, "CAT0000001", count), 0);
    EXPECT_EQ(GetPosseTagText(2), "BIB000124");
    // The index holds each key once, however many holdings it has, so CAT0000003 is the second
    // key.
    EXPECT_EQ(IndexSeek("cat0000003", i996, l996, table, 1), 2);
    for (std::int16_t* n : {&dbi, &dbr, &dbg, &i996, &l996})
        CloseFile(*n);
    ErrClear(true);
    EXPECT_EQ(LoadDbr(std::int16_t{77}, std::int16_t{78}, 1), -1) << "numbers without files";
    ErrClear(true);

    // Record-directory number 0: the server's current record, tag by tag.
    {
        // The hook answers each field with the letter F, the field number and the text, separated
        // by tabs. It lasts until the end of this block, so the failing hook below is installed
        // with this one gone.
        ScopedHook server(ServerFieldHook(), [](std::int16_t field, std::string& value) {
            value = "F\t" + std::to_string(field) + "\tvalore " + std::to_string(field);
            return true;
        });
        ASSERT_EQ(LoadDbr(std::int16_t{0}, std::int16_t{0}, 1), 0);
        EXPECT_EQ(TagOccurrences("5"), 1);
    }
    // When the hook answers false, the load fails with -1.
    ScopedHook failing(ServerFieldHook(), [](std::int16_t, std::string&) { return false; });
    EXPECT_EQ(LoadDbr(std::int16_t{0}, std::int16_t{0}, 1), -1);
}

// A number closed and given to another archive, most often with the same
// descriptor too, reads the new archive and not what the old one showed.
TEST(ArchiveReaders, ANumberReopenedOnAnotherArchiveReadsTheNewOne) {
    test::ScratchDir dir;
    // Both archives have the same shape and differ only in their texts, "UNO 2" against "DUE 2",
    // so content kept from the archive read before would show at once.
    for (const char* name : {"UNO", "DUE"}) {
        test::ArchiveWriter w;
        for (int n = 1; n <= 2; ++n)
            w.AddRecord({{{5, std::string(name) + " " + std::to_string(n)}}, 0});
        w.Write(dir.file(name));
    }
    auto open = [](const std::string& path) {
        std::int16_t length = 0, number = 0;
        EXPECT_EQ(
            File_Open(path, fileflag::Read | fileflag::Binary, fileshare::Shared, length, number),
            0);
        return number;
    };
    // The first archive comes back at the end to cover the return to a file that was read earlier.
    for (const char* name : {"UNO", "DUE", "UNO"}) {
        SCOPED_TRACE(name);
        std::int16_t dbi = open(dir.file(name) + ".DBI"), dbr = open(dir.file(name) + ".DBR");
        ASSERT_EQ(LoadDbr(dbi, dbr, 2), 0);
        EXPECT_EQ(GetTagText(5), std::string(name) + " 2");
        // Closing both files in each round frees their numbers, so the next open can be given the
        // same ones.
        CloseFile(dbi);
        CloseFile(dbr);
    }
}

// Bytes of a valid set damaged at random: every read ends, with a record or
// a reported failure, never a crash.
TEST(ArchiveReaders, RandomDamageNeverCrashes) {
    test::ScratchDir dir;
    std::string base = MakeFamily(dir);
    const std::string dbi = test::ReadBytes(base + ".DBI"), dbr = test::ReadBytes(base + ".DBR");
    const std::string i996 = test::ReadBytes(base + "_I.996"),
                      l996 = test::ReadBytes(base + "_L.996");
    const std::string dbg = test::ReadBytes(base + ".DBG");
    // A fixed start value makes the damage the same in each run, so a failing round can be
    // repeated.
    std::uint32_t seed = 12345;
    // The arithmetic is on 32-bit unsigned values, where overflow wraps round by definition.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // Takes its bytes by value, so the sound originals serve for the next round. It overwrites up
    // to four bytes and may then cut the end off. The + 1 allows the full length and keeps the
    // divisor from being 0 when there are no bytes.
    auto damage = [&](std::string bytes) {
        for (int n = 0; n < 4 && !bytes.empty(); ++n)
            bytes[next() % bytes.size()] = static_cast<char>(next() >> 8);
        if (next() % 4 == 0) bytes.resize(next() % (bytes.size() + 1));
        return bytes;
    };
    std::string table = ArchiveWriter::KeyTable();
    for (int round = 0; round < 300; ++round) {
        ArchiveFile a = ArchiveFile::FromBytes(damage(dbi)),
                    b = ArchiveFile::FromBytes(damage(dbr));
        // The set has records 1 to 4, so this also asks for one number before them and one after.
        for (std::int32_t r = 0; r <= 5; ++r)
            LoadDbr(a, b, r);
        ArchiveFile i = ArchiveFile::FromBytes(damage(i996)),
                    l = ArchiveFile::FromBytes(damage(l996));
        ArchiveFile g = ArchiveFile::FromBytes(damage(dbg));
        std::int32_t count = 0;
        // The count comes from damaged bytes and can be huge, so at most 50 holdings are read. A
        // negative count skips the loop.
        if (LoadDbg(i, l, g, table, "CAT0000001", count) == 0)
            for (std::int32_t k = 1; k <= std::min(count, 50); ++k)
                LoadDbg(i, l, g, table, "CAT0000001", k);
        // The record and holdings readers report damage through their result, while the search
        // raises vb::Error. An exception of another type is not caught here and fails the test.
        try {
            IndexSeek("CAT0000003", i, l, table, 0);
        } catch (const vb::Error&) {
        }
        ErrClear(true);
    }
}

TEST(ArchiveReaders, VolumeNumbers) {
    // The number needs digits and nothing else between "(Vol." and the closing bracket. Blanks
    // around the digits are allowed, a letter after them is not.
    struct Case {
        const char* title;
        bool expected;
    } cases[] = {{"Storia (Vol. 3)", true}, {"Storia (Vol.12 )", true}, {"Storia (Vol. 3a)", false},
                 {"Storia (Vol. 3", false}, {"Storia", false},          {"Storia (Vol.)", false}};
    for (const Case& c : cases)
        EXPECT_EQ(HasVolumeNumber(c.title), c.expected) << c.title;
}

// Damage of every kind ends in a clear failure: -1 with the error shown
// (readers) or an error raised (index search), never a crash or a hang.
TEST(ArchiveReaders, DamagedAndCutShortFiles) {
    using test::I16;
    using test::I32;
    // The directory holds four bytes for each number from 0, so the second value is the position
    // of record 1. In the first case only one byte follows the first value, because the appended
    // literal ends at its NUL. The cut tag announces 10 bytes and has 3.
    struct Case {
        const char* name;
        std::string dbi;
        std::string dbr;
    } cases[] = {
        {"directory cut short", I32(0) + "\x01\x00", "xx"},
        {"position beyond the records", I32(0) + I32(1000), I16(0)},
        {"negative position", I32(0) + I32(-5), I16(0)},
        {"record cut in a tag", I32(0) + I32(1), I16(2) + I16(5) + I16(10) + "abc"},
        {"negative length", I32(0) + I32(1), I16(1) + I16(5) + I16(-3) + "abc"},
        {"negative tag count", I32(0) + I32(1), I16(-1)},
        {"no trailer", I32(0) + I32(1), I16(1) + I16(5) + I16(1) + "a" + I32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile dbi = ArchiveFile::FromBytes(c.dbi), dbr = ArchiveFile::FromBytes(c.dbr);
        ErrClear(true);
        EXPECT_EQ(LoadDbr(dbi, dbr, 1), -1);
        // The error number is what tells damage from a record that does not exist, since both
        // answer -1.
        EXPECT_NE(ErrState().Number, 0) << "the read error is reported";
        ErrClear(true);
    }
    // An index whose entries point outside its keys.
    ArchiveFile badI = ArchiveFile::FromBytes(I32(3) + I16(2) + I32(1) + I32(900) + I32(1));
    // The key file is 10 bytes long, while the middle one of the three index entries points to
    // 900.
    ArchiveFile badL = ArchiveFile::FromBytes(I16(4) + "ALFA" + I32(0));
    EXPECT_THROW(IndexSeek("ZETA", badI, badL, ArchiveWriter::KeyTable(), 1), vb::Error);
    // The header announces 2000000000 entries in a file of six bytes. The search must end with an
    // error and not trust the count.
    ArchiveFile cutI = ArchiveFile::FromBytes(I32(2000000000) + I16(2));
    ArchiveFile emptyL = ArchiveFile::FromBytes("");
    EXPECT_THROW(IndexSeek("ZETA", cutI, emptyL, ArchiveWriter::KeyTable(), 0), vb::Error);
    // Holdings: a posting beyond the file.
    ArchiveFile i996 = ArchiveFile::FromBytes(I32(1) + I16(2) + I32(1));
    // The posting for ABC points to 5000, while the holdings file has four bytes. Counting needs
    // only the index and still succeeds; the failure comes when the record itself is read.
    ArchiveFile l996 = ArchiveFile::FromBytes(I16(3) + "ABC" + I32(1) + I32(5000));
    ArchiveFile dbg = ArchiveFile::FromBytes("\x01" + I16(1) + "x");
    std::int32_t count = 0;
    ASSERT_EQ(LoadDbg(i996, l996, dbg, ArchiveWriter::KeyTable(), "ABC", count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LoadDbg(i996, l996, dbg, ArchiveWriter::KeyTable(), "ABC", count), -1);
    ErrClear(true);
    // Unopened files are an error, not a crash.
    ArchiveFile closed1, closed2;
    EXPECT_EQ(LoadDbr(closed1, closed2, 1), -1);
    ErrClear(true);
    // A key table that cannot be opened raises an error, since the function returns the table and
    // has no failure code.
    EXPECT_THROW(ReadKeyTable(std::string(KORA_BINARY_DIR) + "/missing.FLR"), vb::Error);
}

} // namespace
} // namespace kora
