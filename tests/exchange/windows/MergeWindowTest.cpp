// The merge window over the record window of the started program: "&Merge
// automatico", an interactive run over two catalogue records against a
// comparison archive, a candidate browsed in the comparison view and
// confirmed, the record editor saving it and handing back, the next record
// paused on and the run ended; then the window closed.

#include "exchange/windows/MergeWindow.h"
#include "ArchiveWriter.h"
#include "ProcedureDialogSupport.h"
#include "app/RecGridRegistration.h"
#include "catalogue/windows/EditorParts.h"
#include "catalogue/windows/RecGrid.h"
#include "common/RecordsetHolder.h"
#include "common/TextKeys.h"
#include "common/WordSplit.h"
#include "data/access/DbObj.h"
#include "exchange/ProcedureStore.h"
#include "exchange/windows/MergeFoundView.h"
#include "exchange/windows/ProcedureDialogRegistration.h"
#include "exchange/windows/ToolButtFrm.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/vb/Conversion.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

#include <QTimer>
#include <fstream>

namespace kora {
namespace {

using namespace kora::test;

// Runs fn once pending events have run for ms milliseconds.
void After(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, [fn = std::move(fn)] { fn(); });
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

MergeFoundView& View() {
    MergeFoundView* view = CurrentMergeView();
    if (!view) throw std::runtime_error("no comparison view");
    return *view;
}

// The texts of the row labelled label in both frames, "record|candidate".
std::string RowTexts(const std::string& label) {
    MergeFoundView& v = View();
    for (int j = 1; j <= MergeFoundView::Rows; ++j)
        if (v.DbLab(j).Caption() == label && v.FoundLab(j).Caption() == label)
            return v.DbTxt(j).Text() + "|" + v.FoundTxt(j).Text();
    return "<no row " + label + ">";
}

ProcedureDialog* MergeWindow() {
    for (forms::Form* f : forms::LoadedForms())
        if (auto* d = dynamic_cast<ProcedureDialog*>(f)) return d;
    return nullptr;
}

class MergeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem = PrepareEditedDemo(
            program.install.Home(), m_examples.path().string(), [](std::string& text) {
                Replace(text, "TITOLO/L=Titolo/NOEMPTY", "TITOLO/L=Titolo/TAG=5/QTAG=5/NOEMPTY");
                Replace(text, "AUTORE/L=Autore/REPLICABLE",
                        "AUTORE/L=Autore/TAG=17/QTAG=17/REPLICABLE");
            });
        ASSERT_EQ(problem, "");
        const std::string home = program.install.Home();
        {
            dao::DatabasePtr raw = dao::engine().OpenDatabase(home + "/CATALOGO.MDB");
            raw->Execute("INSERT INTO CATALOGO (TITOLO, AUTORE, ANNO) VALUES ('Il nome della "
                         "rosa', 'Eco', '1980')");
            raw->Execute("INSERT INTO CATALOGO (TITOLO, AUTORE, ANNO) VALUES ('I promessi "
                         "sposi', 'Manzoni', '1840')");
            RecordsetHolder rs(raw->OpenRecordset(
                "SELECT UNK FROM CATALOGO WHERE AUTORE IN ('Eco', 'Manzoni') ORDER BY UNK",
                dao::dbOpenSnapshot));
            for (; !rs->Eof(); rs->MoveNext())
                m_unks.push_back(vb::CLng(rs->Value("UNK")));
            raw->Close();
        }
        ASSERT_EQ(m_unks.size(), 2u);
        std::ofstream(home + "/STOPWORD.LST", std::ios::binary) << "DI\r\nI\r\nIL\r\nLE\r\n";
        std::ofstream(home + "/ENDWORD.LST", std::ios::binary) << "32\r\n44\r\n";
        ResetWordLists();
        // Two near-duplicates of the rose, one of the betrothed.
        ArchiveWriter writer;
        writer.AddRecord({{{1, "ARC0000001"}, {5, "Nome della rosa"}, {17, "Eco"}}});
        writer.AddRecord({{{1, "ARC0000002"}, {5, "Il nome della rosa (ristampa)"}, {17, "Eco"}}});
        writer.AddRecord({{{1, "ARC0000003"}, {5, "I promessi sposi"}, {17, "Manzoni"}}});
        writer.AddIndex(17, 2, {{"ECO", {1, 2}}, {"MANZONI", {3}}});
        writer.AddIndex(5, 2,
                        {{"DELLA", {1, 2}},
                         {"NOME", {1, 2}},
                         {"PROMESSI", {3}},
                         {"RISTAMPA", {2}},
                         {"ROSA", {1, 2}},
                         {"SPOSI", {3}}});
        m_archive = home + "/FONDO";
        writer.Write(m_archive);

