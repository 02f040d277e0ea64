/*
 * Exercises the program's error convention: each procedure saves the pending error under its own
 * name and raises it again, and the outermost caller shows and logs the chain. The record, the two
 * lock flags, the pending vb error and the dialog backend are shared by the whole process, so the
 * fixture resets them before and after a test. A recording backend captures the error box, and the
 * log file in the scratch folder shows what was written. Later tests cover retry questions, the
 * separate captured-error record, deadlines and pauses on a manual clock.
 */
#include "common/ErrorConvention.h"

#include "TestSupport.h"
#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"

#include <fstream>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace kora;

// Remembers what the error report showed.
class RecordingBackend : public DefaultDialogBackend {
public:
    // The box is recorded first and then passed on, so the default answer stays the same.
    int SystemMessage(const std::string& text, int flags, const std::string& title) override {
        ++systemBoxes;
        lastText = text;
        lastFlags = flags;
        lastTitle = title;
        return DefaultDialogBackend::SystemMessage(text, flags, title);
    }
    void EndWait(int mousePointer) override {
        ++endWaits;
        DefaultDialogBackend::EndWait(mousePointer);
    }
    int systemBoxes = 0;
    int endWaits = 0;
    std::string lastText;
    int lastFlags = 0;
    std::string lastTitle;
};

