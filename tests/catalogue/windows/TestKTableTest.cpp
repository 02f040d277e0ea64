// Search-key upkeep over a small catalogue: titles take their authors from
// the authority table, filed in K_AUTORI.
#include "catalogue/lists/TestKTable.h"
#include "ListTestSupport.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "platform/forms/Application.h"

#include "ListCatalogue.h"
#include "common/ErrorConvention.h"
#include "common/WorkProgress.h"
#include "platform/com/Com.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace kora::lists {
namespace {

// Builds a small catalogue in a scratch folder and checks how a change to an author reaches the
// titles that use it. TestKTable finds the uses through the rows of K_AUTORI, then rewrites the
// titles and those rows together. An empty new value removes the author, another value renames it,
// and a true result means that the operator stopped the work. Rows are seeded over a raw SQLite
// connection, closed before DbObj opens the file, and results are read back over fresh
// connections. List window tests for merging records and for column totals follow.
class KeyTableUpkeep : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        path =
            test::MakeCatalogue(folder.path() / "cat", std::string(KORA_SOURCE_DIR) + "/examples");
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        dao::sql::RegisterJet(raw);
        // In NOME order Bianchi comes before Rossi, which the fusion test relies on for its rows.
        test::Exec(raw, "INSERT INTO AUTORI(UNK, NOME) VALUES(10, 'Bianchi')");
        test::Exec(raw, "INSERT INTO AUTORI(UNK, NOME) VALUES(11, 'Rossi')");
        test::Exec(raw, "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE) VALUES(1, 'Uno', 'Rossi')");
        test::Exec(raw,
                   "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE) VALUES(2, 'Due', 'Rossi ; Bianchi')");
        test::Exec(raw, "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE) VALUES(3, 'Tre', 'Bianchi')");
        // One row for each use of an author in a title, five in all. The last points to title 99,
        // which does not exist, so Rossi has three rows but only two real uses.
        const char* rows[][2] = {
            {"Rossi", "1"}, {"Rossi", "2"}, {"Bianchi", "2"}, {"Bianchi", "3"}, {"Rossi", "99"}};
        for (const auto& r : rows)
            test::Exec(raw, ("INSERT INTO K_AUTORI(VALUE, TABLELNK, UNKLNK, FLDLNK) VALUES('" +
                             std::string(r[0]) + "', 'CATALOGO', " + r[1] + ", 'AUTORE')")
                                .c_str());
        sqlite3_close(raw);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(path);
        // Opened on the NOME index, which OnAuthor then seeks by. The returned string names the
        // set in all later calls.
        authors = db->OpenRecordset(FormId, "AUTORI", 1, "NOME", false, "AUTORI");
    }
    void TearDown() override {
        // The database is absent if SetUp failed early. Otherwise the set is closed before the
        // database shuts down.
        if (db) {
            db->CloseRecordset(authors);
            db->ShutDown();
        }
        ErrClear(true);
    }
    // Puts the authors' set on the named author.
    void OnAuthor(const std::string& name) {
        // A false result means found, following the convention that true reports a failure.
        ASSERT_FALSE(db->RsSeek(authors, {name}, "=")) << name;
        ASSERT_EQ(db->FieldValue(authors, "NOME").ToString(), name);
    }
    // Returns a question mark when the title has no row and an empty string when its author is
    // empty or NULL, so a lost title is not mistaken for an emptied one. The separate connection
    // sees only what has been committed.
    std::string Author(int unk) {
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_stmt* st = nullptr;
        std::string value = "?";
        sqlite3_prepare_v2(raw,
                           ("SELECT AUTORE FROM CATALOGO WHERE UNK=" + std::to_string(unk)).c_str(),
                           -1, &st, nullptr);
        // SQLite gives a null pointer for a NULL column, and a std::string cannot be built from
        // that. The text is copied here because it is no longer valid once the statement is
        // finalized.
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_text(st, 0)
                        ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                        : "";
        // The statement goes first, since sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return value;
    }
    // The values of a title's authors, as the record layer stores them
    // (it may leave a separator after the last one).
    std::string Authors(int unk) {
        // Splits at semicolons, trims blanks, drops empty parts and joins the rest again. Both
        // "Rossi ; Bianchi" and "Rossi ; Bianchi ; " therefore give "Rossi ; Bianchi".
        std::string text = Author(unk), joined;
        std::size_t at = 0;
        // Equality is allowed so that the part after the last separator is handled too. For an
        // empty text the loop runs once, adds nothing and ends.
        while (at <= text.size()) {
            std::size_t next = text.find(';', at);
            if (next == std::string::npos) next = text.size();
            std::string v = text.substr(at, next - at);
            // For a part made only of blanks the search finds nothing and the whole string is
            // erased. The next line then works on an empty string, where not found plus one gives
            // 0.
            v.erase(0, v.find_first_not_of(' '));
            v.erase(v.find_last_not_of(' ') + 1);
            if (!v.empty()) joined += (joined.empty() ? "" : " ; ") + v;
            at = next + 1;
        }
        return joined;
    }
    long Rows(const std::string& where) {
        return test::CountRows(path, "SELECT COUNT(*) FROM K_AUTORI WHERE " + where);
    }

    // The sets are opened under this name, and the open transaction is asked for under it too.
    static constexpr const char* FormId = "TESTK";
    // Declared before the database, so the folder is removed only after the database object is
    // gone.
    kora::test::ScratchDir folder;
    std::string path;
    std::unique_ptr<DbObj> db;
    std::string authors;
};

