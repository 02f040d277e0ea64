/*
 * Builds a catalogue and an archive that agree on their tag numbers, runs the record loader from
 * one into the other and reads the stored rows back. LoaderDefinition and FixHoldingsTable rewrite
 * the definition text, SetUp creates the database from it, and WriteLoaderArchive writes records
 * carrying the same tags. Procedure and Load share one open database and recordset, which Db opens
 * on demand and CloseMain gives up. Tables, Scalar and Rows open the database file by themselves,
 * so a test calls CloseMain after a load and before it counts or compares rows.
 */
#pragma once
// The demo catalogue given the archive tags of its fields, a record
// identifier that names the holdings and a table of volumes below it, and an
// archive set made by the test writer for the record loaders: records with
// areas, repeated tags, qualifiers and holdings, a family of a father and
// its children, and accented text stored in the OEM code page.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccessTestSupport.h"
#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "exchange/ProcParms.h"
#include "exchange/import/RecordLoader.h"
#include "platform/dao/Dao.h"
#include "support/ArchiveWriter.h"

namespace kora::test {

// Seven padded digits after CAT make ten characters, the width the definition below gives to BID:
// Bid(4) is CAT0000004.
inline std::string Bid(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "CAT%07d", n);
    return text;
}

// Padded to six digits, so Inv(7) is INV000007 and the keys sort as text in the order of their
// numbers.
inline std::string Inv(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "INV%06d", n);
    return text;
}

