// The record editor's pick list and existence-check list run through the
// real list windows in the started program, on the demo catalogue.
#include "app/RecGridRegistration.h"
#include "catalogue/windows/FrmVerify.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/VList.h"
#include "common/Dialogs.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "platform/vb/Conversion.h"
#include "shell/ShellWindowSupport.h"
#include "support/ListWindowHooks.h"
#include "support/RecordWindowDriver.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace kora::lists {
namespace {

using editor::RecGrid;

// Runs the started program for each test and drives its windows by key presses, the way an
// operator would. Record windows opened through Open are kept in opened for the tear-down; the
// pick list is reached through the record window that raised it.
class ListHooks : public ::testing::Test {
protected:
    void SetUp() override {
        editor::RegisterRecGrid();
        main = &program.Start();
        // The callback looks up the database when a list asks for it, and it captures the fixture,
        // so it must not stay registered after the fixture is gone.
        RegisterListWindows([this] { return main->Database(); });
    }
    void TearDown() override {
        // A test may have closed a window itself, so empty references and windows no longer loaded
        // are passed over.
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        // Windows opened from the main window's own bars are not in opened and have to be unloaded
        // from its item list.
        for (const shell::CommandItemRef& item : main->OpenOptionItems())
            if (item->frm) item->frm->ForceUnload();
        forms::DoEvents();
        // The registrations live outside the fixture's members and are taken back by hand, after
        // the windows that rely on them have been unloaded.
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        kora::test::UnregisterListWindows();
    }
    RecGrid* Open(const std::string& table) { return test::OpenRecordWindow(opened, table); }
    static void Key(RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(g, key, mods);
    }
    static void Type(RecGrid& g, const std::string& text) { test::TypeText(g, text); }
    // Events are processed after the key so that the caller sees the list's answer already applied
    // to the record window.
    static void ListKey(VList& list, Qt::Key key) {
        QTest::keyClick(list.List1.Widget(), key);
        forms::DoEvents();
    }
    static int RowOf(RecGrid& g, const std::string& label) { return test::RowOfLabel(g, label); }
    // A failed ASSERT in here ends this helper and not the calling test, which goes on without the
    // author.
    void AddAuthor(const std::string& name) {
        RecGrid* authors = Open("AUTORI");
        ASSERT_TRUE(authors);
        Key(*authors, Qt::Key_Insert);
        Type(*authors, name);
        Key(*authors, Qt::Key_F2);
        ASSERT_FALSE(authors->Editing()) << LastShownMessage().text;
    }
    // Gives null both when no list is up and when the one that is up is not a VList, so callers
    // check it before use.
    static VList* PickList(RecGrid& g) { return dynamic_cast<VList*>(g.Parts.ValidList.get()); }
    // Each count opens a set of its own and closes it again, so it does not depend on the position
    // or state of a set some window has open.
    long Publishers() {
        DbObj& db = *main->Database();
        std::string set = db.OpenRecordset("CONTA", "EDITORI", 1, "", false, "EDITORI");
        const long n = db.RecordCount(set);
        db.CloseRecordset(set);
        return n;
    }

