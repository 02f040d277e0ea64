// The merge window over the record window of the started program: "&Merge
// automatico", an interactive run over two catalogue records against a
// comparison archive, a candidate browsed in the comparison view and
// confirmed, the record editor saving it and handing back, the next record
// paused on and the run ended; then the window closed.

#include "exchange/windows/MergeWindow.h"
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
#include "support/ArchiveWriter.h"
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

// Runs fn once ready holds, looked at every 10 ms while events run; after
// 10 s it runs fn anyway, whose checks then fail with what is shown. A busy
// machine may take longer than any fixed pause to get there.
void When(std::function<bool()> ready, std::function<void()> fn, int waited = 0) {
    // Each look is a new single-shot timer, so events go on running between looks. The lambda is
    // mutable because it moves ready and fn on to the next timer. waited adds up the nominal
    // pauses and not clock time: the limit is reached after 1000 repeats of 10 ms, however long
    // the events between them took.
    QTimer::singleShot(10, [ready = std::move(ready), fn = std::move(fn), waited]() mutable {
        if (ready() || waited >= 10000)
            fn();
        else
            When(std::move(ready), std::move(fn), waited + 10);
    });
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Only the first match is replaced. When from is absent the assertion returns from this helper
    // alone: text stays as it was, the failure is recorded and the caller carries on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

MergeFoundView& View() {
    MergeFoundView* view = CurrentMergeView();
    // A function returning a reference cannot use the ASSERT macros, which return without a value,
    // so a missing view is reported by an exception.
    if (!view) throw std::runtime_error("no comparison view");
    return *view;
}

// The texts of the row labelled label in both frames, "record|candidate".
std::string RowTexts(const std::string& label) {
    MergeFoundView& v = View();
    // Rows are numbered from 1, and both frames must carry the label on the same row. When they do
    // not, the text returned names the label, so a comparison fails with a readable message.
    for (int j = 1; j <= MergeFoundView::Rows; ++j)
        if (v.DbLab(j).Caption() == label && v.FoundLab(j).Caption() == label)
            return v.DbTxt(j).Text() + "|" + v.FoundTxt(j).Text();
    return "<no row " + label + ">";
}

// The view stands on the betrothed's candidate.
bool BetrothedShown() {
    // The view is tested first because RowTexts throws without one, and When asks this before any
    // view may exist. rfind with position 0 is a "starts with" test, here on the record's half of
    // "record|candidate".
    return CurrentMergeView() && RowTexts("Titolo").rfind("I promessi sposi", 0) == 0;
}

// Searches the loaded forms, so a null result is how the tests tell that the window has gone.
ProcedureDialog* MergeWindow() {
    for (forms::Form* f : forms::LoadedForms())
        if (auto* d = dynamic_cast<ProcedureDialog*>(f)) return d;
    return nullptr;
}

// Prepares an installation with two known records and an archive of candidates for them, then
// starts the program. A test opens the record window, stores a procedure and queues what is to
// happen inside the modal merge window, and only then clicks the menu entry. In m_unks, entry 0 is
// the rose and entry 1 the betrothed.
class MergeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem = PrepareEditedDemo(
            program.install.Home(), m_examples.path().string(), [](std::string& text) {
                // Gives the two mask fields the tags 5 and 17, the numbers under which the archive
                // records below hold title and author.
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
            // Ordering by UNK puts the rose before the betrothed as long as numbers rise with
            // insertion. The size check further down catches a demo catalogue that already holds
            // one of these authors.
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
        // The lists name records by their position in the order of the AddRecord calls, counted
        // from 1: ECO leads to both rose records, MANZONI to the third.
        writer.AddIndex(17, 2, {{"ECO", {1, 2}}, {"MANZONI", {3}}});
        writer.AddIndex(5, 2,
                        {{"DELLA", {1, 2}},
                         {"NOME", {1, 2}},
                         {"PROMESSI", {3}},
                         {"RISTAMPA", {2}},
                         {"ROSA", {1, 2}},
                         {"SPOSI", {3}}});
        // Kept without extension: the writer takes it like this, and StoreProcedure appends
        // ".DBR".
        m_archive = home + "/FONDO";
        writer.Write(m_archive);

        editor::RegisterRecGrid();
        // The index numbers 17 and 5 are the ones StoreProcedure puts in its two validations, and
        // the word flag of index 5 goes with title.Words there.
        RegisterProcedureDialogs({{"17", 17, false, "Autore"}, {"5", 5, true, "Parole Titolo"}});
        editor::AccessCodeHook().Install(
            [](const std::string& typed) { return typed == "segreto"; });
        main = &program.Start();
    }
    void TearDown() override {
        // Forms go first, and the pending events are run before the hooks are reset, so whatever a
        // form does while unloading still finds its hooks. A test may have unloaded a form
        // already, hence the IsLoaded check.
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

    // Saves a list holding this one procedure, which is why Stored can read entry 0. Mode -1 is
    // the interactive run that stops at each candidate, mode 0 the automatic one. An empty archive
    // stands for the one made in SetUp.
    void StoreProcedure(editor::RecGrid& g, int mode = -1, bool updateDb = false,
                        const std::string& archive = {}) {
        DbObj& db = *g.Db;
        auto index = [&](const std::string& name) {
            // Validations and transferred fields refer to mask fields by index, so the name is
            // looked up in the open recordset's mask. An unknown name gives 0 and no failure.
            for (const MaskFieldRef& f : *db.MFIELDS(g.MySet))
                if (f->Fieldname == name) return f->Index;
            return std::int16_t{0};
        };
        ProcParms p = DefaultProcedure(ProcKind::Merge, "CATALOGO_MAIN");
        p.Name = "Fusione del fondo";
        p.ArchiveFile = (archive.empty() ? m_archive : archive) + ".DBR";
        p.UpdateDb = updateDb ? 1 : 0;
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
        // The title is the one field listed, so the tests follow the merge by the title alone.
        p.Fields = {title.FieldIdx[0]};
        std::vector<ProcParms> list{p};
        SaveProcedures(ProcKind::Merge, list, {db.MFIELDS(g.MySet).get(), nullptr, "CATALOGO_MAIN"},
                       DbIni());
    }
    // Loads the procedure again from the settings, so the counters compared are those the run
    // saved and not those in the window's memory. With nothing stored, at(0) throws.
    ProcParms Stored(editor::RecGrid& g) {
        return LoadProcedures(ProcKind::Merge,
                              {g.Db->MFIELDS(g.MySet).get(), nullptr, "CATALOGO_MAIN"}, DbIni())
            .at(0);
    }
    // Counts the candidate rows of all records together: after the automatic run over the
    // fixture's archive that is 3, two for the rose and one for the betrothed. The inner scope
    // destroys the recordset holder before the database is closed.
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
    // Reads the table directly and not through the editor, so it shows what was really saved. A
    // missing record gives an empty string. The text comes back as stored, so titles saved by the
    // editor are passed through MaskDisplayText before they are compared.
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

// The window is shown modally twice. The menu click returns when the window hides to let the
// editor work; saving with F2 brings it back for the rest of the run. Everything done inside a
// showing must therefore be queued before the call that starts it.
TEST_F(MergeWindowTest, ACandidateConfirmedInTheViewIsSavedByTheEditorAndTheRunGoesOn) {
    editor::RecGrid* g = OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    StoreProcedure(*g);

    // Filled inside callbacks and checked in the test body, because an ASSERT within a lambda
    // leaves only that lambda. Its size is checked before any entry is read, so a step that never
    // ran fails cleanly.
    std::vector<std::string> seen; // what the view showed, step by step
    ProcedureDialog* window = nullptr;
    // The first showing: " Avvia ", then the view of the rose's candidates.
    forms::QueueModalAction([&](forms::Form& form) {
        window = dynamic_cast<ProcedureDialog*>(&form);
        ASSERT_TRUE(window);
        // Activating the form fills the procedure list. It is called by hand only while the list
        // is empty, so an activation that has already happened is not repeated.
        if (window->ProcLst.ListCount() == 0) window->Form_Activate();
        ASSERT_EQ(window->ProcLst.ListCount(), 1);
        // Armed before the start button is clicked, so it is already pending when the run begins
        // to wait at the view. It uses the test's own variables and not the form parameter, which
        // is gone once the action returns.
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
    // Queued for the access code prompt; the hook installed in SetUp accepts this word.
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
    // The modes met in these tests are 0 with no run under way, 3 paused and 4 waiting for the
    // editor to hand the record back.
    EXPECT_EQ(window->Mode(), 4);
    ASSERT_TRUE(g->Editing()) << LastShownMessage().text;
    // The mask already holds the candidate's title, though nothing is saved until F2 is pressed
    // below.
    EXPECT_EQ(vb::CStr(g->Mask().Item(vb::Variant("TITOLO"))->FieldValue),
              "Il nome della rosa (ristampa)");

    // Saved: the window comes back and the run goes on with the betrothed,
    // whose single candidate waits in the view; paused there, then ended.
    forms::QueueModalAction([&](forms::Form& form) {
        // Activation is what resumes a run waiting in mode 4. If the showing has already activated
        // the form, the mode has moved on and a second call is left out.
        if (window->Mode() == 4) form.Form_Activate();
    });
    bool pausedOnView = false;
    When(BetrothedShown, [&] {
        seen.push_back(RowTexts("Titolo"));
        Click(window->MenuButt(6)); // " Sospendi "
        // Worked out here because the view is no longer there to ask when the test body checks it.
        pausedOnView = window->Mode() == 3 && View().Visible() && !View().DbButt(1).Enabled();
        Screenshot(*window, "merge-candidate-paused");
        SetNextAnswer(mb::IdYes);
        Click(window->MenuButt(7)); // " Fine "
        After(50, [&] {
            seen.push_back(window->SSTab1.Visible() ? "tabs" : "view");
            // Unloading ends the second showing, so that the key press below can return.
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
    // Both records were read, but the run was ended on the betrothed without a decision, so only
    // the rose counts as confirmed.
    EXPECT_EQ(stored.ReadCount, 2);
    EXPECT_EQ(stored.ConfirmedCount, 1);
}

// The automatic run only stores candidates, without showing the view. The validation then goes
// through them record by record, using the same view and the same hand-over to the editor as the
// interactive run.
TEST_F(MergeWindowTest, TheCandidatesOfAnAutomaticRunAreConfirmedOrDiscardedRecordByRecord) {
    editor::RecGrid* g = OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    StoreProcedure(*g, 0);

    std::vector<std::string> seen;
    ProcedureDialog* window = nullptr;
    long stored = 0;
    QTimer guard; // goes with the test
    guard.setSingleShot(true);
    // The automatic run stores the candidates; "Convalida trovati" shows the
    // rose's two, the second is confirmed.
    forms::QueueModalAction([&](forms::Form& form) {
        window = dynamic_cast<ProcedureDialog*>(&form);
        ASSERT_TRUE(window);
        if (window->ProcLst.ListCount() == 0) window->Form_Activate();
        Click(window->MenuButt(5));
        // The click returns when the automatic run is over, so the rows can be counted at once.
        stored = Candidates();
        if (window->Mode() != 0 || stored == 0) {
            // ADD_FAILURE does not return, which leaves room to unload the window first; an ASSERT
            // here would leave it open with the menu click still waiting.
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
        QObject::connect(&guard, &QTimer::timeout, [&] {
            // A window hidden in mode 4 is the expected outcome, with the record handed to the
            // editor, and is left alone.
            if (window->Visible() && window->Mode() != 4) {
                ADD_FAILURE() << "no validation: " << LastShownMessage().text;
                window->Unload();
            }
        });
        guard.start(3000);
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
    When(BetrothedShown, [&] {
        seen.push_back(RowTexts("Titolo"));
        SetNextAnswer(mb::IdYes);
        Click(View().DbButt(3)); // "Scarta"
        // Adds the fourth and fifth entries: the message shown once no candidate is left, and
        // whether the mode has gone back to 0.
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
    // The rose's two rows went when its record was saved, the betrothed's one when it was
    // discarded.
    EXPECT_EQ(Candidates(), 0);
    EXPECT_EQ(MaskDisplayText(Title(m_unks[0])), "Il nome della rosa (ristampa)");
    EXPECT_EQ(Stored(*g).ConfirmedCount, 1);
}

// A refused copy keeps the window open: it never hides for the editor, so the whole run takes
// place in one modal showing and no F2 is needed.
TEST_F(MergeWindowTest, ACandidateTheEditorCannotCopyCountsAsCancelledAndTheRunGoesOn) {
    editor::RecGrid* g = OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    StoreProcedure(*g);
    // Kept so that it can be put back at the end: the replacement refers to the local counter and
    // must not stay installed after the test returns.
    const auto copyHook = editor::CompareRecordHook().Installed();
    int copies = 0;
    editor::CompareRecordHook().Install([&](editor::RecGrid&, int) {
        ++copies;
        // False tells the merge that the editor could not take the candidate over; the count shows
        // that it was asked only once.
        return false;
    });
    std::vector<std::string> seen;
    ProcedureDialog* window = nullptr;
    forms::QueueModalAction([&](forms::Form& form) {
        window = dynamic_cast<ProcedureDialog*>(&form);
        ASSERT_TRUE(window);
        if (window->ProcLst.ListCount() == 0) window->Form_Activate();
        After(50, [&] { Click(View().DbButt(2)); }); // " Conferma" of the rose's first
        Click(window->MenuButt(5));
    });
    // The window stays: the run goes on with the betrothed.
    After(300, [&] {
        // By now the confirmation queued at 50 ms has been refused, so the view should stand on
        // the next record with no editing begun.
        seen.push_back(RowTexts("Titolo"));
        seen.push_back(g->Editing() ? "editing" : "not editing");
        SetNextAnswer(mb::IdYes);
        Click(window->MenuButt(7)); // " Fine "
        After(50, [&] { window->Unload(); });
    });
    SetNextInput(mb::IdOk, "segreto");
    g->MnuMerge.OnClick();
    // Lets the pending unload run. The bound of 20 rounds keeps a window that never closes from
    // hanging the test; the check on MergeWindow below then fails instead.
    for (int i = 0; i < 20 && MergeWindow(); ++i)
        forms::DoEvents();
    editor::CompareRecordHook().Install(copyHook);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"I promessi sposi|I promessi sposi", "not editing"}))
        << LastShownMessage().text;
    EXPECT_EQ(MergeWindow(), nullptr);
    EXPECT_EQ(g->Parts.Validation().MergeState, 0);
    EXPECT_EQ(Title(m_unks[0]), "Il nome della rosa");
    const ProcParms stored = Stored(*g);
    // The refused rose still counts as read, giving 2, but not as confirmed, and its title is
    // untouched.
    EXPECT_EQ(stored.ReadCount, 2);
    EXPECT_EQ(stored.ConfirmedCount, 0);
}

// With database updates on, a record with a single candidate is copied and saved without asking,
// while one with several is left for the validation. Both cases run over the same three records;
// in the second the editor refuses the betrothed.
TEST_F(MergeWindowTest, UnattendedUpdatesHandEachRecordBackIntoTheOneRunWithItsProgressBar) {
    editor::RecGrid* g = OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    const std::string home = program.install.Home();
    {
        dao::DatabasePtr raw = dao::engine().OpenDatabase(home + "/CATALOGO.MDB");
        raw->Execute("INSERT INTO CATALOGO (TITOLO, AUTORE, ANNO) VALUES ('Cuore', 'De Amicis', "
                     "'1886')");
        RecordsetHolder rs(
            raw->OpenRecordset("SELECT MAX(UNK) FROM CATALOGO", dao::dbOpenSnapshot));
        // The highest number belongs to the row just inserted, so Cuore becomes entry 2.
        m_unks.push_back(vb::CLng(rs->Fields(0)->Value()));
        rs->Close();
        raw->Close();
    }
    // One candidate for the rose and one for the betrothed: each an
    // unattended update; two for Cuore: stored for the validation.
    ArchiveWriter writer;
    writer.AddRecord(
        {{{1, "ARC0000001"}, {5, "Il nome della rosa (nuova edizione)"}, {17, "Eco"}}});
    writer.AddRecord(
        {{{1, "ARC0000002"}, {5, "I promessi sposi (edizione 1840)"}, {17, "Manzoni"}}});
    writer.AddRecord({{{1, "ARC0000003"}, {5, "Cuore"}, {17, "De Amicis"}}});
    writer.AddRecord({{{1, "ARC0000004"}, {5, "Cuore (ristampa)"}, {17, "De Amicis"}}});
    writer.AddIndex(17, 2, {{"DE AMICIS", {3, 4}}, {"ECO", {1}}, {"MANZONI", {2}}});
    writer.AddIndex(5, 2,
                    {{"CUORE", {3, 4}},
                     {"DELLA", {1}},
                     {"EDIZIONE", {1, 2}},
                     {"NOME", {1}},
                     {"NUOVA", {1}},
                     {"PROMESSI", {2}},
                     {"RISTAMPA", {4}},
                     {"ROSA", {1}},
                     {"SPOSI", {2}}});
    const std::string archive = home + "/FONDO2";
    writer.Write(archive);
    // Mode 0 leaves the final record at 0, so the run goes past the betrothed and reaches Cuore.
    StoreProcedure(*g, 0, true, archive);

    struct Case {
        bool copyFails; // the editor cannot copy the betrothed's candidate
        std::string betrothed;
        int confirmed;
    } cases[] = {{false, "I promessi sposi (edizione 1840)", 2}, {true, "I promessi sposi", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copyFails);
        {
            // The first case changes both titles, so each case sets them back before it starts.
            dao::DatabasePtr raw = dao::engine().OpenDatabase(home + "/CATALOGO.MDB");
            raw->Execute("UPDATE CATALOGO SET TITOLO='Il nome della rosa' WHERE UNK=" +
                         std::to_string(m_unks[0]));
            raw->Execute("UPDATE CATALOGO SET TITOLO='I promessi sposi' WHERE UNK=" +
                         std::to_string(m_unks[1]));
            raw->Close();
        }
        if (c.copyFails) StoreProcedure(*g, 0, true, archive); // counters and start afresh
        // The depth of the editor's hand-backs under way at each copy, and
        // the progress bar at each.
        int handingBack = 0;
        std::vector<int> depths;
        std::vector<std::string> bars;
        const auto windowHook = editor::MergeWindowHook().Installed();
        // Wraps the installed hook to count how deep the hand-backs are nested. If the run went on
        // from inside a hand-back, the next copy would see a depth of 1 or more; the expected 0, 0
        // shows each hand-back finished before the next copy.
        editor::MergeWindowHook().Install([&](const std::string& verb) {
            ++handingBack;
            windowHook(verb);
            --handingBack;
        });
        const auto copyHook = editor::CompareRecordHook().Installed();
        editor::CompareRecordHook().Install([&](editor::RecGrid& window, int n) {
            depths.push_back(handingBack);
            const MergeProgressPanel* bar = CurrentMergeProgress();
            ProcedureDialog* shown = MergeWindow();
            // Noted before any refusal, so both cases expect the same two entries. With three
            // records, the first copy comes at 1/3, cut to 33%, with all counters at 0; the second
            // at 2/3, cut to 66%, with one record compared, confirmed and found.
            bars.push_back((!bar             ? std::string("none")
                            : bar->Visible() ? std::to_string(bar->Percent()) + "%"
                                             : std::string("hidden")) +
                           (shown
                                ? " " + shown->RunLab(0).Caption() + "/" +
                                      shown->RunLab(1).Caption() + "/" + shown->RunLab(2).Caption()
                                : std::string()));
            if (depths.size() == 2 && !c.copyFails)
                if (ProcedureDialog* w = MergeWindow()) Screenshot(*w, "merge-progress");
            // The betrothed is recognised by the title still in the mask. The rose goes on to the
            // real hook, so one update succeeds and one fails in the same run.
            if (c.copyFails &&
                MaskDisplayText(vb::CStr(window.Mask().Item(vb::Variant("TITOLO"))->FieldValue)) ==
                    "I promessi sposi")
                return false;
            return copyHook(window, n);
        });
        std::vector<std::string> after;
        forms::QueueModalAction([&](forms::Form& form) {
            auto* window = dynamic_cast<ProcedureDialog*>(&form);
            ASSERT_TRUE(window);
            if (window->ProcLst.ListCount() == 0) window->Form_Activate();
            Click(window->MenuButt(5)); // " Avvia ": the whole run, no wait
            const MergeProgressPanel* bar = CurrentMergeProgress();
            after.push_back(std::to_string(window->Mode()));
            after.push_back(window->Caption());
            // A missing panel also gives "bar shown", so the check passes only for a panel that
            // exists and is hidden.
            after.push_back(bar && !bar->Visible() ? "bar hidden" : "bar shown");
            after.push_back(window->SSTab1.Visible() ? "tabs" : "view");
            window->Unload();
        });
        SetNextInput(mb::IdOk, "segreto");
        g->MnuMerge.OnClick();
        forms::DoEvents();
        // Put back within each pass: the wrappers refer to variables of this pass, and the next
        // one would otherwise wrap them again.
        editor::MergeWindowHook().Install(windowHook);
        editor::CompareRecordHook().Install(copyHook);

        EXPECT_EQ(depths, (std::vector<int>{0, 0})) << "a copy inside a hand-back";
        // "Confrontati", "Confermati", "Trovati" as the window shows them.
        EXPECT_EQ(bars, (std::vector<std::string>{"33% 0/0/0", "66% 1/1/1"}));
        EXPECT_EQ(after, (std::vector<std::string>{"0", "Noverum Merge", "bar hidden", "tabs"}))
            << LastShownMessage().text;
        EXPECT_FALSE(g->Editing());
        EXPECT_EQ(g->Parts.Validation().MergeState, 0);
        EXPECT_EQ(MaskDisplayText(Title(m_unks[0])), "Il nome della rosa (nuova edizione)");
        EXPECT_EQ(MaskDisplayText(Title(m_unks[1])), c.betrothed);
        EXPECT_EQ(Title(m_unks[2]), "Cuore");
        // Only Cuore's two candidates remain stored; the updated records leave none, and neither
        // does the refused one.
        EXPECT_EQ(Candidates(), 2);
        const ProcParms stored = Stored(*g);
        EXPECT_EQ(stored.ReadCount, 3);
        // One candidate for the rose, one for the betrothed and two for Cuore make 4, whether or
        // not the copy succeeded.
        EXPECT_EQ(stored.FoundCount, 4);
        EXPECT_EQ(stored.ConfirmedCount, c.confirmed);
        // Counted from the first UNK sought: the third record examined, the
        // last of the set.
        EXPECT_EQ(stored.StartRec, m_unks[0] + 2);
        // The next run starts from an empty candidate table.
        dao::DatabasePtr raw = dao::engine().OpenDatabase(home + "/QMERGE.MDB");
        // Without this, Cuore's two rows would still be there when the second case counts its own.
        raw->Execute("DELETE FROM CATALOGO_MAIN");
        raw->Close();
    }
}

} // namespace
} // namespace kora
