// The shelf-mark guide list on a real guide, on the offscreen platform: its
// own set on the guide table and the shelf-mark check of its find key.
#include "ListTestSupport.h"
#include "catalogue/editor/GuideTestSupport.h"
#include "catalogue/windows/FrmVerify.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "platform/forms/Application.h"
#include "support/RecordWindowDriver.h"

#include <QListWidget>
#include <QTest>

namespace kora::test {
namespace {

// Fixture that opens the guide list on a small guide database. The list and the tests share m_db,
// so Current reads the very set the list moves, while Rows shows what the table holds. Keys go to
// the real list widget, and the dialogs they raise are answered from queues filled beforehand and
// recorded in m_dialogs.
class SegnaList : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        // Together with the ranges below this makes six rows: MAG.A.1 and MAG.A.500, SALA.1.1 and
        // SALA.1.50, the single row SALA.3 whose first and last number are equal, and DEPOSITO.9,
        // an old form that stands for SALA.3.
        std::vector<GuideRow> old{MakeRow("DEPOSITO.9", "9", "9", true, "", "S", "SALA.3")};
        AddRanges({Range("MAG.A.", "1", "500"), Range("SALA.1.", "1", "50", "", "N"),
                   Range("SALA.", "3", "3"), old});
        ClearNextAnswers();
        m_db = std::make_shared<DbObj>();
        m_db->OpenDatabase(m_folder.Mdb());
        // The list gets a plain pointer, so m_db must outlive it. TearDown therefore unloads and
        // drops the list before the base fixture cleans up.
        list = std::make_shared<lists::TList>(m_db.get());
        list->SetMdiChild(false);
        list->SetTag("SEGNA");
        // ISBEGIN leaves one entry for each range. An end row such as MAG.A.500 is in the table
        // but not in this list, so the tests look for it through Rows.
        list->Origine = "SELECT Q_SEGNAT.* FROM Q_SEGNAT WHERE ISBEGIN ORDER BY KEYROW";
        list->tipo = 2;
        list->SetName = "Q_SEGNAT";
        list->MyCaption = "Guida alle collocazioni";
        list->Load();
        list->Show();
        list->DoActivate();
        forms::DoEvents();
        ASSERT_GT(list->List1.ListCount(), 0) << LastShownMessage().text;
    }
    void TearDown() override {
        if (list && list->IsLoaded()) list->ForceUnload();
        list.reset();
        ClearNextAnswers();
        GuideTest::TearDown();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(list->List1.Widget(), key);
        forms::DoEvents();
    }
    // Reads the current row of the list's set, with Null as an empty string and trailing blanks
    // cut, so that it compares with plain literals.
    std::string Current(const char* field) {
        const vb::Variant v = m_db->GetFieldValue(list->MySet, field);
        return v.IsNull() ? std::string() : vb::RTrim(v.ToString());
    }
    std::shared_ptr<lists::TList> list;
};

TEST_F(SegnaList, TheGuideHasItsOwnSetBoundFromActivationToShutdown) {
    const std::string guideSet = list->SegnaSet();
    ASSERT_FALSE(guideSet.empty());
    // The two sets must differ: the guide moves about in its own while it checks or changes a
    // range, and the list's position must not follow it.
    EXPECT_NE(guideSet, list->MySet);
    EXPECT_TRUE(IsSegnaBound());
    lists::test::Screenshot(list->Window(), "tlist_segna");
    // Activation can come again at any time while the list is open; it has to keep the set it
    // already has.
    list->DoActivate();
    EXPECT_EQ(list->SegnaSet(), guideSet) << "opened once";
    // The record window of a guide row works on the guide through that set.
    QTest::mouseClick(list->Command1(0).Widget(), Qt::LeftButton);
    forms::DoEvents();
    auto* record = dynamic_cast<editor::RecGrid*>(list->LinkedForm.get());
    ASSERT_NE(record, nullptr) << LastShownMessage().text;
    EXPECT_EQ(record->MyDbs, guideSet);
    EXPECT_EQ(record->Tag(), "SEGNA");
    list->ForceUnload();
    EXPECT_FALSE(IsSegnaBound());
}

TEST_F(SegnaList, TheRightButtonDragsTheGuideInsteadOfOfferingLinks) {
    // An interval this long keeps the repeat from firing during the test, so the state read while
    // the button is down comes from the press alone.
    list->RepeatInterval = 1000000;
    QWidget* view = list->List1.ListWidget()->viewport();
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
    forms::DoEvents();
    EXPECT_EQ(list->RepeatState(), 1);
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
    forms::DoEvents();
    EXPECT_EQ(list->RepeatState(), 0);
}

