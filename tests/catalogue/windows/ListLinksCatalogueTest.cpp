// Links and value capture through the real list windows over a catalogue of
// 10^5 records on the offscreen platform.
#include "ListCatalogue.h"
#include "ListTestSupport.h"
#include "catalogue/lists/ListResults.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "catalogue/windows/VList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/MaskField.h"
#include "platform/forms/Application.h"
#include "printing/ListPrinting.h"
#include "support/ScratchDir.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kora::lists {
namespace {

// Also the number in the last title, which the lookup test expects after pressing End.
constexpr long Records = 100000;

// Drives the real list windows over one large catalogue that is filled once per suite. Each test
// gets its own `DbObj`. `Open` shows a window and keeps it in `windows`, so that `TearDown` can
// unload whatever is still loaded before the database goes. Keys and clicks are followed by
// `DoEvents`, so their effects are in place before a check. Dialog answers, the dialog result and
// the last message are shared between tests and windows, so they are cleared or marked where a
// check depends on them.
class ListLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new kora::test::ScratchDir();
        s_path = test::MakeCatalogue(s_folder->path() / "cat",
                                     std::string(KORA_SOURCE_DIR) + "/examples");
        test::FillCatalogue(s_path, Records);
        sqlite3* raw = nullptr;
        sqlite3_open(s_path.c_str(), &raw);
        dao::sql::RegisterJet(raw);
        // Two copies of the first title.
        test::Exec(raw, "INSERT INTO POSSEDUTO(UNK, MAINUNK, INV, COLLOCAZIONE) VALUES(900001, 1, "
                        "'INV-1', 'A 1')");
        test::Exec(raw, "INSERT INTO POSSEDUTO(UNK, MAINUNK, INV, COLLOCAZIONE) VALUES(900002, 1, "
                        "'INV-2', 'A 2')");
        sqlite3_close(raw);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(s_path);
        // Loads a few rows as a probe before any window opens. An error whose text contains "non
        // disponibile" skips the test, any other error fails it.
        std::string set = db->OpenRecordset("PROBE", "CATALOGO", 1, "TITOLO", false, "CATALOGO");
        std::string buf;
        std::int16_t rows = 5, action = 2;
        try {
            db->LoadRows(set, buf, rows, action);
        } catch (const vb::Error& e) {
            // Closed here as well, because both ways out of this handler leave `SetUp` before the
            // normal close below.
            db->CloseRecordset(set);
            ErrClear(true);
            if (e.Description().find("non disponibile") == std::string::npos)
                FAIL() << e.Number() << " " << e.Source() << " " << e.Description();
            GTEST_SKIP() << e.Description();
        }
        db->CloseRecordset(set);
    }
    // Windows hold a bare pointer to `db`, so they are unloaded and released first. The `IsLoaded`
    // check lets a test close its own windows beforehand.
    void TearDown() override {
        for (auto& w : windows)
            if (w->IsLoaded()) w->ForceUnload();
        windows.clear();
        if (db) db->ShutDown();
        db.reset();
        ClearNextAnswers();
        // The dialog result is shared, so a code left by a lookup must not reach the next test.
        SetDialogResult(0);
    }
    // The caller sets source, index and mode before this call, since `Load` runs at once. The
    // vector takes a share of the window, so the returned reference stays good until `TearDown`
    // clears it, and the caller keeps the concrete type.
    template <class W> W& Open(std::shared_ptr<W> w) {
        w->SetMdiChild(false);
        w->Load();
        w->Show();
        w->DoActivate();
        forms::DoEvents();
        windows.push_back(w);
        return *w;
    }
    // The title index puts record 1 on the first row, so one press of Down reaches record 2.
    TList& Catalogue() {
        auto w = std::make_shared<TList>(db.get());
        w->Origine = "CATALOGO";
        w->Indice = "TITOLO";
        w->MyCaption = "Catalogo";
        return Open(w);
    }
    static void Key(forms::Form& form, forms::ListBox& list, Qt::Key key) {
        (void)form;
        QTest::keyClick(list.Widget(), key);
        // Lets the events that the key raised run before the caller checks anything.
        forms::DoEvents();
    }

    static kora::test::ScratchDir* s_folder;
    static std::string s_path;
    std::unique_ptr<DbObj> db;
    // Keeps every opened window alive to the end of the test, even after it was unloaded.
    std::vector<std::shared_ptr<forms::Form>> windows;
};