TEST_F(KeyTableUpkeep, ADeletedAuthorLeavesEveryTitleThatUsedIt) {
    OnAuthor("Rossi");
    // No old value is passed, so the set's current record tells which author is meant.
    EXPECT_FALSE(TestKTable(*db, FormId, authors, "AUTORI", std::string()));
    EXPECT_EQ(Author(1), "");
    EXPECT_EQ(Authors(2), "Bianchi");
    EXPECT_EQ(Author(3), "Bianchi");
    // The row of a title that no longer exists goes too.
    EXPECT_EQ(Rows("VALUE='Rossi'"), 0);
    EXPECT_EQ(Rows("VALUE='Bianchi'"), 2);
    // The work leaves the set on the record where it found it.
    EXPECT_EQ(db->FieldValue(authors, "NOME").ToString(), "Rossi");
}

TEST_F(KeyTableUpkeep, AStopFromTheProgressWindowLeavesEverythingAsItWas) {
    kora::test::ScratchDir windir;
    kora::test::ScopedEnv env("KORA62_WINDIR", windir.str());
    // A small test library stands in for the progress window and is registered under its program
    // id. It must be there before WorkShow creates the object.
    const std::string object = std::string(KORA_BINARY_DIR) + "/lib/libkora_com_testobject.so";
    ASSERT_TRUE(std::filesystem::exists(object));
    com::RegisterProgId(WorkProgId, object);
    OnAuthor("Rossi");
    WorkShow(std::string("Chiavi di ricerca"));
    // The operator asks to stop at the first progress report.
    com::invoke(WorkObject(), "StopAfter", com::PropertyLet, {vb::Variant(1)});
    // True reports the stop. The titles and all three Rossi rows, the one for title 99 included,
    // must be as they were before the call.
    EXPECT_TRUE(TestKTable(*db, FormId, authors, "AUTORI", std::string()));
    EXPECT_FALSE(WorkActive()) << "the progress window is closed";
    EXPECT_EQ(Author(1), "Rossi");
    EXPECT_EQ(Authors(2), "Rossi ; Bianchi");
    EXPECT_EQ(Rows("VALUE='Rossi'"), 3);
    EXPECT_EQ(db->FieldValue(authors, "NOME").ToString(), "Rossi");
    // Without a stop the same work runs to its end.
    EXPECT_FALSE(TestKTable(*db, FormId, authors, "AUTORI", std::string()));
    // The stop closed the progress window, so this second run is not interrupted. That it succeeds
    // also shows the stopped run left nothing in its way.
    EXPECT_EQ(Author(1), "");
    EXPECT_EQ(Rows("VALUE='Rossi'"), 0);
}

