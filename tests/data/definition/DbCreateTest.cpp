// Creating a catalogue database from the example definition and bringing
// it in line when the text changes.

#include "DbTestSupport.h"

#include "data/definition/StoredProperties.h"
#include "platform/dao/Connection.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace kora::test {
namespace {

// Everything a re-run could change: columns, indexes and stored texts.
std::string Shape(const dao::DatabasePtr& db) {
    // One line per item, so that two states can be compared as plain strings and a difference
    // shows where it lies.
    std::ostringstream out;
    for (const dao::TableDefPtr& t : db->TableDefs()) {
        // Attributes is a set of bits, so the system flag is masked out and not compared with the
        // whole value.
        if (t->Attributes() & dao::dbSystemObject) continue;
        out << "T " << t->Name() << "\n";
        for (const dao::FieldPtr& f : t->Fields())
            out << "  F " << f->Name() << " " << f->Type() << " " << f->Size() << " "
                << f->Attributes() << "\n";
        // In stored order: an index replaced for nothing moves to the end.
        for (const dao::IndexPtr& i : t->Indexes())
            out << "  I " << i->Name() << " " << i->FieldsText() << " " << i->Unique()
                << i->Primary() << "\n";
        // The table's definition is also kept as stored texts, which a second run could rewrite
        // without touching a column, so they are part of the shape.
        for (const char* p : {"MaskFields", "ListFields", "General", "LinkedTables", "Fathers",
                              "Childs", "IsSpecial"})
            out << "  P " << p << "=" << GetDbProperty(t, p) << "\n";
    }
    for (const char* p :
         {"Tables", "KTables", "MainTables", "MenuItems", "General", "Queries", "QueryNames",
          "MainTable", "Posse", "ListProperties", "ELENCOBREVE", "QueryDefs"})
        out << "D " << p << "=" << GetDbProperty(db, p) << "\n";
    return out.str();
}

// Row contents of a table, keyed by UNK.
std::map<long, std::string> Rows(const dao::DatabasePtr& db, const std::string& table,
                                 const std::vector<std::string>& columns) {
    // The map orders rows by UNK, so the order of reading does not matter. The keys are compared
    // as well: a row with the same text under a new number counts as changed.
    std::map<long, std::string> rows;
    dao::RecordsetPtr rs = db->OpenRecordset(table, dao::dbOpenDynaset);
    while (!rs->Eof()) {
        std::string text;
        // Null and empty text are kept apart. A title Primo with a null second column gives
        // \"Primo|<null>|\", with an empty one \"Primo||\".
        for (const std::string& c : columns)
            text += rs->Value(c).IsNull() ? "<null>|" : rs->Value(c).ToString() + "|";
        rows[static_cast<long>(rs->Value("UNK").ToLong())] = text;
        rs->MoveNext();
    }
    rs->Close();
    return rows;
}

// Adds a row straight through a table recordset. No UNK is given, so the engine numbers the row,
// and AUTORE holds two values in the form of a repeated field.
void AddBook(const dao::DatabasePtr& db, const std::string& title, const std::string& edition) {
    dao::RecordsetPtr rs = db->OpenRecordset("CATALOGO", dao::dbOpenTable);
    rs->AddNew();
    rs->SetValue("TITOLO", vb::Variant(title));
    rs->SetValue("EDIZIONE", vb::Variant(edition));
    rs->SetValue("AUTORE", vb::Variant("Rossi, Mario ; Bianchi, Anna"));
    rs->Update();
    rs->Close();
}

class DbCreateTest : public DefinitionTest {};

TEST_F(DbCreateTest, ExampleDefinitionBuildsTheCatalogue) {
    ExampleFolder folder;
    ASSERT_EQ(Create(folder.Fld()), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(folder.Mdb());
    for (const char* table :
         {"AUTORI", "SOGGETTI", "EDITORI", "COLLANE", "LINGUE", "CATALOGO", "POSSEDUTO", "K_AUTORI",
          "K_SOGGETTI", "K_EDITORI", "K_COLLANE", "K_@POSSEDUTO", "@IDUSERS"})
        EXPECT_TRUE(db->TableDefs().Find(table)) << table;
    // LINGUE is declared with /NOKTABLE in the example, so no K_ table is made for it.
    EXPECT_FALSE(db->TableDefs().Find("K_LINGUE"));
    EXPECT_EQ(GetDbProperty(db, "Tables"),
              "AUTORI\tSOGGETTI\tEDITORI\tCOLLANE\tLINGUE\tCATALOGO\tPOSSEDUTO\tQ_MOVIM\tQ_STORIA\t"
              "Q_UTENTI\tQ_SEGNAT\tQ_MESSAG\tQ_CTRINV\tQ_TABIB\tQ_TIPMOV\tNEWINVS\t"
              "AUTOINCR\tQ_LIBRI\tCOUNTERS\tTBLOANSTAT\tQ_PARBIB\tQ_PARPRE\tQ_PARTES\t"
              "Q_PARSAL\tQ_ORASAL");
    // The list starts with a tab, that is with an empty first entry, and the comparison covers
    // that too.
    EXPECT_EQ(GetDbProperty(db, "KTables"),
              "\tK_AUTORI\tK_EDITORI\tK_COLLANE\tK_SOGGETTI\tK_@POSSEDUTO");
    EXPECT_EQ(GetDbProperty(db, "MainTable"), "CATALOGO");
    EXPECT_EQ(GetDbProperty(db, "Posse"), "POSSEDUTO");
    EXPECT_EQ(GetDbProperty(db, "MainTables"), "CATALOGO\tPOSSEDUTO");
    EXPECT_EQ(GetDbProperty(db, "QueryNames"), "RECENTI\tSENZAPOSS");
    EXPECT_EQ(GetDbProperty(db, "QueryDefs"), "QTITOLI");
    EXPECT_EQ(GetDbProperty(db, "ListProperties"), "ELENCOBREVE");
    EXPECT_EQ(GetDbProperty(db, "ELENCOBREVE"), "TITOLO/L=Titolo#60#");
    EXPECT_EQ(GetDbProperty(db, "General"),
              "/PERSON=DEMO/RETRYSECONDS=5/INVMASK=INV#INV999999/LOAN=S");

    dao::TableDefPtr catalogo = db->TableDefs("CATALOGO");
    // Repeated fields and fields of a repeated area are stored as Memo.
    for (const char* memo : {"AUTORE", "SOGGETTO", "COLLANA", "NUMCOLL"})
        EXPECT_EQ(catalogo->Fields(memo)->Type(), dao::dbMemo) << memo;
    EXPECT_EQ(catalogo->Fields("TITOLO")->Type(), dao::dbText);
    EXPECT_EQ(catalogo->Fields("TITOLO")->Size(), 250);
    for (const char* system :
         {"UNK", "DATECREATION", "DATELASTUPDATE", "IDCREATOR", "IDLASTUPDATE"})
        EXPECT_TRUE(catalogo->Fields().Find(system)) << system;
    // MAINUNK belongs to the child table only: POSSEDUTO has it, its father CATALOGO does not.
    EXPECT_FALSE(catalogo->Fields().Find("MAINUNK"));
    EXPECT_TRUE(db->TableDefs("POSSEDUTO")->Fields().Find("MAINUNK"));
    EXPECT_TRUE(catalogo->Indexes("PRIMARY")->Primary());
    EXPECT_EQ(GetDbProperty(catalogo, "General"),
              "/MAINTABLE/I=TITOLO,Titolo\tAUTORE,Autore\tISBN,ISBN/C=Scheda "
              "catalografica/VERIFY=TITOLO/ISBD/MERGE/PRINTFILE=CATALOGO.STP");
    // The link is stored at both ends: POSSEDUTO names its father and CATALOGO its child.
    EXPECT_EQ(GetDbProperty(db->TableDefs("POSSEDUTO"), "Fathers"), "CATALOGO");
    EXPECT_EQ(GetDbProperty(catalogo, "Childs"), "POSSEDUTO");

    // The mask keeps its items first and every other column hidden after them.
    std::string mask = GetDbProperty(catalogo, "MaskFields");
    // Searching backwards from position 0 can match only at the start, so this checks that TITOLO
    // is the very first item and has exactly these options.
    EXPECT_EQ(mask.rfind("TITOLO/L=Titolo/NOEMPTY/STOPART/COPYFIELD=TITOLOSORT/QTAG=5/"
                         "ORIGINALTYPE=10/TAG=200#80#",
                         0),
              0u)
        << mask;
    EXPECT_NE(mask.find("TITOLOSORT/SOURCEFIELD=TITOLO/SORT=102/NOVISIBLE/NOEDITABLE/"
                        "ORIGINALTYPE=10/TAG=0#250#"),
              std::string::npos);
    // The engine's own columns are in the mask as well, with both NOINMASK and NOVISIBLE.
    EXPECT_NE(mask.find("UNK/NOINMASK/NOVISIBLE/TAG=0#11#"), std::string::npos);

    // Seed records went into the empty table.
    EXPECT_EQ(Rows(db, "LINGUE", {"CODICE", "DESCRIZIONE"}).size(), 3u);
    EXPECT_EQ(GetDbProperty(db->TableDefs("K_AUTORI"), "TableField"), "NOME");
    EXPECT_EQ(GetDbProperty(db->TableDefs("K_@POSSEDUTO"), "IsSpecial"), "-1");
    std::string authors = GetDbProperty(db->TableDefs("AUTORI"), "LinkedTables");
    // Authors reach their books through K_AUTORI, narrowed by TABLELNK to the rows that belong to
    // CATALOGO. The link from POSSEDUTO, checked below, joins that table directly through UNKLNK
    // and is marked SPECIAL.
    EXPECT_EQ(authors,
              "CATALOGO/AUTO,SELECT DISTINCTROW CATALOGO.* FROM CATALOGO INNER JOIN K_AUTORI ON "
              "CATALOGO.UNK=K_AUTORI.UNKLNK WHERE @@@(K_AUTORI.VALUE='$NOME$'<< OR "
              "K_AUTORI.VALUE='$$'>>) "
              "AND @@@K_AUTORI.TABLELNK='CATALOGO' ORDER BY K_AUTORI.VALUE#");
    EXPECT_EQ(GetDbProperty(db->TableDefs("POSSEDUTO"), "LinkedTables"),
              "CATALOGO/AUTO/SPECIAL, SELECT DISTINCTROW CATALOGO.* FROM CATALOGO INNER JOIN "
              "POSSEDUTO ON "
              "CATALOGO.UNK=POSSEDUTO.UNKLNK@@@ WHERE (POSSEDUTO.UNK=$UNK$<< OR "
              "POSSEDUTO.UNK=$$>>)@@@ ORDER BY "
              "CATALOGO.TITOLOSORT#");
    db->Close();
}

// The demo's stored queries read their rows in an index's order: none sorts
// the whole catalogue at each run.
TEST_F(DbCreateTest, TheDemoQueriesSortOnAnIndex) {
    ExampleFolder folder;
    ASSERT_EQ(Create(folder.Fld()), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(folder.Mdb());
    const std::string queries = GetDbProperty(db, "Queries");
    const std::size_t at = queries.find("RECENTI/");
    ASSERT_NE(at, std::string::npos) << queries;
    // An entry is a name with options, a comma, the SQL text and a closing #. From
    // \"RECENTI/L=x,SELECT y#\" this takes \"SELECT y\".
    const std::size_t from = queries.find(',', at) + 1;
    const std::string jet = queries.substr(from, queries.find('#', from) - from);
    // Without an ORDER BY the plan would have nothing to sort, and the checks below would pass
    // without proving anything.
    ASSERT_NE(jet.find("ORDER BY CATALOGO.DATECREATION DESC"), std::string::npos) << jet;
    std::string steps;
    {
        // The stored text is Jet SQL, so it is translated before the engine is asked for its plan.
        // Column 3 of each row describes one step. The block ends the statement before the
        // database is closed.
        auto plan = db->Conn().Prepare("EXPLAIN QUERY PLAN " + dao::sql::Translate(jet, *db).sql);
        while (plan.Step())
            steps += plan.Text(3) + "\n";
    }
    // SQLite names a temporary B-tree in the plan when it has to sort the rows itself. An index
    // must also be named, so an empty plan does not pass.
    EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
    EXPECT_NE(steps.find("INDEX"), std::string::npos) << steps;
    db->Close();
}

TEST_F(DbCreateTest, RerunningTheSameTextChangesNothing) {
    ExampleFolder folder;
    ASSERT_EQ(Create(folder.Fld()), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(folder.Mdb());
    // A row of its own in the catalogue shows that the second run leaves data alone as well as
    // structure.
    AddBook(db, "Il nome della rosa", "2. ed.");
    std::string before = Shape(db);
    auto rows = Rows(db, "CATALOGO", {"TITOLO", "EDIZIONE", "AUTORE"});
    // Each run of Create is given the database closed; it is opened again afterwards to read the
    // result.
    db->Close();

    ASSERT_EQ(Create(folder.Fld()), "");
    db = dao::engine().OpenDatabase(folder.Mdb());
    EXPECT_EQ(Shape(db), before);
    EXPECT_EQ(Rows(db, "CATALOGO", {"TITOLO", "EDIZIONE", "AUTORE"}), rows);
    EXPECT_EQ(Rows(db, "LINGUE", {"CODICE"}).size(), 3u); // seeds only into an empty table
    db->Close();
}

TEST_F(DbCreateTest, ChangedTextAddsRemovesAndDropsKeepingRowsAndUnk) {
    ExampleFolder folder;
    ASSERT_EQ(Create(folder.Fld()), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(folder.Mdb());
    AddBook(db, "Primo", "1. ed.");
    AddBook(db, "Secondo", "2. ed.");
    {
        // A gap in the numbers shows whether UNK values are kept or renumbered.
        dao::RecordsetPtr rs = db->OpenRecordset("CATALOGO", dao::dbOpenDynaset);
        rs->MoveFirst();
        rs->Delete();
        rs->Close();
    }
    // Added after the deletion, so the new row follows the gap. If the three books got 1, 2 and 3,
    // then 2 and 3 are left, and a renumbering would show as 1 and 2.
    AddBook(db, "Terzo", "3. ed.");
    auto before = Rows(db, "CATALOGO", {"TITOLO", "AUTORE"});
    auto authorsBefore = Rows(db, "AUTORI", {"NOME"});
    db->Close();

    std::string text = folder.Text();
    text = Edited(text, "\t\t212,ANNO,[TXT],10\r\n",
                  "\t\t212,ANNO,[TXT],10\r\n\t\t213,PAESE,[TXT],40\r\n");
    // The column and its mask item are taken out together: an item naming an undeclared field is
    // itself a fault, as the DATA case further down shows.
    text = Edited(text, "\t\t205,EDIZIONE,[TXT],60\r\n", "");
    text = Edited(text, "\t\tEDIZIONE/L=Edizione/QTAG=10#60#\r\n", "");
    text = Edited(text, "\t\tISBN,ISBN/L=ISBN\r\n", "\t\tISBN,ISBN/UNIQUE/L=ISBN\r\n");
    // TITOLO grows: the table is rebuilt through a temporary database.
    text = Edited(text, "\t\t200,TITOLO,[TXT],250\r\n", "\t\t200,TITOLO,12\r\n");
    // The series authority goes, and the field that looked it up.
    auto from = text.find("BEGIN TABLE COLLANE");
    // The end is searched from the table's own start, or the END TABLE of an earlier one would be
    // found. Its line break goes too, so no blank rest is left.
    auto to = text.find("END TABLE", from) + std::string("END TABLE\r\n").size();
    text.erase(from, to - from);
    // CATALOGO must stop referring to COLLANE, or the text would be refused for a missing table.
    text = Edited(text, "/REPLICABLE/T=COLLANE/TI=COLLANA/TF=COLLANA/QTAG=13#60#",
                  "/REPLICABLE/QTAG=13#60#");
    folder.SetText(text);

    ASSERT_EQ(Create(folder.Fld()), "");
    db = dao::engine().OpenDatabase(folder.Mdb());
    dao::TableDefPtr catalogo = db->TableDefs("CATALOGO");
    EXPECT_TRUE(catalogo->Fields().Find("PAESE"));
    EXPECT_FALSE(catalogo->Fields().Find("EDIZIONE"));
    // The new type 12 given above comes out as Memo.
    EXPECT_EQ(catalogo->Fields("TITOLO")->Type(), dao::dbMemo);
    EXPECT_TRUE(catalogo->Indexes("ISBN")->Unique());
    EXPECT_FALSE(db->TableDefs().Find("COLLANE"));
    // The K_ table goes together with the authority it served.
    EXPECT_FALSE(db->TableDefs().Find("K_COLLANE"));
    EXPECT_EQ(GetDbProperty(catalogo, "MaskFields").find("EDIZIONE"), std::string::npos);
    // EDIZIONE is left out of the columns read, since it no longer exists. Because rows are keyed
    // by UNK, equality proves that both the texts and the numbers came through the rebuild.
    EXPECT_EQ(Rows(db, "CATALOGO", {"TITOLO", "AUTORE"}), before);
    EXPECT_EQ(Rows(db, "AUTORI", {"NOME"}), authorsBefore);
    db->Close();
}

// Faults in the text: the message, the line and the table they stand in.
struct TextFault {
    // A passage of the example definition; tabs and line breaks must match it exactly.
    const char* what;
    // What replaces the passage; empty to cut it out.
    const char* with;
    // The start of the expected error, in capitals. One that begins with a line break may stand
    // anywhere in the error.
    const char* message;
    // The table the error must name at its end, or null when it must name none.
    const char* table;
};

// The table reported is the one being read when the fault shows, not always the one that was
// edited. A BEGIN TABLE that has lost the name LINGUE is reported under COLLANE, the table before
// it. In the macro case each of 30 macros doubles the next, so [M1] would grow to 2 to the power
// of 30, over a thousand million, copies of [M31].
const TextFault kTextFaults[] = {
    {"\tEND FIELDS\r\n\tBEGIN INDEXES\r\n\t\tSOGGETTO,SOGGETTO/UNIQUE/L=Soggetto\r\n\tEND "
     "INDEXES\r\n"
     "\tBEGIN MASKPROPERTIES /PRINTFILE=SOGGETTI.STP\r\n\t\tSOGGETTO/L=Soggetto/NOEMPTY#80#\r\n"
     "\tEND MASKPROPERTIES\r\n",
     "", "MISSING END FIELDS", "SOGGETTI"},
    {"END TABLE\r\n\r\nBEGIN TABLE SOGGETTI", "BEGIN TABLE SOGGETTI", "MISSING END TABLE",
     "AUTORI"},
    {"BEGIN TABLE LINGUE /C=Lingue /NOKTABLE", "BEGIN TABLE", "MISSING TABLE NAME", "COLLANE"},
    {"\t\tDATE/L=Date#20#", "\t\tDATA/L=Data#20#", "MISSING FIELD DATA", "AUTORI"},
    {"\t\tNOME,NOME/UNIQUE", "\t\tPRIMARY,NOME/UNIQUE", "NOME INDICE PRIMARY RISERVATO", "AUTORI"},
    {"END GENERAL\r\n", "END GENERAL\r\nBEGIN MACROS\r\nX=1\r\nEND MACROS\r\n",
     "LA SEZIONE MACROS DEVE ESSERE LA PRIMA", nullptr},
    // A column declared twice: the collection's duplicate-key error names it.
    {"\t\t701,DATE", "\t\t701,NOME", "\r\nNOME\r\n", "AUTORI"},
    {"POSSEDUTO/ISPOSSE/L=Posseduto,", "MAGAZZINO/ISPOSSE/L=Magazzino,",
     "MISSING LINKEDTABLE MAGAZZINO", "CATALOGO"},
    {"/T=SOGGETTI/TI=SOGGETTO", "/T=TEMI/TI=SOGGETTO", "MISSING TABLE TEMI", "CATALOGO"},
    {"FIELDS\r\n\t\t606,SOGGETTO", "INDEXES\r\n\t\t606,SOGGETTO", "MISSING BEGIN FIELDS",
     "SOGGETTI"},
    // Without END FIELDS the index line is read as a field line of no type.
    {"\tEND FIELDS\r\n\tBEGIN INDEXES\r\n\t\tNOME,", "\tBEGIN INDEXES\r\n\t\tNOME,",
     "TIPO DI DATI DEL CAMPO NON VALIDO", "AUTORI"},
    // Index lines with no table to act on: before any table, or in a query
    // definition.
    {"BEGIN ISBD\r\n", "BEGIN INDEXES\r\nX,TITOLO\r\nEND INDEXES\r\nBEGIN ISBD\r\n",
     "MISSING BEGIN TABLE", nullptr},
    {"\tBEGIN LISTPROPERTIES\r\n\t\tTITOLO/L=Titolo#50#",
     "\tBEGIN INDEXES\r\n\t\tX,TITOLO\r\n\tEND INDEXES\r\n\tBEGIN LISTPROPERTIES\r\n\t\tTITOLO/"
     "L=Titolo#50#",
     "MISSING BEGIN TABLE", "QTITOLI"},
    // A size beyond any whole number overflows instead of wrapping round.
    {"\t\t702,NOTE,12", "\t\t702,NOTE,10,99999999999", "OVERFLOW", "AUTORI"},
    // Macros that double each other would grow a line without end.
    {"END MACROS\r\n",
     "M1=[M2][M2]\r\nM2=[M3][M3]\r\nM3=[M4][M4]\r\nM4=[M5][M5]\r\n"
     "M5=[M6][M6]\r\nM6=[M7][M7]\r\nM7=[M8][M8]\r\nM8=[M9][M9]\r\n"
     "M9=[M10][M10]\r\nM10=[M11][M11]\r\nM11=[M12][M12]\r\nM12=[M13][M13]\r\n"
     "M13=[M14][M14]\r\nM14=[M15][M15]\r\nM15=[M16][M16]\r\nM16=[M17][M17]\r\n"
     "M17=[M18][M18]\r\nM18=[M19][M19]\r\nM19=[M20][M20]\r\nM20=[M21][M21]\r\n"
     "M21=[M22][M22]\r\nM22=[M23][M23]\r\nM23=[M24][M24]\r\nM24=[M25][M25]\r\n"
     "M25=[M26][M26]\r\nM26=[M27][M27]\r\nM27=[M28][M28]\r\nM28=[M29][M29]\r\n"
     "M29=[M30][M30]\r\nM30=[M31][M31]\r\n"
     "END MACROS\r\n[M1]\r\n",
     "RIGA TROPPO LUNGA", nullptr},
    // A text that ends inside a section is incomplete.
    {"\t\tORAFI_P_5,16.15\r\n\t\tSTOP\r\n\tEND ADDRECORD\r\nEND TABLE\r\n", "",
     "MISSING END ADDRECORD", "Q_ORASAL"},
};

TEST_F(DbCreateTest, FaultyTextReportsMessageLineAndTableAndLeavesNoFile) {
    for (const TextFault& fault : kTextFaults) {
        SCOPED_TRACE(fault.message);
        // Each fault gets a folder of its own, so no edit builds on an earlier one and the check
        // for a leftover database concerns this run only.
        ExampleFolder folder;
        folder.SetText(Edited(folder.Text(), fault.what, fault.with));
        std::string error = Create(folder.Fld());
        // The duplicate-key case carries the engine's text before the key.
        EXPECT_TRUE(vb::UCase(error).rfind(fault.message, 0) == 0 ||
                    (fault.message[0] == '\r' && error.find(fault.message) != std::string::npos))
            << error;
        if (fault.table) {
            // The table's name must close the message. The length is tested first, because
            // subtracting a longer tail from the error's size would wrap round.
            std::string tail = std::string("\r\n[Tabella ") + fault.table + "]";
            EXPECT_TRUE(error.size() >= tail.size() &&
                        error.compare(error.size() - tail.size(), tail.size(), tail) == 0)
                << error;
        } else {
            EXPECT_EQ(error.find("[Tabella"), std::string::npos) << error;
        }
        // There was no database before the run, so a failed creation must not leave a half-made
        // one behind.
        EXPECT_FALSE(std::filesystem::exists(folder.Mdb()));
    }
}

TEST_F(DbCreateTest, ErrorTextNamesTheLineOfTheFault) {
    ExampleFolder folder;
    std::string text = folder.Text();
    text = Edited(text, "\t\tDATE/L=Date#20#", "\t\tDATA/L=Data#20#");
    folder.SetText(text);
    int line = 1;
    for (std::size_t i = 0; i < text.find("DATA/L=Data"); ++i)
        if (text[i] == '\n') ++line;
    std::string error = Create(folder.Fld());
    // The line comes before the table in the message, each on a line of its own.
    EXPECT_NE(error.find("\r\n[Riga " + std::to_string(line) + "]\r\n[Tabella AUTORI]"),
              std::string::npos)
        << error;
}

TEST_F(DbCreateTest, IncompleteTextChangesNothingInAnExistingDatabase) {
    ExampleFolder folder;
    ASSERT_EQ(Create(folder.Fld()), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(folder.Mdb());
    AddBook(db, "Uno", "1. ed.");
    // Structure and rows are recorded before the faulty run, to be compared with what it leaves.
    std::string before = Shape(db);
    auto rows = Rows(db, "CATALOGO", {"TITOLO", "EDIZIONE"});
    db->Close();

    // Everything after the middle of CATALOGO is lost: POSSEDUTO and the
    // query definition are not named, and CATALOGO never ends.
    std::string text = folder.Text();
    // The cut falls inside CATALOGO, so the text breaks off with the table still open.
    text = text.substr(0, text.find("\tBEGIN LISTPROPERTIES /C=Elenco"));
    // The part that is left also swaps EDIZIONE for PAESE. A run that applied changes while
    // reading, before it met the missing end, would drop a column with data in it, and the
    // comparison below would show it.
    text = Edited(text, "\t\t205,EDIZIONE,[TXT],60\r\n", "\t\t213,PAESE,[TXT],40\r\n");
    text = Edited(text, "\t\tEDIZIONE/L=Edizione/QTAG=10#60#\r\n", "");
    folder.SetText(text);
    std::string error = Create(folder.Fld());
    EXPECT_EQ(error.rfind("MISSING END TABLE", 0), 0u) << error;

    db = dao::engine().OpenDatabase(folder.Mdb());
    // Tables the cut text no longer names, such as POSSEDUTO, must still be there: their absence
    // from an incomplete text is no order to drop them.
    EXPECT_EQ(Shape(db), before);
    EXPECT_EQ(Rows(db, "CATALOGO", {"TITOLO", "EDIZIONE"}), rows);
    db->Close();
}

TEST_F(DbCreateTest, TextWithoutSectionsStillMakesADatabase) {
    ScratchDir dir;
    // Free text and an END TABLE with no table open are both passed over, where a missing END
    // TABLE is an error.
    WriteBytes(dir.file("VUOTO.Fld"), "solo testo libero\r\nEND TABLE\r\n");
    ASSERT_EQ(Create(dir.file("VUOTO.Fld")), "");
    // The database takes its name from the definition, with the extension replaced by MDB.
    EXPECT_TRUE(std::filesystem::exists(dir.file("VUOTO.MDB")));
}

TEST_F(DbCreateTest, ClearingAuthoritiesEmptiesOnlyTheAuthorityTables) {
    ExampleFolder folder;
    ASSERT_EQ(Create(folder.Fld()), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(folder.Mdb());
    AddBook(db, "Uno", "1. ed.");
    // Gives AUTORI a row to lose. AddBook writes only to CATALOGO, so without this the table would
    // be empty from the start and the check below would prove nothing.
    dao::RecordsetPtr rs = db->OpenRecordset("AUTORI", dao::dbOpenTable);
    rs->AddNew();
    rs->SetValue("NOME", vb::Variant("Rossi"));
    rs->Update();
    rs->Close();
    db->Close();

    // The second argument asks for the authorities to be cleared. The runs in the tests above
    // leave it out, and there the author rows are kept.
    ASSERT_EQ(Create(folder.Fld(), true), "");
    db = dao::engine().OpenDatabase(folder.Mdb());
    EXPECT_TRUE(Rows(db, "AUTORI", {"NOME"}).empty());
    // The book stays, though the authors named in its text are no longer in AUTORI.
    EXPECT_EQ(Rows(db, "CATALOGO", {"TITOLO"}).size(), 1u);
    EXPECT_EQ(Rows(db, "LINGUE", {"CODICE"}).size(), 3u);
    db->Close();
}

} // namespace
} // namespace kora::test