kora::test::ScratchDir* ListLinks::s_folder = nullptr;
std::string ListLinks::s_path;

TEST_F(ListLinks, ALinkOpensTheLinkedRecordsAndCloseComesBack) {
    TList& list = Catalogue();
    // Link 0 comes from the example definition, not from the test.
    ASSERT_TRUE(list.M_Lnk().Exists(0));
    EXPECT_EQ(list.M_Lnk()(0).Caption(), "Posseduto");
    EXPECT_TRUE(list.MnuLink().Visible());
    list.M_Lnk()(0).Click();
    forms::DoEvents();
    auto* copies = dynamic_cast<VList*>(list.ChildForm());
    ASSERT_NE(copies, nullptr) << LastShownMessage().text;
    EXPECT_EQ(copies->Mode(), 3);
    EXPECT_EQ(copies->FatherForm(), &list);
    EXPECT_EQ(copies->SetName, "POSSEDUTO");
    // The link's record number placeholder was filled from the current row, which is record 1.
    EXPECT_EQ(copies->Origine, "SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=1");
    EXPECT_EQ(copies->ActionButt(0).Caption(), "&Mostra");
    EXPECT_EQ(copies->ActionButt(1).Caption(), "&Aggiungi");
    // New copies made from here take the title's record number.
    EXPECT_EQ(copies->InsertValue, std::string("1\xFF") + "CATALOGO");
    EXPECT_EQ(copies->TableField, std::string("UNKLNK\xFF") + "TABLELNK");
    ASSERT_EQ(copies->List1.ListCount(), 2);
    EXPECT_NE(copies->List1.List(0).find("INV-1"), std::string::npos) << copies->List1.List(0);
    test::Screenshot(copies->Window(), "vlist_links");
    // The opener repeats the link on request.
    list.CommLabel.SetCaption("GETORIGINE");
    EXPECT_EQ(SharedResultText(), copies->Origine);
    Key(*copies, copies->List1, Qt::Key_Escape);
    EXPECT_FALSE(copies->IsLoaded());
    EXPECT_TRUE(list.IsLoaded());
    // Closing the copies leaves the list on the row the link was opened from.
    EXPECT_NE(list.List1.List(list.List1.ListIndex()).find(test::Numbered("Titolo", 1)),
              std::string::npos);
}

TEST_F(ListLinks, ATitleWithoutCopiesOpensAnEmptyList) {
    TList& list = Catalogue();
    // Moves to the second title, for which no copy was inserted.
    QTest::keyClick(list.List1.Widget(), Qt::Key_Down);
    forms::DoEvents();
    list.M_Lnk()(0).Click();
    forms::DoEvents();
    auto* copies = dynamic_cast<VList*>(list.ChildForm());
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->Origine, "SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=2");
    EXPECT_EQ(copies->List1.ListCount(), 0);
    // With no row to show, the show button is disabled.
    EXPECT_FALSE(copies->ActionButt(0).Enabled());
}

