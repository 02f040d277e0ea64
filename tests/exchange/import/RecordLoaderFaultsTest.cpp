// The record loader where the stored catalogue disagrees with the archive
// or a step keeps failing: a holdings key already under another table's
// record, a chain whose father is rejected, a check that fails every time.

#include <gtest/gtest.h>

#include "RecordLoaderSupport.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

using test::ArchiveRecord;
using test::ArchiveWriter;
using test::Bid;
using test::Inv;

// Shared ground for the tests in which the catalogue already holds something awkward before the
// load. Such rows are put in beforehand and straight through DAO, so none of the loader's own
// checks apply to them.
class RecordLoaderFaultsTest : public test::LoaderTest {
protected:
    // Files one copy under record number `owner` of `table` without checking that such a record
    // exists, so callers can pass 99 for an owner that is not there. The main database is closed
    // first because the row goes in through a connection of its own; a test that needs `Db()` or
    // `DbOptions()` afterwards has to call `Db()` again.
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
    // The archive holds more than its three plain records, which is why two rejections are
    // expected below; the one for record 2 comes first because records are taken in archive order.
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "");
    ASSERT_EQ(report.Rejections.size(), 2u);
    EXPECT_EQ(report.Rejections[0].first, 2);
    // The text is single-byte: E0 is the accented a of "già" in Latin-1, so the comparison is byte
    // for byte and not in UTF-8.
    EXPECT_EQ(report.Rejections[0].second,
              "Posseduto " + Inv(3) + " gi\xE0 presente sotto un record di VOLUMI");
    CloseMain();
    // One refused copy takes the whole record with it: no catalogue row for record 2 is left,
    // although the title itself was acceptable. The stored copy keeps its owner 99, which shows
    // that the clash did not relink it.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CATALOGO WHERE BID='" + Bid(2) + "'"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + Inv(3) + "'"), "1");
    EXPECT_EQ(Scalar("SELECT UNKLNK FROM POSSEDUTO WHERE INV='" + Inv(3) + "'"), "99");
    // The records around it are loaded.
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM CATALOGO WHERE BID IN ('" + Bid(1) + "','" + Bid(3) + "')"),
        "2");
    EXPECT_NE(test::ReadBytes(base + ".LOG").find("\"" + Inv(3) + "\""), std::string::npos);
}

TEST_F(RecordLoaderFaultsTest, TwoCopiesOfOneInventoryInTheArchiveMakeOneAndTheRunGoesOn) {
    const std::string base = m_dir.file("ARCH");
    ArchiveWriter w;
    // The count has to agree with the four values given to each AddHoldings call below: record
    // key, inventory, shelf mark and library.
    w.SetHoldingsFieldCount(4);
    for (int n = 1; n <= 3; ++n)
        w.AddRecord({{{1, Bid(n)}, {5, "Titolo " + std::to_string(n)}}});
    // Record 2 lists one inventory twice, the second time on another shelf.
    w.AddHoldings(Bid(1), {Bid(1), Inv(1), "A 1", "BIB"});
    w.AddHoldings(Bid(2), {Bid(2), Inv(2), "B 1", "BIB"});
    w.AddHoldings(Bid(2), {Bid(2), Inv(2), "B 2", "BIB"});
    w.AddHoldings(Bid(3), {Bid(3), Inv(3), "C 1", "BIB"});
    w.Write(base);
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "");
    EXPECT_TRUE(report.Rejections.empty());
    // One past the last record: the three records were all dealt with, so the next run would begin
    // at 4. A repeated inventory inside one record is therefore neither an error nor a rejection.
    EXPECT_EQ(report.StartRec, 4);
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + Inv(2) + "'"), "1");
    // The second is the copy present: written over the first ("B 2" is
    // section B, shelf 2).
    EXPECT_EQ(Scalar("SELECT COLLOCAZIONE FROM POSSEDUTO WHERE INV='" + Inv(2) + "'"), "2");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + Inv(3) + "'"), "1");
}

