/*
 * Checks, from a table of texts, how a sort key marks the part to be skipped: a backslash goes
 * before it and two after it, so "La casa" becomes \La \\casa.
 */
#include "data/definition/LeadingArticle.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

struct ArticleCase {
    const char* text;
    const char* site;
    bool redo;
    const char* masked;
};

TEST(SegnaSortKey, MasksTheLeadingArticle) {
    const std::string list = "/IL/LO/LA/L'/";
    // An article counts when more text follows it, so "Lago" and a lone "La" stay as they are.
    // Text already marked is not marked twice. With the site given, a volume number in digits is
    // masked too, together with any article after it.
    const ArticleCase cases[] = {
        {"La casa", "", false, "\\La \\\\casa"},
        {"L'albero", "", false, "\\L'\\\\albero"},
        {"la casa", "", false, "\\la \\\\casa"},
        {"Lago di Como", "", false, "Lago di Como"},
        {"La", "", false, "La"},
        {"La   ", "", false, "La   "},
        {"La  casa", "", false, "\\La  \\\\casa"},
        {"\"La casa\"", "", false, "\\\"La \\\\casa\""},
        {"La casa  ", "", false, "\\La \\\\casa  "},
        {"\\La \\\\casa", "", false, "\\La \\\\casa"},
        {"\\La \\\\casa", "", true, "\\La \\\\casa"},
        {"La casa\\", "", false, "\\La \\\\casa\\"},
        {"Il mondo\\\\\\\\", "", false, "\\Il \\\\mondo\\\\\\\\"},
        {"Uno\\ due\\ tre\\", "", false, "Uno\\ due\\ tre\\"},
        {"(Vol. 2) La casa", "TARNO", false, "\\(Vol. 2) La \\\\casa"},
        {"(Vol. 2) Casa", "TARNO", false, "\\(Vol. 2) \\\\Casa"},
        {"(Vol. II) La casa", "TARNO", false, "(Vol. II) La casa"},
        {"(Vol. 2) La casa", "", false, "(Vol. 2) La casa"},
        {"", "", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegnaSortKey(vb::Variant(c.text), list, c.site, c.redo), c.masked) << c.text;
}

TEST(SegnaSortKey, EmptyStopListMasksNothing) {
    EXPECT_EQ(SegnaSortKey(vb::Variant("La casa"), ""), "La casa");
    // The volume prefix does not depend on the article list.
    EXPECT_EQ(SegnaSortKey(vb::Variant("(Vol. 3) Casa"), "", "TARNO"), "\\(Vol. 3) \\\\Casa");
}

} // namespace
} // namespace kora
