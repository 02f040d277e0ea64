// The table list over a real catalogue of 10^5 records, driven through the
// window on the offscreen platform.
#include "ListCatalogue.h"
#include "ListTestSupport.h"
#include "catalogue/lists/DuplicateSearch.h"
#include "catalogue/lists/ListResults.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/forms/Application.h"
#include "platform/vb/Strings.h"
#include "printing/ListPrinting.h"
#include "printing/RecordLayerPrinting.h"
#include "support/ScratchDir.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace kora::lists {
namespace {

// Also the number in the last title. A test that scrolls to the end looks for Numbered("Titolo",
// Records), and the element counter must show this figure until a test deletes rows.
constexpr long Records = 100000;

// One catalogue on disk serves the whole suite, while each test gets its own DbObj and window over
// it. What a test writes or deletes stays there for the tests that run after it, so a new test
// must not assume that every title still exists once the deleting test has run.
class TListCatalogue : public ::testing::Test {
protected:
    // Runs once, before the first test. The path is kept in a static because each SetUp opens the
    // same file again.
    static void SetUpTestSuite() {
        s_folder = new kora::test::ScratchDir();
        s_path = test::MakeCatalogue(s_folder->path() / "cat",
                                     std::string(KORA_SOURCE_DIR) + "/examples");
        test::FillCatalogue(s_path, Records);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    // Opens the database, probes whether it can page a set, and only then builds the window. The
    // queued answers and the error state live outside the fixture, so they are cleared first, or a
    // leftover from an earlier test would answer this one's questions.
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(s_path);
        // The record layer pages sets through its list services; without
        // them in this build there is nothing to list.
        std::string set = db->OpenRecordset("PROBE", "CATALOGO", 1, "TITOLO", false, "CATALOGO");
        std::string buf;
        std::int16_t rows = 5, action = 2;
        // Only an error whose text contains "non disponibile" skips the test; any other error
        // fails it. In both cases the body does not run but TearDown does, with the window still
        // null.
        try {
            db->LoadRows(set, buf, rows, action);
        } catch (const vb::Error& e) {
            db->CloseRecordset(set);
            ErrClear(true);
            if (e.Description().find("non disponibile") == std::string::npos)
                FAIL() << e.Number() << " " << e.Source() << " " << e.Description();
            GTEST_SKIP() << e.Description();
        }
        db->CloseRecordset(set);
        // The window receives a plain pointer, so db must stay alive until the window is gone.
        window = std::make_unique<TList>(db.get());
        window->SetMdiChild(false);
        window->Origine = "CATALOGO";
        window->tipo = 1;
        window->Indice = "TITOLO";
        window->MyCaption = "Catalogo";
        window->Load();
        window->Show();
        window->DoActivate();
        forms::DoEvents();
        // The tests index rows without checking first, so an empty list stops here and shows the
        // last message as the likely reason.
        ASSERT_GT(window->List1.ListCount(), 0) << LastShownMessage().text;
    }
    // The window goes before the database it points to. Both are tested for null because SetUp may
    // have ended before creating them.
    void TearDown() override {
        if (window) window->ForceUnload();
        window.reset();
        if (db) db->ShutDown();
        db.reset();
        ClearNextAnswers();
    }
    // A click is a press and a release together, so it leaves no key held down; the tests of the
    // repetition use keyPress and keyRelease instead. DoEvents lets the list handle what the key
    // has queued before the test reads the rows.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->List1.Widget(), key, modifiers);
        forms::DoEvents();
    }
    // The index is a position on the visible page, not a record number. Character 0 of the text is
    // the selection mark and the columns start at character 1.
    std::string Row(int i) const { return window->List1.List(i); }
    // Needs at least one row: an empty list would ask for row -1.
    std::string LastRow() const { return Row(window->List1.ListCount() - 1); }
    // Clicks the centre of a visible row. The ASSERT leaves only this helper, so after a failed
    // ItemRect the calling test goes on without the click.
    void ClickRow(int row) {
        int left, top, right, bottom;
        ASSERT_TRUE(window->List1.ItemRect(row, left, top, right, bottom));
        QTest::mouseClick(window->List1.ListWidget()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((left + right) / 2, (top + bottom) / 2));
        forms::DoEvents();
    }

