// Cataloguing an acquisition: the check list of "Catal&oga", the catalogue
// record window of the acquisition, its holdings window and the word the
// holdings window sends back; the budget's residual and the mask
// configuration. On the demo catalogue with an acquisitions table and its
// budget, through the event loop.
#include "app/RecGridRegistration.h"
#include "catalogue/editor/EditorButtons.h"
#include "catalogue/windows/RecGrid.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace kora::editor {
namespace {

// Two acquisitions, one ready to be catalogued (status 6) and one only
// ordered (status 2), and the budget line of the first.
const char* AcquisitionTables = R"(BEGIN TABLE ACQUISIZIONI /ACQUISTI /NOKTABLE /C=&Acquisizioni
	BEGIN FIELDS
		200,TITOLO,[TXT],250
		900,STATUS,[TXT],1
		901,TIPO,[TXT],1
		902,FLAGVOLUMI,[TXT],1
		903,COMPETENZA,[TXT],4
		904,MATERIA,[TXT],20
		905,CODICE,[TXT],10
		906,PREZZO,5
		907,INV,[TXT],12
		908,COLLOCAZIONE,[TXT],40
	END FIELDS
	BEGIN INDEXES
		TITOLO,TITOLO/L=Titolo
	END INDEXES
	BEGIN MASKPROPERTIES
		TITOLO/L=Titolo/VERIFY=CATALOGO#60#
		STATUS/L=Stato#1#
		TIPO/L=Tipo/QPTAG=26#1#
		COMPETENZA/L=Competenza#4#
		MATERIA/L=Materia#20#
		CODICE/L=Codice budget/QPTAG=19#10#
		PREZZO/L=Prezzo/QPTAG=22#12#
		INV/L=Inventario/QPTAG=2#12#
		COLLOCAZIONE/L=Collocazione/QPTAG=3#40#
	END MASKPROPERTIES
	BEGIN ADDRECORD
		TITOLO,Il barone rampante
		STATUS,6
		TIPO,O
		COMPETENZA,2026
		MATERIA,853
		CODICE,A
		PREZZO,25
		INV,INV000123
		COLLOCAZIONE,N.12.3
		STOP
		TITOLO,Marcovaldo
		STATUS,2
		TIPO,O
		COMPETENZA,2026
		MATERIA,853
		CODICE,A
		PREZZO,10
		STOP
	END ADDRECORD
END TABLE

BEGIN TABLE BUDGET /BUDGET /NOKTABLE /C=Budget
	BEGIN FIELDS
		800,ANNO,[TXT],4
		801,DEWEY,[TXT],20
		802,CODICE,[TXT],10
		803,RESIDUO,5
	END FIELDS
	BEGIN INDEXES
		CHIAVE,ANNO-DEWEY-CODICE/UNIQUE/L=Chiave
	END INDEXES
	BEGIN ADDRECORD
		ANNO,2026
		DEWEY,853
		CODICE,A
		RESIDUO,1234.5
		STOP
	END ADDRECORD
END TABLE

)";

class AcquisitionWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo catalogue with the acquisitions added, and holdings that
        // point to the record they belong to.
        const std::string copy = program.install.Home() + "/acquisitions-examples";
        ASSERT_EQ(test::PrepareEditedDemo(program.install.Home(), copy,
                                          [](std::string& text) {
                                              const std::size_t at =
                                                  text.find("BEGIN TABLE POSSEDUTO");
                                              ASSERT_NE(at, std::string::npos);
                                              text.insert(at, AcquisitionTables);
                                              const std::string lastField =
                                                  "\t\t12,SPECIFICAZIONE,[TXT],20";
                                              const std::size_t field = text.find(lastField);
                                              ASSERT_NE(field, std::string::npos);
                                              text.insert(field, "\t\t0,TABLELNK,[TXT],50\r\n");
                                          }),
                  "");
        // Its authors start empty, as the acquisitions' tests expect.
        test::WithoutShippedTitles(program.install.HomeFile("CATALOGO.MDB"));
        RegisterRecGrid();
        main = &program.Start();
    }
    void TearDown() override {
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        CheckListHook().Reset();
        MaskConfigHook().Reset();
    }
    RecGrid* Open(const std::string& table) { return test::OpenRecordWindow(opened, table); }
    static void Key(RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(g, key, mods);
    }
    static std::string RowText(RecGrid& g, const std::string& label) {
        const int row = test::RowOfLabel(g, label);
        return row < 0 ? std::string("<none>") : g.Rows().Row(row).Text;
    }
    static std::string Value(RecGrid& g, const std::string& field) {
        const vb::Variant v = g.Db->FieldValue(g.MySet, field);
        return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(vb::CStr(v));
    }
    static std::string MaskText(RecGrid& g, const std::string& field) {
        MaskFieldRef* f = g.Mask().Find(field);
        if (!f) return "<none>";
        const vb::Variant& v = (*f)->FieldValue;
        return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
    }
    // The acquisitions window on the acquisition ready to be catalogued,
    // with the catalogue list answering for the operator.
    RecGrid* OpenAcquisition(int answer) {
        RecGrid* g = Open("ACQUISIZIONI");
        if (!g) return nullptr;
        EXPECT_EQ(Value(*g, "TITOLO"), "Il barone rampante");
        CheckListHook().Install(
            [this, answer](RecGrid& w, const std::string& set, const std::string& table, int mode) {
                listed.push_back(table + ":" + std::to_string(mode));
                // The operator takes the first row.
                if (answer == 3) w.Db->MoveFirst(set);
                return answer;
            });
        return g;
    }
    static RecGrid* Child(RecGrid& g) { return dynamic_cast<RecGrid*>(g.ChildForm.get()); }
    test::StartedProgram program{false};
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
    std::vector<std::string> listed;
};

// A new catalogue record for the acquisition, stored: its holdings window
// starts a holdings record of that catalogue record with the acquisition's
// inventory, shelf mark and price; stored too, the acquisition is complete.
TEST_F(AcquisitionWindows, ANewCatalogueRecordGoesOnToItsHoldingsAndCompletesTheAcquisition) {
    RecGrid* g = OpenAcquisition(1);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Parts.CmdVerify.Caption(), "Catal&oga");
    ASSERT_TRUE(g->Parts.CmdVerify.Enabled());
    QTest::mouseClick(g->Parts.CmdVerify.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(listed, std::vector<std::string>{"CATALOGO:10"});
    RecGrid* record = Child(*g);
    ASSERT_TRUE(record) << LastShownMessage().text;
    EXPECT_EQ(record->Tag(), "ACQUINEW");
    EXPECT_EQ(record->Mode(), 10);
    EXPECT_EQ(record->SetName, "CATALOGO");
    EXPECT_EQ(record->MyCaption, "Scheda catalografica");
    ASSERT_TRUE(record->mbAddNewFlag);
    // The title came through its tag; the holdings values wait aside.
    EXPECT_EQ(RowText(*record, "Titolo"), "Il barone rampante");
    EXPECT_EQ(record->AcquiHoldings.size(), 5u);

    Key(*record, Qt::Key_F2);
    ASSERT_FALSE(record->Editing()) << LastShownMessage().text;
    const std::string unk = Value(*record, "UNK");
    RecGrid* holdings = Child(*record);
    ASSERT_TRUE(holdings) << LastShownMessage().text;
    EXPECT_EQ(holdings->Mode(), 10);
    EXPECT_EQ(holdings->SetName, "POSSEDUTO");
    EXPECT_EQ(holdings->Origine, "SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=" + unk);
    ASSERT_TRUE(holdings->mbAddNewFlag);
    EXPECT_EQ(RowText(*holdings, "Inventario"), "INV000123");
    EXPECT_EQ(RowText(*holdings, "Collocazione"), "N.12.3");
    EXPECT_EQ(RowText(*holdings, "Prezzo"), "25");
    EXPECT_EQ(MaskText(*holdings, "UNKLNK"), unk);
    EXPECT_EQ(MaskText(*holdings, "TABLELNK"), "CATALOGO");
    test::SaveScreenshot(holdings->Window(), "editor-acquisition-holdings");

    SetNextAnswer(mb::IdOk);
    Key(*holdings, Qt::Key_F2);
    DbObj& db = *main->Database();
    const std::string posse = db.OpenRecordset(g->MyID, "POSSEDUTO", 1, "INV", true);
    ASSERT_FALSE(db.RsSeek(posse, {"INV000123"}, "=")) << LastShownMessage().text;
    EXPECT_EQ(vb::CStr(db.FieldValue(posse, "UNKLNK")), unk);
    EXPECT_EQ(vb::Trim(vb::CStr(db.FieldValue(posse, "TABLELNK"))), "CATALOGO");
    EXPECT_EQ(vb::CStr(db.FieldValue(posse, "MAINUNK")), unk);
    std::string closed = posse;
    db.CloseRecordset(closed);
    // The word came up the chain: the windows are gone and the
    // acquisition is complete.
    EXPECT_EQ(LastShownMessage().text, "ACQUISIZIONE COMPLETATA");
    EXPECT_FALSE(g->ChildForm);
    EXPECT_EQ(Value(*g, "STATUS"), "7");
    EXPECT_FALSE(g->cmdEdit.Enabled());
    EXPECT_EQ(g->Parts.CmdVerify.Caption(), "&Verifica");
}

