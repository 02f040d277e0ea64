// A catalogue's tables on the server against the same tables in the embedded
// file: definitions read back, rows in index order, Seek, moves from the
// current key, writes with their checks and the answers another station
// gets (3022, 3197, 3167, busy), transactions. Each case runs on both back
// ends and must answer alike.

#include <gtest/gtest.h>

#include "DaoTestSupport.h"
#include "platform/dao/Database.h"
#include "platform/dao/Schema.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerTable.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Strings.h"
#include "support/PgTestServer.h"

namespace {

using dao::pg::ServerTable;
using dao::pg::Session;
using kora::test::PgTestServer;

// The bare number lets one back end's answer be compared with the other's; 0 means that no
// dao::Error was thrown.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const dao::Error& error) {
        return error.Number();
    }
    return 0;
}

// One row, given alike to both back ends. UNK is absent because AddNew hands it out.
struct Book {
    const char* author; // nullptr: Null
    int year;
    const char* title;
};

// The authors differ by case (Eco, eco), by accent (élan, Elan) or are Null, and Eco 1980 comes
// twice, so AUTOREANNO has equal keys to settle. The titles are all different, as the unique index
// on TITOLO demands.
const Book kBooks[] = {
    {"Eco", 1980, "Il nome della rosa"}, {"élan", 1990, "Uno"},       {"Elan", 1990, "Due"},
    {nullptr, 1970, "Anonimo"},          {"eco", 1988, "Il pendolo"}, {"Ébano", 2001, "Tre"},
    {"Zeno", 1923, "Coscienza"},         {"Eco", 1980, "Ripetuto"},   {nullptr, 1971, "Altro"},
};

class BothBackEnds : public ::testing::Test {
protected:
    void SetUp() override {
        KORA_NEED_SERVER();
        // The embedded table comes first because the server's table is created from its
        // definition.
        kora::test::MakeTable(file.db, "LIBRI",
                              {{"AUTORE", dao::dbText, 30},
                               {"ANNO", dao::dbInteger, 0},
                               {"TITOLO", dao::dbText, 60}});
        // The minus asks for ANNO in falling order within each author, so the walks and seeks
        // below also cover an index of mixed directions.
        kora::test::AddIndex(file.db, "LIBRI", "AUTOREANNO", "AUTORE;-ANNO");
        kora::test::AddIndex(file.db, "LIBRI", "TITOLO", "TITOLO", true);
        auto& server = PgTestServer::Instance();
        session = std::make_unique<Session>(server.Address(server.NewDatabase()));
        dao::pg::CreateCatalogue(*session, "BIBLIO");
        dao::pg::CreateServerTable(*session, *file.db->Definitions().FindTable("LIBRI"));
        // The table is built on the definition read back from the server, not on the embedded one,
        // so every test here also depends on LoadServerTables.
        table = std::make_unique<ServerTable>(*session, Loaded("LIBRI"));

        auto rs = file.db->OpenRecordset("LIBRI", dao::dbOpenTable);
        // Both sides take the rows in the same order, so rows with equal keys can be expected to
        // come out in the same order too.
        for (const auto& book : kBooks) {
            rs->AddNew();
            table->AddNew();
            // A missing author must be stored as Null, not as an empty text. Authors go through
            // Ansi because some have accented letters; the titles are plain ASCII and need no
            // conversion.
            const vb::Variant author =
                book.author ? vb::Variant(vb::Ansi(book.author)) : vb::Variant::Null();
            rs->SetValue("AUTORE", author);
            table->SetValue("AUTORE", author);
            rs->SetValue("ANNO", vb::Variant(book.year));
            table->SetValue("ANNO", vb::Variant(book.year));
            rs->SetValue("TITOLO", vb::Variant(book.title));
            table->SetValue("TITOLO", vb::Variant(book.title));
            rs->Update();
            table->Update();
        }
        local = file.db->OpenRecordset("LIBRI", dao::dbOpenTable);
    }

    dao::TableInfo Loaded(const std::string& name) {
        // The name is matched without regard to case, so "libri" finds LIBRI. The definition is
        // returned as a copy because the list lives only as long as the loop.
        for (auto& info : dao::pg::LoadServerTables(*session))
            if (vb::SameText(info.name, name)) return info;
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded and
        // the caller goes on with an empty definition.
        ADD_FAILURE() << name;
        return {};
    }