    static kora::test::ScratchDir* s_folder;
    static std::string s_path;
    // Declared before the window, so that even plain member destruction would remove the window
    // first.
    std::unique_ptr<DbObj> db;
    std::unique_ptr<TList> window;
};

kora::test::ScratchDir* TListCatalogue::s_folder = nullptr;
std::string TListCatalogue::s_path;

TEST_F(TListCatalogue, ScrollsByKeysAndButtonsToTheEndAndBack) {
    // The page size depends on the window's height and font, so every expected title is computed
    // from it instead of being written as a constant.
    const int page = window->List1.ListCount();
    ASSERT_GT(page, 3);
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 1)), std::string::npos) << Row(0);
    EXPECT_EQ(window->M_Elements.Caption(), "Elementi:" + std::to_string(Records));
    Key(Qt::Key_End);
    EXPECT_NE(LastRow().find(test::Numbered("Titolo", Records)), std::string::npos) << LastRow();
    EXPECT_EQ(window->List1.ListCount(), page);
    Key(Qt::Key_PageUp);
    // A page up keeps the old first row as the new last one. With a page of 20 the end shows 99981
    // to 100000, and the page before it ends at 100000 - 20 + 1 = 99981.
    EXPECT_NE(LastRow().find(test::Numbered("Titolo", Records - page + 1)), std::string::npos);
    QTest::mouseClick(window->ListButt(0).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 1)), std::string::npos);
    // From the first row, page - 1 steps only bring the highlight to the bottom row. The last step
    // has to scroll, by one record, so the page then starts at title 2.
    for (int i = 0; i < page; ++i)
        Key(Qt::Key_Down);
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 2)), std::string::npos) << Row(0);
    QTest::mouseClick(window->ListButt(5).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_NE(LastRow().find(test::Numbered("Titolo", Records)), std::string::npos);
}

// The repetition runs only when the test asks for a pass.
// On an index of two text fields the typed answer is cut by the first
// field's length: series and number of an inventory.
TEST_F(TListCatalogue, FindingOnATwoFieldIndexSeeksEachFieldItsPart) {
    // The wanted inventory is neither the first of its series nor the last, and another series
    // follows. A search that used only the series part could stop on 000100 and would be caught.
    for (const char* row :
         {"'BIB', '000100'", "'BIB', '000123'", "'BIB', '000200'", "'CAS', '000001'"})
        db->SqlExecute("TEST", std::string("INSERT INTO Q_CTRINV (IN_SERIE, IN_NUMERO) VALUES (") +
                                   row + ")");
    // A second list over the same database, next to the fixture's window. It is unloaded at the
    // end of the test, while db is still open.
    TList list(db.get());
    list.SetMdiChild(false);
    list.Origine = "Q_CTRINV";
    list.tipo = 1;
    list.Indice = "INVENTARIO";
    list.MyCaption = "Controllo inventari";
    list.Load();
    list.Show();
    list.DoActivate();
    forms::DoEvents();
    ASSERT_GT(list.List1.ListCount(), 0) << LastShownMessage().text;
    // The answer must be queued before the key is sent, since F3 asks for the text while the key
    // is being handled. BIB000123 has to be split into BIB and 000123.
    SetNextInput(1, "BIB000123");
    QTest::keyClick(list.List1.Widget(), Qt::Key_F3);
    forms::DoEvents();
    // Reads the field from the record on which the list's own set stands, so it shows where the
    // search stopped and not merely what is displayed. Null becomes an empty string and trailing
    // blanks are dropped.
    auto text = [&](const char* field) {
        const vb::Variant v = db->GetFieldValue(list.MySet, field);
        return v.IsNull() ? std::string() : vb::RTrim(v.ToString());
    };
    EXPECT_EQ(text("IN_SERIE"), "BIB");
    EXPECT_EQ(text("IN_NUMERO"), "000123");
    list.ForceUnload();
}