TEST_F(SegnaList, TheFindKeyChecksTheShelfMarkAndGoesToItsRange) {
    // MAG.A.12 lies between 1 and 500, so the list goes to the start row MAG.A.1. DEPOSITO.9 is
    // accepted as SALA.3, yet the list stops on the old form's own row. MAG.A.1000 is past 500; as
    // the case before it left the list on DEPOSITO.9, ending on MAG.A.1 shows that a refused mark
    // moves the list as well.
    const struct {
        const char* typed;
        const char* message;
        const char* row;
    } cases[] = {
        {"MAG.A.12", "COLLOCAZIONE MAG.A.12 CORRETTA\r\nINTERVALLO: MAG.A.1-MAG.A.500", "MAG.A.1"},
        {"SALA.1.7", "COLLOCAZIONE SALA.1.7 INCOMPLETA", "SALA.1.1"},
        {"DEPOSITO.9",
         "COLLOCAZIONE DEPOSITO.9 CORRETTA\r\nFORMA ACCETTATA: SALA.3\r\nINTERVALLO: SALA.3-SALA.3",
         "DEPOSITO.9"},
        // Outside every range: the row the guide looked at last.
        {"MAG.A.1000", "COLLOCAZIONE MAG.A.1000 ERRATA", "MAG.A.1"},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so the last message can only come from this case.
        m_dialogs.messages.clear();
        SetNextInput(1, c.typed);
        Key(Qt::Key_F3);
        ASSERT_FALSE(m_dialogs.messages.empty()) << c.typed;
        EXPECT_EQ(m_dialogs.messages.back(), c.message);
        EXPECT_EQ(Current("DISPROW"), c.row) << c.typed;
        // The set's current row and the selected line are separate positions, so both are checked.
        EXPECT_NE(list->List1.List(list->List1.ListIndex()).find(c.row), std::string::npos)
            << c.typed;
    }
}

TEST_F(SegnaList, DeletingARangeFromTheListTakesItsEndRowThroughTheGuide) {
    SetNextInput(1, "MAG.A.1");
    Key(Qt::Key_F3);
    ASSERT_EQ(Current("DISPROW"), "MAG.A.1");
    m_dialogs.messages.clear();
    m_dialogs.answers = {mb::IdYes};
    Key(Qt::Key_Delete);
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.messages.front(), "Eliminare il record corrente?");
    auto rows = Rows();
    // Only the start row was selected, and the end row MAG.A.500 has gone with it. The
    // neighbouring range keeps its end.
    EXPECT_FALSE(rows.count("MAG.A.1"));
    EXPECT_FALSE(rows.count("MAG.A.500"));
    EXPECT_TRUE(rows.count("SALA.1.50"));
    // The list shows the guide as it now stands.
    for (int i = 0; i < list->List1.ListCount(); ++i)
        EXPECT_EQ(list->List1.List(i).find("MAG.A."), std::string::npos) << list->List1.List(i);

    // A row another station removed meanwhile: the guide finds no range and
    // nothing else is touched.
    SetNextInput(1, "SALA.3");
    Key(Qt::Key_F3);
    ASSERT_EQ(Current("DISPROW"), "SALA.3");
    {
        // The row is removed through another connection after the list has stopped on it, so the
        // list still offers a row that the table no longer has.
        dao::DatabasePtr other = dao::engine().OpenDatabase(m_folder.Mdb());
        other->Execute("DELETE FROM Q_SEGNAT WHERE DISPROW = 'SALA.3'");
        other->Close();
    }
    m_dialogs.messages.clear();
    m_dialogs.answers = {mb::IdYes};
    Key(Qt::Key_Delete);
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.messages.back(), "IMPOSSIBILE CANCELLARE: ESEGUIRE CONTROLLO SEGNATURE");
    // The six rows lost two with the first range, leaving four in this snapshot. The other station
    // took SALA.3, so three remain and the refused delete removed none.
    EXPECT_EQ(Rows().size(), rows.size() - 1);
}