TEST_F(ListLinks, TheLookupListHandsTheChosenRecordBackToTheEditor) {
    editor::RecGrid editor;
    editor.Db = db.get();
    const struct {
        Qt::Key key;
        int code;
    } cases[] = {{Qt::Key_Return, 3}, {Qt::Key_Escape, 2}};
    // Each round opens a new list on the same editor. Return must give result 3 and Escape result
    // 2.
    for (const auto& c : cases) {
        editor.mbEditFlag = true;
        auto lookup = std::make_shared<VList>(db.get());
        lookup->SetMode(1);
        lookup->Origine = "CATALOGO";
        lookup->Indice = "TITOLO";
        lookup->SetName = "CATALOGO";
        lookup->TableField = "TITOLO";
        lookup->InsertValue = "Titolo";
        lookup->SetFatherForm(&editor);
        VList& list = Open(lookup);
        EXPECT_EQ(list.ActionButt(0).Caption(), "Ca&ttura");
        EXPECT_EQ(list.ActionButt(1).Caption(), "&Aggiungi");
        if (c.code == 3) test::Screenshot(list.Window(), "vlist_lookup");
        // Leaves the first row, so the captured title can be told from the one the list opened on.
        Key(list, list.List1, Qt::Key_Down);
        Key(list, list.List1, c.key);
        // The list only hides itself. It stays loaded so that the editor can still read the chosen
        // record from `MySet`.
        EXPECT_FALSE(list.Visible()) << c.code;
        EXPECT_TRUE(list.IsLoaded()) << "the editor closes the list";
        EXPECT_EQ(TakeDialogResult(), c.code);
        if (c.code == 3) {
            // The capture left the recordset on the chosen row, so the field is read from there.
            EXPECT_EQ(db->GetFieldValue(list.MySet, "TITOLO").ToString(),
                      test::Numbered("Titolo", 2));
        }
        // Unloaded before the next round opens its own list, and while the editor it points to
        // still exists.
        list.ForceUnload();
    }
}

TEST_F(ListLinks, TheEditorsLookupRunsThroughTheModalList) {
    editor::RecGrid editor;
    editor.Db = db.get();
    editor.mbEditFlag = true;
    MaskField field;
    field.Fieldname = "TITOLO";
    field.Table = "CATALOGO";
    field.TableIndex = "TITOLO";
    field.TableField = "TITOLO";
    // `PickFromLookupList` does not return until its modal list closes, so the keys are queued
    // beforehand and pressed while the list is up. A failed assertion in here leaves only this
    // lambda, not the test.
    forms::QueueModalAction([](forms::Form& form) {
        auto* list = dynamic_cast<VList*>(&form);
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list->List1.Widget(), Qt::Key_End);
        QTest::keyClick(list->List1.Widget(), Qt::Key_Return);
    });
    // `value` goes in as the text to look up and comes back as the chosen title, here that of the
    // last record.
    std::string value = "Titolo 0000";
    EXPECT_EQ(PickFromLookupList(editor, field, value), 3);
    EXPECT_EQ(value, test::Numbered("Titolo", Records));
    // Drops the queued action, so that it cannot run on a window of a later test.
    forms::ClearModalHooks();
}