    static std::string Here(bool eof, bool bof, const std::function<vb::Variant()>& title) {
        // Turns a position into one text, so that a single comparison covers the row and both
        // ends. The title comes as a function because it may be read only when there is a current
        // row. An empty set, at both ends at once, answers "EOF".
        if (eof) return "EOF";
        if (bof) return "BOF";
        return title().ToString();
    }
    std::string LocalHere() {
        return Here(local->Eof(), local->Bof(), [&] { return local->Value("TITOLO"); });
    }
    std::string ServerHere() {
        return Here(table->Eof(), table->Bof(), [&] { return table->Value("TITOLO"); });
    }
    std::string LocalWalk(bool forward) {
        std::string out;
        forward ? local->MoveFirst() : local->MoveLast();
        // Both ends are tested because a forward walk stops at EOF and a backward one at BOF. The
        // titles are joined as in "Due|Uno|", so a wrong order, a missing row and a repeated row
        // all change the text.
        while (!local->Eof() && !local->Bof()) {
            out += LocalHere() + "|";
            forward ? local->MoveNext() : local->MovePrevious();
        }
        return out;
    }
    std::string ServerWalk(bool forward) {
        std::string out;
        // Must build its text exactly as LocalWalk does, since the tests compare the two results
        // directly.
        forward ? table->MoveFirst() : table->MoveLast();
        while (!table->Eof() && !table->Bof()) {
            out += ServerHere() + "|";
            forward ? table->MoveNext() : table->MovePrevious();
        }
        return out;
    }

    kora::test::ScratchDatabase file;
    std::unique_ptr<Session> session;
    // Members are destroyed from last to first, so the table goes before the session it was built
    // on. Keep it declared after session.
    std::unique_ptr<ServerTable> table;
    dao::RecordsetPtr local;
};

TEST_F(BothBackEnds, TheServerReadsBackTheDefinitionsAndRefusesASecondCatalogue) {
    const auto info = Loaded("libri");
    const auto* original = file.db->Definitions().FindTable("LIBRI");
    // The sizes are asserted before the loop because the loop uses one index for both lists and
    // would read past the end of a shorter one. The same holds for the indexes and their fields
    // below.
    ASSERT_EQ(info.fields.size(), original->fields.size());
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        EXPECT_EQ(info.fields[i].name, original->fields[i].name);
        EXPECT_EQ(info.fields[i].type, original->fields[i].type);
        EXPECT_EQ(info.fields[i].size, original->fields[i].size);
        EXPECT_EQ(info.fields[i].attributes, original->fields[i].attributes);
    }
    ASSERT_EQ(info.indexes.size(), original->indexes.size());
    for (std::size_t i = 0; i < info.indexes.size(); ++i) {
        EXPECT_EQ(info.indexes[i].name, original->indexes[i].name);
        EXPECT_EQ(info.indexes[i].primary, original->indexes[i].primary);
        EXPECT_EQ(info.indexes[i].unique, original->indexes[i].unique);
        ASSERT_EQ(info.indexes[i].fields.size(), original->indexes[i].fields.size());
        for (std::size_t f = 0; f < info.indexes[i].fields.size(); ++f)
            EXPECT_EQ(info.indexes[i].fields[f].descending,
                      original->indexes[i].fields[f].descending);
    }
    // SetUp has already created BIBLIO, so a second creation answers 3204, while ALTRO was not
    // created and opening it answers 3024.
    EXPECT_EQ(ErrorOf([&] { dao::pg::CreateCatalogue(*session, "BIBLIO"); }), 3204);
    EXPECT_EQ(ErrorOf([&] { dao::pg::OpenCatalogue(*session, "ALTRO"); }), 3024);
    // Folder and extension are dropped and the rest is put in capitals, so the path of a database
    // file leads to the schema name used in SetUp.
    EXPECT_EQ(dao::pg::CatalogueSchema("C:\\KORA\\Biblio.MDB"), "BIBLIO");
}

TEST_F(BothBackEnds, EveryIndexOrdersTheRowsAsTheEmbeddedFileBothWays) {
    // The empty name stands for no index, where the rows come in the table's own order.
    for (const char* index : {"", "PRIMARY", "AUTOREANNO", "TITOLO"}) {
        SCOPED_TRACE(index);
        local->SetIndex(index);
        table->SetIndex(index);
        EXPECT_EQ(ServerWalk(true), LocalWalk(true));
        // The backward walk has a check of its own because it goes through MoveLast and
        // MovePrevious, which the forward walk does not touch.
        EXPECT_EQ(ServerWalk(false), LocalWalk(false));
    }
    EXPECT_EQ(table->RecordCount(), local->RecordCount());
    EXPECT_EQ(ErrorOf([&] { table->SetIndex("MANCA"); }), 3015);
}

