// The table structure viewer opened from a table list (Ctrl+O) and from a
// record window (Ctrl+R) in the started program, on the demo catalogue.
#include "app/RecGridRegistration.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "catalogue/windows/TblStruct.h"
#include "common/Dialogs.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "platform/vb/Conversion.h"
#include "shell/ShellWindowSupport.h"
#include "support/ListWindowHooks.h"
#include "support/RecordWindowDriver.h"

#include <QTest>

namespace kora::lists {
namespace {

using editor::RecGrid;

// Runs the whole program on its demo catalogue and reaches the table structure viewer by keyboard,
// as an operator would. SetUp enters three authors through record windows, and the tests then open
// a list or a record window over them. The viewer runs modally, so its checks sit in an action
// queued before the shortcut key is sent. That action reads the viewer's controls, compares them
// with the record the owner's set stands on, and closes the viewer. Windows are collected in one
// vector, which TearDown unloads.
class TableStructure : public ::testing::Test {
protected:
    void SetUp() override {
        // The record window kind must be known before AddAuthor runs, since every author is
        // entered through such a window. TearDown takes the kind out again by registering a null
        // maker.
        editor::RegisterRecGrid();
        main = &program.Start();
        // The database is asked for at each call and not stored. The lambda holds this fixture, so
        // TearDown unregisters it before the fixture goes away.
        RegisterListWindows([this] { return main->Database(); });
        // Alphabetical order matters: the tests expect Calvino, Eco and Morante as rows 0, 1 and
        // 2.
        for (const char* name : {"Calvino, Italo", "Eco, Umberto", "Morante, Elsa"})
            AddAuthor(name);
    }
    void TearDown() override {
        kora::test::UnregisterListWindows();
        // Entries may already be closed, because AddAuthor closes its window but leaves the
        // reference in the vector.
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
    }
    // A failed ASSERT here only leaves this helper. The failure is recorded, but SetUp goes on
    // with the next name.
    void AddAuthor(const std::string& name) {
        RecGrid* authors = kora::test::OpenRecordWindow(opened, "AUTORI");
        ASSERT_TRUE(authors);
        // Insert starts a new record and F2 saves it. A window still editing after F2 means the
        // save was refused, and the last message then gives the reason.
        kora::test::PressKey(*authors, Qt::Key_Insert);
        kora::test::TypeText(*authors, name);
        kora::test::PressKey(*authors, Qt::Key_F2);
        ASSERT_FALSE(authors->Editing()) << LastShownMessage().text;
        // A copy is passed on, so the vector keeps its own entry.
        FormRef ref = opened.back();
        CloseForm(ref, true);
    }
    // The defaults open the authors' table itself; the query test passes another kind, a SELECT as
    // origin and tipo 2. The result is null when no window was made or when it is not a TList, so
    // callers assert it first.
    TList* OpenList(const char* kind = shell::KindTList, const std::string& origine = "AUTORI",
                    int tipo = 1, const std::string& setName = "AUTORI") {
        shell::OptionRequest request;
        request.Kind = kind;
        request.Origine = origine;
        request.tipo = tipo;
        request.SetName = setName;
        request.MyCaption = "Autori";
        shell::OptionWindow made = shell::CreateOptionWindow(request);
        if (!made.Window) return nullptr;
        // Stored before it is shown, so TearDown unloads it even when ShowChild reports an error.
        opened.push_back(made.Window);
        EXPECT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
        forms::DoEvents();
        return dynamic_cast<TList*>(opened.back().get());
    }
    static void Click(forms::CommandButton& b) {
        QTest::mouseClick(b.Widget(), Qt::LeftButton);
        forms::DoEvents();
    }
    // Reads the set at its current record. The value therefore also tells which row the set stands
    // on.
    std::string Value(const std::string& set, const char* field) {
        return vb::CStr(main->Database()->FieldValue(set, field));
    }