    // Declared first and so destroyed last: the window references in opened are released while the
    // program still exists.
    test::StartedProgram program;
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
};

// Takes both ways into the lookup: Return on the field, then the check made by the save. Neither
// check can finish by itself, because the operator has to choose a row; PickPending marks the
// wait, and the choice lets the interrupted work run on.
TEST_F(ListHooks, AnUnknownAuthorOpensTheLookupListAndTheChoiceResumesTheCheckAndTheSave) {
    AddAuthor("Calvino, Italo");
    AddAuthor("Eco, Umberto");
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    DbObj& db = *main->Database();
    const long before = db.RecordCount(g->MySet);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il pendolo");
    Key(*g, Qt::Key_Return);
    const int author = RowOf(*g, "Autore");
    // Return on the title has moved the cursor to the author, so the text typed next lands there.
    ASSERT_EQ(g->CurrentRow(), author);
    Type(*g, "Eco");
    Key(*g, Qt::Key_Return);

    // The list is up over the lookup set, and the editor waits for it.
    ASSERT_TRUE(g->Parts.Validation().PickPending);
    VList* list = PickList(*g);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Visible());
    EXPECT_EQ(list->Mode(), 1);
    EXPECT_EQ(list->FatherForm(), g);
    EXPECT_EQ(list->SetName, "AUTORI");
    EXPECT_EQ(list->InsertValue, "Eco");
    EXPECT_EQ(list->ActionButt(0).Caption(), "Ca&ttura");
    ASSERT_GE(list->List1.ListCount(), 1);
    // The list opens with its cursor on the row matching the typed text, Eco finding "Eco,
    // Umberto", so a single Return is enough to take it.
    EXPECT_NE(list->List1.List(list->List1.ListIndex()).find("Eco, Umberto"), std::string::npos)
        << list->List1.List(list->List1.ListIndex());
    test::SaveScreenshot(main->Window(), "editor-lookup-list");

    ListKey(*list, Qt::Key_Return);
    EXPECT_FALSE(g->Parts.Validation().PickPending);
    EXPECT_FALSE(g->Parts.ValidList);
    EXPECT_EQ(g->Rows().Row(author).Text, "Eco, Umberto");
    EXPECT_TRUE(g->Editing());

    // During the save the list stops it on the author; the choice goes on to the end.
    g->SetCurrentRow(author);
    // The text is put in directly and the cursor moved off the row, so the unfinished name is met
    // first by the save and not by Return on the field.
    g->PutCurrentText("Calv");
    g->SetCurrentRow(0);
    Key(*g, Qt::Key_F2);
    ASSERT_TRUE(g->Parts.Validation().SavePass);
    list = PickList(*g);
    ASSERT_NE(list, nullptr);
    // Nothing has been stored while the list is up. Taking the row carries the same save to its
    // end without a second F2, and the count then rises by one.
    EXPECT_EQ(db.RecordCount(g->MySet), before);
    ListKey(*list, Qt::Key_Return);
    EXPECT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_EQ(db.RecordCount(g->MySet), before + 1);
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "AUTORE")), "Calvino, Italo");
}

