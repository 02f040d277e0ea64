// Named sets on a real catalogue: handles, areas, moves, seeks, field values
// and record loading.

#include "AccessTestSupport.h"

#include "data/definition/Areas.h"
#include "platform/vb/Strings.h"

#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <functional>

namespace kora::test {
namespace {

// Checks the named sets of DbObj: how a handle is opened, moved, sought, read and closed, and what
// the calls do with handles and form ids that are empty, closed or without their form. The three
// titles lie in TITOLO order as Ambra, Bosco, Cuore, and the expected positions come from that. A
// set lives in the area of its form, which ends with the form's last set, so many tests also look
// at FormArea. The second fixture further down loads one record with repeated fields and area
// occurrences into a mask.
class DbObjSetsTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        AddTitles({{"Cuore", "1886"}, {"Ambra", "1999"}, {"Bosco", "2001"}});
        Open();
    }
};

TEST_F(DbObjSetsTest, TableSetMovesInIndexOrderAndReportsItsEnds) {
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(m_db->RecordCount(set), 3);
    // The moves answer true when they had nowhere to go, so true here says that the fresh set
    // already stood on Ambra.
    EXPECT_TRUE(m_db->MoveFirst(set)) << "already on the first record";
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Ambra");
    EXPECT_FALSE(m_db->MoveNext(set));
    EXPECT_FALSE(m_db->MoveNext(set));
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Cuore");
    // The step past Cuore answers true and the set is put back on Cuore, so the title can still be
    // read and TbEOF stays false.
    EXPECT_TRUE(m_db->MoveNext(set)) << "past the last record";
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Cuore");
    EXPECT_FALSE(m_db->TbEOF(set));
    // Goes back from Cuore to Bosco, which is why MoveLast then answers false: it really had to
    // move.
    EXPECT_TRUE(m_db->MovePrevious(set) == false);
    EXPECT_FALSE(m_db->MoveLast(set)) << "was not on the last record";
    m_db->CloseRecordset(set);
    // Closing empties the caller's handle, so it cannot be used again by mistake.
    EXPECT_TRUE(set.empty());
}

TEST_F(DbObjSetsTest, SeekAndLoadRecord) {
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    // For a seek, false means found and true means that no record matched.
    EXPECT_FALSE(m_db->RsSeek(set, {"Bosco"}, "="));
    EXPECT_EQ(m_db->FieldValue(set, "ANNO").ToString(), "2001");
    // No title is equal to or after "Zeta", so the seek fails; the set is still left on a real
    // record, the last one.
    EXPECT_TRUE(m_db->RsSeek(set, {"Zeta"}, ">=")) << "past the last key";
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Cuore") << "left on the last record";

    std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
    ASSERT_TRUE(mask);
    ASSERT_GT(mask->Count(), 0);
    // The first title from "Amb" onwards is Ambra. RecSeek also loads the record into the mask and
    // answers with the status text.
    EXPECT_EQ(m_db->RecSeek(set, *mask, {"Amb"}), "3 records");
    EXPECT_EQ(mask->Item(vb::Variant("TITOLO"))->FieldValue.ToString(), "Ambra");
    // Action 5 goes to the next record before loading, here from Ambra to Bosco.
    EXPECT_EQ(m_db->LoadRecord(set, *mask, 5), "3 records");
    EXPECT_EQ(mask->Item(vb::Variant("TITOLO"))->FieldValue.ToString(), "Bosco");
    // A load whose status nobody shows reads the record without the count.
    const struct {
        std::int16_t action;
        bool counted;
        const char* status;
        const char* title;
    } loads[] = {{5, false, "", "Cuore"},
                 {3, true, "3 records", "Cuore"},
                 {2, false, "", "Ambra"},
                 {0, false, "", "Ambra"}};
    for (const auto& l : loads) {
        EXPECT_EQ(m_db->LoadRecord(set, *mask, l.action, nullptr, std::nullopt, nullptr, l.counted),
                  l.status)
            << l.action;
        EXPECT_EQ(mask->Item(vb::Variant("TITOLO"))->FieldValue.ToString(), l.title) << l.action;
    }
    m_db->CloseRecordset(set);
}