TEST_F(ListLinks, DetailsTwiceBringsTheSameRecordWindowBackOnTheCurrentRow) {
    TList& list = Catalogue();
    list.Command1(0).Widget();
    QTest::mouseClick(list.Command1(0).Widget(), Qt::LeftButton);
    forms::DoEvents();
    // A second owner of the window. While it is held the address cannot be reused, so the
    // comparison further down really proves that the same window came back.
    auto first = list.LinkedForm;
    ASSERT_TRUE(first) << LastShownMessage().text;
    auto* grid = dynamic_cast<editor::RecGrid*>(first.get());
    ASSERT_NE(grid, nullptr);
    // List and record window share one recordset, so moving the row in the list also moves the
    // record the window shows.
    EXPECT_EQ(grid->MySet, list.MySet);
    test::Screenshot(first->Window(), "tlist_details");
    // The click took the focus to the button, so the list gets it back before the key is sent.
    list.List1.SetFocus();
    QTest::keyClick(list.List1.Widget(), Qt::Key_Down);
    forms::DoEvents();
    QTest::mouseClick(list.Command1(0).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(list.LinkedForm, first);
    EXPECT_EQ(db->GetFieldValue(list.MySet, "TITOLO").ToString(), test::Numbered("Titolo", 2));
}

// Here the record window comes first and the list is its child. The list shares the owner's
// recordset and knows it as father, so its buttons must lead back to the owner.
TEST_F(ListLinks, DetailsOnTheListOfARecordWindowBringsThatWindowBack) {
    auto owner = std::make_shared<editor::RecGrid>();
    owner->Db = db.get();
    owner->Origine = "CATALOGO";
    owner->Indice = "TITOLO";
    owner->SetName = "CATALOGO";
    owner->MyCaption = "Catalogo";
    Open(owner);
    ASSERT_FALSE(owner->MySet.empty()) << LastShownMessage().text;
    auto list = std::make_shared<TList>(db.get());
    // Both windows use the set the owner opened, which is why the owner must be open and its set
    // name filled before this line.
    list->MySet = owner->MySet;
    list->Origine = "CATALOGO";
    list->Indice = "TITOLO";
    list->SetFatherForm(owner.get());
    // The owner holds the list by shared pointer while the list holds the owner by bare pointer,
    // so the two do not keep each other alive.
    owner->LinkedForm = list;
    Open(list);
    // Button 0 shows the current record, button 6 starts a new one. Both go to the owner, and only
    // the second sets its adding flag.
    const struct {
        int button;
        bool adding;
    } cases[] = {{0, false}, {6, true}};
    for (const auto& c : cases) {
        list->List1.SetFocus();
        QTest::keyClick(list->List1.Widget(), Qt::Key_Down);
        forms::DoEvents();
        // Read before the click, to be compared with the record the owner then shows.
        const std::string chosen = list->List1.List(list->List1.ListIndex());
        QTest::mouseClick(list->Command1(c.button).Widget(), Qt::LeftButton);
        forms::DoEvents();
        EXPECT_FALSE(list->LinkedForm) << "no second record window";
        EXPECT_TRUE(owner->Visible());
        EXPECT_EQ(owner->mbAddNewFlag, c.adding) << c.button;
        if (!c.adding) {
            EXPECT_NE(chosen.find(db->GetFieldValue(owner->MySet, "TITOLO").ToString()),
                      std::string::npos);
        }
    }
    list->ForceUnload();
    // Unloading the list must also clear the owner's reference to it.
    EXPECT_FALSE(owner->LinkedForm) << "the list leaves its owner";
}

TEST_F(ListLinks, HotKeysAndFieldNamedTablesFollowTheirRules) {
    TList& list = Catalogue();
    LinkCollection links;
    auto publisher = std::make_shared<LinkedTbl>();
    publisher->Key = "ED";
    publisher->Caption = "&Editore";
    // The table name is taken from the record's EDITORE field. When that field is empty there is
    // no table to open, and the list reports a record without a link.
    publisher->TableName = "$EDITORE$";
    publisher->SQL = "SELECT * FROM EDITORI WHERE EDITORI.EDITORE='$EDITORE$'";
    publisher->KeyCode = 116; // F5
    // This value asks for Ctrl: the key works below only with Ctrl held.
    publisher->Shift = 2;
    links.Add(publisher, publisher->Key);
    auto father = std::make_shared<LinkedTbl>();
    father->Key = "SU";
    father->Caption = "Catalogo";
    father->TableName = "CATALOGO";
    father->SQL = "SELECT * FROM CATALOGO WHERE CATALOGO.UNK=$UNK$";
    // Marks a link that leads back up. With an opener on the same table, the list points to the
    // close button instead of opening another window.
    father->BackLink = 1;
    father->KeyCode = 117; // F6
    links.Add(father, father->Key);
    list.LoadLinks(links);
    ASSERT_TRUE(list.M_Lnk().Exists(1));
    int beeps = 0;
    list.Engine()->OnBeep = [&beeps] { ++beeps; };
    // F5 alone is not the link's key; with Ctrl the title has no publisher.
    SetNextAnswer(mb::IdOk);
    // A marker message. If it is still the last one after a key press, that key raised no message.
    ShowMessage("-");
    QTest::keyClick(list.List1.Widget(), Qt::Key_F5);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text, "-");
    QTest::keyClick(list.List1.Widget(), Qt::Key_F5, Qt::ControlModifier);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text, "Record privo di legame.");
    EXPECT_EQ(list.ChildForm(), nullptr);
    // Back to the level the list came from: the close button does that.
    editor::RecGrid opener;
    // The same name as the father link's table, which makes that link the way back to the opener.
    opener.SetName = "CATALOGO";
    list.SetFatherForm(&opener);
    // The link asks for no modifier, so F6 with Shift must not trigger it.
    QTest::keyClick(list.List1.Widget(), Qt::Key_F6, Qt::ShiftModifier);
    forms::DoEvents();
    EXPECT_EQ(list.ChildForm(), nullptr);
    EXPECT_NE(LastShownMessage().text,
              "PER TORNARE AL LIVELLO PRECEDENTE USARE IL PULSANTE CHIUDI.");
    QTest::keyClick(list.List1.Widget(), Qt::Key_F6);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text,
              "PER TORNARE AL LIVELLO PRECEDENTE USARE IL PULSANTE CHIUDI.");
    EXPECT_EQ(list.ChildForm(), nullptr);
    // `opener` is a local object and ends with this test, while the list lives until `TearDown`,
    // so the bare pointer is cleared here.
    list.SetFatherForm(nullptr);
}