        editor::RegisterRecGrid();
        RegisterProcedureDialogs({{"17", 17, false, "Autore"}, {"5", 5, true, "Parole Titolo"}});
        editor::AccessCodeHook().Install(
            [](const std::string& typed) { return typed == "segreto"; });
        main = &program.Start();
    }
    void TearDown() override {
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        forms::DoEvents();
        editor::AccessCodeHook().Reset();
        editor::CompareRecordHook().Reset();
        editor::MergeWindowHook().Reset();
        MergeRunHook().Reset();
        ProcedureDialogHook().Reset();
        editor::FileMenuHook().Reset();
        UnloadButtonTip();
        forms::ClearModalHooks();
    }

    void StoreProcedure(editor::RecGrid& g, int mode = -1) {
        DbObj& db = *g.Db;
        auto index = [&](const std::string& name) {
            for (const MaskFieldRef& f : *db.MFIELDS(g.MySet))
                if (f->Fieldname == name) return f->Index;
            return std::int16_t{0};
        };
        ProcParms p = DefaultProcedure(ProcKind::Merge, "CATALOGO_MAIN");
        p.Name = "Fusione del fondo";
        p.ArchiveFile = m_archive + ".DBR";
        p.StartRec = m_unks[0];
        // The automatic run goes to the end: its validation checks the
        // procedure as the run left it.
        p.FinalRec = mode == 0 ? 0 : m_unks[1];
        p.Threshold = 5;
        p.NoPosse = 1;
        p.Mode = mode;
        ProcValid author;
        author.IndexNo = 17;
        author.FieldIdx[0] = index("AUTORE");
        ProcValid title;
        title.IndexNo = 5;
        title.FieldIdx[0] = index("TITOLO");
        title.Words = 1;
        title.Range = {3, 6, 6};
        title.Percent = {50, 75, 50};
        p.Valids = {author, title};
        p.Fields = {title.FieldIdx[0]};
        std::vector<ProcParms> list{p};
        SaveProcedures(ProcKind::Merge, list, {db.MFIELDS(g.MySet).get(), nullptr, "CATALOGO_MAIN"},
                       DbIni());
    }
    ProcParms Stored(editor::RecGrid& g) {
        return LoadProcedures(ProcKind::Merge,
                              {g.Db->MFIELDS(g.MySet).get(), nullptr, "CATALOGO_MAIN"}, DbIni())
            .at(0);
    }
    long Candidates() {
        dao::DatabasePtr raw = dao::engine().OpenDatabase(program.install.Home() + "/QMERGE.MDB");
        long rows = 0;
        {
            RecordsetHolder rs(
                raw->OpenRecordset("SELECT COUNT(*) FROM CATALOGO_MAIN", dao::dbOpenSnapshot));
            rows = vb::CLng(rs->Fields(0)->Value());
        }
        raw->Close();
        return rows;
    }
    std::string Title(int unk) {
        dao::DatabasePtr raw = dao::engine().OpenDatabase(program.install.Home() + "/CATALOGO.MDB");
        std::string title;
        {
            RecordsetHolder rs(
                raw->OpenRecordset("SELECT TITOLO FROM CATALOGO WHERE UNK=" + std::to_string(unk),
                                   dao::dbOpenSnapshot));
            if (!rs->Eof()) title = vb::CStr(rs->Value("TITOLO"));
        }
        raw->Close();
        return title;
    }