TEST_F(BothBackEnds, SeekFindsWhatTheEmbeddedFileFinds) {
    struct Case {
        const char* op;
        std::vector<vb::Variant> keys;
    } cases[] = {
        {"=", {vb::Variant("ECO")}},
        {"=", {vb::Variant("Eco"), vb::Variant(1988)}},
        {"=", {vb::Variant("eco"), vb::Variant(1981)}},
        {">=", {vb::Variant("Eco"), vb::Variant(1985)}},
        {">", {vb::Variant("eco")}},
        {"<", {vb::Variant("eco")}},
        {"<=", {vb::Variant("elan"), vb::Variant(1990)}},
        {">", {vb::Variant(vb::Ansi("élan")), vb::Variant(1990)}},
        {"=", {vb::Variant::Null()}},
        {">", {vb::Variant::Null(), vb::Variant(1970)}},
        {"<", {vb::Variant("a")}},
        {">", {vb::Variant("zzz")}},
        {">=", {vb::Variant(vb::Ansi("ÉBANO"))}},
    };
    // The keys follow the fields of this index, AUTORE and then ANNO, and a shorter list gives the
    // author alone. For "=" with eco and 1981 no row exists, as the years stored for that author
    // are 1980, 1988 and 1980, so both sides must report NoMatch.
    local->SetIndex("AUTOREANNO");
    table->SetIndex("AUTOREANNO");
    for (const auto& c : cases) {
        std::string trace = c.op;
        for (const auto& key : c.keys)
            trace += " " + (key.IsNull() ? std::string("Null") : vb::AnsiToUtf8(key.ToString()));
        SCOPED_TRACE(trace);
        local->Seek(c.op, c.keys);
        table->Seek(c.op, c.keys);
        // Asserted, because the comparison of rows below makes sense only when both sides found
        // one or both did not.
        ASSERT_EQ(table->NoMatch(), local->NoMatch());
        // After a failed Seek there is no found row, so the flag alone is compared.
        if (local->NoMatch()) continue;
        EXPECT_EQ(ServerHere(), LocalHere());
        // Moving on from the found row follows the index on both.
        local->MoveNext();
        table->MoveNext();
        EXPECT_EQ(ServerHere(), LocalHere());
    }
    table->SetIndex("");
    // With no current index there is nothing to seek in, and the answer is 3251.
    EXPECT_EQ(ErrorOf([&] { table->Seek("=", {vb::Variant(1)}); }), 3251);
}

