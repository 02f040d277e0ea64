// The record window on a table whose mask has three levels and a field
// shown only for serials, and the shelf-mark guide's own record window;
// keys and clicks through the event loop.
#include "app/RecGridRegistration.h"
#include "catalogue/editor/SegnaGuide.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/Zoom.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace kora::editor {
namespace {

// A work in volumes with parts, and a serial: the whole hierarchy.
const char* WorksTable = R"(BEGIN TABLE OPERE /NOKTABLE /C=Opere in volumi
	BEGIN FIELDS
		500,TITOLO,[TXT],200
		501,GENERE,[TXT],1
		502,TOMO,[TXT],100
		503,TOMOTIT,[TXT],250
		504,PARTE,[TXT],200
		505,CURA,[TXT],200
		506,PERIOD,[TXT],100
		507,CODICE,[TXT],10
	END FIELDS
	BEGIN INDEXES
		TITOLO,TITOLO/L=Titolo
	END INDEXES
	BEGIN MASKPROPERTIES
		GENERE/L=Genere#1#
		TITOLO/L=Opera/LEVEL=1/MAINFIELD/REPLICABLE#60#
		CURA/L=A cura di/LEVEL=1#40#
		TOMO/L=Volume/LEVEL=2#10#
		TOMOTIT/L=Titolo del volume/LEVEL=2#60#
		PARTE/L=Parte/LEVEL=3#40#
		PERIOD/L=Periodicita/VISIBLE=GENERE=S#40#
		CODICE/L=Codice/NOEDITABLE#10#
	END MASKPROPERTIES
	BEGIN LINKEDTABLES
		POSSEDUTO/L=Posseduto/K=F5,
		SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=$UNK$#
	END LINKEDTABLES
	BEGIN ADDRECORD
		GENERE,M
		TITOLO,Storia della letteratura | Opere complete
		CURA,a cura di E. Cecchi | a cura di C. Milanini
		TOMO,1 ; 2 | 1
		TOMOTIT,Le origini e il Duecento | Il Trecento | Romanzi e racconti
		PARTE,Parte prima ; Parte seconda | Unica | Prima parte
		STOP
		GENERE,S
		TITOLO,Rivista di studi
		PERIOD,trimestrale
		STOP
	END ADDRECORD
END TABLE

BEGIN QUERYDEF QOPERE /C=Titoli delle opere
	BEGIN FIELDS
		SELECT OPERE.TITOLO, OPERE.GENERE FROM OPERE ORDER BY OPERE.TITOLO
	END FIELDS
	BEGIN LISTPROPERTIES
		TITOLO/L=Opera#60#
		GENERE/L=Genere#1#
	END LISTPROPERTIES
END QUERYDEF

)";

class RecGridLevels : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo catalogue with the works table added to its definition.
        ASSERT_EQ(test::PrepareEditedDemo(
                      program.install.Home(), program.install.Home() + "/levels-examples",
                      [](std::string& text) {
                          const std::size_t at = text.find("BEGIN TABLE POSSEDUTO");
                          ASSERT_NE(at, std::string::npos);
                          text.insert(at, WorksTable);
                      }),
                  "");
        RegisterRecGrid();
        main = &program.Start();
    }
    void TearDown() override {
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
    }
    RecGrid* Show(std::shared_ptr<RecGrid> w) {
        opened.push_back(w);
        EXPECT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
        forms::DoEvents();
        return w.get();
    }
    RecGrid* Open(const std::string& table) {
        shell::OptionRequest request;
        request.Kind = shell::KindRecGrid;
        request.Origine = table;
        request.tipo = 1;
        request.SetName = table;
        shell::OptionWindow made = shell::CreateOptionWindow(request);
        if (!made.Window) {
            ADD_FAILURE() << "no window for " << table;
            return nullptr;
        }
        made.Window->SetTag(shell::KindRecGrid);
        return Show(std::dynamic_pointer_cast<RecGrid>(made.Window));
    }
    static void Key(RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(g, key, mods);
    }
    static std::vector<std::string> Labelled(RecGrid& g) {
        std::vector<std::string> out;
        for (int r = 0; r < g.Grid1.Rows(); ++r)
            out.push_back(g.Grid1.TextMatrix(r, 0) + ": " + g.Grid1.TextMatrix(r, 1));
        return out;
    }
    static int RowOf(RecGrid& g, const std::string& text) {
        for (int r = 0; r < g.Rows().Count(); ++r)
            if (g.Rows().Row(r).Text == text) return r;
        return -1;
    }
    test::StartedProgram program{false};
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
};