TEST_F(DbObjSetsTest, SetsOfOneFormShareAnAreaThatEndsWithTheLast) {
    std::string a = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    std::string b = m_db->OpenRecordset("F1", "CATALOGO", 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_db->FormId(b), "F1");
    m_db->CloseRecordset(a);
    // The second set still works in the area, so closing the first must not end it.
    EXPECT_TRUE(m_db->FormArea("F1"));
    m_db->CloseRecordset(b);
    EXPECT_FALSE(m_db->FormArea("F1"));
    // The handle a was emptied by its own close, so this is the close of an empty handle, which
    // must pass without an error.
    std::string closed = a;
    m_db->CloseRecordset(closed);
    EXPECT_TRUE(closed.empty());
}

TEST_F(DbObjSetsTest, DynasetSeeksOnItsOrderField) {
    // A query has no index to seek on, so the field of its ORDER BY takes that part. The last
    // argument names the table behind the query.
    std::string set = m_db->OpenRecordset("F1", "SELECT * FROM CATALOGO ORDER BY TITOLO", 2, {},
                                          false, "CATALOGO");
    EXPECT_FALSE(m_db->RsSeek(set, {"Bosco"}, "="));
    EXPECT_EQ(m_db->FieldValue(set, "ANNO").ToString(), "2001");
    // An exact seek with no match answers true, as it does on a table set.
    EXPECT_TRUE(m_db->RsSeek(set, {"Nessuno"}, "="));
    m_db->CloseRecordset(set);
}

TEST_F(DbObjSetsTest, BadInputGetsAClearErrorAndOpensNothing) {
    // 3078 is the engine's error for a table or query it cannot find.
    EXPECT_EQ(ErrorOf([&] { m_db->OpenRecordset("F1", "NONESISTE", 1); }), 3078);
    // The form's area would have been made for this set alone, so the failed open must not leave
    // it behind.
    EXPECT_FALSE(m_db->FormArea("F1"));
    EXPECT_EQ(ErrorOf([&] { m_db->OpenRecordset("F1", "@IDUSERS", 1); }), ErrGeneral);
    EXPECT_NE(m_lastError.find("TABELLA RISERVATA"), std::string::npos) << m_lastError;
    // 5 is Visual Basic's "Invalid procedure call", raised for a handle that was never given out.
    EXPECT_EQ(ErrorOf([&] { m_db->MoveFirst("12345"); }), 5);
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    m_db->MoveFirst(set);
    // Six key values are refused before the seek starts, so the set has to be still on Ambra.
    EXPECT_EQ(ErrorOf([&] { m_db->RsSeek(set, {"a", "b", "c", "d", "e", "f"}, "="); }), 5);
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Ambra") << "nothing moved";
    m_db->CloseRecordset(set);
}

// A list on the station's temporary query chain opens in its form's area,
// whether the form was already working or starts with the list; the set's
// own copies of the chain go with it, also when the open fails.
TEST_F(DbObjSetsTest, ListOnTheStationsQueryChainOpensInItsForm) {
    for (const bool formAlreadyOpen : {true, false}) {
        SCOPED_TRACE(formAlreadyOpen ? "form already working" : "form starts with the list");
        dao::DatabasePtr work = m_db->WorkDb();
        // The names carry the station's id, so each station has a chain of its own in the shared
        // database.
        const std::string first = "MYQUERYDEF" + m_db->MyID() + "_1";
        const std::string second = "MYQUERYDEF" + m_db->MyID() + "_2";
        std::string other;
        if (formAlreadyOpen) other = m_db->OpenRecordset("F1", "CATALOGO", 1);
        // The second query reads from the first by name. When the set takes the chain over under
        // new names, the reference inside the second has to follow, or the list could not open.
        auto makeChain = [&] {
            work->CreateQueryDef(first, "SELECT * FROM CATALOGO WHERE TITOLO <> 'Cuore'");
            work->CreateQueryDef(second, "SELECT * FROM " + first + " ORDER BY TITOLO");
        };
        auto copies = [&] {
            int n = 0;
            // The collection may hold an older list of queries, so it is read again before it is
            // counted.
            work->QueryDefs().Refresh();
            for (const dao::QueryDefPtr& q : work->QueryDefs())
                if (vb::UCase(q->Name()).starts_with("MYQUERYDEF")) ++n;
            return n;
        };

        makeChain();
        // Only Ambra and Bosco pass the first query's filter, hence 2 records in the list.
        std::string list =
            m_db->OpenRecordset("F1", "SELECT * FROM " + second, -2, {}, true, "CATALOGO");
        ASSERT_FALSE(list.empty()) << ErrState().Description;
        EXPECT_EQ(m_db->RecordCount(list), 2);
        m_db->MoveFirst(list);
        EXPECT_EQ(m_db->FieldValue(list, "TITOLO").ToString(), "Ambra");
        work->QueryDefs().Refresh();
        // The queries leave their station names for names ending in the set's handle. That frees
        // the station names, so makeChain can create them again below while nothing is left over.
        EXPECT_FALSE(work->QueryDefs().Find(first)) << "taken over by the set";
        EXPECT_TRUE(work->QueryDefs().Find(second + "_" + list));
        EXPECT_EQ(copies(), 2);
        m_db->CloseRecordset(list);
        EXPECT_EQ(copies(), 0);

        makeChain();
        // 3061 is the engine's "Too few parameters": it takes the unknown field name for a
        // parameter without a value. By then the chain has been taken over, so the failure has to
        // remove it as well.
        EXPECT_EQ(ErrorOf([&] {
                      m_db->OpenRecordset("F1", "SELECT NOCAMPO FROM " + second, -2, {}, true,
                                          "CATALOGO");
                  }),
                  3061);
        EXPECT_EQ(copies(), 0);
        // The form's other set would keep the area alive; once it is closed, both passes must end
        // with no area.
        if (!other.empty()) m_db->CloseRecordset(other);
        EXPECT_FALSE(m_db->FormArea("F1"));
    }
}

