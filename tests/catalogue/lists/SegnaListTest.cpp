// The shelf-mark guide list on a real guide, on the offscreen platform: its
// own set on the guide table and the shelf-mark check of its find key.
#include "ListTestSupport.h"
#include "catalogue/editor/GuideTestSupport.h"
#include "catalogue/editor/RecGrid.h"
#include "catalogue/lists/TList.h"
#include "common/Dialogs.h"
#include "platform/forms/Application.h"

#include <QListWidget>
#include <QTest>

namespace kora::test {
namespace {

// Drives the shelf-mark guide list with real keys and mouse events over a small guide, and
// compares its messages, current record and selected row. SetUp writes the ranges, opens the
// database on them and brings the list up activated, so a test starts from a list that has rows.
// Key sends a key and lets its events run; Current then reads a field of the record on which
// list->MySet stands. Text for a prompt has to be queued before the key that opens it.
class SegnaList : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        // Gives DEPOSITO.9 the accepted form SALA.3. The find test expects both: the message names
        // SALA.3 while the list stays on the DEPOSITO.9 row.
        std::vector<GuideRow> old{MakeRow("DEPOSITO.9", "9", "9", true, "", "S", "SALA.3")};
        // SALA.1. is the one range made with "N": the find test expects INCOMPLETA for SALA.1.7
        // although 7 lies between 1 and 50.
        AddRanges({Range("MAG.A.", "1", "500"), Range("SALA.1.", "1", "50", "", "N"),
                   Range("SALA.", "3", "3"), old});
        ClearNextAnswers();
        m_db = std::make_shared<DbObj>();
        m_db->OpenDatabase(m_folder.Mdb());
        list = std::make_shared<lists::TList>(m_db.get());
        list->SetMdiChild(false);
        list->SetTag("SEGNA");
        // ISBEGIN leaves the rows that begin a range, which is why finding MAG.A.12 ends on
        // MAG.A.1.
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
        // The first test unloads the list itself, so it may already be closed here.
        if (list && list->IsLoaded()) list->ForceUnload();
        list.reset();
        ClearNextAnswers();
        GuideTest::TearDown();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(list->List1.Widget(), key);
        forms::DoEvents();
    }
    // A Null field reads as an empty string, and trailing blanks are dropped so that padded values
    // compare equal.
    std::string Current(const char* field) {
        const vb::Variant v = m_db->GetFieldValue(list->MySet, field);
        return v.IsNull() ? std::string() : vb::RTrim(v.ToString());
    }
    std::shared_ptr<lists::TList> list;
};

TEST_F(SegnaList, TheGuideHasItsOwnSetBoundFromActivationToShutdown) {
    const std::string guideSet = list->SegnaSet();
    ASSERT_FALSE(guideSet.empty());
    EXPECT_NE(guideSet, list->MySet);
    EXPECT_TRUE(IsSegnaBound());
    lists::test::Screenshot(list->Window(), "tlist_segna");
    // A second activation must keep the set already opened, not replace it with another.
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
    // An interval this long keeps a repeat from coming due between press and release, so only the
    // button changes the state.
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
        // Emptied for each case, so that back() cannot return the message of the case before.
        m_dialogs.messages.clear();
        SetNextInput(1, c.typed);
        Key(Qt::Key_F3);
        ASSERT_FALSE(m_dialogs.messages.empty()) << c.typed;
        EXPECT_EQ(m_dialogs.messages.back(), c.message);
        EXPECT_EQ(Current("DISPROW"), c.row) << c.typed;
        // The record set and the visible list have separate positions; this checks that the
        // selected row followed the record.
        EXPECT_NE(list->List1.List(list->List1.ListIndex()).find(c.row), std::string::npos)
            << c.typed;
    }
}

} // namespace
} // namespace kora::test