TEST_F(RecordLoaderFaultsTest, AKeyFiledTwiceUnderOtherTablesEndsTheRunNamingIt) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    // The holdings unique by inventory and owning table: one inventory may
    // stand under records of two tables.
    CloseMain();
    {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::TableDefPtr table = db->TableDefs().Item("POSSEDUTO");
        // The index is dropped and built again under the same name, now over INV and TABLELNK
        // together. With INV alone as a unique key the two rows added below could not both exist;
        // with the pair, (Inv(3), ALTRO) and (Inv(3), VOLUMI) are different keys.
        table->Indexes().Delete("INV");
        dao::IndexPtr index = table->CreateIndex("INV");
        index->Fields().Append(index->CreateField("INV"));
        index->Fields().Append(index->CreateField("TABLELNK"));
        index->SetUnique(true);
        table->Indexes().Append(index);
        db->Close();
    }
    // Neither owner is in CATALOGO, where record 2 would go, so the loader meets two foreign rows
    // for one inventory and cannot name a single owner as it does when there is just one.
    AddHoldingsRow(Inv(3), 98, "ALTRO");
    AddHoldingsRow(Inv(3), 99, "VOLUMI");
    RecordLoadReport report = Load(Procedure(base), true);
    // This ends the run through `Error`, unlike a single foreign row, which costs one rejection
    // and lets the load continue. The expected text passes through UCase because the reported
    // message is in capitals, inventory included.
    EXPECT_EQ(report.Error, vb::UCase("Rilevato campo Inventario non univoco (" + Inv(3) + ")"));
    // The start record stays on the record that failed, so a resumed run takes up record 2 again
    // instead of passing over it.
    EXPECT_EQ(report.StartRec, 2);
    CloseMain();
    // Record 1 is in; record 2 and its copies are not.
    EXPECT_EQ(Rows("CATALOGO"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + Inv(3) + "'"), "2");
}

// Item keys as two libraries write them, "04..." and "00...".
class TarnoLoaderTest : public RecordLoaderFaultsTest {
protected:
    // Calls DefinitionTest::SetUp directly, past the nearer base classes, because the definition
    // text has to be edited before test::Create builds the database from it. The INI path is
    // changed last, after the current settings have been kept in `m_savedIni`.
    void SetUp() override {
        DefinitionTest::SetUp();
        std::string text = test::LoaderDefinition(m_folder.Text());
        test::FixHoldingsTable(text);
        // With the INVMASK format taken out, the tests can expect inventories such as 040000001 in
        // the table exactly as the archive writes them.
        text = test::Edited(text, "/FORMAT=INVMASK", "");
        // The holdings' fund (tag 23) and former fund (24), the record's
        // provenance (43).
        const std::string eol = "\r\n";
        // Each edit replaces an anchor line with itself plus the new lines, so the anchor has to
        // match the definition to the last tab and line end. Tag 23 is the 23rd holdings value,
        // which a test fills as `fields[22]`.
        text = test::Edited(text, "\t\t0,TABLELNK,[TXT],30" + eol,
                            "\t\t0,TABLELNK,[TXT],30" + eol + "\t\t23,FONDO,[TXT],10" + eol +
                                "\t\t24,FONDOPREC,[TXT],10" + eol);
        text =
            test::Edited(text, "\t\tSTATUS/L=Stato/D=D/QTAG=0#1#" + eol,
                         "\t\tSTATUS/L=Stato/D=D/QTAG=0#1#" + eol + "\t\tFONDO/L=Fondo/D=GEN#10#" +
                             eol + "\t\tFONDOPREC/L=Fondo precedente#10#" + eol);
        // The record's title kind (tag 7), "01" on a volume.
        text = test::Edited(text, "\t\t001,BID,[TXT],10" + eol,
                            "\t\t001,BID,[TXT],10" + eol + "\t\t043,PROVENIENZA,[TXT],10" + eol +
                                "\t\t044,TIT_PAR,[TXT],2" + eol);
        // Here the anchor is repeated at the end, so the two new mask fields land before ISBN.
        // TAG=7 ties TIT_PAR to archive tag 7, while its column entry above is numbered 044.
        text = test::Edited(text, "\t\tISBN/L=ISBN/",
                            "\t\tPROVENIENZA/L=Provenienza#10#" + eol +
                                "\t\tTIT_PAR/L=Tipo titolo/TAG=7#2#" + eol + "\t\tISBN/L=ISBN/");
        m_folder.SetText(text);
        // An empty string means the database was created. A fatal failure at this point makes
        // GoogleTest skip the test body, so no test runs on a half-made catalogue.
        ASSERT_EQ(test::Create(m_folder.Fld()), "");
        m_savedIni = DbIni();
        DbIni().Path = m_dir.file("CATALOGO.INI");
        ClearNextAnswers();
    }
};