TEST_F(ListHooks, ClosingTheLookupListStopsTheCheckOnTheField) {
    AddAuthor("Eco, Umberto");
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    DbObj& db = *main->Database();
    const long before = db.RecordCount(g->MySet);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il nome della rosa");
    const int author = RowOf(*g, "Autore");
    ASSERT_GE(author, 0);
    g->SetCurrentRow(author);
    g->PutCurrentText("Zeno");
    g->SetCurrentRow(0);
    Key(*g, Qt::Key_F2);
    ASSERT_TRUE(g->Parts.Validation().PickPending);
    VList* list = PickList(*g);
    ASSERT_NE(list, nullptr);
    // The answer has to be set before Escape, because the message box comes up while that key is
    // being handled.
    SetNextAnswer(mb::IdOk);
    ListKey(*list, Qt::Key_Escape);
    EXPECT_NE(LastShownMessage().text.find("controllo validazione non superato"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_FALSE(g->Parts.Validation().PickPending);
    EXPECT_FALSE(g->Parts.Validation().SavePass);
    EXPECT_FALSE(g->Parts.ValidList);
    EXPECT_TRUE(g->Editing());
    // The cursor is brought from row 0 to the field that failed, with its text as typed, so that
    // it can be corrected; the save is given up and the record stays in editing.
    EXPECT_EQ(g->CurrentRow(), author);
    EXPECT_EQ(g->Rows().Row(author).Text, "Zeno");
    EXPECT_EQ(db.RecordCount(g->MySet), before);
}

TEST_F(ListHooks, TheExistenceCheckListAnswersTakenNewOrCancelled) {
    AddAuthor("Calvino, Italo");
    RecGrid* g = Open("AUTORI");
    ASSERT_TRUE(g);
    // The field is marked by hand, and InitVerifyFields must run afterwards for the mark to reach
    // VerifyFields. With one field marked, Insert first asks for its value and then shows the
    // matches.
    g->Mask().Item(vb::Variant(1))->Verify = -1;
    g->Parts.InitVerifyFields();
    ASSERT_EQ(g->Parts.VerifyFields.size(), 1u);
    const struct {
        Qt::Key key;
        bool adding;
        const char* firstRow;
    } cases[] = {
        {Qt::Key_Return, false, "Calvino, Italo"}, // the existing record is shown
        {Qt::Key_Insert, true, "Calv"},            // a new one with the typed value
        {Qt::Key_Escape, false, "Calvino, Italo"}, // nothing starts
    };
    for (const auto& c : cases) {
        // Both actions are queued before Insert is pressed, since that key press does not return
        // until both modal windows are closed. They are used in order: the first serves the verify
        // dialog, the second the list.
        forms::QueueModalAction([](forms::Form& f) {
            auto* dialog = dynamic_cast<editor::FrmVerify*>(&f);
            ASSERT_TRUE(dialog);
            dialog->Text1(1).SetText("Calv");
            QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
        });
        std::string shown;
        forms::QueueModalAction([&](forms::Form& f) {
            auto* list = dynamic_cast<QList*>(&f);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->Mode(), 2);
            EXPECT_EQ(list->Caption(), "VERIFICA ESISTENZA SU: Autori");
            EXPECT_EQ(list->CmdNew.Caption(), "&Assente");
            // The row's text is copied before the key closes the list. A negative index means no
            // row is selected and leaves the text empty, which fails the check below.
            shown = list->List1.ListIndex() >= 0 ? list->List1.List(list->List1.ListIndex()) : "";
            if (c.key == Qt::Key_Return)
                test::SaveScreenshot(list->Window(), "existence-check-list");
            QTest::keyClick(list->List1.Widget(), c.key);
        });
        Key(*g, Qt::Key_Insert);
        EXPECT_NE(shown.find("Calvino, Italo"), std::string::npos) << shown;
        EXPECT_EQ(g->mbAddNewFlag, c.adding) << c.firstRow;
        // Return and Escape both end on the stored author with no new record begun; Insert begins
        // one and carries the typed Calv into it.
        EXPECT_EQ(g->Rows().Row(0).Text, c.firstRow);
        // The record begun by Insert is given up, with Yes to the question Escape raises, so that
        // the next case starts from a window that is not in editing.
        if (g->mbAddNewFlag) {
            SetNextAnswer(mb::IdYes);
            Key(*g, Qt::Key_Escape);
            ASSERT_FALSE(g->Editing());
        }
    }
}

TEST_F(ListHooks, AltAInTheLookupListOpensTheActionsMenuAndAddsNothing) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il fu Mattia Pascal");
    Key(*g, Qt::Key_Return);
    ASSERT_EQ(g->CurrentRow(), RowOf(*g, "Autore"));
    Type(*g, "Pirandello, Luigi");
    Key(*g, Qt::Key_Return);
    VList* list = PickList(*g);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ActionButt(1).Caption(), "&Aggiungi");
    // The menu bar holds "&Azioni" too: the menu title has the key.
    QTest::keyClick(list->List1.Widget(), Qt::Key_A, Qt::AltModifier);
    forms::DoEvents();
    // No child window means that the shortcut did not reach the &Aggiungi button, although its
    // caption claims the same letter.
    EXPECT_EQ(list->ChildForm(), nullptr);
    // The opened menu is the active popup; it is hidden before the button is tried, so that it
    // does not stay in the way.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    popup->hide();
    // The button itself adds.
    list->ActionButt(1).Click();
    forms::DoEvents();
    auto* added = dynamic_cast<RecGrid*>(list->ChildForm());
    ASSERT_NE(added, nullptr) << LastShownMessage().text;
    EXPECT_TRUE(added->mbAddNewFlag);
    EXPECT_EQ(added->SetName, "AUTORI");
    // The lookup's windows belong to no opener the tear-down knows.
    added->ForceUnload();
    forms::DoEvents();
    // Leaving the list without a choice fails the author's check, and its message box needs an
    // answer ready.
    SetNextAnswer(mb::IdOk);
    ListKey(*list, Qt::Key_Escape);
    EXPECT_FALSE(g->Parts.ValidList);
}