    ScratchDir m_examples;
    StartedProgram program{false};
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
    std::vector<std::int32_t> m_unks;
    std::string m_archive;
};

TEST_F(MergeWindowTest, ACandidateConfirmedInTheViewIsSavedByTheEditorAndTheRunGoesOn) {
    editor::RecGrid* g = OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    StoreProcedure(*g);

    std::vector<std::string> seen; // what the view showed, step by step
    ProcedureDialog* window = nullptr;
    // The first showing: " Avvia ", then the view of the rose's candidates.
    forms::QueueModalAction([&](forms::Form& form) {
        window = dynamic_cast<ProcedureDialog*>(&form);
        ASSERT_TRUE(window);
        if (window->ProcLst.ListCount() == 0) window->Form_Activate();
        ASSERT_EQ(window->ProcLst.ListCount(), 1);
        After(50, [&] {
            ASSERT_FALSE(window->SSTab1.Visible()) << "the view stands in for the tabs";
            seen.push_back(RowTexts("Titolo"));
            Screenshot(*window, "merge-candidate-first");
            Click(View().DbButt(1)); // " Successivo"
            After(50, [&] {
                seen.push_back(RowTexts("Titolo"));
                Screenshot(*window, "merge-candidate-second");
                Click(View().DbButt(2)); // " Conferma"
            });
        });
        Click(window->MenuButt(5));
    });
    SetNextInput(mb::IdOk, "segreto");
    g->MnuMerge.OnClick();
    forms::DoEvents();

    // The window waits hidden; the editor holds the record with the title
    // of the second candidate.
    ASSERT_TRUE(window);
    ASSERT_EQ(seen.size(), 2u) << LastShownMessage().text;
    EXPECT_EQ(seen[0], "Il nome della rosa|Nome della rosa");
    EXPECT_EQ(seen[1], "Il nome della rosa|Il nome della rosa (ristampa)");
    EXPECT_TRUE(window->IsLoaded());
    EXPECT_FALSE(window->Visible());
    EXPECT_EQ(window->Mode(), 4);
    ASSERT_TRUE(g->Editing()) << LastShownMessage().text;
    EXPECT_EQ(vb::CStr(g->Mask().Item(vb::Variant("TITOLO"))->FieldValue),
              "Il nome della rosa (ristampa)");

    // Saved: the window comes back and the run goes on with the betrothed,
    // whose single candidate waits in the view; paused there, then ended.
    forms::QueueModalAction([&](forms::Form& form) {
        if (window->Mode() == 4) form.Form_Activate();
    });
    bool pausedOnView = false;
    After(100, [&] {
        seen.push_back(RowTexts("Titolo"));
        Click(window->MenuButt(6)); // " Sospendi "
        pausedOnView = window->Mode() == 3 && View().Visible() && !View().DbButt(1).Enabled();
        Screenshot(*window, "merge-candidate-paused");
        SetNextAnswer(mb::IdYes);
        Click(window->MenuButt(7)); // " Fine "
        After(50, [&] {
            seen.push_back(window->SSTab1.Visible() ? "tabs" : "view");
            window->Unload();
        });
    });
    PressKey(*g, Qt::Key_F2);
    forms::DoEvents();
    ASSERT_EQ(seen.size(), 4u) << LastShownMessage().text;
    EXPECT_EQ(seen[2], "I promessi sposi|I promessi sposi");
    EXPECT_TRUE(pausedOnView);
    EXPECT_EQ(seen[3], "tabs");
    EXPECT_FALSE(g->Editing());
    EXPECT_EQ(g->Parts.Validation().MergeState, 0) << "the editor forgot the merge window";
    EXPECT_EQ(MergeWindow(), nullptr);
    EXPECT_EQ(MaskDisplayText(Title(m_unks[0])), "Il nome della rosa (ristampa)");
    EXPECT_EQ(Title(m_unks[1]), "I promessi sposi");
    const ProcParms stored = Stored(*g);
    EXPECT_EQ(stored.ReadCount, 2);
    EXPECT_EQ(stored.ConfirmedCount, 1);
}