// Owns the backend and the log folder for one test. The hook is reset in TearDown, while m_backend
// still exists, so the hook does not outlast the object it refers to.
class ErrorConventionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clear is forced, because a plain one does nothing while ErrLock is still set from
        // elsewhere.
        ErrClear(true);
        vb::Err().Clear();
        ErrLock = false;
        EventLock = false;
        ClearNextAnswers();
        DialogBackendHook().Install(ServiceOf<DialogBackend>(m_backend));
        // The log takes its name from this path, which is why LogText reads CATALOGO.LOG.
        SetDbPath(m_dir.file("CATALOGO.MDB"));
        SetAppTitle("Kora62 prova");
    }
    // The flags and the error record are process-wide: leave them as found.
    void TearDown() override {
        DialogBackendHook().Reset();
        SetDbPath("");
        ErrLock = false;
        EventLock = false;
        ErrClear(true);
        vb::Err().Clear();
        ClearNextAnswers();
    }
    std::string LogText() const {
        std::ifstream in(m_dir.file("CATALOGO.LOG"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kora::test::ScratchDir m_dir;
    RecordingBackend m_backend;
};

// The pattern of a procedure under the convention: the catch block saves the error with the
// procedure's name, and ErrRaise after the block sends it on. ErrRaise is also reached when the
// body succeeds, so it must do nothing when no error is saved.
void Innermost() {
    try {
        vb::Err().Raise(32006, "X", "Impossibile loccare il record.");
    } catch (...) {
        ErrSaveCurrent("C");
    }
    ErrRaise();
}

void Middle() {
    try {
        Innermost();
    } catch (...) {
        ErrSaveCurrent("B");
    }
    ErrRaise();
}

void Outer() {
    try {
        Middle();
    } catch (...) {
        ErrSaveCurrent("A");
    }
    ErrRaise();
}

// The source grows from the inside out: X raises, then C, B and A add their names, giving X;C;B;A.
// The number stays 32006 throughout.
TEST_F(ErrorConventionTest, ChainGrowsWithEachProcedureName) {
    try {
        Outer();
        FAIL() << "no error raised";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 32006);
        EXPECT_EQ(error.Source(), "X;C;B;A");
        // The raised error carries the chain in front of its description, while the saved record
        // keeps the two apart. Saving must strip that prefix again at each level, or the names
        // would pile up in the text.
        EXPECT_EQ(error.Description(), "X;C;B;A:\r\nIMPOSSIBILE LOCCARE IL RECORD.");
    }
    EXPECT_EQ(ErrState().Source, "X;C;B;A");
    EXPECT_EQ(ErrState().Description, "IMPOSSIBILE LOCCARE IL RECORD.");
    EXPECT_EQ(ErrState().SavedNumber, 32006);
}

TEST_F(ErrorConventionTest, SaveDoesNothingWithoutErrorOrUnderLock) {
    ErrSave("P");
    EXPECT_EQ(ErrState().Number, 0);
    EXPECT_EQ(ErrState().Source, "");
    vb::Err().SetNumber(5);
    vb::Err().SetSource("S");
    {
        // The guard sets ErrLock for this block and releases it at the end, so cleanup code cannot
        // overwrite the record.
        ErrLockGuard quiet;
        ErrSave("P");
        EXPECT_EQ(ErrState().Number, 0);
        EXPECT_NO_THROW(ErrRaise());
    }
    EXPECT_FALSE(ErrLock);
    // The error is still pending after the guard, so the same call now saves it.
    ErrSave("P");
    EXPECT_EQ(ErrState().Source, "S;P");
    EXPECT_EQ(ErrState().Description, "") << "numbers below 32000 keep the description's case";
}

TEST_F(ErrorConventionTest, RaiseAfterASuccessfulBodyRaisesNothing) {
    EXPECT_NO_THROW(ErrRaise());
}

TEST_F(ErrorConventionTest, AnotherNumberStartsTheChainAgain) {
    vb::Err().SetNumber(3021);
    vb::Err().SetSource("DAO");
    vb::Err().SetDescription("Nessun record corrente");
    ErrSave("Load");
    // A different number is a new error: the chain DAO;Load is dropped and the record starts again
    // with Cleanup;Load. Keeping the old names would blame the wrong procedures.
    vb::Err().SetNumber(91);
    vb::Err().SetSource("Cleanup");
    vb::Err().SetDescription("Variabile oggetto non impostata");
    ErrSave("Load");
    EXPECT_EQ(ErrState().SavedNumber, 91);
    EXPECT_EQ(ErrState().Source, "Cleanup;Load");
    EXPECT_EQ(ErrState().Description, "Variabile oggetto non impostata");
}

TEST_F(ErrorConventionTest, ClearHonoursTheLockUnlessForced) {
    vb::Err().SetNumber(5);
    ErrSave("P");
    // With the lock set a plain clear leaves 5 in place; the forced one gets through.
    ErrLock = true;
    ErrClear();
    EXPECT_EQ(ErrState().SavedNumber, 5);
    ErrClear(true);
    EXPECT_EQ(ErrState().SavedNumber, 0);
    EXPECT_EQ(ErrState().Number, 0);
}

// Number 32000 gets the internal-error mark in the log, 32003 does not. For these program numbers
// the box shows the bare description, and falls back to number and chain when there is none.
// Number 53 shows both number and chain in the box. An empty source leaves no stray blank or
// colon.
TEST_F(ErrorConventionTest, ShowErrorFromTheSavedChain) {
    struct Case {
        const char* source;
        const char* description;
        int number;
        const char* text;
        // The box shows the program's own message; the log keeps the chain.
        std::string shown;
    } cases[] = {
        {"P;Q", "ABC", 32000, "P;Q [Errore interno]:\r\nABC", "ABC"},
        {"", "ABC", 32000, "[Errore interno]:\r\nABC", "ABC"},
        {"P;Q", "ABC", 32003, "P;Q:\r\nABC", "ABC"},
        {"P;Q", "", 32003, "P;Q", "Errore 32003\r\nP;Q"},
        {"P;Q", "Errore nel file", 53, "P;Q:\r\nErrore nel file",
         "Errore 53\r\nP;Q:\r\nErrore nel file"},
    };
    for (const auto& c : cases) {
        // The record is filled by hand, so the report is tested apart from the saving.
        ErrState().SavedNumber = c.number;
        ErrState().Source = c.source;
        ErrState().Description = c.description;
        // Set on purpose: the report has to release the busy flag, as checked below.
        EventLock = true;
        EXPECT_EQ(ShowError(true), c.number);
        EXPECT_EQ(m_backend.lastText, c.shown) << c.source;
        // The mask keeps bits 4 to 7 and leaves the other flags open.
        EXPECT_EQ(m_backend.lastFlags & 0xF0, 16);
        EXPECT_EQ(m_backend.lastTitle, "Kora62 prova");
        EXPECT_NE(LogText().find(std::to_string(c.number) + ": " + c.text + "\r\n"),
                  std::string::npos);
        // After a report Number still tells which error was last shown, while SavedNumber is 0 and
        // nothing is left to raise.
        EXPECT_EQ(ErrState().Number, c.number);
        EXPECT_EQ(ErrState().SavedNumber, 0);
        EXPECT_EQ(ErrState().Source, "");
        EXPECT_FALSE(EventLock);
        EXPECT_EQ(vb::Err().Number(), 0);
    }
}

TEST_F(ErrorConventionTest, ShowErrorOfThePendingError) {
    try {
        Outer();
    } catch (...) {
        // Turns the C++ exception into the pending vb error, which ShowError reads when it is not
        // told to use the saved chain.
        vb::Err().CaptureCurrent();
    }
    EXPECT_EQ(ShowError(), 32006);
    EXPECT_EQ(m_backend.lastText, "IMPOSSIBILE LOCCARE IL RECORD.");
    EXPECT_NE(LogText().find("32006: X;C;B;A:\r\nIMPOSSIBILE LOCCARE IL RECORD."),
              std::string::npos);
}

TEST_F(ErrorConventionTest, CancelledFileDialogIsNeverShownOrLogged) {
    // Starts a wait so that the report has an hourglass to take away even though it shows no box.
    BeginWait();
    vb::Err().SetNumber(ErrFileDialogCancelled);
    ErrSave("GetFileName");
    ErrLock = false;
    EventLock = true;
    EXPECT_EQ(ShowError(true), 0);
    EXPECT_EQ(m_backend.systemBoxes, 0);
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(ErrState().SavedNumber, 0);
    EXPECT_FALSE(EventLock);
    EXPECT_EQ(MousePointer(), PointerDefault) << "the wait ends";
}

TEST_F(ErrorConventionTest, QuietReportOnlyLogs) {
    vb::Err().SetNumber(32009);
    vb::Err().SetDescription("Errore di accesso alla stampante: LPT1");
    // The third argument suppresses the box; the number is still returned and the entry still
    // logged.
    EXPECT_EQ(ShowError(false, nullptr, true), 32009);
    EXPECT_EQ(m_backend.systemBoxes, 0);
    EXPECT_NE(LogText().find("32009: Errore di accesso alla stampante: LPT1"), std::string::npos);
}

TEST_F(ErrorConventionTest, NothingToReport) {
    EXPECT_EQ(ShowError(), 0);
    vb::Err().SetNumber(5);
    // A pending 5 exists, yet the lock makes the report answer 0 and leave the lock itself set.
    ErrLock = true;
    EXPECT_EQ(ShowError(), 0);
    EXPECT_TRUE(ErrLock) << "a locked report does nothing at all";
    EXPECT_EQ(m_backend.systemBoxes, 0);
}

TEST_F(ErrorConventionTest, AskRetryBusy) {
    const std::string busy =
        "ATTUALMENTE E' IMPOSSIBILE COMPLETARE L'OPERAZIONE PERCHE' L'ARCHIVIO E' OCCUPATO\r\n"
        "E' POSSIBILE CHE NEL FRATTEMPO SI SIA LIBERATO:\r\n"
        "SI CONSIGLIA DI PROVARE A RIPETERE L'OPERAZIONE\r\nVUOI RIPROVARE?";
    struct Case {
        int number;
        int answer;
        bool retry;
        const char* shown;
    } cases[] = {
        {3260, mb::IdYes, true, busy.c_str()},
        {3260, mb::IdNo, false, busy.c_str()},
        {32006, mb::IdYes, true, busy.c_str()},
        {3218, mb::IdYes, true, busy.c_str()},
        {32009, mb::IdYes, true, "IMPOSSIBILE STAMPARE\r\nVUOI RIPROVARE?"},
        {3021, mb::IdYes, false, nullptr},
    };
    // Errors that mean a busy archive or printer lead to a question, and the answer decides the
    // retry. Another number, such as 3021, gives false without asking.
    for (const auto& c : cases) {
        ClearNextAnswers();
        vb::Err().SetNumber(c.number);
        ErrSave("Print");
        SetNextAnswer(c.answer);
        // Uses up the first queued answer and leaves a known text as the last message, so a box
        // that was not shown can be told from one that was.
        ShowMessage("sentinella", 0);
        // Queued again for the question itself. For 3021 nobody takes it, which is why the loop
        // starts by clearing the queue.
        SetNextAnswer(c.answer);
        int number = c.number;
        EXPECT_EQ(AskRetryBusy(number), c.retry) << c.number;
        if (c.shown) {
            EXPECT_EQ(LastShownMessage().text, c.shown) << c.number;
            EXPECT_EQ(LastShownMessage().flags, 36);
        } else {
            EXPECT_EQ(LastShownMessage().text, "sentinella") << "no box for " << c.number;
        }
        // A retry must start with a clean record, while a refusal keeps the error so that the
        // caller can raise it.
        EXPECT_EQ(ErrState().SavedNumber, c.retry ? 0 : c.number);
        ErrClear(true);
    }
}

TEST_F(ErrorConventionTest, CapturedErrorRecord) {
    vb::Err().SetNumber(5);
    vb::Err().SetSource("Orig");
    vb::Err().SetDescription("Interna");
    ErrCapture(20010, std::nullopt, std::string("Messaggio"));
    EXPECT_EQ(ErrInfo().Description, "Messaggio") << "user numbers replace the description";
    EXPECT_TRUE(IsUserErrInfo());
    // Without a number the pending 5 is taken. It is not a user number, so the given text goes in
    // front of the original description instead of replacing it.
    ErrCapture(std::nullopt, std::string("kdbCommand.Test"), std::string("Messaggio"));
    EXPECT_EQ(ErrInfo().Description, "Messaggio\r\nInterna");
    EXPECT_EQ(ErrInfo().Source, "kdbCommand.Test");
    EXPECT_EQ(ErrInfoNumber(), 5);
    EXPECT_TRUE(HasErrInfo());
    EXPECT_FALSE(IsUserErrInfo());
    std::int32_t number = 0;
    std::string source;
    // Fills just the parts whose pointers are passed.
    GetErrInfo(&number, &source);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(source, "kdbCommand.Test");
    try {
        RaiseErrInfo();
        FAIL();
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 5);
        EXPECT_EQ(error.Description(), "Messaggio\r\nInterna");
    }

    // A non-zero DLL error adds a last line of its own to the box.
    ErrInfo().LastDllError = 87;
    ShowErrInfo(std::string("Testo"));
    EXPECT_EQ(m_backend.lastText, "Messaggio\r\nInterna\r\nTesto\r\n[#5 - kdbCommand.Test]\r\n"
                                  "Errore di chiamata a una DLL [87]");
    EXPECT_EQ(m_backend.lastFlags, 16);
    ClearErrInfo();
    EXPECT_FALSE(HasErrInfo());
    // With no captured error the text stands alone, and the 1 passed in gives flags 49 instead of
    // the 16 used above.
    ShowErrInfo(std::string("Solo testo"), 1);
    EXPECT_EQ(m_backend.lastText, "Solo testo");
    EXPECT_EQ(m_backend.lastFlags, 49);
}

