// The general text order of lists and tables on 1252 texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/CollationOrder.h"

namespace {

// Sorts 1252 words with CompareCollation and then compares the weights of all byte pairs. The
// words go to 1252 before the sort and back to UTF-8 only for the comparison with the expected
// list.
TEST(WinCollationOrder, AccentsBesideTheirLetterCaseIgnored) {
    std::vector<std::string> words;
    for (const char* w :
         {"zeta", "òpera", "Mela", "eco", "pera", "Èneide", "banana", "élan", "ELAN", "ebano"})
        words.push_back(vb::Ansi(w));
    // élan comes before ELAN in the input and after it in the result, so the accent decides their
    // order and not the stability of the sort.
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return win::CompareCollation(a, b) < 0;
    });
    std::vector<std::string> shown;
    for (const auto& w : words)
        shown.push_back(vb::AnsiToUtf8(w));
    EXPECT_EQ(shown, (std::vector<std::string>{"banana", "ebano", "eco", "ELAN", "élan", "Èneide",
                                               "Mela", "òpera", "pera", "zeta"}));
    EXPECT_EQ(win::CompareCollation("ELAN", "elan"), 0);
    EXPECT_NE(win::CompareCollation(vb::Ansi("élan"), "elan"), 0) << "accents count for equality";
    // Only case partners weigh the same: equality keeps telling accents apart.
    for (int a = 0; a < 256; ++a)
        for (int b = a + 1; b < 256; ++b) {
            const auto wa = win::CollationWeightOf(static_cast<unsigned char>(a));
            const auto wb = win::CollationWeightOf(static_cast<unsigned char>(b));
            // Two bytes equal in both weights compare as the same text: E and e may be, e and é
            // may not.
            if (wa.primary == wb.primary && wa.secondary == wb.secondary) {
                EXPECT_EQ(vb::LowerChar(static_cast<unsigned char>(a)),
                          vb::LowerChar(static_cast<unsigned char>(b)))
                    << a << " and " << b;
            }
        }
}

} // namespace