TEST_F(MergeWindowTest, TheCandidatesOfAnAutomaticRunAreConfirmedOrDiscardedRecordByRecord) {
    editor::RecGrid* g = OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    StoreProcedure(*g, 0);

    std::vector<std::string> seen;
    ProcedureDialog* window = nullptr;
    long stored = 0;
    // The automatic run stores the candidates; "Convalida trovati" shows the
    // rose's two, the second is confirmed.
    forms::QueueModalAction([&](forms::Form& form) {
        window = dynamic_cast<ProcedureDialog*>(&form);
        ASSERT_TRUE(window);
        if (window->ProcLst.ListCount() == 0) window->Form_Activate();
        Click(window->MenuButt(5));
        stored = Candidates();
        if (window->Mode() != 0 || stored == 0) {
            ADD_FAILURE() << "the automatic run: " << LastShownMessage().text;
            window->Unload();
            return;
        }
        After(50, [&] {
            seen.push_back(RowTexts("Titolo"));
            Click(View().DbButt(1)); // " Successivo"
            After(50, [&] {
                seen.push_back(RowTexts("Titolo"));
                Screenshot(*window, "merge-validation");
                Click(View().DbButt(2)); // " Conferma"
            });
        });
        // A validation that never shows must not keep the window open.
        After(3000, [&] {
            if (window->Visible() && window->Mode() != 4) {
                ADD_FAILURE() << "no validation: " << LastShownMessage().text;
                window->Unload();
            }
        });
        Click(window->MenuButt(8));
    });
    SetNextInput(mb::IdOk, "segreto");
    g->MnuMerge.OnClick();
    forms::DoEvents();
    ASSERT_TRUE(window);
    EXPECT_EQ(stored, 3);
    ASSERT_EQ(seen.size(), 2u) << LastShownMessage().text;
    EXPECT_EQ(seen[0], "Il nome della rosa|Nome della rosa");
    EXPECT_EQ(seen[1], "Il nome della rosa|Il nome della rosa (ristampa)");
    EXPECT_EQ(window->Mode(), 4);
    ASSERT_TRUE(g->Editing()) << LastShownMessage().text;

    // Saved: the rose's rows go and the betrothed's candidate is shown;
    // discarded, the candidate table is empty and the validation ends.
    forms::QueueModalAction([&](forms::Form& form) {
        if (window->Mode() == 4) form.Form_Activate();
    });
    After(100, [&] {
        seen.push_back(RowTexts("Titolo"));
        SetNextAnswer(mb::IdYes);
        Click(View().DbButt(3)); // "Scarta"
        After(50, [&] {
            seen.push_back(LastShownMessage().text);
            seen.push_back(window->Mode() == 0 ? "ended" : "going on");
            window->Unload();
        });
    });
    PressKey(*g, Qt::Key_F2);
    forms::DoEvents();
    ASSERT_EQ(seen.size(), 5u) << LastShownMessage().text;
    EXPECT_EQ(seen[2], "I promessi sposi|I promessi sposi");
    EXPECT_EQ(seen[3], "Nessun altro record presente.");
    EXPECT_EQ(seen[4], "ended");
    EXPECT_EQ(MergeWindow(), nullptr);
    EXPECT_EQ(Candidates(), 0);
    EXPECT_EQ(MaskDisplayText(Title(m_unks[0])), "Il nome della rosa (ristampa)");
    EXPECT_EQ(Stored(*g).ConfirmedCount, 1);
}

} // namespace
} // namespace kora