TEST_F(TarnoLoaderTest, ACopyIsFoundUnderTheOtherLibrarysPrefixOrUnderAnotherTable) {
    // One record whose copy the archive files as "04..."; the catalogue
    // holds a copy of its own before each run.
    const std::string base = m_dir.file("TARNO");
    ArchiveWriter w;
    w.AddRecord({{{1, Bid(1)}, {5, "Opera di Tarno"}, {3, "1990"}}});
    w.AddHoldings(Bid(1), {Bid(1), "040000001", "NAR 1", "BIB"});
    w.Write(base);
    struct Case {
        const char* site;
        const char* stored; // the catalogue's copy
        const char* table;  // the table of the record it is filed under
        const char* rejected;
        int copies;
        const char* key;      // the copy of the loaded record afterwards
        const char* linkedTo; // its table
    };
    // At TARNO 040000001 and 000000001 are one copy: the stored row is reused, keeps its own key
    // and moves from owner 99 to the loaded record. At DEMO they are two copies, hence 2 rows. A
    // copy under VOLUMI is taken over at TARNO, its table becoming CATALOGO, but at DEMO it
    // rejects the record and the stored row is all that remains.
    const Case cases[] = {
        {"DEMO", "000000001", "CATALOGO", "", 2, "040000001", "CATALOGO"},
        {"TARNO", "000000001", "CATALOGO", "", 1, "000000001", "CATALOGO"},
        {"TARNO", "040000001", "VOLUMI", "", 1, "040000001", "CATALOGO"},
        {"DEMO", "040000001", "VOLUMI",
         "Posseduto 040000001 gi\xE0 presente sotto un record di VOLUMI", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.stored + " " + c.table);
        CloseMain();
        {
            dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
            // The same archive is loaded for each case, so copies and records of the previous case
            // have to go; otherwise the record would already be known and the row counts would add
            // up.
            db->Execute("DELETE FROM POSSEDUTO");
            db->Execute("DELETE FROM CATALOGO");
            db->Close();
        }
        AddHoldingsRow(c.stored, 99, c.table);
        Db();
        DbOptions().Person = c.site;
        RecordLoadReport report = Load(Procedure(base), true);
        // The site goes back to DEMO before the checks, because the ASSERT below leaves the test
        // at once on failure and would otherwise leave TARNO set for whatever runs next.
        DbOptions().Person = "DEMO";
        EXPECT_EQ(report.Error, "");
        ASSERT_EQ(report.Rejections.size(), *c.rejected ? 1u : 0u);
        if (*c.rejected) {
            EXPECT_EQ(report.Rejections[0].second, c.rejected);
        }
        CloseMain();
        EXPECT_EQ(Rows("POSSEDUTO"), c.copies);
        // A case with an empty key ended in a rejection, so there is no catalogue row to take UNK
        // from and the queries below would be left with nothing after the equals sign.
        if (!*c.key) continue;
        const std::string unk = Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(1) + "'");
        EXPECT_EQ(Scalar("SELECT INV FROM POSSEDUTO WHERE UNKLNK=" + unk), c.key);
        EXPECT_EQ(Scalar("SELECT TABLELNK FROM POSSEDUTO WHERE UNKLNK=" + unk), c.linkedTo);
    }
}