TEST_F(ErrorConventionTest, BackupAndRestoreLeaveNumberAlone) {
    ErrState().SavedNumber = 32000;
    ErrState().Source = "A";
    ErrState().Description = "X";
    // Backup and restore cover saved number, source and description. Number is left out, so the 7
    // written in between survives.
    ErrStateBackup();
    ErrClear(true);
    ErrState().Number = 7;
    ErrStateRestore();
    EXPECT_EQ(ErrState().SavedNumber, 32000);
    EXPECT_EQ(ErrState().Source, "A");
    EXPECT_EQ(ErrState().Description, "X");
    EXPECT_EQ(ErrState().Number, 7);
}

TEST_F(ErrorConventionTest, RetryDeadlineAcrossTheTickWrap) {
    // The count starts 256 ticks before the 32-bit limit. Adding 0x180, or 384, takes it round to
    // 128, and the elapsed time must still come out as 384: short of 3000 but past 300.
    vb::ManualClock clock(45000.5, 0xFFFFFF00u);
    vb::ScopedClock scoped(clock);
    RetryDeadline deadline;
    EXPECT_FALSE(deadline.Expired(3000));
    clock.AdvanceMs(0x180); // the tick count wraps past zero
    EXPECT_FALSE(deadline.Expired(3000)) << "a wrapped tick count is not a deadline passed";
    EXPECT_TRUE(deadline.Expired(300));
    clock.AdvanceMs(3000);
    EXPECT_TRUE(deadline.Expired(3000));
}