TEST_F(TListCatalogue, AHeldPageKeyRepeatsUntilItsRelease) {
    // With so long an interval the passes come from the explicit RepeatStep calls, which makes the
    // number of pages exact and independent of the machine's speed.
    window->RepeatInterval = 1000000;
    const int page = window->List1.ListCount();
    auto firstIs = [&](long n) {
        return Row(0).find(test::Numbered("Titolo", n)) != std::string::npos;
    };
    // Press without release: the first page comes from the key itself and state 1 says that the
    // repetition is armed. With a page of 20 the step is 19, so the first row goes from 1 to 20.
    QTest::keyPress(window->List1.Widget(), Qt::Key_PageDown);
    forms::DoEvents();
    // A page down keeps the last row as the new first one.
    const long step = page - 1;
    EXPECT_TRUE(firstIs(1 + step)) << Row(0);
    EXPECT_EQ(window->RepeatState(), 1);
    // The key's own repeat is dropped while the list repeats it.
    QTest::keyPress(window->List1.Widget(), Qt::Key_PageDown, Qt::NoModifier, -1);
    forms::DoEvents();
    EXPECT_TRUE(firstIs(1 + step)) << Row(0);
    // Two passes add two more steps to the one made by the key. With a step of 19 the first row
    // becomes 1 + 3 * 19 = 58.
    window->RepeatStep();
    window->RepeatStep();
    EXPECT_TRUE(firstIs(1 + 3 * step)) << Row(0);
    QTest::keyRelease(window->List1.Widget(), Qt::Key_PageDown);
    forms::DoEvents();
    EXPECT_EQ(window->RepeatState(), 0);
    // A pass that arrives after the release must do nothing, as a late timer tick would.
    window->RepeatStep();
    EXPECT_TRUE(firstIs(1 + 3 * step)) << "released: no further page";
    // Held at the top of the set, the repetition ends there.
    QTest::keyPress(window->List1.Widget(), Qt::Key_Home);
    forms::DoEvents();
    // The key has already reached the first record, so this pass finds nothing left to scroll and
    // ends the repetition by itself, with the key still down.
    window->RepeatStep();
    EXPECT_TRUE(firstIs(1)) << Row(0);
    EXPECT_EQ(window->RepeatState(), 0);
    QTest::keyRelease(window->List1.Widget(), Qt::Key_Home);
    forms::DoEvents();
}

TEST_F(TListCatalogue, DraggingBelowTheListScrollsOneRowPerPassUntilBackInside) {
    window->RepeatInterval = 1000000;
    QWidget* view = window->List1.ListWidget()->viewport();
    int left, top, right, bottom;
    // The drag starts on row 1, well inside the list. The press alone arms the repetition (state
    // 1) but scrolls nothing.
    ASSERT_TRUE(window->List1.ItemRect(1, left, top, right, bottom));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(left + 5, top + 2));
    forms::DoEvents();
    EXPECT_EQ(window->RepeatState(), 1);
    // The pointer is now 40 pixels below the viewport with the button held. Each pass scrolls one
    // record, so two passes take the first row from title 1 to title 3, and the state becomes 2.
    QTest::mouseMove(view, QPoint(left + 5, view->height() + 40));
    forms::DoEvents();
    window->RepeatStep();
    window->RepeatStep();
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 3)), std::string::npos) << Row(0);
    EXPECT_EQ(window->RepeatState(), 2);
    QTest::mouseMove(view, QPoint(left + 5, top + 2));
    forms::DoEvents();
    // The pass itself notices that the pointer is inside again: it ends the repetition without
    // scrolling, and the first row is still title 3 although the button is not yet released.
    window->RepeatStep();
    EXPECT_EQ(window->RepeatState(), 0) << "back inside the list";
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 3)), std::string::npos) << Row(0);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(left + 5, top + 2));
    forms::DoEvents();
}