TEST_F(ListLinks, TheOrderMenuAndTheHeadersFollowTheSetsIndexes) {
    TList& list = Catalogue();
    // Returns the tag of the first checked entry, or "-" when none is checked. The menu's entries
    // must be numbered from 0 without gaps, since the loop stops at the first missing index.
    auto checked = [&list] {
        for (int i = 0; list.O_Order.Exists(i); ++i)
            if (list.O_Order(i).Checked()) return list.O_Order(i).Tag();
        return std::string("-");
    };
    EXPECT_TRUE(list.M_Order.Visible());
    EXPECT_EQ(list.O_Order(0).Caption(), "Titolo");
    EXPECT_EQ(checked(), "TITOLO");
    // The entry is found by its index name, so the test does not depend on the menu's order. With
    // -1 left over, the assertion stops the test before the value is used as an index.
    int byAuthor = -1;
    for (int i = 0; list.O_Order.Exists(i); ++i)
        if (list.O_Order(i).Tag() == "AUTORE") byAuthor = i;
    ASSERT_GE(byAuthor, 0);
    // Leaves the first row, so that keeping the record can be told from simply going back to the
    // top.
    QTest::keyClick(list.List1.Widget(), Qt::Key_Down);
    forms::DoEvents();
    const std::string row = list.List1.List(list.List1.ListIndex());
    list.O_Order(byAuthor).Click();
    forms::DoEvents();
    EXPECT_EQ(list.Indice, "AUTORE");
    EXPECT_EQ(checked(), "AUTORE");
    // The same record keeps its row.
    EXPECT_EQ(list.List1.List(list.List1.ListIndex()), row);
    // The header of the active index cannot invert it.
    list.O_Order(0).Click();
    forms::DoEvents();
    const std::string top = list.List1.List(0);
    // Header 1 belongs to the title column, whose index was made active again just before.
    QTest::mouseDClick(list.LabelHeader(1).Widget(), Qt::LeftButton);
    forms::DoEvents();
    // \xE8 and \xF2 are single bytes for the accented letters, so the texts are compared in an
    // 8-bit code page and not in UTF-8.
    EXPECT_EQ(LastShownMessage().text,
              "TITOLO \xE8 l'indice attivo per questa tabella. L'ordinamento "
              "non pu\xF2 essere invertito.");
    EXPECT_EQ(list.List1.List(0), top);
    // The author column's header orders by its index, and the menu follows.
    QTest::mouseDClick(list.LabelHeader(2).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(checked(), "AUTORE");
    EXPECT_EQ(list.Indice, "AUTORE");
}

TEST_F(ListLinks, TypingALetterAsksWhereToGoAndCancelStays) {
    TList& list = Catalogue();
    const std::string top = list.List1.List(0);
    // Result 2 cancels the prompt, result 1 below accepts it with the given text.
    SetNextInput(2, "");
    QTest::keyClicks(list.List1.Widget(), "t");
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().title, "Posizionamento");
    EXPECT_NE(LastShownMessage().text.find("si vuole il posizionamento:"), std::string::npos);
    EXPECT_EQ(list.List1.List(0), top);
    // A title in the middle of the catalogue, far from the rows on screen, so the list has to load
    // others to reach it.
    SetNextInput(1, test::Numbered("Titolo", 50000));
    QTest::keyClicks(list.List1.Widget(), "T");
    forms::DoEvents();
    EXPECT_NE(list.List1.List(list.List1.ListIndex()).find(test::Numbered("Titolo", 50000)),
              std::string::npos)
        << list.List1.List(list.List1.ListIndex());
}