// The record window of a guide row, opened from the list: every change goes
// through the guide's own set, so a range's two rows move together.
class SegnaRecord : public SegnaList {
protected:
    // Finds the mark with F3, then opens the record window from the list's first button. A failure
    // is reported with EXPECT because ASSERT cannot be used in a function that returns a value;
    // callers must check for null themselves. The messages are cleared last, so that the one F3
    // raised is not taken for one of the window's.
    editor::RecGrid* OpenRow(const std::string& mark) {
        SetNextInput(1, mark);
        Key(Qt::Key_F3);
        QTest::mouseClick(list->Command1(0).Widget(), Qt::LeftButton);
        forms::DoEvents();
        auto* record = dynamic_cast<editor::RecGrid*>(list->LinkedForm.get());
        EXPECT_NE(record, nullptr) << LastShownMessage().text;
        if (record) {
            EXPECT_EQ(record->Grid1.TextMatrix(0, 1), mark);
        }
        m_dialogs.messages.clear();
        return record;
    }
    static void Press(editor::RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        test::PressKey(g, key, mods);
    }
    // Selects the whole text before typing, so the new text replaces the old instead of being
    // added to it. An unknown label ends this helper only; the test itself goes on.
    static void Retype(editor::RecGrid& g, const std::string& label, const std::string& text) {
        const int row = test::RowOfLabel(g, label);
        ASSERT_GE(row, 0) << label;
        g.SetCurrentRow(row);
        forms::DoEvents();
        g.Text1.SetSelStart(0);
        g.Text1.SetSelLength(static_cast<int>(g.Text1.Text().size()));
        test::TypeText(g, text);
    }
    // The guide's set is being edited (the row locked for this window).
    bool GuideEditing(editor::RecGrid& g) { return g.Db->Set(g.MyDbs)->EditMode != 0; }
    // The new-record check asks the shelf mark and the range's end.
    static void TypeNewRange(const std::string& mark, const std::string& last) {
        // Must be queued before Insert is pressed, since the dialog is modal. The strings are
        // captured by value because the action runs after this function has returned.
        forms::QueueModalAction([mark, last](forms::Form& f) {
            auto* dialog = dynamic_cast<editor::FrmVerify*>(&f);
            ASSERT_TRUE(dialog);
            ASSERT_EQ(dialog->FieldCount(), 2);
            dialog->Text1(1).SetText(mark);
            dialog->Text1(2).SetText(last);
            QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
        });
    }
};