TEST_F(TListCatalogue, ClicksOnThePanelTrackPageDownBelowItsMiddleAndUpAbove) {
    const int page = window->List1.ListCount();
    // The free track lies between the lower edge of button 2 and the upper edge of button 3. The
    // positions are in twips, as the controls report them.
    const double top = window->ListButt(2).Top() + window->ListButt(2).Height();
    const double bottom = window->ListButt(3).Top();
    ASSERT_GT(bottom, top + 60) << "the panel has a free track";
    // Mouse events take pixels, so the twips are divided by the screen's ratio. At 15 twips per
    // pixel, for example, a margin of 30 twips is 2 pixels.
    auto at = [&](double twips) {
        return QPoint(10, static_cast<int>(twips / forms::Screen::TwipsPerPixelY()));
    };
    QTest::mouseClick(window->ScrollPanel.Widget(), Qt::LeftButton, Qt::NoModifier,
                      at(bottom - 30));
    forms::DoEvents();
    // The page down keeps one row, so the new first title equals the page size: with 20 rows,
    // title 20. The click includes its release, which is why the state is 0 again.
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", page)), std::string::npos) << Row(0);
    EXPECT_EQ(window->RepeatState(), 0);
    QTest::mouseClick(window->ScrollPanel.Widget(), Qt::LeftButton, Qt::NoModifier, at(top + 30));
    forms::DoEvents();
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 1)), std::string::npos) << Row(0);
}

TEST_F(TListCatalogue, LinesWiderThanTheWindowScrollSidewaysWithTheirHeader) {
    // Narrow enough for the columns not to fit. DoResize is called directly after the move, so the
    // layout is up to date before the scroll bar is examined.
    window->Move(window->Left(), window->Top(), 3000, window->Height());
    window->DoResize();
    forms::DoEvents();
    ASSERT_TRUE(window->HScroll1.Visible());
    EXPECT_GT(window->HScroll1.Max(), 0);
    test::Screenshot(window->Window(), "tlist_hscroll");
    Key(Qt::Key_Right);
    const int value = window->HScroll1.Value();
    // One Right key moves by LargeChange, or less if the maximum is nearer.
    EXPECT_EQ(value, std::min(window->HScroll1.LargeChange(), window->HScroll1.Max()));
    // The list is shifted by 10 units for each step of the bar, to the left: a value of 50 puts it
    // at -500. The header must have the same offset, or the labels would no longer stand over
    // their columns.
    EXPECT_DOUBLE_EQ(window->List1.Left(), -10.0 * value);
    EXPECT_DOUBLE_EQ(window->PictureHeader.Left(), window->List1.Left());
    // Many more keys than needed, to show that the value stops at the maximum instead of passing
    // it.
    for (int i = 0; i < 100; ++i)
        Key(Qt::Key_Right);
    EXPECT_EQ(window->HScroll1.Value(), window->HScroll1.Max());
    Key(Qt::Key_Left);
    EXPECT_EQ(window->HScroll1.Value(),
              std::max(0, window->HScroll1.Max() - window->HScroll1.LargeChange()));
    // The bar was not at zero when the window became wide. Hiding it must also bring the list back
    // to 0, or the left columns would stay out of view with no bar to recover them.
    window->Move(window->Left(), window->Top(), 30000, window->Height());
    window->DoResize();
    forms::DoEvents();
    EXPECT_FALSE(window->HScroll1.Visible());
    EXPECT_DOUBLE_EQ(window->List1.Left(), 0.0);
}

TEST_F(TListCatalogue, SelectsARangeAndDeletesItWithItsSearchKeys) {
    // Row 1 is title 2 and row 3 is title 4, so Shift+F2 closes a range of three records, 2 to 4.
    // Row 2 was never clicked: its mark proves that the range fills in what lies between.
    ClickRow(1);
    Key(Qt::Key_F2);
    ClickRow(3);
    Key(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(window->M_Sel.Caption(), "Selezionati:3");
    EXPECT_EQ(Row(2)[0], '\x7f');
    test::Screenshot(window->Window(), "tlist_catalogue");
    // "Eliminare i 3 record selezionati?" Yes; the key-table question No.
    SetNextAnswer(mb::IdYes);
    SetNextAnswer(mb::IdNo);
    Key(Qt::Key_Delete);
    EXPECT_EQ(test::CountRows(s_path, "SELECT COUNT(*) FROM CATALOGO"), Records - 3);
    // The author keys point to their record through UNKLNK. Any left behind would lead a search to
    // a record that no longer exists.
    EXPECT_EQ(test::CountRows(s_path, "SELECT COUNT(*) FROM K_AUTORI WHERE UNKLNK IN (2,3,4)"), 0);
    EXPECT_EQ(window->M_Elements.Caption(), "Elementi:" + std::to_string(Records - 3));
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 1)), std::string::npos) << Row(0);
    // Titles 2, 3 and 4 are gone, so title 5 follows title 1 directly.
    EXPECT_NE(Row(1).find(test::Numbered("Titolo", 5)), std::string::npos) << Row(1);
}