// The demo's definition with tags, the record identifier and the volumes.
inline std::string LoaderDefinition(const std::string& text) {
    const std::string eol = "\r\n";
    std::string t = text;
    t = Edited(t, "\t\t010,ISBN,[TXT],20" + eol,
               "\t\t001,BID,[TXT],10" + eol + "\t\t010,ISBN,[TXT],20" + eol);
    t = Edited(t, "\t\tISBN,ISBN/L=ISBN" + eol,
               "\t\tISBN,ISBN/L=ISBN" + eol + "\t\tBID,BID/UNIQUE/L=Identificativo" + eol);
    // These edits run before the VOLUMI table is inserted, so they cannot touch the tags that
    // table brings with it. The two tabs put before both sides tie a match to the start of an
    // entry and keep it off the tail of a longer field name.
    const std::vector<std::pair<std::string, std::string>> tags = {
        {"TITOLO/L=Titolo/", "TITOLO/L=Titolo/TAG=5/"},
        {"AUTORE/L=Autore/", "AUTORE/L=Autore/TAG=17/"},
        {"EDIZIONE/L=Edizione", "EDIZIONE/L=Edizione/TAG=10"},
        {"EDITORE/L=Editore/", "EDITORE/L=Editore/TAG=112/"},
        {"LUOGO/L=Luogo", "LUOGO/L=Luogo/TAG=111"},
        {"ANNO/L=Anno", "ANNO/L=Anno/TAG=3"},
        {"COLLANA/L=Collana/", "COLLANA/L=Collana/TAG=13/"},
        {"NUMCOLL/L=Numero/", "NUMCOLL/L=Numero/TAG=14/"},
        {"SOGGETTO/L=Soggetto/", "SOGGETTO/L=Soggetto/TAG=40/"},
        {"ISBN/L=ISBN/", "ISBN/L=ISBN/TAG=28/"},
        {"NOTE/L=Note/", "NOTE/L=Note/TAG=30/"},
    };
    for (const auto& [what, with] : tags)
        t = Edited(t, "\t\t" + what, "\t\t" + with);
    // Numbered as the archive, each field takes the archive tag of its own number.
    for (const char* legacy :
         {"/QTAG=5#", "/QTAG=17#", "/QTAG=10#", "/QTAG=112#", "/QTAG=111#", "/QTAG=3#", "/QTAG=13#",
          "/QTAG=14#", "/QTAG=23#", "/QTAG=28#", "/QTAG=15#"})
        t = Edited(t, legacy, "#");
    // The anchor text is repeated at the end of its own replacement, which turns the edit into an
    // insertion before it; the next two edits work the same way. BID takes tag 1, under which the
    // archive writes Bid(n).
    t = Edited(t, "\t\tTITOLOSORT/SOURCEFIELD=TITOLO",
               "\t\tBID/L=Identificativo/TAG=1/GETDBG/TI=INV/TF=INV/TESTEXIST=BID#10#" + eol +
                   "\t\tTITOLOSORT/SOURCEFIELD=TITOLO");
    t = Edited(t, "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
               "\t\tVOLUMI/ISCHILD/L=Volumi,SELECT * FROM VOLUMI WHERE VOLUMI.UNKLNK=$UNK$#" + eol +
                   "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,");
    t = Edited(
        t, "BEGIN TABLE POSSEDUTO ",
        "BEGIN TABLE VOLUMI /C=Volumi" + eol + "\tBEGIN FIELDS" + eol + "\t\t200,TITOLO,[TXT],250" +
            eol + "\t\t201,ANNO,[TXT],10" + eol + "\t\t001,BID,[TXT],10" + eol +
            "\t\t960,UNKLNK,4" + eol + "\tEND FIELDS" + eol + "\tBEGIN INDEXES" + eol +
            "\t\tBID,BID/UNIQUE/L=Identificativo" + eol + "\tEND INDEXES" + eol +
            "\tBEGIN MASKPROPERTIES" + eol + "\t\tTITOLO/L=Titolo/TAG=5#80#" + eol +
            "\t\tANNO/L=Anno/TAG=3#10#" + eol +
            "\t\tBID/L=Identificativo/TAG=1/TESTEXIST=BID/GETDBG/T=POSSEDUTO/TI=INV/TF=INV#10#" +
            eol + "\tEND MASKPROPERTIES" + eol + "\tBEGIN LINKEDTABLES" + eol +
            "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto," + eol +
            "\t\tSELECT * FROM POSSEDUTO WHERE POSSEDUTO.UNKLNK=$UNK$#" + eol +
            "\tEND LINKEDTABLES" + eol + "END TABLE" + eol + eol + "BEGIN TABLE POSSEDUTO ");
    // The tabs before the 0 keep this off the VOLUMI table inserted above, whose link field is
    // written 960,UNKLNK,4.
    t = Edited(t, "\t\t0,UNKLNK,4" + eol, "\t\t0,UNKLNK,4" + eol + "\t\t0,TABLELNK,[TXT],30" + eol);
    // Tags 2 and 3 match the second and third values of a holdings row in WriteLoaderArchive:
    // identifier, inventory key, shelf mark.
    t = Edited(t, "\t\tINV/L=Inventario/", "\t\tINV/L=Inventario/TAG=2/");
    t = Edited(t, "\t\tCOLLOCAZIONE/L=Collocazione/", "\t\tCOLLOCAZIONE/L=Collocazione/TAG=3/");
    return t;
}

// The holdings field names the holdings table.
inline void FixHoldingsTable(std::string& t) {
    // Has to run after LoaderDefinition, which brings in the BID entry without T= that is matched
    // here. The BID entry of VOLUMI already names POSSEDUTO and does not match.
    t = Edited(t, "/GETDBG/TI=INV", "/GETDBG/T=POSSEDUTO/TI=INV");
}

