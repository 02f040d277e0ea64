/*
 * Checks a filter built from pairs such as DATEAUT-DATE, optionally preceded by a table name and a
 * tab. The left field is read from the linking record given to Passes, the right one from the
 * records given to Build. Of wraps a map as the callback for both.
 */
#include "catalogue/lists/KeyTableFilter.h"

#include <gtest/gtest.h>

#include <map>

namespace kora::lists {
namespace {

using Record = std::map<std::string, std::string>;

// The callback owns a copy of the record, so it outlives a temporary argument. A missing field
// reads as empty text.
KeyTableFilter::RecordValue Of(const Record& record) {
    return [record](const std::string& field) {
        auto it = record.find(field);
        return it == record.end() ? std::string() : it->second;
    };
}

TEST(KeyTableFilter, EachPairAppliesToTheTableOfItsOwnLine) {
    // CATALOGO takes the author's dates, SOGGETTI the author's country.
    const std::string other = "CATALOGO\tDATEAUT-DATE\nSOGGETTI\tPAESE-NAZIONE\n";
    const Record author{{"DATE", "1900-1980"}, {"NAZIONE", "Italia"}};
    const KeyTableFilter filter = KeyTableFilter::Build(other, {Of(author)});
    // Table names and values match in either letter case. The second SOGGETTI row fails on PAESE
    // although its DATEAUT would match CATALOGO's pair.
    const struct {
        const char* table;
        Record linking;
        bool passes;
    } cases[] = {
        {"CATALOGO", {{"DATEAUT", "1900-1980"}}, true},
        {"catalogo", {{"DATEAUT", "1900-1980"}, {"PAESE", "Francia"}}, true},
        {"CATALOGO", {{"DATEAUT", "1850-1900"}}, false},
        {"SOGGETTI", {{"PAESE", "ITALIA"}}, true},
        {"SOGGETTI", {{"PAESE", "Francia"}, {"DATEAUT", "1900-1980"}}, false},
        {"ALTRA", {}, true}, // a table without entries is not filtered
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter.Passes(c.table, Of(c.linking)), c.passes) << c.table;
}

TEST(KeyTableFilter, LinesWithoutATableApplyEverywhereAndValuesComeFromEveryRecord) {
    // One matching record is enough: 1950 comes from the second, 1900 from the first.
    const KeyTableFilter filter = KeyTableFilter::Build(
        "DATEAUT-DATE", {Of({{"DATE", "1900"}}), Of({{"DATE", "1950"}}), Of({})});
    EXPECT_TRUE(filter.Passes("CATALOGO", Of({{"DATEAUT", "1950"}})));
    EXPECT_TRUE(filter.Passes("SOGGETTI", Of({{"DATEAUT", "1900"}})));
    EXPECT_FALSE(filter.Passes("SOGGETTI", Of({{"DATEAUT", "2000"}})));
    // With no value to compare, an empty linking field passes and a filled one does not.
    const KeyTableFilter none = KeyTableFilter::Build("DATEAUT-DATE", {Of({})});
    EXPECT_TRUE(none.Passes("CATALOGO", Of({})));
    EXPECT_FALSE(none.Passes("CATALOGO", Of({{"DATEAUT", "1900"}})));
    EXPECT_TRUE(KeyTableFilter::Build("", {Of({})}).Empty());
    EXPECT_TRUE(KeyTableFilter::Build("", {}).Passes("CATALOGO", Of({})));
}

} // namespace
} // namespace kora::lists