    // Declared first and so destroyed last: main points into it, and the window references go
    // before it.
    kora::test::StartedProgram program;
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
};

TEST_F(TableStructure, CtrlOOnTheListShowsTheTableAndTheSelectedRecordsStamps) {
    TList* list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->List1.ListCount(), 3);
    // The byte E0 is the accented a of the Windows Latin code page. The ampersand marks the menu's
    // access key, and the tab sets off the shortcut.
    EXPECT_EQ(list->MnuProperties.Caption(), "Pr&opriet\xE0\tCtrl+O");
    EXPECT_EQ(list->MnuProperties.ParentMenu(), &list->M_Action);
    // The operator picks the second author; the viewer shows its record.
    QTest::keyClick(list->List1.Widget(), Qt::Key_Down);
    forms::DoEvents();
    ASSERT_EQ(list->List1.ListIndex(), 1);
    bool shown = false;
    // Must be queued before the key press, which starts the modal viewer. The flag is set only
    // after the cast succeeds, so another form opening here leaves it false and fails the check
    // after the key press.
    forms::QueueModalAction([&](forms::Form& f) {
        auto* viewer = dynamic_cast<TblStruct*>(&f);
        ASSERT_TRUE(viewer);
        shown = true;
        EXPECT_EQ(viewer->Father, list);
        EXPECT_EQ(OpenTableStructure().get(), viewer);
        EXPECT_EQ(viewer->TblName.Text(), "AUTORI");
        std::vector<std::string> names;
        // The names are kept in list order so that a field's row can be computed from its position
        // in the vector.
        for (int i = 0; i < viewer->lstFields.ListCount(); ++i)
            names.push_back(viewer->lstFields.List(i));
        for (const char* field : {"NOME", "DATE", "NOTE", "UNK", "DATECREATION", "IDCREATOR"})
            EXPECT_NE(std::find(names.begin(), names.end(), field), names.end()) << field;
        // The set was moved to the selected row first.
        EXPECT_EQ(Value(list->MySet, "NOME"), "Eco, Umberto");
        EXPECT_EQ(viewer->LblUnk.Caption(), Value(list->MySet, "UNK"));
        // Checked apart from the comparison that follows, which two empty strings would also
        // satisfy.
        EXPECT_NE(viewer->TxtDateCreation.Text(), "");
        EXPECT_EQ(viewer->TxtDateCreation.Text(), Value(list->MySet, "DATECREATION"));
        EXPECT_EQ(viewer->TxtIdCreator.Text(), Value(list->MySet, "IDCREATOR"));
        EXPECT_EQ(viewer->TxtDateLastUpdate.Text(), Value(list->MySet, "DATELASTUPDATE"));
        EXPECT_EQ(viewer->TxtIDLastUpdate.Text(), Value(list->MySet, "IDLASTUPDATE"));
        // The catalogue's own columns: a memo and the automatic counter.
        viewer->lstFields.SetListIndex(
            static_cast<int>(std::find(names.begin(), names.end(), "NOTE") - names.begin()));
        EXPECT_EQ(viewer->cboFieldType.Text(), "Memo");
        viewer->lstFields.SetListIndex(
            static_cast<int>(std::find(names.begin(), names.end(), "UNK") - names.begin()));
        EXPECT_EQ(viewer->cboFieldType.Text(), "Long");
        EXPECT_EQ(viewer->chkAutoInc.Value(), 1);
        EXPECT_EQ(viewer->chkVariable.Value(), 0);
        viewer->lstFields.SetListIndex(0);
        kora::test::SaveScreenshot(viewer->Window(), "tblstruct");

        // The buttons move the list's record and the stamps follow.
        Click(viewer->cmdLast);
        EXPECT_EQ(list->List1.ListIndex(), 2);
        EXPECT_EQ(Value(list->MySet, "NOME"), "Morante, Elsa");
        EXPECT_EQ(viewer->LblUnk.Caption(), Value(list->MySet, "UNK"));
        Click(viewer->cmdFirst);
        EXPECT_EQ(Value(list->MySet, "NOME"), "Calvino, Italo");
        EXPECT_EQ(viewer->LblUnk.Caption(), Value(list->MySet, "UNK"));
        EXPECT_EQ(list->List1.ListIndex(), 0);
        // Ends the modal run, so the key press that opened the viewer can return.
        Click(viewer->cmdClose);
    });
    QTest::keyClick(list->List1.Widget(), Qt::Key_O, Qt::ControlModifier);
    forms::DoEvents();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(OpenTableStructure());
    EXPECT_TRUE(list->IsLoaded());
}

TEST_F(TableStructure, AListOverAQueryHasNoStructureToShow) {
    TList* list = OpenList(shell::KindQuery, "SELECT * FROM AUTORI ORDER BY NOME", 2, "RICERCA");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->List1.ListCount(), 3);
    bool shown = false;
    // Unloads whatever form opens modally, so an unexpected viewer shows up as a failed check and
    // not as a test that waits for an operator.
    forms::SetModalHook([&](forms::Form& f) {
        shown = true;
        f.Unload();
    });
    QTest::keyClick(list->List1.Widget(), Qt::Key_O, Qt::ControlModifier);
    forms::DoEvents();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(list->IsLoaded());
}

TEST_F(TableStructure, CtrlRInTheRecordWindowShowsItsTableAndMovesItsRecord) {
    RecGrid* g = kora::test::OpenRecordWindow(opened, "AUTORI");
    ASSERT_TRUE(g);
    bool shown = false;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* viewer = dynamic_cast<TblStruct*>(&f);
        ASSERT_TRUE(viewer);
        shown = true;
        EXPECT_EQ(viewer->Father, g);
        EXPECT_EQ(viewer->TblName.Text(), "AUTORI");
        EXPECT_EQ(viewer->LblUnk.Caption(), Value(g->MySet, "UNK"));
        EXPECT_EQ(viewer->TxtIdCreator.Text(), Value(g->MySet, "IDCREATOR"));
        // Of three records this reaches Morante, and the step back below reaches Eco. Row 0,
        // column 1 of the grid holds the name, so the record window must redraw along with its
        // set.
        Click(viewer->cmdLast);
        EXPECT_EQ(Value(g->MySet, "NOME"), "Morante, Elsa");
        EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Morante, Elsa");
        EXPECT_EQ(viewer->LblUnk.Caption(), Value(g->MySet, "UNK"));
        Click(viewer->cmdPrevious);
        EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Eco, Umberto");
        Click(viewer->cmdClose);
    });
    kora::test::PressKey(*g, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(OpenTableStructure());
}

} // namespace
} // namespace kora::lists