TEST_F(SegnaRecord, AChangedRangeReachesBothItsRowsThroughTheGuide) {
    editor::RecGrid* g = OpenRow("MAG.A.1");
    ASSERT_TRUE(g);
    Press(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag) << LastShownMessage().text;
    EXPECT_TRUE(GuideEditing(*g));
    Retype(*g, "Sala", "DEP");
    Press(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_FALSE(GuideEditing(*g));
    auto rows = Rows();
    // Only the start row was on screen, but the end row has to carry the same room. The begin
    // flags must stay as they were, since they tell the two rows apart.
    EXPECT_EQ(rows["MAG.A.1"].sala, "DEP");
    EXPECT_EQ(rows["MAG.A.500"].sala, "DEP");
    EXPECT_TRUE(rows["MAG.A.1"].isBegin);
    EXPECT_FALSE(rows["MAG.A.500"].isBegin);
    EXPECT_EQ(g->Grid1.TextMatrix(test::RowOfLabel(*g, "Sala"), 1), "DEP");

    // An end the guide has no row for: refused, both rows as they were, and
    // the window still editing until the operator abandons.
    Press(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    Retype(*g, "Sala", "XX");
    // The end would become MAG.A.600, for which there is no row to update. The room is changed in
    // the same edit to show that a refused save does not write even its valid part.
    Retype(*g, "A", "600");
    Press(*g, Qt::Key_F2);
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.messages.back(), "IMPOSSIBILE MODIFICARE: ESEGUIRE CONTROLLO SEGNATURE");
    EXPECT_TRUE(g->mbEditFlag);
    rows = Rows();
    EXPECT_EQ(rows["MAG.A.1"].sala, "DEP");
    EXPECT_EQ(rows["MAG.A.1"].last, "500");
    EXPECT_EQ(rows["MAG.A.500"].sala, "DEP");
    // Escape asks before it drops the changes, so the answer is set first. Abandoning must also
    // release the guide's row, which the refused save left in edit.
    m_dialogs.answers = {mb::IdYes};
    Press(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());
    EXPECT_FALSE(GuideEditing(*g));
    EXPECT_EQ(g->Grid1.TextMatrix(test::RowOfLabel(*g, "A"), 1), "500");
}

TEST_F(SegnaRecord, AnOldFormIsEditedWithTheOperatorTold) {
    editor::RecGrid* g = OpenRow("DEPOSITO.9");
    ASSERT_TRUE(g);
    Press(*g, Qt::Key_Return);
    ASSERT_FALSE(m_dialogs.messages.empty());
    // \xE8 is the accented e as one byte of the Windows code page. The comparison is by bytes, so
    // the same text in UTF-8 would not match.
    EXPECT_EQ(m_dialogs.messages.front(),
              "Questa segnatura \xE8 una forma vecchia: i dati utilizzati sono quelli di SALA.3");
    EXPECT_TRUE(g->mbEditFlag);
    // Closing the list with the record window editing frees the guide row.
    m_dialogs.answers = {mb::IdYes};
    Press(*g, Qt::Key_Escape);
    Press(*g, Qt::Key_Return);
    ASSERT_TRUE(GuideEditing(*g));
    // Copied because the window is about to be unloaded. The set is then looked up by this name in
    // m_db, which the list keeps in use.
    const std::string guideSet = g->MyDbs;
    g->ForceUnload();
    forms::DoEvents();
    EXPECT_EQ(m_db->Set(guideSet)->EditMode, 0);
}

TEST_F(SegnaRecord, ANewRangeIsCheckedAndWrittenByTheGuideAndDeletedWithItsEndRow) {
    editor::RecGrid* g = OpenRow("MAG.A.1");
    ASSERT_TRUE(g);
    // Overlapping the range around it: refused before anything is typed.
    TypeNewRange("MAG.A.20", "600");
    // MAG.A.20 falls inside 1 to 500 but 600 lies beyond it, so the new range would cross the edge
    // of the existing one. Ranges may nest, not overlap in part.
    Press(*g, Qt::Key_Insert);
    EXPECT_FALSE(g->Editing());
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.messages.back(), "INTERVALLO DA MAG.A.20 A MAG.A.600 ERRATO");
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "MAG.A.1");

    // Inside it: the guide fills in the values, the save writes two rows.
    TypeNewRange("MAG.A.20", "MAG.A.30");
    Press(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag) << LastShownMessage().text;
    // The end was typed as the full mark MAG.A.30, yet the grid holds just the number, as the
    // range's other rows do.
    EXPECT_EQ(g->Grid1.TextMatrix(test::RowOfLabel(*g, "Da"), 1), "20");
    EXPECT_EQ(g->Grid1.TextMatrix(test::RowOfLabel(*g, "A"), 1), "30");
    Retype(*g, "Sala", "LETT");
    lists::test::Screenshot(g->Window(), "editor-segna-new-range");
    Press(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "MAG.A.20");
    auto rows = Rows();
    ASSERT_TRUE(rows.count("MAG.A.20") && rows.count("MAG.A.30"));
    EXPECT_TRUE(rows["MAG.A.20"].isBegin);
    EXPECT_FALSE(rows["MAG.A.30"].isBegin);
    // The father of a nested range is the start row of the range around it.
    EXPECT_EQ(rows["MAG.A.20"].father, "MAG.A.1");
    EXPECT_EQ(rows["MAG.A.30"].sala, "LETT");
    EXPECT_EQ(rows["MAG.A.20"].key, vb::RTrim(SegnaKey("MAG.A.20")));

    // Deleting the enclosing range takes its end row; what it enclosed
    // becomes top-level.
    g->SetCurrentRow(0);
    m_dialogs.answers = {mb::IdYes};
    // The keypad minus steps back from the new range to MAG.A.1. The check after it matters: the
    // delete that follows acts on whatever record is shown.
    Press(*g, Qt::Key_Minus, Qt::KeypadModifier);
    ASSERT_EQ(g->Grid1.TextMatrix(0, 1), "MAG.A.1");
    m_dialogs.answers = {mb::IdYes};
    Press(*g, Qt::Key_Delete);
    rows = Rows();
    // A top-level range is its own father. Both rows of the nested range pointed to MAG.A.1, so
    // both have to be moved to MAG.A.20 when it goes.
    EXPECT_EQ(rows["MAG.A.20"].father, "MAG.A.20");
    EXPECT_EQ(rows["MAG.A.30"].father, "MAG.A.20");
    std::vector<std::string> left;
    for (const auto& [disp, row] : rows)
        left.push_back(disp);
    // Six rows at the start, two added and two deleted leave six. The old form and both SALA
    // ranges are untouched.
    EXPECT_EQ(left, (std::vector<std::string>{"DEPOSITO.9", "MAG.A.20", "MAG.A.30", "SALA.1.1",
                                              "SALA.1.50", "SALA.3"}));
}

} // namespace
} // namespace kora::test