TEST_F(DbObjSetsTest, EmptyHandleAnswersEmpty) {
    // An empty handle behaves as a set already at its end, so a loop over it stops at once.
    EXPECT_TRUE(m_db->MoveNext(""));
    EXPECT_TRUE(m_db->TbEOF(""));
    // False otherwise means found, so this answer alone does not tell a caller that a record is
    // there.
    EXPECT_FALSE(m_db->RsSeek("", {"x"}, "="));
    EXPECT_EQ(m_db->RecordCount(""), 0);
    EXPECT_TRUE(m_db->FieldValue("", "TITOLO").IsEmpty());
    // An empty source gives back an empty handle and no error, unlike an unknown table.
    EXPECT_TRUE(m_db->OpenRecordset("F1", "").empty());
}

// Every entry point that takes a set handle or a form id, called with an
// empty one and with one that names nothing: an empty argument does nothing,
// an unknown one at most raises an error; none may bring the program down.
TEST_F(DbObjSetsTest, EmptyOrUnknownSetAndFormIdsNeverCrash) {
    using Call = std::function<void(DbObj&, const std::string&)>;
    // The lambdas below hold these by reference, so they have to live until the last call has been
    // made.
    MaskCollection mask;
    MaskField field;
    std::string buffer;
    std::int16_t rows = 0, action = 0;
    struct Case {
        const char* name;
        Call call;
    };
    // CloseRecordset has to stay last: the list is also run on the orphan set, and every other
    // call must meet that set before it is dropped. Properties that can be read and written are
    // called both ways at once, the value read being handed straight back, as in Flags and
    // BookMark.
    const std::vector<Case> sets = {
        {"RefreshRecordset", [](DbObj& d, const std::string& h) { d.RefreshRecordset(h); }},
        {"LetActiveSet", [](DbObj& d, const std::string& h) { d.LetActiveSet(h); }},
        {"GetDb", [](DbObj& d, const std::string& h) { d.GetDb(h); }},
        {"GetRs", [](DbObj& d, const std::string& h) { d.GetRs(h); }},
        {"GetWs", [](DbObj& d, const std::string& h) { d.GetWs(h); }},
        {"Flags", [](DbObj& d, const std::string& h) { d.Flags(h, d.Flags(h)); }},
        {"MFIELDS", [](DbObj& d, const std::string& h) { d.MFIELDS(h, d.MFIELDS(h)); }},
        {"LFIELDS", [](DbObj& d, const std::string& h) { d.LFIELDS(h, d.LFIELDS(h)); }},
        {"LTABLES", [](DbObj& d, const std::string& h) { d.LTABLES(h, d.LTABLES(h)); }},
        {"MTAGS", [](DbObj& d, const std::string& h) { d.MTAGS(h, d.MTAGS(h)); }},
        {"MoveFirst", [](DbObj& d, const std::string& h) { d.MoveFirst(h); }},
        {"MoveLast", [](DbObj& d, const std::string& h) { d.MoveLast(h); }},
        {"MovePrevious", [](DbObj& d, const std::string& h) { d.MovePrevious(h); }},
        {"RsSeek", [](DbObj& d, const std::string& h) { d.RsSeek(h, {"x"}, "="); }},
        {"RecSeek", [&](DbObj& d, const std::string& h) { d.RecSeek(h, mask, {"x"}); }},
        {"FindFirst", [](DbObj& d, const std::string& h) { d.FindFirst(h, "ANNO='1'"); }},
        {"RsCompare",
         [](DbObj& d, const std::string& h) { d.RsCompare(h, {"x"}, {"TITOLO"}, "="); }},
        {"MakeKey", [&](DbObj& d, const std::string& h) { d.MakeKey(h, field); }},
        {"BookMark", [](DbObj& d, const std::string& h) { d.BookMark(h, d.BookMark(h)); }},
        {"TbEmpty", [](DbObj& d, const std::string& h) { d.TbEmpty(h); }},
        {"FieldValue let",
         [](DbObj& d, const std::string& h) { d.FieldValue(h, "TITOLO", vb::Variant("x")); }},
        {"LoadRecord", [&](DbObj& d, const std::string& h) { d.LoadRecord(h, mask); }},
        {"Field", [](DbObj& d, const std::string& h) { d.Field(h, vb::Variant("TITOLO")); }},
        {"FieldsCount", [](DbObj& d, const std::string& h) { d.FieldsCount(h); }},
        {"FieldSize", [](DbObj& d, const std::string& h) { d.FieldSize(h, "TITOLO"); }},
        {"tipo", [](DbObj& d, const std::string& h) { d.tipo(h); }},
        {"Name", [](DbObj& d, const std::string& h) { d.Name(h); }},
        {"SetName", [](DbObj& d, const std::string& h) { d.SetName(h); }},
        {"Origine", [](DbObj& d, const std::string& h) { d.Origine(h); }},
        {"IndexName", [](DbObj& d, const std::string& h) { d.IndexName(h, "TITOLO"); }},
        {"Indexes", [](DbObj& d, const std::string& h) { d.Indexes(h, 0) + d.IndexNames(h, 0); }},
        {"TableDef", [](DbObj& d, const std::string& h) { d.TableDef(h); }},
        {"UpdateField",
         [&](DbObj& d, const std::string& h) { d.UpdateField(h, mask, vb::Variant(1)); }},
        {"RecEdit", [](DbObj& d, const std::string& h) { d.RecEdit(h); }},
        {"RecAddNew", [](DbObj& d, const std::string& h) { d.RecAddNew(h); }},
        {"RecSave", [](DbObj& d, const std::string& h) { d.RecSave(h); }},
        {"RecUndo", [](DbObj& d, const std::string& h) { d.RecUndo(h); }},
        {"RecDelete", [](DbObj& d, const std::string& h) { d.RecDelete(h); }},
        {"RecUpdate", [&](DbObj& d, const std::string& h) { d.RecUpdate(h, mask, true); }},
        {"RecLock", [](DbObj& d, const std::string& h) { d.RecLock(h); }},
        {"RecFreeLock", [](DbObj& d, const std::string& h) { d.RecFreeLock(h); }},
        {"GetAutoIncr", [](DbObj& d, const std::string& h) { d.GetAutoIncr(h, "TITOLO"); }},
        {"SaveAutoIncr", [](DbObj& d, const std::string& h) { d.SaveAutoIncr(h); }},
        {"GetBudget", [](DbObj& d, const std::string& h) { d.GetBudget(h); }},
        {"SaveBudget", [](DbObj& d, const std::string& h) { d.SaveBudget(h); }},
        {"GetAcquiBudget", [](DbObj& d, const std::string& h) { d.GetAcquiBudget(h); }},
        {"DoKTable", [](DbObj& d, const std::string& h) { d.DoKTable(h, "AUTORE"); }},
        {"SaveKTable",
         [](DbObj& d, const std::string& h) { d.SaveKTable(h, "AUTORE", vb::Variant("x"), 1); }},
        {"AddKField", [](DbObj& d, const std::string& h) { d.AddKField(h, "AUTORE"); }},
        {"DeleteKRows", [](DbObj& d, const std::string& h) { d.DeleteKRows(h, 1); }},
        {"Order", [](DbObj& d, const std::string& h) { d.Order(h, d.Order(h)); }},
        {"LoadRows",
         [&](DbObj& d, const std::string& h) { d.LoadRows(h, buffer, rows, action); }},
        {"ListFind", [](DbObj& d, const std::string& h) { d.ListFind(h, "ANNO='1'"); }},
        {"ListHeader", [](DbObj& d, const std::string& h) { d.ListHeader(h);
             d.ListSize(h); }},
        {"Totals", [](DbObj& d, const std::string& h) { d.Totals(h); }},
        {"InitSelections", [](DbObj& d, const std::string& h) { d.InitSelections(h); }},
        {"Selected", [](DbObj& d, const std::string& h) { d.Selected(h); }},
        {"SelElements", [](DbObj& d, const std::string& h) { d.SelElements(h); }},
        {"SelectedBk", [](DbObj& d, const std::string& h) { d.SelectedBk(h, 1); }},
        {"SelectedUnk", [](DbObj& d, const std::string& h) { d.SelectedUnk(h, 1); }},
        {"SelStart", [](DbObj& d, const std::string& h) { d.SelStart(h) || d.SelNext(h); }},
        {"SelectItem", [](DbObj& d, const std::string& h) { d.SelectItem(h, 1); }},
        {"SelectGroup", [](DbObj& d, const std::string& h) { d.SelectGroup(h, 1); }},
        {"SelectAll", [](DbObj& d, const std::string& h) { d.SelectAll(h); }},
        {"BookMarkLSet", [](DbObj& d, const std::string& h) { d.BookMarkLSet(h, 1); }},
        {"BookMarkLSelected", [](DbObj& d, const std::string& h) { d.BookMarkLSelected(h, 1); }},
        {"ReplaceCurrent",
         [](DbObj& d, const std::string& h) { d.ReplaceCurrent(h, "ANNO", vb::Variant("1")); }},
        {"ReplaceSelected",
         [](DbObj& d, const std::string& h) { d.ReplaceSelected(h, "ANNO", vb::Variant("1")); }},
        {"ReplaceAll",
         [](DbObj& d, const std::string& h) { d.ReplaceAll(h, "ANNO", vb::Variant("1")); }},
        {"DeleteSelected", [](DbObj& d, const std::string& h) { d.DeleteSelected(h); }},
        {"GetLastValue", [](DbObj& d, const std::string& h) { d.GetLastValue(h, "TITOLO"); }},
        {"SearchValue",
         [](DbObj& d, const std::string& h) { d.SearchValue(h, {"x"}, "=", "TITOLO"); }},
        {"MaskFields", [](DbObj& d, const std::string& h) { d.MaskFields(h) + d.ListFields(h); }},
        {"LinkedTables", [](DbObj& d, const std::string& h) { d.LinkedTables(h); }},
        {"Tag2Index", [](DbObj& d, const std::string& h) { d.Tag2Index(h, "200"); }},
        {"PTag2Field", [](DbObj& d, const std::string& h) { d.PTag2Field(h, "200"); }},
        {"TbGeneral", [](DbObj& d, const std::string& h) { d.TbGeneral(h, "NOKTABLE"); }},
        {"CloseRecordset",
         [](DbObj& d, const std::string& h) {
             // CloseRecordset empties the string it gets, and the handle arrives as const, so it
             // works on a copy.
             std::string copy = h;
             d.CloseRecordset(copy);
         }},
    };
    const std::vector<Case> forms = {
        {"OpenRecordset", [](DbObj& d, const std::string& f) { d.OpenRecordset(f, "CATALOGO"); }},
        {"InitForm", [](DbObj& d, const std::string& f) { d.InitForm(f); }},
        {"FormTerminate",
         [](DbObj& d, const std::string& f) {
             std::string copy = f;
             d.FormTerminate(copy);
         }},
        {"BeginTrans", [](DbObj& d, const std::string& f) { d.BeginTrans(f); }},
        {"CommitTrans", [](DbObj& d, const std::string& f) { d.CommitTrans(f); }},
        {"RollBack", [](DbObj& d, const std::string& f) { d.RollBack(f); }},
        {"FlagTrans", [](DbObj& d, const std::string& f) { d.FlagTrans(f); }},
        {"SqlExecute",
         [](DbObj& d, const std::string& f) {
             // The year written is the one Cuore already has, so the data stays as it was even if
             // the statement runs; OneValue below does the same.
             d.SqlExecute(f, "UPDATE CATALOGO SET ANNO='1886' WHERE TITOLO='Cuore'");
         }},
        {"TbPurge", [](DbObj& d, const std::string& f) { d.TbPurge(f, "NESSUNA"); }},
        {"OneValue",
         [](DbObj& d, const std::string& f) {
             d.OneValue("CATALOGO", "ANNO", "TITOLO", "Cuore", vb::Variant("1886"), f);
         }},
    };

    // The unknown handle is one that was really given out and then closed, the kind a program is
    // most likely to still hold. It is copied before the close, which empties the original.
    std::string closed = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    const std::string unknown = closed;
    m_db->CloseRecordset(closed);
    for (const Case& c : sets) {
        SCOPED_TRACE(c.name);
        // With an empty handle, not even an error is allowed.
        EXPECT_EQ(ErrorOf([&] { c.call(*m_db, ""); }), 0) << m_lastError;
        // Whether this raises an error does not matter, so the result is not looked at; the test
        // is that the program is still running.
        ErrorOf([&] { c.call(*m_db, unknown); });
    }
    // A set whose form area was ended under it.
    std::string orphan = m_db->OpenRecordset("F9", "CATALOGO", 1, "TITOLO");
    std::string area = "F9";
    // Ends the area while the set is still registered, so the handle is known but the area it
    // points to is gone.
    m_db->FormTerminate(area);
    m_db->LetActiveSet("");
    // 3265 is the engine's "Item not found in this collection"; the message has to name the form
    // whose area is missing.
    EXPECT_EQ(ErrorOf([&] { m_db->RefreshRecordset(orphan, {}, false, true); }), 3265);
    EXPECT_NE(vb::UCase(m_lastError).find("AREA DEL FORM MANCANTE: F9"), std::string::npos)
        << m_lastError;
    for (const Case& c : sets) {
        SCOPED_TRACE(std::string("orphan ") + c.name);
        ErrorOf([&] { c.call(*m_db, orphan); });
    }
    // This holds because the last call of the list was CloseRecordset: it must remove the set
    // although its area no longer exists.
    EXPECT_FALSE(m_db->Set(orphan)) << "closing still drops the set";
    // The form calls run once with an empty id and once with a form that was never opened; either
    // may raise an error.
    for (const Case& c : forms) {
        SCOPED_TRACE(c.name);
        ErrorOf([&] { c.call(*m_db, ""); });
        ErrorOf([&] { c.call(*m_db, "MAI_APERTO"); });
    }
    // A set needs a form to live in, so an empty id is refused when there is a real table to open.
    // No area may be made under the empty name either.
    EXPECT_EQ(ErrorOf([&] { m_db->OpenRecordset("", "CATALOGO", 1, "TITOLO"); }), ErrGeneral);
    EXPECT_NE(vb::UCase(m_lastError).find("ID FORM MANCANTE"), std::string::npos) << m_lastError;
    EXPECT_FALSE(m_db->FormArea(""));
    // Nothing was left half-open: a set under a real form still works.
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    // Three records again: none of the deleting, adding and replacing calls above reached the real
    // table.
    EXPECT_EQ(m_db->RecordCount(set), 3);
    EXPECT_EQ(ErrorOf([&] { m_db->AddKField(set, "AUTORE"); }), ErrGeneral)
        << "a plain table set is no search to join";
    m_db->CloseRecordset(set);
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

// Loads one record with a repeated field and a two-piece area into the set's mask. The record is
// written straight through the engine before Open, so the tests start from known stored texts that
// no save of DbObj has touched. m_mask is the mask the set itself uses, and a test has to load a
// record before the counts and rows in it mean anything.
class DbObjLoadTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("CATALOGO", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("TITOLO", vb::Variant("Opera"));
        // " ; " separates the three values of one field, while " | " below separates the two
        // occurrences of an area. The pieces of COLLANA and NUMCOLL belong together by position:
        // Classici with 12, Moderni with 7.
        rs->SetValue("AUTORE", vb::Variant("Primo ; Secondo ; Terzo"));
        rs->SetValue("COLLANA", vb::Variant("Classici | Moderni"));
        rs->SetValue("NUMCOLL", vb::Variant("12 | 7"));
        rs->Update();
        rs->Close();
        db->Close();
        Open();
        m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
        m_mask = m_db->MFIELDS(m_set);
    }
    void TearDown() override {
        if (m_db) m_db->CloseRecordset(m_set);
        AccessTest::TearDown();
    }
    // Gives the field inside the mask and not a copy, so JoinFieldValues changes what the next
    // call of F reads.
    MaskField& F(const char* name) { return *m_mask->Item(vb::Variant(name)); }
    std::string m_set;
    std::shared_ptr<MaskCollection> m_mask;
};