TEST_F(TListCatalogue, VerbsAnswerFromTheCurrentRecord) {
    ClickRow(4);
    // Setting the caption runs the verb at once, and its answer is left in the shared result. The
    // expected text is cut from the row after its mark, which relies on the numbered titles all
    // having the same length.
    window->CommLabel.SetCaption("GETFIELD,TITOLO");
    // The suite's catalogue is shared: earlier tests may have deleted rows.
    EXPECT_EQ(SharedVariantResult().ToString(),
              Row(4).substr(1, test::Numbered("Titolo", 1).size()));
    Key(Qt::Key_End);
    // Asking for the current record must not move the list away from its end.
    window->CommLabel.SetCaption("CURRENT");
    EXPECT_NE(LastRow().find(test::Numbered("Titolo", Records)), std::string::npos);
    window->CommLabel.SetCaption("36");
    EXPECT_NE(Row(0).find(test::Numbered("Titolo", 1)), std::string::npos);
}

TEST_F(TListCatalogue, DeclinedDeleteChangesNothing) {
    ClickRow(2);
    const std::string row = Row(2);
    // Counted here and not taken from Records, because an earlier test may have removed rows from
    // the shared catalogue.
    const long before = test::CountRows(s_path, "SELECT COUNT(*) FROM CATALOGO");
    SetNextAnswer(mb::IdNo);
    // With nothing marked, the delete concerns the current record and the question is in the
    // singular; a marked range gets a different text.
    Key(Qt::Key_Delete);
    EXPECT_EQ(test::CountRows(s_path, "SELECT COUNT(*) FROM CATALOGO"), before);
    EXPECT_EQ(LastShownMessage().text, "Eliminare il record corrente?");
    EXPECT_EQ(Row(2), row);
}

TEST_F(TListCatalogue, AHeaderDoubleClickReordersAroundTheSameRecord) {
    ClickRow(2);
    const std::string before = Row(2);
    ASSERT_GE(window->LabelHeader.Count(), 2);
    QTest::mouseDClick(window->LabelHeader(1).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_FALSE(db->Order(window->MySet).empty());
    // The new order may put the record on another row, so the engine is asked where it stands now
    // and the text there is compared with the one clicked.
    EXPECT_EQ(Row(window->Engine()->CurrentRow()), before);
}

} // namespace
} // namespace kora::lists

