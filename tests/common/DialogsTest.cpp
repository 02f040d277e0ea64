/*
 * Checks message boxes, input boxes, the wait pointer and the file dialog without a screen or an
 * operator. Calls go through a replaceable backend, and a test may queue answers that are used
 * before the backend is asked. The queues and the backend hook outlive a test, so the fixture
 * clears them on both sides. The file dialog is run with a callback in place of the real window,
 * which lets the test see the request and choose how the dialog ends.
 */
#include "common/Dialogs.h"

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "support/ScopedEnv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace kora;

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearNextAnswers();
        DialogBackendHook().Reset();
    }
    void TearDown() override {
        ClearNextAnswers();
        DialogBackendHook().Reset();
    }
};

// Adding 256 to the flags moves the default to the second button: 36 answers 6 and 292 answers 7.
// 514 picks the third button of set 2 and answers 5, but 516 asks for a third button in a set of
// two and falls back to 6. The unknown sets 6 and 15 answer 0.
TEST_F(DialogsTest, DefaultBackendAnswersTheDefaultButton) {
    struct Case {
        int flags;
        int answer;
    } cases[] = {{0, 1},   {1, 1}, {16, 1},  {36, 6}, {292, 7}, {20, 6}, {35, 6}, {291, 7},
                 {308, 7}, {2, 3}, {514, 5}, {5, 4},  {261, 2}, {6, 0},  {15, 0}, {516, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(ShowMessage("?", c.flags), c.answer) << c.flags;
}

TEST_F(DialogsTest, NextAnswersAreUsedOnceInOrderWithAnyBackend) {
    // Counts the calls that really reach the backend, then lets the default one answer.
    struct CountingBackend : DefaultDialogBackend {
        int ShowMessage(const std::string& text, int flags,
                        const std::optional<std::string>& title) override {
            ++shown;
            return DefaultDialogBackend::ShowMessage(text, flags, title);
        }
        int shown = 0;
    } backend;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(backend));
    // Queued answers come out first in, first out: 7 for the first box, 2 for the second.
    SetNextAnswer(mb::IdNo);
    SetNextAnswer(mb::IdCancel);
    EXPECT_EQ(ShowMessage("Confermi uscita dal programma?", 292, std::string("Kora")), 7);
    // A box answered from the queue is still recorded as shown, so its wording can be checked.
    EXPECT_EQ(LastShownMessage().text, "Confermi uscita dal programma?");
    EXPECT_EQ(LastShownMessage().flags, 292);
    EXPECT_EQ(LastShownMessage().title, "Kora");
    EXPECT_EQ(ShowMessage("b", 3), 2);
    EXPECT_EQ(backend.shown, 0);
    // The queue is empty by now, so this third box is the first to reach the backend.
    EXPECT_EQ(ShowMessage("c", 4), 6);
    EXPECT_EQ(backend.shown, 1);
}

TEST_F(DialogsTest, InputAndFileAnswers) {
    std::string result = "x";
    EXPECT_EQ(InputText("Nome", "Titolo", "PREDEFINITO", 0, result), 1);
    EXPECT_EQ(result, "PREDEFINITO");
    // The fourth argument limits the length: nine digits are cut to eight, also when they come
    // from the default text. The 0 above sets no limit.
    EXPECT_EQ(InputText("Codice", "Titolo", "123456789", 8, result), 1);
    EXPECT_EQ(result, "12345678");
    SetNextInput(1, "ROSSI");
    // Code 2 is a cancel, so the text queued with it must be dropped.
    SetNextInput(2, "ignorato");
    EXPECT_EQ(InputText("Utente", "Login", "", 8, result), 1);
    EXPECT_EQ(result, "ROSSI");
    EXPECT_EQ(InputText("Utente", "Login", "", 8, result), 2);
    EXPECT_EQ(result, "") << "Cancel gives an empty result";

    EXPECT_EQ(GetFileName(std::string("File di scarico (*.prn)|*.PRN")), "")
        << "no operator: cancelled";
    SetNextFileName("/tmp/STAMPA.PRN");
    EXPECT_EQ(GetFileName(std::string("File di scarico (*.prn)|*.PRN"), 2), "/tmp/STAMPA.PRN");
}

TEST_F(DialogsTest, PointerAndWaitMessageWithoutWindows) {
    EXPECT_EQ(MousePointer(), PointerDefault);
    EXPECT_EQ(BeginWait(), PointerDefault);
    // BeginWait returns the pointer it found. Handing that value to EndWait lets an inner wait
    // finish while the outer hourglass stays on.
    EXPECT_EQ(BeginWait(), PointerHourglass);
    EndWait(PointerHourglass);
    EXPECT_EQ(MousePointer(), PointerHourglass);
    ShowWaitMessage(std::string("Attendere prego..."));
    EXPECT_TRUE(WaitForm());
    EXPECT_EQ(WaitCaption().value_or(""), "Attendere prego...");
    // Without an argument EndWait goes back to the default pointer and also takes the wait message
    // away.
    EndWait();
    EXPECT_EQ(MousePointer(), PointerDefault);
    EXPECT_FALSE(WaitForm());
    EXPECT_FALSE(WaitCaption().has_value());
    Wait("Stampa lettera in corso...");
    EXPECT_TRUE(WaitForm());
    // Wait without a text closes the message that Wait with a text opened.
    Wait();
    EXPECT_FALSE(WaitForm());
}

TEST_F(DialogsTest, FileDialogSettingsAndCancel) {
    kora::test::ScratchDir home;
    // The home folder must be set before InitIni, because the program folder checked below is this
    // scratch folder.
    kora::test::ScopedEnv homeVariable("KORA62_HOME", home.str());
    InitIni(AppProfile(), "KORLIBRI.INI");
    struct Case {
        std::optional<std::string> filter;
        std::optional<std::string> fileName;
        std::optional<std::string> initDir;
        std::optional<std::string> title;
        const char* expectTitle;
        const char* expectName;
        const char* expectDir;
        const char* expectExt;
    } cases[] = {
        {std::string("Archivio di origine (*.DAT)|*.DAT"), std::nullopt, std::nullopt, std::nullopt,
         "Archivio di origine (*.DAT)", "", "", ""},
        {std::string("File di scarico (*.prn)|*.PRN"), std::string("/srv/dati/STAMPA.PRN"),
         std::string("/srv/dati/"), std::string("Stampa su file"), "Stampa su file",
         "/srv/dati/STAMPA.PRN", "/srv/dati/", ".PRN"},
        {std::string("File (*.prn)|*.PRN"), std::string("C:\\DATI\\STAMPA.PRN"),
         std::string("C:\\DATI\\"), std::nullopt, "File (*.prn)", "C:\\DATI\\STAMPA.PRN", "",
         ".PRN"},
        // Missing arguments keep what the dialog had; a cancel emptied its name.
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "File (*.prn)", "", "", ""},
    };
    // The rows depend on their order, since the dialog keeps its settings between calls: the last
    // row passes nothing and still gets the title of the row before. Without a title the filter's
    // text before the bar is used. A default extension appears in the rows that give a file name.
    for (const auto& c : cases) {
        FileDialogRequest seen;
        std::string result = RunGetFileName(c.filter, std::nullopt, c.fileName, c.initDir, c.title,
                                            [&](FileDialogRequest& request) -> std::string {
                                                // The request is copied because it is checked after
                                                // the call has returned.
                                                seen = request;
                                                // Moves away as a real dialog may do when the user
                                                // browses, so that the return to the program folder
                                                // can be checked.
                                                std::filesystem::current_path("/");
                                                vb::Err().Raise(ErrFileDialogCancelled);
                                            });
        EXPECT_EQ(result, "");
        EXPECT_EQ(seen.title, c.expectTitle);
        EXPECT_EQ(seen.fileName, c.expectName);
        EXPECT_EQ(seen.initDir, c.expectDir);
        EXPECT_EQ(seen.defaultExt, c.expectExt);
        EXPECT_EQ(seen.flags, 526340);
        // An omitted action counts as 1; the call with 2 further down passes it on unchanged.
        EXPECT_EQ(seen.action, 1);
        EXPECT_EQ(ErrState().SavedNumber, 0) << "cancel leaves no saved error";
        EXPECT_EQ(std::filesystem::current_path(), home.path())
            << "the program folder is current again";
    }
    // A choice is returned, and an error the caller had saved is cleared too.
    vb::Err().SetNumber(5);
    // Leaves an older saved error in place, which the successful dialog then has to clear.
    ErrSave("Caller");
    EXPECT_EQ(RunGetFileName(std::string("Testo|*.TXT"), 2, std::nullopt, std::nullopt,
                             std::nullopt,
                             [](FileDialogRequest& request) {
                                 EXPECT_EQ(request.action, 2);
                                 return std::string("/srv/dati/LISTA.TXT");
                             }),
              "/srv/dati/LISTA.TXT");
    EXPECT_EQ(ErrState().SavedNumber, 0);
    // Any other failure reaches the caller under the routine's name.
    try {
        RunGetFileName(std::string("Testo|*.TXT"), 1, std::nullopt, std::nullopt, std::nullopt,
                       [](FileDialogRequest&) -> std::string { vb::Raise(5, "CommonDialog"); });
        FAIL();
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 5);
        // The routine adds its own name after the source it received, as the error chain requires.
        EXPECT_EQ(error.Source(), "CommonDialog;GetFileName");
    }
    // That failure was saved on its way out, so it is cleared before the next check of
    // SavedNumber.
    ErrClear(true);
    // The default backend has no operator: the dialog counts as cancelled.
    EXPECT_EQ(GetFileName(std::string("Testo|*.TXT")), "");
    EXPECT_EQ(ErrState().SavedNumber, 0);
}

} // namespace