TEST_F(RecGridLevels, AWorkInVolumesIsShownLevelByLevelAndSavedBack) {
    RecGrid* g = Open("OPERE");
    ASSERT_TRUE(g);
    // In title order the serial comes first: its frequency is shown, and
    // its empty levels keep one row each for typing.
    EXPECT_EQ(Labelled(*g),
              (std::vector<std::string>{"Genere: S", "Opera: Rivista di studi",
                                        "A cura di: ", "Volume: ", "Titolo del volume: ", "Parte: ",
                                        "Periodicita: trimestrale", "Codice: "}));
    Key(*g, Qt::Key_Plus, Qt::KeypadModifier);
    // Each volume under its work, each part under its volume; the serial's
    // frequency is hidden for a work.
    const std::vector<std::string> expected = {"Genere: M",
                                               "Opera: Storia della letteratura",
                                               "A cura di: a cura di E. Cecchi",
                                               "Volume: 1",
                                               "Titolo del volume: Le origini e il Duecento",
                                               "Parte: Parte prima",
                                               "Parte: Parte seconda",
                                               "Volume: 2",
                                               "Titolo del volume: Il Trecento",
                                               "Parte: Unica",
                                               "Opera: Opere complete",
                                               "A cura di: a cura di C. Milanini",
                                               "Volume: 1",
                                               "Titolo del volume: Romanzi e racconti",
                                               "Parte: Prima parte",
                                               "Codice: "};
    EXPECT_EQ(Labelled(*g), expected);
    test::SaveScreenshot(g->Window(), "editor-levels");

    // Editing: Down on the last row that may be changed stays there, the
    // read-only code below is passed over.
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    g->SetCurrentRow(14);
    Key(*g, Qt::Key_Down);
    EXPECT_EQ(g->CurrentRow(), 14);
    // Ctrl+Space turns the selection to the other case.
    g->Text1.SetSelStart(0);
    g->Text1.SetSelLength(5);
    Key(*g, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(g->Rows().Row(14).Text, "prima parte");
    g->Text1.SetSelStart(0);
    g->Text1.SetSelLength(5);
    Key(*g, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(g->Rows().Row(14).Text, "PRIMA parte");

    // Emptying the second work's title takes the whole work away, its
    // volume and part with it.
    g->SetCurrentRow(RowOf(*g, "Opere complete"));
    g->PutCurrentText("");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    DbObj& db = *main->Database();
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "TITOLO")), "Storia della letteratura");
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "TOMO")), "1 ; 2");
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "TOMOTIT")),
              "Le origini e il Duecento | Il Trecento");
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "PARTE")), "Parte prima ; Parte seconda | Unica");
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "CURA")), "a cura di E. Cecchi");
    EXPECT_EQ(g->Grid1.Rows(), 11);
}

TEST_F(RecGridLevels, PagesScrollAndLongValuesWrapOverSeveralLines) {
    RecGrid* g = Open("OPERE");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Plus, Qt::KeypadModifier);
    // A low window: the rows no longer fit, the vertical bar scrolls.
    main->Window()->resize(520, 330);
    forms::DoEvents();
    g->DoResize();
    ASSERT_EQ(g->VScroll1.Tag(), "-1");
    EXPECT_TRUE(g->VScroll1.Visible());
    const int before = g->VScroll1.Value();
    Key(*g, Qt::Key_PageDown);
    EXPECT_GT(g->VScroll1.Value(), before);
    EXPECT_LT(g->PictureGrid.Top(), g->lblStatus.Height());
    Key(*g, Qt::Key_PageUp);
    EXPECT_EQ(g->VScroll1.Value(), before);
    // Home and End are the edit box's while browsing with Ctrl held; the
    // box is locked, so nothing changes.
    Key(*g, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(g->Grid1.TextMatrix(1, 1), "Storia della letteratura");

    // A long title wraps: its row grows by whole lines while it is typed.
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    g->SetCurrentRow(1);
    const double oneLine = g->Grid1.RowHeight(1);
    g->PutCurrentText("Storia della letteratura italiana dalle origini al Novecento");
    forms::DoEvents();
    EXPECT_GT(g->Grid1.RowHeight(1), 1.5 * oneLine);
    EXPECT_GE(g->Text1.Height() + 2 * forms::TwipsPerPixel, g->Grid1.RowHeight(1));
    // The next row starts below the grown one.
    g->SetCurrentRow(2);
    EXPECT_GE(g->Text1.Top(), g->Grid1.RowHeight(0) + g->Grid1.RowHeight(1));
    test::SaveScreenshot(g->Window(), "editor-levels-wrapped");
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());
}

