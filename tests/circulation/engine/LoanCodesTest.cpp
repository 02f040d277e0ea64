/*
 * Checks the small lookups and conversions that loan code builds on: captions, status names,
 * action ranks, flag letters, period labels and the series part of an inventory number. These take
 * plain values and need no database. AskIgnore is the exception, as it depends on the shared host
 * mode and on a message box whose answers are queued beforehand.
 */
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanState.h"
#include "common/Dialogs.h"
#include "common/Neighbours.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

TEST(LoanCodesTest, CaptionsNamesAndRanks) {
    EXPECT_EQ(LoanOptionCaption("LOAN3"), "RESTITUZIONE");
    EXPECT_EQ(LoanOptionCaption("LOAN17"), "PRENOTAZIONI ESTERNE");
    // Option names are matched with their case, so "loan3" has no caption although LOAN3 has one.
    for (const char* none : {"LOAN15", "LOAN0", "loan3", ""})
        EXPECT_EQ(LoanOptionCaption(none), "") << none;
    EXPECT_EQ(MovementStatusName("4"), "in prestito");
    EXPECT_EQ(MovementStatusName("0"), "riconsegnato");
    EXPECT_EQ(MovementStatusName("12"), "?");
    // Text that is not a number counts as 0 and gets the name of status 0, while a number outside
    // the table gives "?".
    EXPECT_EQ(MovementStatusName("x"), "riconsegnato");
    EXPECT_EQ(ActionRank("OK"), 0);
    EXPECT_EQ(ActionRank("SERCHIUSO"), 1);
    EXPECT_EQ(ActionRank("PRENOOTHER"), 2);
    EXPECT_EQ(ActionRank("PRENOTA"), 3);
    EXPECT_EQ(ActionRank("ASKINV"), 4);
    EXPECT_EQ(ActionRank("STOP"), 5);
    // Rank 4 is also where unmatched text ends up: "stop" in small letters is not STOP and ranks
    // below it.
    EXPECT_EQ(ActionRank("stop"), 4);
    const std::string menu = LoanMenuList();
    EXPECT_EQ(menu.rfind("LOAN1/C=CONSEGNA RICHIESTE#LOAN2/C=CONSEGNA DIRETTA#", 0), 0u);
    EXPECT_NE(menu.find("#LOAN10/C=AVVISI RIENTRI#LOAN11/C=SOLLECITI#"), std::string::npos);
    EXPECT_TRUE(menu.ends_with("#LOAN13/C=STAMPA ETICHETTE#"));
}

TEST(LoanCodesTest, FlagLettersBothWays) {
    EXPECT_EQ(FlagsToLetters(0), "N");
    EXPECT_EQ(FlagsToLetters(3), "NAB");
    EXPECT_EQ(FlagsToLetters(256 + 4), "NCW");
    EXPECT_EQ(LettersToFlags("NAB"), 3);
    EXPECT_EQ(LettersToFlags("W"), 256);
    // Letters set bits, so the second A adds nothing; x and the small b are ignored, which leaves
    // 1.
    EXPECT_EQ(LettersToFlags("NAAxb"), 1);
}

TEST(LoanCodesTest, PeriodLabels) {
    struct Case {
        const char* period;
        const char* part;
        const char* year;
        // The degree sign is the single byte B0. In the "V" case its literal ends right after the
        // escape, because a following 3 would be read as another hex digit.
        std::string expected;
    } cases[] = {
        {"S", "2", "2024", "2\xB0 Semestre 2024"},
        {"V", "3", "2024",
         "N\xB0"
         "3 - 2024"},
        {"Q", "4", "2024", "2\xB0 di Febbraio 2024"},
        {"Q", "3", "", "1\xB0 di Febbraio"},
        {"A", "0", "2024", "2024"},
        {"", "5", "2023", "2023"},
        {"S", "3", "2024", " 2024"},
        {"t", "4", "", "4\xB0 Trimestre"},
        {"M", "12", "2020", "Dicembre 2020"},
        {"S", "", "", ""},
        {"X", "1", "2020", " 2020"},
    };
    // For "Q" the part counts half months: 3 and 4 are the first and second half of February. An
    // unknown period or a part out of range leaves the label empty but keeps the space before the
    // year, as in " 2024".
    for (const Case& c : cases)
        EXPECT_EQ(PeriodLabel(c.period, c.part, c.year), c.expected) << c.period << c.part;
}

TEST(LoanCodesTest, IgnorePromptAsksOnlyAtTheMainProgram) {
    ScopedHook noBeep(BeepHook(), [] {});
    LoanHostMode() = HostOutside;
    std::string message = "Tessera scaduta";
    // Outside the main program nothing is asked: the refusal stands and its message is kept for
    // the caller.
    EXPECT_TRUE(AskIgnore(message));
    EXPECT_EQ(message, "Tessera scaduta");

    LoanHostMode() = HostMain;
    SetNextAnswer(mb::IdYes);
    // False means that the operator chose to ignore the problem, and the message is emptied so
    // that it isn't reported again.
    EXPECT_FALSE(AskIgnore(message, "TEST"));
    EXPECT_EQ(message, "");
    EXPECT_EQ(LastShownMessage().text, "TESSERA SCADUTA\r\n\r\nVUOI IGNORARE?");
    EXPECT_EQ(LastShownMessage().flags, 292);
    message = "Altro";
    SetNextAnswer(mb::IdNo);
    EXPECT_TRUE(AskIgnore(message));
    std::string empty;
    EXPECT_TRUE(AskIgnore(empty));
    // The host mode and the queued answers outlive the test, so both are reset for the tests that
    // follow.
    LoanHostMode() = 0;
    ClearNextAnswers();
}

TEST(LoanCodesTest, SeriesPartNeedsThreeKeyParts) {
    EXPECT_EQ(InvSeriesPart(""), "");
    EXPECT_EQ(InvSeriesPart("INV000001"), "NOSERIE");
}

} // namespace
} // namespace kora