TEST_F(ErrorConventionTest, PausesSleepOnTheProgramsClock) {
    vb::ManualClock clock;
    vb::ScopedClock scoped(clock);
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t ticks = clock.Ticks();
    ShortPause();
    // A pause moves the manual clock by 100 to 119 ticks instead of sleeping, so the loop below
    // ends by itself.
    EXPECT_GE(vb::TicksElapsed(ticks, clock.Ticks()), 100u);
    EXPECT_LT(vb::TicksElapsed(ticks, clock.Ticks()), 120u);
    RetryDeadline deadline;
    while (!deadline.Expired(3000))
        ShortPause();
    // At least 100 from the first pause and 3000 from the loop.
    EXPECT_GE(clock.Slept(), 3100u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "a manual clock never waits real time";
}

TEST_F(ErrorConventionTest, ErrorTextAndPumping) {
    EXPECT_FALSE(ErrorText(53).empty());
    EXPECT_FALSE(ErrorText(31999).empty());
    EXPECT_FALSE(EventLock);
    SafeDoEvents();
    EXPECT_FALSE(EventLock);
    // ShortPause must restore the flag, not clear it, or a caller that was busy would look idle
    // after waiting.
    EventLock = true;
    ShortPause();
    EXPECT_TRUE(EventLock) << "the pause puts the busy flag back as it was";
}

} // namespace