TEST_F(KeyTableUpkeep, ARenamedAuthorIsRenamedInItsTitlesOnlyOnce) {
    OnAuthor("Bianchi");
    // Bianchi becomes Rossi: title 2 already has Rossi, so one copy stays.
    EXPECT_FALSE(TestKTable(*db, FormId, authors, "AUTORI", std::string("Rossi"),
                            std::string("Bianchi\r\n")));
    // The old value is passed with a line end after it. Title 2 held "Rossi ; Bianchi", and a
    // plain replacement would have listed Rossi twice.
    EXPECT_EQ(Authors(2), "Rossi");
    EXPECT_EQ(Author(3), "Rossi");
    EXPECT_EQ(Author(1), "Rossi");
    EXPECT_EQ(Rows("VALUE='Bianchi'"), 0);
    EXPECT_EQ(Rows("VALUE='Rossi' AND UNKLNK=3"), 1);
    // The key rows are merged in the same way: title 2 had one row for each author and keeps a
    // single one.
    EXPECT_EQ(Rows("VALUE='Rossi' AND UNKLNK=2"), 1);
}

TEST_F(KeyTableUpkeep, TheSkippedRecordKeepsItsValueAndItsRow) {
    OnAuthor("Bianchi");
    EXPECT_FALSE(TestKTable(*db, FormId, authors, "AUTORI", std::string("Verdi"),
                            std::string("Bianchi\r\n"), 3));
    // The last argument, 3, is the UNK of the title to leave alone, so both its text and its key
    // row stay.
    EXPECT_EQ(Author(3), "Bianchi");
    // The new name takes the place of the old one, and the order of the authors is kept.
    EXPECT_EQ(Authors(2), "Rossi ; Verdi");
    EXPECT_EQ(Rows("VALUE='Bianchi' AND UNKLNK=3"), 1);
    EXPECT_EQ(Rows("VALUE='Verdi' AND UNKLNK=2"), 1);
}

TEST_F(KeyTableUpkeep, ATableWithoutKeyTableOrUnusedValueChangesNothing) {
    std::string languages = db->OpenRecordset(FormId, "LINGUE", 1, "CODICE", false, "LINGUE");
    // Gives the set a current record, so the call returns because LINGUE has no key table and not
    // because there is no record.
    db->MoveFirst(languages);
    EXPECT_FALSE(TestKTable(*db, FormId, languages, "LINGUE", std::string()));
    db->CloseRecordset(languages);
    OnAuthor("Bianchi");
    EXPECT_FALSE(
        TestKTable(*db, FormId, authors, "AUTORI", std::string("X"), std::string("Nessuno\r\n")));
    EXPECT_EQ(Author(3), "Bianchi");
    // Zero means that no transaction was left open for this form.
    EXPECT_EQ(db->FlagTrans(FormId), 0);
}

TEST_F(KeyTableUpkeep, FusionMovesTheUsesToTheReferenceRecord) {
    // The list borrows the fixture's database, so it is unloaded at the end of the test, before
    // TearDown closes that database.
    TList list(db.get());
    list.SetMdiChild(false);
    list.Origine = "AUTORI";
    list.Indice = "NOME";
    list.Load();
    list.Show();
    // Activation is triggered by hand before the rows are counted.
    list.DoActivate();
    forms::DoEvents();
    ASSERT_EQ(list.List1.ListCount(), 2);
    // Sends one key and lets its events run, so each step sees the result of the one before.
    auto key = [&list](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(list.List1.Widget(), k, m);
        forms::DoEvents();
    };
    // One record selected is not enough.
    key(Qt::Key_F2);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(LastShownMessage().text, "Selezionare almeno due elementi e posizionarsi "
                                       "sull'elemento selezionato di riferimento.");
    // Selects Rossi as well, then returns to Bianchi. The row the cursor stands on decides which
    // record survives the merge.
    key(Qt::Key_Down);
    key(Qt::Key_F2);
    key(Qt::Key_Up);
    // Bianchi, the current row, is the reference.
    SetNextAnswer(mb::IdYes);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(LastShownMessage().text, "2 elementi selezionati:\r\nconfermi l'operazione?");
    EXPECT_EQ(test::CountRows(path, "SELECT COUNT(*) FROM AUTORI"), 1);
    EXPECT_EQ(test::CountRows(path, "SELECT COUNT(*) FROM AUTORI WHERE NOME='Bianchi'"), 1);
    // Title 1 named only Rossi and now names Bianchi. Title 2 named both and must show Bianchi
    // once.
    EXPECT_EQ(Authors(1), "Bianchi");
    EXPECT_EQ(Authors(2), "Bianchi");
    EXPECT_EQ(Rows("VALUE='Rossi'"), 0);
    EXPECT_EQ(list.List1.ListCount(), 1);
    test::Screenshot(list.Window(), "tlist_fusion");
    list.ForceUnload();
}