TEST_F(RecGridLevels, TypedLettersSearchHotKeysFollowLinksAndCtrlOCopiesFromTheOpener) {
    RecGrid* g = Open("OPERE");
    ASSERT_TRUE(g);
    // A letter while browsing: the search prompt, with the letter typed.
    SetNextInput(mb::IdOk, "Rivista");
    QTest::keyClicks(g->Text1.Widget(), "R");
    forms::DoEvents();
    EXPECT_EQ(g->Grid1.TextMatrix(1, 1), "Rivista di studi");
    // An accented letter starts nothing.
    const std::string before = LastShownMessage().text;
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Egrave, Qt::NoModifier, QString(QChar(0xE8)));
    QApplication::sendEvent(g->Text1.Widget(), &accented);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text, before);
    EXPECT_EQ(g->Grid1.TextMatrix(1, 1), "Rivista di studi");

    // F5 is the holdings link's hot key.
    Key(*g, Qt::Key_F5);
    ASSERT_TRUE(g->ChildForm) << LastShownMessage().text;
    auto* holdings = dynamic_cast<RecGrid*>(g->ChildForm.get());
    ASSERT_TRUE(holdings);
    EXPECT_EQ(holdings->SetName, "POSSEDUTO");
    Key(*holdings, Qt::Key_Escape);

    // A window opened for another record of the same table takes a value
    // of the opener's record with Ctrl+O.
    auto child = std::make_shared<RecGrid>();
    child->Db = main->Database();
    child->Origine = "OPERE";
    child->SetName = "OPERE";
    child->tipo = 1;
    child->Rules.CopyFields = true;
    child->SetMode(3);
    child->SetFatherForm(g);
    child->SetTag("RECGRID");
    RecGrid* c = Show(child);
    Key(*c, Qt::Key_Insert);
    ASSERT_TRUE(c->mbAddNewFlag);
    // A new record has no kind yet: no frequency row.
    for (int r = 0; r < c->Grid1.Rows(); ++r)
        EXPECT_NE(c->Grid1.TextMatrix(r, 0), "Periodicita");
    c->SetCurrentRow(1);
    Key(*c, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(c->Text1.Text(), "Rivista di studi");
    EXPECT_EQ(c->Rows().Row(1).Text, "Rivista di studi");
    SetNextAnswer(mb::IdYes);
    Key(*c, Qt::Key_Escape);
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridLevels, TheGuidesOwnWindowMayAddAndDeleteRangesAndBindsTheGuide) {
    DbObj& db = *main->Database();
    struct Range {
        const char* disp;
        const char* first;
        const char* last;
        const char* sala;
    };
    // Rows as the guide writes them: a start and an end row per range, the
    // start row's shelf mark as father.
    auto addRow = [&](const std::string& disp, const Range& r, bool begin) {
        db.SqlExecute("GUIDETEST",
                      "INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, FATHER, "
                      "ISRINVIO, COMPLETA, SALA) VALUES ('" +
                          disp + "', '" + r.first + "', '" + r.last + "', '" +
                          vb::RTrim(SegnaKey(disp)) + "', " + (begin ? "True" : "False") + ", '" +
                          r.disp + "." + r.first + "', False, 'S', '" + r.sala + "')");
    };
    for (const Range& r : {Range{"MAG.A", "1", "500", "MAG"}, Range{"MAG.B", "1", "999", "MAG"},
                           Range{"SALA.1", "1", "120", "LETT"}}) {
        addRow(std::string(r.disp) + "." + r.first, r, true);
        addRow(std::string(r.disp) + "." + r.last, r, false);
    }
    auto open = [&](const std::string& tag) {
        auto w = std::make_shared<RecGrid>();
        w->Db = &db;
        w->Origine = "SELECT Q_SEGNAT.* FROM Q_SEGNAT WHERE ISBEGIN ORDER BY KEYROW";
        w->SetName = "Q_SEGNAT";
        w->tipo = 2;
        w->SetTag(tag);
        if (tag == "SEGNA") w->MyDbs = db.OpenRecordset("GUIDA", "Q_SEGNAT", 1, "SEGNATURA");
        return Show(w);
    };
    // Outside the guide the ranges can only be browsed and edited.
    RecGrid* plain = open("RECGRID");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->CmdAdd.Enabled());
    EXPECT_FALSE(plain->cmdDelete.Enabled());
    EXPECT_TRUE(plain->cmdEdit.Enabled());
    EXPECT_FALSE(IsSegnaBound());
    plain->ForceUnload();

    RecGrid* guide = open("SEGNA");
    ASSERT_TRUE(guide);
    ASSERT_TRUE(guide->GuideMask());
    EXPECT_TRUE(IsSegnaBoundTo(*guide->GuideMask()));
    EXPECT_TRUE(guide->CmdAdd.Enabled());
    EXPECT_TRUE(guide->cmdDelete.Enabled());
    EXPECT_EQ(guide->Grid1.TextMatrix(0, 0), "Collocazione");
    EXPECT_EQ(guide->Grid1.TextMatrix(0, 1), "MAG.A.1");
    Key(*guide, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(guide->Grid1.TextMatrix(0, 1), "MAG.B.1");
    test::SaveScreenshot(guide->Window(), "editor-segna");
    // Closing the window releases the guide it bound.
    guide->ForceUnload();
    forms::DoEvents();
    EXPECT_FALSE(IsSegnaBound());
}