TEST_F(BothBackEnds, WritesAnswerAsTheEmbeddedFileDoes) {
    // Duplicate in a unique index, text too long, a counter written by hand.
    struct Case {
        const char* field;
        vb::Variant value;
    } cases[] = {
        {"TITOLO", vb::Variant("Uno")},
        {"AUTORE", vb::Variant(std::string(31, 'x'))},
        {"UNK", vb::Variant(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // A valid title is set first, then one field is spoiled. In the first case "Uno" replaces
        // "Nuovo" and meets the title already stored; in the second 31 letters exceed the 30 of
        // AUTORE. The action covers SetValue and Update together, so either may be the one that
        // refuses.
        const int localError = ErrorOf([&] {
            local->AddNew();
            local->SetValue("TITOLO", vb::Variant("Nuovo"));
            local->SetValue(c.field, c.value);
            local->Update();
        });
        const int serverError = ErrorOf([&] {
            table->AddNew();
            table->SetValue("TITOLO", vb::Variant("Nuovo"));
            table->SetValue(c.field, c.value);
            table->Update();
        });
        // Without this check two writes that both succeeded would also count as equal.
        EXPECT_NE(localError, 0);
        EXPECT_EQ(serverError, localError);
        // Drops the record half entered, so that the next case starts from none. The counts at the
        // end show that no refused row was stored.
        local->CancelUpdate();
        table->CancelUpdate();
    }
    EXPECT_EQ(table->RecordCount(), local->RecordCount());
}

TEST_F(BothBackEnds, AnotherStationsChangesShowAndCollideAsOnTheEmbeddedFile) {
    // A second session is a second connection to the same database, and so plays the other station
    // within one process.
    Session otherSession(session->Address());
    dao::pg::OpenCatalogue(otherSession, "BIBLIO");
    ServerTable other(otherSession, Loaded("LIBRI"));

    // Counters handed out at AddNew never collide between stations.
    table->AddNew();
    // Both new records are open at once before either is saved. The later one is then saved first,
    // so the numbers cannot depend on the order of saving.
    other.AddNew();
    const auto mine = table->Value("UNK").ToLong();
    const auto theirs = other.Value("UNK").ToLong();
    EXPECT_NE(mine, theirs);
    table->SetValue("TITOLO", vb::Variant("Mio"));
    other.SetValue("TITOLO", vb::Variant("Suo"));
    other.Update();
    table->Update();

    // Edited by the other since Edit: 3197; deleted by the other: 3167.
    table->SetIndex("TITOLO");
    other.SetIndex("TITOLO");
    table->Seek("=", {vb::Variant("Mio")});
    other.Seek("=", {vb::Variant("Mio")});
    ASSERT_FALSE(table->NoMatch());
    ASSERT_FALSE(other.NoMatch());
    table->Edit();
    // Both stations take the same row into Edit before either writes. When the other stores 2000,
    // what this one read is out of date, and its 1999 must be refused.
    other.Edit();
    other.SetValue("ANNO", vb::Variant(2000));
    other.Update();
    table->SetValue("ANNO", vb::Variant(1999));
    EXPECT_EQ(ErrorOf([&] { table->Update(); }), 3197);
    table->CancelUpdate();
    // The new Seek reads the row afresh after the refused edit, and has to show the other's 2000.
    table->Seek("=", {vb::Variant("mio")});
    EXPECT_EQ(table->Value("ANNO").ToLong(), 2000) << "a table set sees committed changes at once";
    // Edit comes before the other's Delete, so the row disappears between Edit and Update.
    table->Edit();
    other.Delete();
    table->SetValue("ANNO", vb::Variant(1998));
    EXPECT_EQ(ErrorOf([&] { table->Update(); }), 3167);

    // A row the other holds in its open transaction: busy, retried by the record layer.
    otherSession.Begin();
    other.Seek("=", {vb::Variant("Suo")});
    other.Edit();
    other.SetValue("ANNO", vb::Variant(1));
    other.Update();
    table->Seek("=", {vb::Variant("Suo")});
    // Seek and Edit go through although the other station holds the row; only the write collides.
    table->Edit();
    table->SetValue("ANNO", vb::Variant(2));
    EXPECT_TRUE(dao::IsBusyError(ErrorOf([&] { table->Update(); })));
    otherSession.Rollback();
    table->Seek("=", {vb::Variant("Suo")});
    // ANNO was not set when "Suo" was added, so Null is its value from before the other's
    // transaction.
    EXPECT_TRUE(table->Value("ANNO").IsNull()) << "the other's rollback left the row as it was";
}

TEST_F(BothBackEnds, ARolledBackTransactionLeavesNothingAndDeleteMovesOn) {
    const auto before = table->RecordCount();
    // The transaction belongs to the session, and the table's writes fall under it because they go
    // through that session.
    session->Begin();
    table->AddNew();
    table->SetValue("TITOLO", vb::Variant("Provvisorio"));
    table->Update();
    session->Rollback();
    EXPECT_EQ(table->RecordCount(), before);

    for (auto* index : {"TITOLO"}) {
        local->SetIndex(index);
        table->SetIndex(index);
    }
    local->Seek("=", {vb::Variant("Due")});
    table->Seek("=", {vb::Variant("Due")});
    local->Delete();
    table->Delete();
    // The current row is gone on both sides. The two answers are compared with each other, with no
    // fixed number.
    EXPECT_EQ(ErrorOf([&] { table->Value("TITOLO"); }), ErrorOf([&] { local->Value("TITOLO"); }));
    // Moving on from a deleted row must reach the one that followed it. In title order "Due" is
    // followed by "Il nome della rosa".
    local->MoveNext();
    table->MoveNext();
    EXPECT_EQ(ServerHere(), LocalHere());
    EXPECT_EQ(ServerWalk(true), LocalWalk(true));
}

} // namespace