TEST_F(DbObjLoadTest, AreasAndRepeatedFieldsGetTheirOccurrencesAndRows) {
    // The layout of occurrences and rows is only worked out for a mask with levels, so without
    // this bit the checks below would have no ground.
    ASSERT_TRUE(m_db->Flags(m_set) & 1) << "the mask has levels";
    StringsCollection tags;
    // Action 2 loads the first record; the tags collection receives one entry for each occurrence.
    m_db->LoadRecord(m_set, *m_mask, 2, &tags);
    // The argument is the area occurrence, counted from 1. AUTORE has a single piece, which holds
    // all three names.
    EXPECT_EQ(F("AUTORE").FieldOccs(1), 3);
    EXPECT_EQ(F("COLLANA").AreaOccs, 2);
    EXPECT_EQ(F("NUMCOLL").AreaOccs, 2);
    // Main field of occurrence 1, its other field, then occurrence 2.
    EXPECT_EQ(F("NUMCOLL").GridRow(1), F("COLLANA").GridRow(1) + 1);
    // If COLLANA starts on row r, the rows run r for Classici, r+1 for 12, r+2 for Moderni and r+3
    // for 7.
    EXPECT_EQ(F("COLLANA").GridRow(2), F("NUMCOLL").GridRow(1) + 1);
    EXPECT_EQ(F("NUMCOLL").GridRow(2), F("COLLANA").GridRow(2) + 1);
    // AUTORE takes one row for each of its three names, so the field after it starts three rows
    // further down.
    EXPECT_EQ(F("AUTORE").GridRow(1) + 3, F("EDIZIONE").GridRow(1));
    // The occurrences split and join back to the stored texts.
    OccurrenceTable table;
    SplitFieldValue(F("NUMCOLL"), table);
    ASSERT_EQ(table.size(), 2u);
    // The table counts from 0, area piece first and value second, while GridRow and FieldOccs
    // count from 1. So [1][0] is the first value of the second piece.
    EXPECT_EQ(table[1][0], "7");
    // Splitting and joining without a change must give back the stored text exactly, or a plain
    // load and save would alter the record.
    JoinFieldValues(F("NUMCOLL"), table);
    EXPECT_EQ(F("NUMCOLL").FieldValue.ToString(), "12 | 7");
    // Name, tag, area and occurrence together make the key, both numbers counted from 1, so OCC 2
    // is the second name.
    const std::string key = "#NAME#AUTORE#TAG#" + F("AUTORE").QTag + "#AREA#1#OCC#2#";
    ASSERT_TRUE(tags.Contains(key)) << key;
    EXPECT_EQ(tags.Item(vb::Variant(key))->Stringa, "Secondo");
}

TEST_F(DbObjLoadTest, ShortLoadReadsTheValuesAlone) {
    // True as the fifth argument asks for the short load. The status text uses the plural even for
    // one record.
    EXPECT_EQ(m_db->LoadRecord(m_set, *m_mask, 2, nullptr, true), "1 records");
    EXPECT_EQ(F("COLLANA").FieldValue.ToString(), "Classici | Moderni");
    // Several names can be read in one call, separated by commas. ANNO was never filled, so it
    // adds neither text nor separator to "Opera".
    EXPECT_EQ(m_db->FieldValue(m_set, "TITOLO,ANNO").ToString(), "Opera");
}

} // namespace
} // namespace kora::test