// An existing catalogue record chosen for the acquisition: its window
// opens on it and at once on a new holdings record of it; abandoning the
// holdings leaves the acquisition as it was.
TEST_F(AcquisitionWindows, AChosenCatalogueRecordOpensItsHoldingsAtOnce) {
    RecGrid* g = OpenAcquisition(3);
    ASSERT_TRUE(g);
    main->Database()->SqlExecute(g->MyID,
                                 "INSERT INTO CATALOGO (TITOLO) VALUES ('Il barone rampante')");
    QTest::mouseClick(g->Parts.CmdVerify.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(listed, std::vector<std::string>{"CATALOGO:10"});
    RecGrid* record = Child(*g);
    ASSERT_TRUE(record) << LastShownMessage().text;
    EXPECT_EQ(record->Tag(), "ACQUIEDIT");
    EXPECT_EQ(record->Mode(), 10);
    EXPECT_FALSE(record->Editing());
    const std::string unk = Value(*record, "UNK");
    EXPECT_EQ(record->Origine, "SELECT * FROM CATALOGO WHERE UNK=" + unk);
    EXPECT_EQ(RowText(*record, "Titolo"), "Il barone rampante");
    RecGrid* holdings = Child(*record);
    ASSERT_TRUE(holdings) << LastShownMessage().text;
    ASSERT_TRUE(holdings->mbAddNewFlag);
    EXPECT_EQ(RowText(*holdings, "Inventario"), "INV000123");
    EXPECT_EQ(MaskText(*holdings, "UNKLNK"), unk);

    SetNextAnswer(mb::IdYes);
    SetNextAnswer(mb::IdOk);
    Key(*holdings, Qt::Key_Escape);
    EXPECT_EQ(LastShownMessage().text, "ACQUISIZIONE NON COMPLETATA");
    EXPECT_FALSE(g->ChildForm);
    EXPECT_EQ(Value(*g, "STATUS"), "6");
}

// Without a holdings table to go to the acquisition's holdings cannot be
// written; with nothing to hand down nothing opens.
TEST_F(AcquisitionWindows, HoldingsNeedAHoldingsLinkAndSomethingToHandDown) {
    RecGrid* authors = Open("AUTORI");
    ASSERT_TRUE(authors);
    EXPECT_EQ(authors->DoAcquiPosse(), 0);
    EXPECT_FALSE(authors->ChildForm);
    authors->AcquiHoldings.push_back({"INV", "INV000123", "2", "2"});
    try {
        authors->DoAcquiPosse();
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32000);
        EXPECT_NE(vb::UCase(e.Description()).find("IMPOSSIBILE AGGIORNARE IL POSSEDUTO"),
                  std::string::npos)
            << e.Description();
    }
    EXPECT_FALSE(authors->ChildForm);

    // The same after a save: the store stands and the operator is told.
    RecGrid* g = Open("ACQUISIZIONI");
    ASSERT_TRUE(g);
    auto w = std::make_shared<RecGrid>();
    w->Db = main->Database();
    w->Origine = "AUTORI";
    w->SetName = "AUTORI";
    w->tipo = 1;
    w->SetMode(10);
    w->SetKeyDown(45);
    w->SetFatherForm(g);
    w->SetTag("ACQUINEW");
    w->RecordMemory.push_back({"NOME", "Calvino, Italo", "", "2"});
    opened.push_back(w);
    ASSERT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
    ASSERT_TRUE(w->mbAddNewFlag);
    EXPECT_EQ(w->Rows().Row(0).Text, "Calvino, Italo");
    SetNextAnswer(mb::IdOk);
    Key(*w, Qt::Key_F2);
    EXPECT_FALSE(w->Editing());
    EXPECT_NE(vb::UCase(LastShownMessage().text).find("IMPOSSIBILE AGGIORNARE IL POSSEDUTO"),
              std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(Value(*w, "NOME"), "Calvino, Italo");
    EXPECT_FALSE(w->ChildForm);
}

// The residual of the acquisition's budget line shows beside the menus,
// only while browsing an acquisition that has one.
TEST_F(AcquisitionWindows, TheResidualShowsForAnAcquisitionWithABudgetLine) {
    RecGrid* g = Open("ACQUISIZIONI");
    ASSERT_TRUE(g);
    struct Case {
        const char* step;
        bool visible;
    };
    const Case cases[] = {{"first", true}, {"edit", false}, {"abandon", true}, {"next", false}};
    for (const Case& c : cases) {
        const std::string step = c.step;
        if (step == "edit") Key(*g, Qt::Key_Return);
        if (step == "abandon") Key(*g, Qt::Key_Escape);
        if (step == "next") QTest::mouseClick(g->cmdNext.Widget(), Qt::LeftButton);
        forms::DoEvents();
        EXPECT_EQ(g->MnuResiduo.Visible(), c.visible) << c.step;
        if (c.visible) {
            EXPECT_EQ(g->MnuResiduo.Caption(), "Residuo:1,234.50") << c.step;
        }
    }
    EXPECT_EQ(Value(*g, "TITOLO"), "Marcovaldo");
    // Ordered only: neither catalogued nor verified.
    EXPECT_FALSE(g->Parts.CmdVerify.Enabled());
    EXPECT_EQ(g->Parts.CmdVerify.Caption(), "&Verifica");
    // A table of another kind has no residual.
    RecGrid* authors = Open("AUTORI");
    ASSERT_TRUE(authors);
    EXPECT_FALSE(authors->MnuResiduo.Visible());

    // The list button of a window opened for an acquisition is only for
    // a holdings table.
    EditorState s;
    s.Mode = 10;
    EXPECT_FALSE(EnabledButtons(s).List);
    s.Holdings = true;
    EXPECT_TRUE(EnabledButtons(s).List);
    s.Adding = true;
    EXPECT_FALSE(EnabledButtons(s).List);
}

// "&Maschera": refused on a table with areas; elsewhere the configuration
// dialog, and the record shown again after it.
TEST_F(AcquisitionWindows, TheMaskConfigurationIsRefusedOnTablesWithAreas) {
    struct Case {
        const char* table;
        bool hook;
        const char* box;
        int dialogs;
    };
    const Case cases[] = {
        {"CATALOGO", true, "La modifica su tabelle contenenti aree non \xE8 consentita", 0},
        {"AUTORI", false, "Funzione non ancora disponibile in questa versione: ", 0},
        {"AUTORI", true, "-", 1},
    };
    for (const Case& c : cases) {
        int dialogs = 0;
        if (c.hook)
            MaskConfigHook().Install([&](RecGrid& w) {
                ++dialogs;
                EXPECT_FALSE(w.MySet.empty());
            });
        else
            MaskConfigHook().Reset();
        RecGrid* g = Open(c.table);
        ASSERT_TRUE(g);
        SetNextAnswer(mb::IdOk);
        ShowMessage("-");
        if (c.dialogs == 0) SetNextAnswer(mb::IdOk);
        g->M_MaskCfg.OnClick();
        forms::DoEvents();
        EXPECT_EQ(LastShownMessage().text.rfind(c.box, 0), 0u)
            << c.table << ": " << LastShownMessage().text;
        EXPECT_EQ(dialogs, c.dialogs) << c.table;
        EXPECT_TRUE(g->IsLoaded());
        EXPECT_EQ(g->M_MaskCfg.Caption(), "&Maschera");
    }
}

} // namespace
} // namespace kora::editor