namespace kora::lists {
namespace {

// Titles 1, 2, 2, 3, 3 (and their search keys) for the duplicate search.
class TListDuplicates : public ::testing::Test {
protected:
    // Every test gets a new catalogue, since the removal changes titles. The rows go in over a raw
    // connection that is closed before the keys are filled and DbObj opens the file.
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        path =
            test::MakeCatalogue(folder.path() / "dup", std::string(KORA_SOURCE_DIR) + "/examples");
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        dao::sql::RegisterJet(raw);
        const char* titles[] = {"Uno", "Due", "Due", "Tre", "Tre"};
        // UNK follows the array: Uno is 1, the two Due are 2 and 3, the two Tre are 4 and 5. By
        // title the set runs Due, Due, Tre, Tre, Uno, so the single title is last.
        for (int i = 0; i < 5; ++i) {
            const std::string sql = "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE) VALUES(" +
                                    std::to_string(i + 1) + ", '" + titles[i] + "', 'A')";
            test::Exec(raw, sql.c_str());
        }
        sqlite3_close(raw);
        // Must follow the inserts, because the keys are made from rows already in the file.
        kora::test::FillSortKeys(path);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(path);
        set = db->OpenRecordset("DUP", "CATALOGO", 1, "TITOLO", false, "CATALOGO");
        db->MFIELDS(set);
        // The search starts from the current record, so each test begins on the first Due.
        db->MoveFirst(set);
    }
    void TearDown() override {
        if (db) db->ShutDown();
        ClearNextAnswers();
    }
    std::string Title() { return db->FieldValue(set, "TITOLO").ToString(); }
    // Counts in the file and not in the open set, so it sees what was really stored. The condition
    // is pasted into the SQL as it is.
    long Count(const std::string& where) {
        return test::CountRows(path, "SELECT COUNT(*) FROM CATALOGO WHERE " + where);
    }
    // Declared first and so destroyed last, after the database inside it has been closed.
    kora::test::ScratchDir folder;
    std::string path;
    std::unique_ptr<DbObj> db;
    std::string set;
};

TEST_F(TListDuplicates, FindingStopsOnThePairAndAgainOnTheSamePair) {
    EXPECT_TRUE(FindDuplicates(*db, {set, "DUP", "TITOLO", false}));
    EXPECT_EQ(Title(), "Due");
    const auto unk = db->FieldValue(set, "UNK").ToString();
    // The search takes in the record it starts from: repeated without moving, it finds the same
    // pair and stays on the same UNK instead of going on to Tre.
    EXPECT_TRUE(FindDuplicates(*db, {set, "DUP", "TITOLO", false}));
    EXPECT_EQ(db->FieldValue(set, "UNK").ToString(), unk);
    db->MoveLast(set);
    EXPECT_FALSE(FindDuplicates(*db, {set, "DUP", "TITOLO", false}));
    EXPECT_EQ(Title(), "Uno") << "the last record in index order";
    SetNextAnswer(1);
    // With no field to compare there is only a message, and the result is false. The queued answer
    // closes that message.
    EXPECT_FALSE(FindDuplicates(*db, {set, "DUP", "", false}));
    EXPECT_EQ(LastShownMessage().text, "NESSUN ORDINAMENTO SELEZIONATO");
}

TEST_F(TListDuplicates, RemovalKeepsTheFirstOfEachGroup) {
    // One answer for the confirmation and one for the closing report.
    SetNextAnswer(mb::IdOk);
    SetNextAnswer(mb::IdOk);
    // Starts at -1, a value that no removal can give, so the check also proves that the count was
    // written.
    std::int32_t removed = -1;
    FindDuplicates(*db, {set, "DUP", "TITOLO", true}, &removed);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(LastShownMessage().text, "VALORI RIMOSSI: 2");
    EXPECT_EQ(Count("TITOLO='Uno'"), 1);
    EXPECT_EQ(Count("TITOLO='Due'"), 1);
    EXPECT_EQ(Count("TITOLO='Tre'"), 1);
    // The removal empties the repeated title and keeps the record: three titles remain and two
    // records have none, still five in all.
    EXPECT_EQ(Count("TITOLO IS NULL OR TITOLO=''"), 2);
}

TEST_F(TListDuplicates, ACancelledRemovalChangesNothing) {
    SetNextAnswer(mb::IdCancel);
    std::int32_t removed = -1;
    FindDuplicates(*db, {set, "DUP", "TITOLO", true}, &removed);
    // A cancelled removal reports 0; it does not leave the caller's -1 in place.
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(Count("TITOLO='Due'"), 2);
}

} // namespace
} // namespace kora::lists