// The archive of the real-use tests: n single records with two holdings
// each, then a father with two children, a record without a title, and a
// record with accents.
inline void WriteLoaderArchive(const std::string& base, int singles) {
    // With singles = 3 the identifiers are 1 to 3 for the singles, 4 for the father, 5 and 6 for
    // its children, 7 for the untitled record and 8 for the accented one. The holdings come to 3 *
    // 2 + 1 + 1 = 8. The tests expect these totals, so a record added here changes them.
    ArchiveWriter w;
    w.SetHoldingsFieldCount(4);
    // Runs on through the whole archive, so no two items share an inventory key.
    int inv = 0;
    for (int n = 1; n <= singles; ++n) {
        ArchiveRecord r;
        // Tag 40 comes twice to give a repeated tag. The remainders make authors, subjects and
        // series recur between records: n = 1 and n = 8 both get Autore1.
        r.tags = {{1, Bid(n)},
                  {5, "Titolo numero " + std::to_string(n)},
                  {17, "Autore" + std::to_string(n % 7)},
                  {18, "1"},
                  {3, std::to_string(1900 + n % 100)},
                  {40, "Soggetto A"},
                  {40, "Soggetto " + std::to_string(n % 5)},
                  {13, "Collana ; " + std::to_string(n % 3)}};
        w.AddRecord(r);
        for (int h = 0; h < 2; ++h) {
            ++inv;
            w.AddHoldings(Bid(n), {Bid(n), Inv(inv), "NAR " + std::to_string(inv), "BIB"});
        }
    }
    ArchiveRecord father;
    const int f = singles + 1;
    father.tags = {{1, Bid(f)}, {5, "Opera in volumi"}, {17, "Autore padre"}, {3, "1980"}};
    // The children name their father by the number returned here, so the father has to be added
    // before them.
    const std::int32_t fatherNo = w.AddRecord(father);
    w.AddHoldings(Bid(f), {Bid(f), Inv(++inv), "ENC 1", "BIB"});
    for (int c = 1; c <= 2; ++c) {
        ArchiveRecord child;
        child.father = fatherNo;
        child.tags = {
            {1, Bid(f + c)}, {5, "Volume " + std::to_string(c)}, {3, "198" + std::to_string(c)}};
        w.AddRecord(child);
    }
    ArchiveRecord untitled;
    untitled.tags = {{1, Bid(f + 3)}, {17, "Senza titolo"}};
    w.AddRecord(untitled);
    ArchiveRecord accented;
    accented.tags = {{1, Bid(f + 4)},
                     {5, "Citt\xE0 e societ\xE0 nell'et\xE0 moderna"},
                     {17, "Nicol\xF2"},
                     {3, "1999"}};
    w.AddRecord(accented);
    w.AddHoldings(Bid(f + 4), {Bid(f + 4), Inv(++inv), "STO 9", "BIB"});
    w.Write(base);
}

// A host that records what the loader shows.
class RecordingHost : public RecordLoadHost {
public:
    std::vector<std::string> statuses;
    // Counts the switches to on; a call with false adds nothing.
    int loadingCalls = 0;
    void Status(const std::string& text) override { statuses.push_back(text); }
    void Loading(bool on) override { loadingCalls += on ? 1 : 0; }
};