TEST(ListTotals, TheTotalsStripSumsTheTotalledColumnUnderIt) {
    kora::test::ScratchDir folder;
    const auto examples = folder.path() / "examples";
    std::filesystem::create_directories(examples);
    // The definitions are copied because one of them is edited below, and the shared examples must
    // stay unchanged.
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(std::filesystem::path(KORA_SOURCE_DIR) / "examples" / f,
                                   examples / f);
    {
        // The copies' price column is totalled in the list.
        std::ifstream in(examples / "CATALOGO.Fld", std::ios::binary);
        // The whole file is read before it is written back. Binary mode on both sides keeps its
        // line ends as they are.
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string from = "BEGIN TABLE POSSEDUTO";
        const std::size_t table = text.find(from);
        ASSERT_NE(table, std::string::npos);
        // Searched from the start of POSSEDUTO, so the end found is that table's own and not that
        // of an earlier one.
        const std::size_t end = text.find("END TABLE", table);
        ASSERT_NE(end, std::string::npos);
        // Inserted just before the end of the table. INV becomes column 0 and PREZZO column 1, and
        // only PREZZO carries the TOTAL mark.
        text.insert(end, "\tBEGIN LISTPROPERTIES\r\n\t\tINV/L=Inventario#12#\r\n\t\tPREZZO/"
                         "L=Prezzo/TOTAL#10#\r\n\tEND LISTPROPERTIES\r\n");
        // The temporary stream is closed at the end of the statement, so MakeCatalogue reads a
        // complete file.
        std::ofstream(examples / "CATALOGO.Fld", std::ios::binary) << text;
    }
    const std::string path = test::MakeCatalogue(folder.path() / "cat", examples.string());
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    dao::sql::RegisterJet(raw);
    // The prices 10 and 32 add up to 42, a figure neither row contains.
    test::Exec(raw, "INSERT INTO POSSEDUTO(UNK, MAINUNK, INV, PREZZO) VALUES(1, 1, 'A', 10)");
    test::Exec(raw, "INSERT INTO POSSEDUTO(UNK, MAINUNK, INV, PREZZO) VALUES(2, 1, 'B', 32)");
    sqlite3_close(raw);
    DbObj db;
    db.OpenDatabase(path);
    {
        // The inner block destroys the list before the database it points to is shut down.
        TList list(&db);
        list.SetMdiChild(false);
        list.Origine = "POSSEDUTO";
        list.Load();
        list.Show();
        list.DoActivate();
        forms::DoEvents();
        ASSERT_TRUE(list.HasTotals()) << list.Engine()->Header();
        EXPECT_TRUE(list.Command1(7).Visible());
        // This button is shown for a list with totals, and clicking it brings up the strip.
        QTest::mouseClick(list.Command1(7).Widget(), Qt::LeftButton);
        forms::DoEvents();
        ASSERT_TRUE(list.LabelTotal.Exists(1));
        const std::string total = list.LabelTotal(1).Caption();
        // As many characters as the header above, so the strip lines up with its column.
        EXPECT_EQ(total.size(), list.LabelHeader(1).Caption().size());
        EXPECT_NE(total.find("42"), std::string::npos) << total;
        // The first character that is not a blank must be the start of the sum, so only padding
        // stands to its left.
        EXPECT_EQ(total.find_first_not_of(' '), total.find("42")) << "right-aligned: " << total;
        test::Screenshot(list.Window(), "tlist_totals");
        list.ForceUnload();
    }
    db.ShutDown();
}

} // namespace
} // namespace kora::lists
