/*
 * Runs SplitWords on word lists written for each case into a scratch folder, and checks the words,
 * the count and the answer code. The lists are read from the folder of the database path, so the
 * fixture sets that path first and forgets lists loaded earlier. Split hides the 1-based array and
 * the consumed text from the cases.
 */
#include "common/WordSplit.h"

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/Neighbours.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace kora;

class WordSplitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWordLists();
        ClearNextAnswers();
        SetDbPath(m_dir.file("CATALOGO.MDB"));
    }
    void TearDown() override { SetDbPath(""); }
    void Lists(const std::string& stopWords, const std::string& endWords) {
        std::ofstream(m_dir.file("STOPWORD.LST"), std::ios::binary) << stopWords;
        std::ofstream(m_dir.file("ENDWORD.LST"), std::ios::binary) << endWords;
    }
    // The count starts at -1 so that a call which leaves it unset yields no words. Only a
    // successful call must have consumed the text, but the array has to run from 1 and hold at
    // least one item even when no word was found.
    std::vector<std::string> Split(const std::string& text, int* result = nullptr) {
        std::string consumed = text;
        BoundedArray<std::string> words;
        std::int16_t count = -1;
        int answer = SplitWords(consumed, words, count);
        if (result) *result = answer;
        if (answer == 0) {
            EXPECT_EQ(consumed, "") << "the text is consumed";
        }
        EXPECT_EQ(words.lowerBound, 1);
        EXPECT_GE(words.items.size(), 1u);
        std::vector<std::string> list;
        for (int i = 1; i <= count; ++i)
            list.push_back(words[i]);
        return list;
    }
    kora::test::ScratchDir m_dir;
};

using Words = std::vector<std::string>;

TEST_F(WordSplitTest, WordsBetweenSeparatorsWithoutStopWords) {
    // The end list holds character codes: 32 blank, 44 comma, 59 semicolon, 39 apostrophe. The "+"
    // keeps the separator on its word, so "dell'albero" splits into "dell'" and "albero". Stop
    // words are trimmed when read, which lets " L' " match.
    Lists("IL\r\n L' \r\nLA\r\n\r\n", "32\r\n44\r\n59\r\n39+\r\n0\r\nx\r\n");
    struct Case {
        const char* text;
        Words words;
    } cases[] = {
        {"Il nome, la rosa", {"nome", "rosa"}},
        {"  il   la  ", {"la"}},
        {"L'albero", {"albero"}},
        {"dell'albero", {"dell'", "albero"}},
        {"albero dell'", {"albero", "dell"}},
        {"a,;b", {"a", "b"}},
        {"a,;,b", {"a", "", "b"}},
        {"\\La \\\\rosa", {"rosa"}},
        {"uno", {"uno"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.words) << c.text;
}

TEST_F(WordSplitTest, StopWordsOutOfOrderAreMissed) {
    // The search relies on an ascending stop list. Here ZETA is still found and dropped, while
    // ALFA is missed and stays among the words.
    Lists("ZETA\r\nALFA\r\n", "32\r\n");
    EXPECT_EQ(Split("alfa zeta"), (Words{"alfa"}));
}

TEST_F(WordSplitTest, MissingListIsReportedAndTriedAgain) {
    std::ofstream(m_dir.file("ENDWORD.LST")) << "32\r\n";
    int result = 0;
    EXPECT_EQ(Split("uno due", &result), Words{});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastShownMessage().text, "Errore caricamento STOPWORD.LST");
    EXPECT_EQ(LastShownMessage().flags, 16);

    // File names are matched without regard to case. The failed load is not remembered either: the
    // next call looks for the files again without a reset.
    std::ofstream(m_dir.file("stopword.lst")) << "DUE\r\n";
    std::filesystem::remove(m_dir.file("ENDWORD.LST"));
    EXPECT_EQ(Split("uno due", &result), Words{});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastShownMessage().text, "Errore caricamento ENDWORD.LST");

    std::ofstream(m_dir.file("EndWord.Lst")) << "32\r\n";
    EXPECT_EQ(Split("uno due", &result), (Words{"uno"}));
    EXPECT_EQ(result, 0);
}

} // namespace