TEST_F(TarnoLoaderTest, CopiesThroughTheirHoldingsKeepTheirValuesUnderNoPosseAndMoveTheFundAt7000) {
    // Identity through holdings: a record with one copy of 24 fields (its
    // fund in field 23), its provenance in tag 43.
    struct Case {
        const char* what;
        const char* site;
        const char* provenance;
        bool known; // the catalogue has the record and its copy
        bool noPosse;
        const char* shelf; // the copy's shelf mark afterwards
        const char* fund;
        const char* former;
    };
    // Fund F7 in the archive stays the fund, except for provenance 7000 at TARNO: there F7 becomes
    // the former fund and GEN takes its place. On the known copy, shelf and fund are overwritten,
    // but OLD survives because the archive's field 24 is empty. NoPosse keeps all three stored
    // values.
    const Case cases[] = {
        {"new record", "TARNO", "1000", false, false, "NAR 5", "F7", ""},
        {"new record of 7000", "TARNO", "7000", false, false, "NAR 5", "GEN", "F7"},
        {"7000 elsewhere", "DEMO", "7000", false, false, "NAR 5", "F7", ""},
        {"known copy", "DEMO", "1000", true, false, "NAR 5", "F7", "OLD"},
        {"known copy, NoPosse", "DEMO", "1000", true, true, "VECCHIA 1", "OLDF", "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base =
            m_dir.file(std::string("F") + (c.known ? "K" : "N") + c.provenance);
        ArchiveWriter w;
        w.SetHoldingsFieldCount(24);
        w.AddRecord({{{1, Bid(5)}, {5, "Opera del fondo"}, {3, "1990"}, {43, c.provenance}}});
        // Indexes are one below the archive's field numbers: `fields[22]` is field 23, the fund.
        // Field 24, the former fund, is left empty, so a former fund found afterwards comes from
        // the loader or from the stored copy.
        std::vector<std::string> fields(24);
        fields[0] = Bid(5);
        fields[1] = "040000005";
        fields[2] = "NAR 5";
        fields[22] = "F7";
        w.AddHoldings(Bid(5), fields);
        w.Write(base);
        CloseMain();
        {
            dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
            db->Execute("DELETE FROM POSSEDUTO");
            db->Execute("DELETE FROM CATALOGO");
            if (c.known) {
                db->Execute("INSERT INTO CATALOGO (TITOLO, BID) VALUES ('Opera', '" + Bid(5) +
                            "')");
                // Selecting from CATALOGO gives the copy the UNK its record has just received
                // without having to know it. It makes one copy per catalogue row, so it relies on
                // the table holding a single record here.
                db->Execute("INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, FONDO, FONDOPREC, UNKLNK, "
                            "TABLELNK) SELECT '040000005', 'VECCHIA 1', 'OLDF', 'OLD', UNK, "
                            "'CATALOGO' FROM CATALOGO");
            }
            db->Close();
        }
        Db();
        DbOptions().Person = c.site;
        // Makes the loader recognise records by their copies instead of by their key; set after
        // Db() has opened the catalogue again.
        DbOptions().TestRecords = "POSSEDUTO";
        ProcParms p = Procedure(base);
        // Flags of the procedure follow Visual Basic, where True is -1 and False is 0.
        p.NoPosse = c.noPosse ? -1 : 0;
        RecordLoadReport report = Load(p, true);
        DbOptions().Person = "DEMO";
        EXPECT_EQ(report.Error, "");
        // The streamed text is evaluated just when the expectation fails, which is when there is a
        // rejection to read; with an empty list the index is not touched.
        EXPECT_TRUE(report.Rejections.empty()) << report.Rejections[0].second;
        CloseMain();
        EXPECT_EQ(Rows("POSSEDUTO"), 1);
        const std::string unk = Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(5) + "'");
        EXPECT_EQ(Scalar("SELECT UNKLNK FROM POSSEDUTO"), unk);
        EXPECT_EQ(Scalar("SELECT COLLOCAZIONE FROM POSSEDUTO"), c.shelf);
        EXPECT_EQ(Scalar("SELECT FONDO FROM POSSEDUTO"), c.fund);
        EXPECT_EQ(Scalar("SELECT FONDOPREC FROM POSSEDUTO"), c.former);
    }
    DbOptions().TestRecords.clear();
}