namespace kora::lists {
namespace {

// A list of three titles printed from its window with nothing but the
// window itself to lay the rows out.
class TListPrint : public ::testing::Test {
protected:
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        path = test::MakeCatalogue(folder.path() / "print",
                                   std::string(KORA_SOURCE_DIR) + "/examples");
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        dao::sql::RegisterJet(raw);
        // The titles are already in alphabetical order, so the printed lines follow this table
        // whether read by index or by insertion.
        const char* rows[][3] = {
            {"Fontamara", "Silone, Ignazio", "1933"},
            {"Marcovaldo", "Calvino, Italo", "1963"},
            {"Senilita", "Svevo, Italo", "1898"},
        };
        for (int i = 0; i < 3; ++i) {
            const std::string sql = "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE, ANNO) VALUES(" +
                                    std::to_string(i + 1) + ", '" + rows[i][0] + "', '" +
                                    rows[i][1] + "', '" + rows[i][2] + "')";
            test::Exec(raw, sql.c_str());
        }
        sqlite3_close(raw);
        kora::test::FillSortKeys(path);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(path);
        window = std::make_unique<TList>(db.get());
        window->SetMdiChild(false);
        window->Origine = "CATALOGO";
        window->tipo = 1;
        window->Indice = "TITOLO";
        window->MyCaption = "Catalogo";
        window->Load();
        window->Show();
        window->DoActivate();
        forms::DoEvents();
    }
    void TearDown() override {
        if (window) window->ForceUnload();
        window.reset();
        if (db) db->ShutDown();
        ClearNextAnswers();
    }
    // Ctrl+P, "Stampa su file?" Yes and the file chosen; the file's lines.
    std::vector<std::string> PrintToFile(const std::string& name) {
        // The answer and the file name are queued before Ctrl+P, which asks for both while it is
        // handled. If no file is written the result is empty, and the callers' size checks fail.
        const std::string file = (folder.path() / name).string();
        SetNextAnswer(mb::IdYes);
        SetNextFileName(file);
        QTest::keyClick(window->List1.Widget(), Qt::Key_P, Qt::ControlModifier);
        forms::DoEvents();
        std::vector<std::string> lines;
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // The file is read in binary mode, so a CR before the line feed is still there and has
            // to be removed by hand.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    kora::test::ScratchDir folder;
    std::string path;
    std::unique_ptr<DbObj> db;
    std::unique_ptr<TList> window;
};

TEST_F(TListPrint, TheWindowPrintsItsRowsToTheChosenFile) {
    // Nothing has installed a print hook yet, so the rows can only come from what the window sets
    // up for itself.
    ASSERT_FALSE(MainListPrintHook().IsInstalled());
    const std::vector<std::string> lines = PrintToFile("catalogo.prn");
    EXPECT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
    // One header line and three records.
    ASSERT_EQ(lines.size(), 4u) << LastShownMessage().text;
    // The header: the columns' labels, each as wide as its column.
    std::vector<std::string> header;
    // The labels are padded to the width of their columns, so they are trimmed before being
    // compared.
    for (const std::string& label : vb::Split(lines[0], "\t"))
        header.push_back(vb::Trim(label));
    EXPECT_EQ(header, (std::vector<std::string>{"Titolo", "Autore", "Anno"})) << lines[0];
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), "Fontamara");
    EXPECT_NE(lines[2].find("Calvino, Italo"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("1898"), std::string::npos) << lines[3];
    // The print leaves nothing installed behind it.
    EXPECT_FALSE(MainListPrintHook().IsInstalled());
}

TEST_F(TListPrint, APrintInsideAnotherPutsTheOuterPrintingBack) {
    {
        // The hook is shared by the whole program. The inner guard must put back what it found: if
        // it simply cleared the hook, the rest of the outer print would have nothing to lay out
        // its rows.
        RecordLayerPrinting outer(*db);
        ASSERT_TRUE(MainListPrintHook().IsInstalled());
        // A record print (its own guard) ends inside the outer one.
        { RecordLayerPrinting inner(*db); }
        EXPECT_TRUE(MainListPrintHook().IsInstalled());
        EXPECT_EQ(PrintToFile("dentro.prn").size(), 4u) << LastShownMessage().text;
    }
    EXPECT_FALSE(MainListPrintHook().IsInstalled());
    // With the outer guard gone, the window must again manage alone.
    EXPECT_EQ(PrintToFile("dopo.prn").size(), 4u) << LastShownMessage().text;
}

} // namespace
} // namespace kora::lists