TEST_F(RecGridLevels, AWorkAddedFromTheZoomFollowsTheWholeWorkAbove) {
    RecGrid* g = Open("OPERE");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Plus, Qt::KeypadModifier);
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    g->SetCurrentRow(1);
    forms::QueueModalAction([](forms::Form& f) {
        auto* zoom = dynamic_cast<Zoom*>(&f);
        ASSERT_TRUE(zoom);
        zoom->cData.SetText("Nuova opera");
        QTest::mouseClick(zoom->InsertButton.Widget(), Qt::LeftButton);
    });
    QTest::mouseDClick(g->Text1.Widget(), Qt::LeftButton);
    forms::DoEvents();
    // After the first work's volumes and parts, before the second work.
    ASSERT_EQ(g->CurrentRow(), 10);
    EXPECT_EQ(g->Grid1.TextMatrix(10, 1), "Nuova opera");
    EXPECT_EQ(g->Grid1.TextMatrix(11, 0), "A cura di");
    EXPECT_EQ(g->Grid1.TextMatrix(12, 1), "Opere complete");
    test::SaveScreenshot(g->Window(), "editor-levels-added");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    DbObj& db = *main->Database();
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "TITOLO")),
              "Storia della letteratura | Nuova opera | Opere complete");
    // The new work has one empty volume, so the second keeps its own.
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "TOMO")), "1 ; 2 |  | 1");
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "TOMOTIT")),
              "Le origini e il Duecento | Il Trecento |  | Romanzi e racconti");
    // Shown again: the operator stays on the work just added.
    EXPECT_EQ(g->Grid1.TextMatrix(g->CurrentRow(), 1), "Nuova opera");
}

TEST_F(RecGridLevels, AStoredQueryWithoutATableCanOnlyBeBrowsed) {
    auto w = std::make_shared<RecGrid>();
    w->Db = main->Database();
    w->Origine = "QOPERE";
    w->tipo = 2;
    w->SetTag("RECGRID");
    RecGrid* g = Show(w);
    ASSERT_TRUE(g->Db) << LastShownMessage().text;
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Rivista di studi");
    EXPECT_EQ(g->Tag(), "QUERY");
    EXPECT_FALSE(g->CmdAdd.Enabled());
    EXPECT_FALSE(g->cmdEdit.Enabled());
    EXPECT_FALSE(g->cmdDelete.Enabled());
}

} // namespace
} // namespace kora::editor