// Fixture for a load into a freshly created catalogue. The archive and the INI file live in m_dir,
// the database in the folder of the base fixture.
class LoaderTest : public AccessTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        std::string text = LoaderDefinition(m_folder.Text());
        FixHoldingsTable(text);
        // The edited definition must be in place before Create builds the database from it; an
        // empty result means success.
        m_folder.SetText(text);
        ASSERT_EQ(Create(m_folder.Fld()), "");
        // DbIni is shared by the whole process, so the profile is kept here and put back in
        // TearDown. In between, STARTREC goes to a file in the scratch folder.
        m_savedIni = DbIni();
        DbIni().Path = m_dir.file("CATALOGO.INI");
        ClearNextAnswers();
    }
    void TearDown() override {
        CloseMain();
        ClearNextAnswers();
        DbIni() = m_savedIni;
        AccessTest::TearDown();
    }
    // Opens the database and the main recordset on first use and again after a CloseMain, so a
    // test can close and load in turn without reopening by hand.
    DbObj& Db() {
        if (!m_db) Open();
        if (m_set.empty()) m_set = m_db->OpenRecordset("LOAD", "CATALOGO", 1, "PRIMARY");
        return *m_db;
    }
    // Closes the recordset before the database that owns it. Does nothing when both are closed
    // already, so TearDown can call it after a test that has closed them.
    void CloseMain() {
        if (m_db && !m_set.empty()) m_db->CloseRecordset(m_set);
        m_set.clear();
        if (m_db) m_db->ShutDown();
        m_db.reset();
    }
    RecordLoadSource Source() {
        // Makes m_db and m_set valid before they are copied. The source holds a plain pointer, so
        // it must not be used after the next CloseMain.
        Db();
        RecordLoadSource s;
        s.Db = m_db.get();
        s.FormId = "LOAD";
        s.MySet = m_set;
        s.Index = "PRIMARY";
        return s;
    }
    // The import procedure as the dialog hands it over: every field taken.
    ProcParms Procedure(const std::string& base, std::int32_t startRec = 1) {
        ProcParms p;
        p.Name = "Prova";
        p.Key = "ImportProc1";
        p.ArchiveFile = base + ".DBR";
        p.StartRec = startRec;
        p.NoFilter = -1;
        // Reading the fields goes through Db, so building a procedure after CloseMain opens the
        // database again.
        for (const MaskFieldRef& f : *Db().MFIELDS(m_set))
            p.Fields.push_back(f->Index);
        return p;
    }
    RecordLoadReport Load(const ProcParms& p, bool testExist = false, std::int32_t start = 1,
                          RecordLoadHost* host = nullptr) {
        RecordLoadOptions o;
        // The start argument reaches the loader through the options; the StartRec of the procedure
        // keeps the value Procedure gave it.
        o.StartRec = start;
        o.TestExist = testExist;
        o.Authorities = true;
        o.UpdateOptions = 1024;
        RecordingHost recording;
        return RunRecordLoad(Source(), p, o, host ? *host : recording);
    }
    // Every table's rows in key order, without the columns a session stamps.
    std::map<std::string, std::vector<std::string>> Tables(const std::string& mdb) {
        std::map<std::string, std::vector<std::string>> out;
        dao::DatabasePtr db = dao::engine().OpenDatabase(mdb);
        for (int i = 0; i < db->TableDefs().Count(); ++i) {
            dao::TableDefPtr t = db->TableDefs().Item(i);
            const std::string name = t->Name();
            // The session registry holds a killed process's entry.
            if (name.rfind("MSys", 0) == 0 || name == "@IDUSERS") continue;
            dao::RecordsetPtr rs =
                db->OpenRecordset("SELECT * FROM [" + name + "]", dao::dbOpenSnapshot);
            // Makes the entry even for a table without rows, so an empty table still takes part in
            // a comparison.
            std::vector<std::string>& rows = out[name];
            for (; !rs->Eof(); rs->MoveNext()) {
                std::string row;
                for (int c = 0; c < rs->Fields().Count(); ++c) {
                    const std::string field = rs->Fields().Item(c)->Name();
                    // UNK and UNKLNK are kept, so two equal snapshots also agree on how the
                    // records are numbered and linked.
                    if (field == "UNIQUEKEY" || field.rfind("DATE", 0) == 0 ||
                        field.rfind("ID", 0) == 0)
                        continue;
                    const vb::Variant v = rs->Fields().Item(c)->Value();
                    row += field + "=" +
                           (v.IsNull() || v.IsEmpty() ? std::string() : v.ToString()) + "|";
                }
                rows.push_back(row);
            }
            rs->Close();
            // Sorted by their text, so the order in which the rows were stored does not count.
            std::sort(rows.begin(), rows.end());
        }
        db->Close();
        return out;
    }
    // Gives the first column of the first row as text. No row and a Null both give an empty
    // string, while a COUNT(*) that finds nothing gives "0".
    std::string Scalar(const std::string& sql) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        db->Close();
        return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
    }
    int Rows(const std::string& table) {
        return std::stoi(Scalar("SELECT COUNT(*) FROM " + table));
    }
    std::string Ini(const std::string& section, const std::string& key) {
        std::string value = ReadIni(section, key, std::string(), DbIni());
        // Cuts the value at its first NUL; without one, find gives npos and the whole value is
        // kept.
        return value.substr(0, value.find('\0'));
    }

    ScratchDir m_dir;
    IniProfile m_savedIni;
    // Name of the open main recordset; empty means none is open, which is what Db and CloseMain
    // test.
    std::string m_set;
};

} // namespace kora::test