TEST_F(ListHooks, ANewPublisherAddedFromTheLookupStartsFromTheTypedNameAndNeedsOne) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il gattopardo");
    const int publisher = RowOf(*g, "Editore");
    ASSERT_GE(publisher, 0);
    // The cursor is set straight on the publisher, passing over the fields between, so their
    // checks do not come into this test.
    g->SetCurrentRow(publisher);
    forms::DoEvents();
    Type(*g, "Feltrinelli");
    Key(*g, Qt::Key_Return);
    VList* list = PickList(*g);
    ASSERT_NE(list, nullptr);
    list->ActionButt(1).Click();
    forms::DoEvents();
    auto* added = dynamic_cast<RecGrid*>(list->ChildForm());
    ASSERT_NE(added, nullptr) << LastShownMessage().text;
    ASSERT_TRUE(added->mbAddNewFlag);
    const int name = RowOf(*added, "Editore");
    ASSERT_GE(name, 0);
    // The name typed in the book is already in the new publisher's record, so the operator need
    // not type it twice.
    EXPECT_EQ(added->Rows().Row(name).Text, "Feltrinelli");
    // Emptied, the name is asked for and no empty publisher is stored.
    const long before = Publishers();
    added->SetCurrentRow(name);
    forms::DoEvents();
    // The whole text is selected so that one Delete empties the field.
    added->Text1.SetSelStart(0);
    added->Text1.SetSelLength(static_cast<int>(added->Text1.Text().size()));
    QTest::keyClick(added->Text1.Widget(), Qt::Key_Delete);
    SetNextAnswer(mb::IdOk);
    Key(*added, Qt::Key_F2);
    // The refused save leaves the new record open, which is what allows the name to be typed again
    // and saved below.
    EXPECT_TRUE(added->Editing());
    EXPECT_EQ(LastShownMessage().text, "Campo Editore obbligatorio o errato");
    EXPECT_EQ(Publishers(), before);
    // Typed again and saved: the book gets it.
    Type(*added, "Feltrinelli");
    Key(*added, Qt::Key_F2);
    forms::DoEvents();
    // One save has two effects: a publisher is stored, and its name goes back to the row of the
    // book that opened the lookup.
    EXPECT_EQ(Publishers(), before + 1) << LastShownMessage().text;
    EXPECT_EQ(g->Rows().Row(publisher).Text, "Feltrinelli");
}

// The record window as an operator sees it: as large as the main window's
// area, its buttons showing inside it.
void ExpectWholeWindow(RecGrid& g, const char* when) {
    // The frame must be an MDI subwindow, since its size is compared with the visible area of the
    // MDI area that holds it. A failed ASSERT leaves this helper alone, and the text in when tells
    // which call it was.
    auto* sub = qobject_cast<QMdiSubWindow*>(g.FrameWidget());
    ASSERT_NE(sub, nullptr) << when;
    const QSize area = sub->mdiArea()->viewport()->size();
    EXPECT_EQ(sub->size(), area) << when << ": " << sub->width() << "x" << sub->height();
    for (forms::CommandButton* b : {&g.CmdAdd, &g.cmdSeek, &g.cmdClose}) {
        ASSERT_TRUE(b->Widget()->isVisible()) << when << " " << b->Caption();
        const QRect shown = b->Widget()->geometry();
        // The button's lower right corner is turned into window coordinates, whatever widgets lie
        // between. A button 80 wide and 25 high at 10, 300 in the window gives 90, 325, and
        // neither number may pass the window's width or height.
        const QPoint corner = b->Widget()->mapTo(g.Window(), QPoint(shown.width(), shown.height()));
        EXPECT_LE(corner.y(), g.Window()->height()) << when << " " << b->Caption();
        EXPECT_LE(corner.x(), g.Window()->width()) << when << " " << b->Caption();
    }
}