TEST_F(ListLinks, TheMenusPrintTheRowsAndNameTheDatabase) {
    TList& list = Catalogue();
    std::string printedSet, printedFile;
    std::optional<std::string> printedTitle;
    // The hook takes the place of the printing and keeps what it was given: the recordset, the
    // optional title and the target file.
    SetListPrintHook([&](const std::string& set, const std::optional<std::string>& title,
                         const std::string& file) {
        printedSet = set;
        printedTitle = title;
        printedFile = file;
    });
    // "Stampa su file?" Yes, into a file of the operator's choice.
    const std::string file = (s_folder->path() / "catalogo.prn").string();
    SetNextAnswer(mb::IdYes);
    SetNextFileName(file);
    QTest::keyClick(list.List1.Widget(), Qt::Key_P, Qt::ControlModifier);
    forms::DoEvents();
    EXPECT_EQ(printedSet, list.MySet);
    // A missing title becomes an empty string here and fails the comparison instead of going
    // unnoticed.
    EXPECT_EQ(printedTitle.value_or(""), "Catalogo");
    EXPECT_EQ(printedFile, file);
    // The hook refers to local variables, so it is removed before they go out of scope.
    SetListPrintHook(nullptr);
    list.MnuActiveDb.Click();
    EXPECT_EQ(LastShownMessage().text, "Nessun database attivo");
}

TEST_F(ListLinks, AllListedRecordsJoinTheLinkWithTheListsOwnSource) {
    auto titles = std::make_shared<VList>(db.get());
    titles->SetMode(6);
    // The list's own source is a query limited to three titles, and the link has to be joined to
    // it.
    titles->Origine = "SELECT * FROM CATALOGO WHERE CATALOGO.UNK<=3 ORDER BY CATALOGO.TITOLO";
    titles->SetName = "CATALOGO";
    titles->tipo = 2;
    VList& list = Open(titles);
    ASSERT_EQ(list.List1.ListCount(), 3);
    LinkCollection links;
    auto copies = std::make_shared<LinkedTbl>();
    copies->Key = "POSS";
    copies->Caption = "Posseduto";
    copies->TableName = "POSSEDUTO";
    copies->SQL = "SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=$UNK$";
    links.Add(copies, copies->Key);
    list.LoadLinks(links);
    // With this flag the link covers every listed record, not only the current one.
    list.ShowAll = true;
    list.M_Lnk()(0).Click();
    forms::DoEvents();
    auto* all = dynamic_cast<VList*>(list.ChildForm());
    ASSERT_NE(all, nullptr) << LastShownMessage().text;
    EXPECT_NE(all->Origine.find("INNER JOIN (CATALOGO)"), std::string::npos) << all->Origine;
    // Of the three titles only record 1 has copies, so the join gives two rows.
    EXPECT_EQ(all->List1.ListCount(), 2) << all->Origine;
    // "M&ostra" builds the plain link of the current record.
    all->ForceUnload();
    list.ShowAll = false;
    list.M_Lnk()(0).Click();
    forms::DoEvents();
    auto* one = dynamic_cast<VList*>(list.ChildForm());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Origine.find("INNER JOIN"), std::string::npos) << one->Origine;
}