TEST_F(TarnoLoaderTest, AtTarnoATitleWithItsVolumeNumberIsStoredAgainAsItsOwnFirstVolume) {
    const std::string base = m_dir.file("VOL");
    ArchiveWriter w;
    ArchiveRecord volume;
    volume.tags = {{1, Bid(9)}, {5, "Storia d'Italia (Vol. 2)"}, {3, "1972"}, {7, "XX"}};
    // AddRecord returns the number that a child needs in `father`, so a father has to be added
    // before its children.
    const std::int32_t v = w.AddRecord(volume);
    ArchiveRecord part;
    part.father = v;
    part.tags = {{1, Bid(10)}, {5, "Parte non caricata"}};
    w.AddRecord(part);
    // The counter-example: "primo" is not a number, so this title remains a plain record at TARNO
    // too. It also has no tag 7, so an empty TIT_PAR afterwards shows that "01" was not written to
    // it.
    w.AddRecord({{{1, Bid(11)}, {5, "Storia (Vol. primo)"}, {3, "1973"}}});
    w.Write(base);
    for (const char* site : {"TARNO", "DEMO"}) {
        SCOPED_TRACE(site);
        CloseMain();
        {
            dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
            db->Execute("DELETE FROM VOLUMI");
            db->Execute("DELETE FROM CATALOGO");
            db->Close();
        }
        Db();
        DbOptions().Person = site;
        RecordLoadReport report = Load(Procedure(base));
        DbOptions().Person = "DEMO";
        EXPECT_EQ(report.Error, "");
        CloseMain();
        // Both titles are records; only a plain number makes a volume, whose
        // own children are left alone; elsewhere the child is the volume.
        EXPECT_EQ(Rows("CATALOGO"), 2);
        const bool tarno = std::string(site) == "TARNO";
        EXPECT_EQ(Rows("VOLUMI"), 1);
        // At TARNO the volume is a second copy of title 9 itself, and child 10 is not stored at
        // all. Elsewhere title 9 is an ordinary father and child 10 is the volume. In both cases
        // the link leads to the catalogue row of title 9, as the next check shows.
        EXPECT_EQ(Scalar("SELECT BID FROM VOLUMI"), tarno ? Bid(9) : Bid(10));
        EXPECT_EQ(Scalar("SELECT UNKLNK FROM VOLUMI"),
                  Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(9) + "'"));
        // A volume's title kind is "01" whatever the archive said.
        EXPECT_EQ(Scalar("SELECT TIT_PAR FROM CATALOGO WHERE BID='" + Bid(9) + "'"),
                  tarno ? "01" : "XX");
        EXPECT_EQ(Scalar("SELECT TIT_PAR FROM CATALOGO WHERE BID='" + Bid(11) + "'"), "");
    }
}