TEST_F(ListHooks, ALookupListGivenUpLeavesTheRecordWindowWholeAndItsMenusAsTheDatabaseLends) {
    // The window is opened through the two bars and not through Open, so that it gets the size and
    // menus the main window gives it: first MASK on the horizontal bar, then CATALOGO on the side
    // bar.
    test::ClickButton(main->HPic, *main->HorizontalPan(),
                      test::BarPosition(main->MainBarItems(), "MASK"));
    const int pos = test::BarPositionOfArgument(main->SideBarItems(), "CATALOGO");
    ASSERT_GT(pos, 0);
    test::ClickButton(main->VPic, *main->VerticalPan(), pos);
    forms::DoEvents();
    RecGrid* g = nullptr;
    // A window opened this way is not in opened, so it is looked for by type and set name among
    // the main window's items.
    for (const shell::CommandItemRef& item : main->OpenOptionItems())
        if (auto* w = dynamic_cast<RecGrid*>(item->frm.get()); w && w->SetName == "CATALOGO") g = w;
    ASSERT_TRUE(g) << LastShownMessage().text;
    ExpectWholeWindow(*g, "opened");
    // The demo lends: the station lock is offered, the loaders and the merge are not.
    EXPECT_TRUE(g->Parts.M_Lock.Visible());
    EXPECT_FALSE(g->MnuFile.Visible());
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il sentiero dei nidi di ragno");
    Key(*g, Qt::Key_Return);
    Type(*g, "Nessuno, Autore");
    Key(*g, Qt::Key_Return);
    VList* list = PickList(*g);
    ASSERT_NE(list, nullptr) << LastShownMessage().text;
    // Given up: the validation's box, and the window whole after it.
    SetNextAnswer(mb::IdOk);
    ListKey(*list, Qt::Key_Escape);
    // The size is checked again after the list and the message box have gone, because closing them
    // must not leave the record window smaller or its buttons cut off.
    ExpectWholeWindow(*g, "the list given up");
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());
}

TEST_F(ListHooks, ACapturedPublisherGivesItsNameToTheFieldAndItsPlaceToThePlace) {
    // The publisher is stored first with both name and place, so that the capture below has a
    // place to bring along.
    RecGrid* publishers = Open("EDITORI");
    ASSERT_TRUE(publishers);
    Key(*publishers, Qt::Key_Insert);
    Type(*publishers, "Treves");
    Key(*publishers, Qt::Key_Return);
    Type(*publishers, "Milano");
    Key(*publishers, Qt::Key_F2);
    ASSERT_FALSE(publishers->Editing()) << LastShownMessage().text;

    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il fu Mattia Pascal");
    const int publisher = RowOf(*g, "Editore");
    const int place = RowOf(*g, "Luogo");
    ASSERT_GE(publisher, 0);
    ASSERT_GE(place, 0);
    g->SetCurrentRow(publisher);
    forms::DoEvents();
    Type(*g, "Trev");
    Key(*g, Qt::Key_Return);
    VList* list = PickList(*g);
    ASSERT_NE(list, nullptr);
    ListKey(*list, Qt::Key_Return);
    EXPECT_EQ(g->Rows().Row(publisher).Text, "Treves");
    // Nothing was typed in the place row of this book; Milano comes from the captured publisher's
    // record.
    EXPECT_EQ(g->Rows().Row(place).Text, "Milano");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    DbObj& db = *main->Database();
    // Both values are read back from the set after the save, which shows that they were stored and
    // not merely displayed in the rows.
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "EDITORE")), "Treves");
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "LUOGO")), "Milano");
}

} // namespace
} // namespace kora::lists
