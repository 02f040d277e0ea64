/*
 * Checks the helpers that search, fill and empty keyed collections, and what a Strings item
 * releases when it dies. The lookups are tried on typed collections, plain VB collections, null
 * pointers and the collections of a scratch database. Adding is followed through a single
 * collection whose order changes with each call, so those steps depend on one another. The last
 * test lets items go out of scope and then looks at the objects they held, which the test keeps
 * alive through its own pointers.
 */
#include "data/definition/KeyedCollections.h"
#include "DefinitionTestSupport.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/Strings.h"

namespace kora {
namespace {

using test::RaisedBy;

class KeyedCollectionsTest : public test::DefinitionTest {};

// Each item is keyed by its own name, at positions 1 to 3 in the order listed.
StringsCollection Three() {
    StringsCollection col;
    for (const char* name : {"UNO", "DUE", "TRE"})
        col.Add(MakeStrings(name), vb::Variant(name));
    return col;
}

TEST_F(KeyedCollectionsTest, MissingKeysAreAnAnswer) {
    StringsCollection col = Three();
    // An empty key does not count as missing, even in an empty collection, yet ItemExists denies
    // it below. The two functions are therefore not plain opposites.
    EXPECT_FALSE(KeyMissing(col, ""));
    EXPECT_FALSE(KeyMissing(StringsCollection(), ""));
    EXPECT_FALSE(KeyMissing(col, "due"));
    EXPECT_TRUE(KeyMissing(col, "QUATTRO"));
    EXPECT_TRUE(ItemExists(col, "Tre"));
    EXPECT_FALSE(ItemExists(col, "QUATTRO"));
    EXPECT_FALSE(ItemExists(col, ""));
    // A null collection pointer is a valid argument: each key is missing from it and no error is
    // raised.
    std::shared_ptr<StringsCollection> unset;
    EXPECT_TRUE(KeyMissing(unset, "UNO"));
    EXPECT_FALSE(ItemExists(unset, "UNO"));

    // A key that holds no object counts as missing.
    vb::Collection values;
    values.Add(vb::Variant(5), vb::Variant("NUMERO"));
    values.Add(vb::Variant(vb::ObjectRef(MakeStrings("x"))), vb::Variant("OGGETTO"));
    EXPECT_TRUE(KeyMissing(values, "NUMERO"));
    EXPECT_FALSE(KeyMissing(values, "OGGETTO"));
    // Probing for absent keys must leave no error number behind for the caller.
    EXPECT_EQ(vb::Err().Number(), 0);
}

TEST_F(KeyedCollectionsTest, EngineCollectionsIgnoreCase) {
    test::ScratchDatabase scratch;
    scratch.MakeTable("LIBRI", {{"TITOLO", dao::dbText, 50}});
    EXPECT_FALSE(KeyMissing(scratch.db->TableDefs(), "libri"));
    EXPECT_TRUE(KeyMissing(scratch.db->TableDefs(), "AUTORI"));
    EXPECT_TRUE(ItemExists(scratch.db->TableDefs("LIBRI")->Fields(), "titolo"));
}

TEST_F(KeyedCollectionsTest, AddingPlacesAndRefusesDuplicates) {
    StringsCollection col = Three();
    // The fourth argument places the item after a key and the fifth before one. The order grows
    // from UNO DUE TRE to UNO DUE TRE DOPO, then PRIMA goes in front and MEZZO after UNO, giving
    // PRIMA UNO MEZZO DUE TRE DOPO.
    Collection_Add(col, MakeStrings("DOPO"), "DOPO", "TRE");
    EXPECT_EQ(col.Item(vb::Variant(4))->Name, "DOPO");
    Collection_Add(col, MakeStrings("PRIMA"), "PRIMA", "", "UNO");
    EXPECT_EQ(col.Item(vb::Variant(1))->Name, "PRIMA");
    Collection_Add(col, MakeStrings("MEZZO"), "MEZZO", "UNO");
    EXPECT_EQ(col.Item(vb::Variant(3))->Name, "MEZZO");
    // An item may be added without a key; it makes the seventh.
    Collection_Add(col, MakeStrings("SENZA"));
    EXPECT_EQ(col.Count(), 7);

    // The key "due" collides with DUE because case is ignored. The message ends with a line break
    // and the key as passed, two plus three characters, and the collection keeps its seven items.
    const vb::Error e = RaisedBy([&] { Collection_Add(col, MakeStrings("x"), "due"); });
    EXPECT_EQ(e.Number(), 457);
    EXPECT_NE(e.Source().find("Collection_Add"), std::string::npos);
    const std::string text = e.Description();
    EXPECT_EQ(text.substr(text.size() - 5), "\r\ndue");
    EXPECT_EQ(col.Count(), 7);
}

TEST_F(KeyedCollectionsTest, ClearAndRelease) {
    StringsCollection col = Three();
    ClearCollection(col);
    EXPECT_EQ(col.Count(), 0);
    col.Add(MakeStrings("ANCORA"), vb::Variant("ANCORA"));
    EXPECT_EQ(col.Count(), 1);
    auto shared = std::make_shared<StringsCollection>(Three());
    ReleaseCollection(shared);
    EXPECT_EQ(shared, nullptr);
    // Releasing a pointer that is already null does nothing.
    ReleaseCollection(shared);
}

// A window that notes being unloaded.
class FakeWindow : public vb::Object {
public:
    explicit FakeWindow(bool& unloaded) : m_unloaded(unloaded) {}
    vb::Variant Invoke(const std::string& member, int, std::vector<vb::Variant*>&) override {
        if (member == "Unload") m_unloaded = true;
        return {};
    }

private:
    // Held by reference so that the flag can still be read after the window is gone.
    bool& m_unloaded;
};

TEST_F(KeyedCollectionsTest, StringsReleasesWhatItOwns) {
    test::ScratchDatabase scratch;
    scratch.MakeTable("LIBRI", {{"TITOLO", dao::dbText, 50}});
    auto shared = std::make_shared<StringsCollection>(Three());
    auto rs = scratch.db->OpenRecordset("LIBRI", dao::dbOpenTable);
    bool unloaded = false;
    std::shared_ptr<StringsCollection> own;
    {
        auto item = MakeStrings("VISTA", "testo", 3);
        // StringCol gives an empty collection on demand. The test keeps a second pointer to it, to
        // see its contents after the item is destroyed.
        EXPECT_EQ(item->StringCol()->Count(), 0);
        own = item->StringCol();
        own->Add(MakeStrings("A"), vb::Variant("A"));
        item->StringCol2 = shared;
        item->Rs = rs;
        item->frm = std::make_shared<FakeWindow>(unloaded);
    }
    // The item's own collection is emptied although another pointer still holds it, while the one
    // assigned to StringCol2 is left with its three items. The recordset is closed and the window
    // is told to unload.
    EXPECT_EQ(own->Count(), 0);
    EXPECT_EQ(shared->Count(), 3);
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_TRUE(unloaded);
    { auto bare = MakeStrings("NIENTE"); }
    // An item that holds nothing must also be destroyed without leaving an error.
    EXPECT_EQ(vb::Err().Number(), 0);

    // The recordset handed out as the current one stops being current.
    auto set = std::make_shared<RecsDefinition>();
    set->Rs = scratch.db->OpenRecordset("LIBRI", dao::dbOpenTable);
    auto db = std::make_shared<DbDefinition>();
    const std::string handle = db->AttachSet(set);
    {
        auto item = MakeStrings("CORRENTE");
        // Fetching the recordset through its handle makes it the current one, and destroying the
        // item that holds it must reset that to null.
        item->Rs = db->GetRs(handle);
        EXPECT_EQ(CurrentRecordset(), item->Rs);
    }
    EXPECT_EQ(CurrentRecordset(), nullptr);
}

} // namespace
} // namespace kora