TEST_F(TarnoLoaderTest, ThroughItsHoldingsATarnoVolumeIsTheRecordOfAnotherTableOfThePlan) {
    // The catalogue: a work, a volume below it and the archive's one copy,
    // filed under the record of the case's table.
    struct Case {
        const char* what;
        const char* site;
        const char* title;
        const char* owner; // the table the copy is filed under
        const char* rejected;
        const char* work;   // the work's title afterwards
        const char* volume; // the stored volume's title afterwards
    };
    const char* vol = "Storia d'Italia (Vol. 2)";
    // The title and the copy's owner have to agree. At TARNO a "(Vol. 2)" title may update a
    // volume or a work, whichever owns the copy, and the other row keeps its title. A plain title,
    // or any title at DEMO, may not update a volume. An owner in ALTRO matches neither table. The
    // disagreeing cases are rejected with nothing written.
    const Case cases[] = {
        {"volume, owner a volume", "TARNO", vol, "VOLUMI", "", "Storia", vol},
        {"volume, owner a work", "TARNO", vol, "CATALOGO", "", vol, "Vecchio"},
        {"volume, owner outside the plan", "TARNO", vol, "ALTRO", "Ambiguit\xE0 di legame",
         "Storia", "Vecchio"},
        {"plain title, owner a volume", "TARNO", "Storia d'Italia", "VOLUMI",
         "Ambiguit\xE0 di legame", "Storia", "Vecchio"},
        {"elsewhere, owner a volume", "DEMO", vol, "VOLUMI", "Ambiguit\xE0 di legame", "Storia",
         "Vecchio"},
        {"elsewhere, owner a work", "DEMO", vol, "CATALOGO", "", vol, "Vecchio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = m_dir.file("OWN");
        ArchiveWriter w;
        w.AddRecord({{{1, Bid(9)}, {5, c.title}, {3, "1972"}}});
        w.AddHoldings(Bid(9), {Bid(9), "040000001", "NAR 1", "BIB"});
        w.Write(base);
        CloseMain();
        {
            dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
            db->Execute("DELETE FROM POSSEDUTO");
            db->Execute("DELETE FROM VOLUMI");
            db->Execute("DELETE FROM CATALOGO");
            db->Execute("INSERT INTO CATALOGO (TITOLO, BID) VALUES ('Storia', '" + Bid(9) + "')");
            db->Execute("INSERT INTO VOLUMI (TITOLO, BID, UNKLNK) SELECT 'Vecchio', '" + Bid(9) +
                        "', UNK FROM CATALOGO");
            const std::string table = c.owner;
            // ALTRO has no rows to choose from here, so that case borrows the UNK of the work;
            // what makes the copy foreign is its table name, not its number. The last check of the
            // loop repeats the same choice.
            const std::string from = table == "VOLUMI" ? "VOLUMI" : "CATALOGO";
            db->Execute("INSERT INTO POSSEDUTO (INV, UNKLNK, TABLELNK) SELECT '040000001', UNK, '" +
                        table + "' FROM " + from);
            db->Close();
        }
        Db();
        DbOptions().Person = c.site;
        DbOptions().TestRecords = "POSSEDUTO";
        RecordLoadReport report = Load(Procedure(base), true);
        // Both options are put back before the ASSERT, which would skip anything placed after it
        // when it fails.
        DbOptions().Person = "DEMO";
        DbOptions().TestRecords.clear();
        EXPECT_EQ(report.Error, "");
        ASSERT_EQ(report.Rejections.size(), *c.rejected ? 1u : 0u);
        if (*c.rejected) {
            EXPECT_EQ(report.Rejections[0].second, c.rejected);
        }
        CloseMain();
        // Nothing is added: the copy's owner is updated, or nothing is.
        EXPECT_EQ(Rows("CATALOGO"), 1);
        EXPECT_EQ(Rows("VOLUMI"), 1);
        EXPECT_EQ(Rows("POSSEDUTO"), 1);
        EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO"), c.work);
        EXPECT_EQ(Scalar("SELECT TITOLO FROM VOLUMI"), c.volume);
        // The volume keeps its work; the copy stays with its owner.
        EXPECT_EQ(Scalar("SELECT UNKLNK FROM VOLUMI"), Scalar("SELECT UNK FROM CATALOGO"));
        EXPECT_EQ(Scalar("SELECT TABLELNK FROM POSSEDUTO"), c.owner);
        EXPECT_EQ(Scalar("SELECT UNKLNK FROM POSSEDUTO"),
                  Scalar(std::string("SELECT UNK FROM ") +
                         (std::string(c.owner) == "VOLUMI" ? "VOLUMI" : "CATALOGO")));
    }
}

// With identity taken from holdings and an empty catalogue, the children's copies lead to no
// stored record and the father has none of its own. The father is refused, and since its children
// hang on it they go too: one rejection stands for all three records, yet the start record moves
// past them to 4.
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

// The counterpart of the rejected chain: here the child's copy is known, and that is enough to
// identify the father. The path is copy Inv(8), to volume 1, to the work in that volume's UNKLNK,
// also 1. The stored work has the key VECCHIO and not Bid(7), so its key could not have found it.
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
        // The link 1, like the owner 1 given to the copy below, relies on these being the first
        // rows of their tables, numbered from 1.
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
    // The call names the field by its index, so the mask is searched for the entry with that
    // index, and the error is raised if it is AUTORE. Fields with other names get 0 and load as
    // usual.
    int CheckField(DbObj&, const std::string&, MaskCollection& mask, std::int16_t index, bool, bool,
                   std::string&) override {
        for (const MaskFieldRef& f : mask)
            if (f->Index == index && f->Fieldname == "AUTORE") {
                // Counted before the error is raised, since control does not come back here
                // afterwards; the total is therefore the number of attempts, failed ones included.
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
    // The run reaches the end of the archive in spite of the failures: a step that keeps failing
    // costs a rejection, not the run.
    EXPECT_EQ(report.StartRec, 8);
    // Every titled record with an author: three tries each, then its rejection.
    const int withAuthor = 4;
    // Four records with three attempts each make 12 calls. More would mean retries without the
    // expected limit, fewer that a record was given up early.
    EXPECT_EQ(host.calls, 3 * withAuthor);
    int failed = 0;
    for (const auto& [record, reason] : report.Rejections)
        if (reason.find("Campo Autore: Tabella AUTORI bloccata") == 0) ++failed;
    EXPECT_EQ(failed, withAuthor);
    CloseMain();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CATALOGO WHERE AUTORE<>''"), "0");
}

// Copy Inv(1) is not in the catalogue, so it cannot identify its record; the ISBN does. The stored
// row has no BID, which rules out a match by key. The second record has neither a copy nor a known
// ISBN and is rejected.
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
    // The new copy is attached to the record found by its ISBN, the first and only row of the
    // catalogue.
    EXPECT_EQ(Scalar("SELECT MAINUNK FROM POSSEDUTO WHERE INV='" + Inv(1) + "'"), "1");
}

} // namespace
} // namespace kora