TEST_F(ListLinks, ALookupListOpenedWithTheDirectKeyOpensTheRecordAtOnce) {
    editor::RecGrid editor;
    editor.Db = db.get();
    editor.mbEditFlag = true;
    auto lookup = std::make_shared<VList>(db.get());
    lookup->SetMode(1);
    lookup->Origine = "CATALOGO";
    lookup->Indice = "TITOLO";
    lookup->SetName = "CATALOGO";
    lookup->TableField = "TITOLO";
    lookup->InsertValue = "Titolo nuovo";
    lookup->SetFatherForm(&editor);
    // Parallel lists again, one field and one value. Each entry ends with \xFF, the last one too.
    lookup->OtherField = std::string("AUTORE") + '\xFF';
    lookup->OtherValue = std::string("Autore nuovo") + '\xFF';
    lookup->SetKeyDown(-32000);
    VList& list = Open(lookup);
    auto* record = dynamic_cast<editor::RecGrid*>(list.ChildForm());
    // No key was pressed: opening the list was enough to bring up the record window, which took
    // over the values meant for the new record.
    ASSERT_NE(record, nullptr) << LastShownMessage().text;
    EXPECT_EQ(record->InsertValue, "Titolo nuovo");
    EXPECT_EQ(record->TableField, "TITOLO");
    EXPECT_EQ(record->Parts.OtherField, lookup->OtherField);
    EXPECT_EQ(record->Parts.OtherValue, lookup->OtherValue);
    EXPECT_EQ(record->Mode(), 1);
    EXPECT_EQ(record->MySet, list.MySet);
    // Not editing, the capture only shows the record and hands nothing back.
    editor.mbEditFlag = false;
    // Set to 0 first, so the check below cannot read an older result.
    SetDialogResult(0);
    QTest::keyClick(list.List1.Widget(), Qt::Key_Return);
    forms::DoEvents();
    EXPECT_TRUE(list.Visible());
    EXPECT_EQ(TakeDialogResult(), 0);
    EXPECT_NE(list.ChildForm(), record);
    // The list goes before its editor.
    list.ForceUnload();
}

// A prompt box that shows its index options to the test and picks one.
class OrderPickingPrompt : public DefaultDialogBackend {
public:
    int InputText(const std::string& prompt, const std::string& title, const std::string&,
                  int maxLength, std::string& result, bool findMode,
                  const InputTextOptions& options) override {
        (void)prompt;
        (void)title;
        (void)maxLength;
        // Only what the prompt was offered is kept, so the test can check it after the prompt has
        // closed.
        Find = findMode;
        Orders = options.orders;
        // The option is clicked while the prompt is still open, so the list reorders before the
        // cancel is returned. `Pick` counts from 1: a value of 2 chooses `Orders[1]`, the author
        // index.
        if (Pick > 0 && options.orderClick) options.orderClick(Pick);
        // Result 2 with an empty text is a cancelled prompt.
        result.clear();
        return 2;
    }
    // 0 clicks no option.
    int Pick = 0;
    bool Find = false;
    std::vector<std::pair<std::string, bool>> Orders;
};

TEST_F(ListLinks, ThePositionPromptOffersTheIndexesAndReordersTheList) {
    TList& list = Catalogue();
    OrderPickingPrompt prompt;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(prompt));
    prompt.Pick = 2;
    const std::string top = list.List1.List(0);
    QTest::keyClick(list.List1.Widget(), Qt::Key_F3);
    forms::DoEvents();
    // Taken out before the first check, because `prompt` is local and a failed assertion would
    // leave the function with the backend still installed.
    DialogBackendHook().Reset();
    EXPECT_TRUE(prompt.Find);
    ASSERT_GE(prompt.Orders.size(), 3u);
    // The flag marks the index in use when the prompt opened, so the title is true and the author
    // false.
    EXPECT_EQ(prompt.Orders[0], std::make_pair(std::string("Titolo"), true));
    EXPECT_EQ(prompt.Orders[1], std::make_pair(std::string("Autore"), false));
    // The option reordered the list; the cancelled prompt moved nothing else.
    EXPECT_EQ(list.Indice, "AUTORE");
    EXPECT_TRUE(list.O_Order(1).Checked());
    EXPECT_EQ(list.List1.List(0), top);
}

} // namespace
} // namespace kora::lists
