// The legacy tags onto mask fields: the splitting rules of record mode, the
// holdings slots, and the copy into the fields' values.

#include "maintenance/formats/TagsToFields.h"

#include <gtest/gtest.h>

#include "common/ErrorConvention.h"
#include "maintenance/formats/MaskedLoads.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Conversion.h"

namespace kora {
namespace {

// Builds small masks and work lists by hand, maps them onto buffers and checks what landed under
// each tag. The mapping calls take the mask and the list, but GetTagText, TagOccurrences and
// GetPosseTagText are given neither: they read state that outlives the call, so each read has to
// follow its own mapping call. Mask and Work make the two inputs; the value copy and the dump test
// read the mask's own fields instead. The conversion table and the error state are shared in the
// same way and are cleared by the tests that set them.
struct FieldSpec {
    const char* name;
    const char* tag;
    const char* qtag;
    std::int16_t replicable = 0;
    std::int16_t level = 0;
    std::int16_t mainField = 0;
};

// Fields are keyed by name and numbered from 1 in the order of the specs, so mask.Item(1) in the
// tests below is the first one listed.
MaskCollection Mask(std::initializer_list<FieldSpec> specs) {
    MaskCollection mask;
    std::int16_t index = 0;
    for (const FieldSpec& s : specs) {
        auto field = std::make_shared<MaskField>();
        field->Fieldname = s.name;
        field->FieldTag = s.tag;
        field->QTag = s.qtag;
        field->Replicable = s.replicable;
        field->Level = s.level;
        field->MainField = s.mainField;
        field->Index = ++index;
        mask.Add(field, vb::Variant(std::string(s.name)));
    }
    return mask;
}

// The slot number is the legacy tag, and slot 0 is only there to make that so: size 98 gives 99
// slots, 0 to 98. A tag above size would be written outside the list, which is why the cases with
// tags 111 and 112 pass 112.
TagWorkList Work(std::initializer_list<std::pair<int, const char*>> tags, int size = 98) {
    TagWorkList work(static_cast<std::size_t>(size) + 1);
    for (const auto& [tag, text] : tags)
        work[static_cast<std::size_t>(tag)] = text;
    return work;
}

TEST(TagsToFields, RecordModeSplitsTitlesAuthorsSeriesAndPublication) {
    MaskCollection mask = Mask({{"TIT", "5", "5"},
                                {"COMPL", "6", "6"},
                                {"ALTRO", "105", "105"},
                                {"RESP", "106", "106"},
                                {"LUOGO", "111", "111"},
                                {"EDIT", "112", "112"},
                                {"COLL", "13", "13"},
                                {"NUMC", "14", "14"},
                                {"AUT", "17", "17"},
                                {"AUT2", "19", "19", 0},
                                {"TIPO2", "20", "20"},
                                {"AUT3", "21", "21", 1}});
    TagWorkList work = Work({{5, "Il titolo : complemento / a cura di Rossi"},
                             {11, "Milano : Einaudi, 1950"},
                             {13, "Collana ; 12"},
                             {17, "Bianchi, Ugo"},
                             {18, "2"},
                             {19, "Verdi, Ada"},
                             {21, "Neri, Eva"}});
    ASSERT_EQ(MapTagsToFields(mask, work), 0);
    // The title is cut at its first " : ". Tag 6 takes all the rest with the colon still in front,
    // while 105 and 106 take the same rest cut again at the " / " and without the marks.
    EXPECT_EQ(GetTagText(5), "Il titolo");
    EXPECT_EQ(GetTagText(6), ": complemento / a cura di Rossi");
    EXPECT_EQ(GetTagText(105), "complemento");
    EXPECT_EQ(GetTagText(106), "a cura di Rossi");
    EXPECT_EQ(GetTagText(111), "Milano");
    EXPECT_EQ(GetTagText(112), "Einaudi");
    EXPECT_EQ(GetTagText(13), "Collana");
    EXPECT_EQ(GetTagText(14), "12");
    // The secondary main author goes to the first added author, its own
    // value carried on to the next (repeatable) field.
    EXPECT_EQ(TagOccurrences("17"), 0);
    EXPECT_EQ(GetTagText(19), "Bianchi, Ugo");
    EXPECT_EQ(GetTagText(20), "2");
    // Field 21 is replicable, so it holds both the author carried on from 19, as occurrence 1, and
    // its own, as occurrence 2.
    EXPECT_EQ(GetTagText(21, 1), "Verdi, Ada");
    EXPECT_EQ(GetTagText(21, 2), "Neri, Eva");
    // "abc" is no tag number: the mapping reports it by returning -1, with the same work list that
    // was accepted above.
    MaskCollection none = Mask({{"X", "abc", "5"}});
    EXPECT_EQ(MapTagsToFields(none, work), -1);
}

TEST(TagsToFields, FieldsNumberedInALayoutOfTheirOwnTakeTheirLegacyTagsAndParts) {
    // The fields' own tags are not the archive's: each takes what its
    // legacy tags name, the parts of an area cut as for a field of that tag.
    MaskCollection mask = Mask({{"TITOLO", "200", "5"},
                                {"EDITORE", "210", "112"},
                                {"LUOGO", "211", "111"},
                                {"ANNO", "212", "3"},
                                {"COLLANA", "225", "13"},
                                {"NUMCOLL", "226", "14"},
                                {"AUTORE", "700", "17-19-21", 1},
                                {"LEGACYED", "112", "112"}});
    // A tag that is not listed in a case is not checked for it: the third case leaves out 112, for
    // example.
    struct Case {
        const char* what;
        TagWorkList work;
        std::vector<std::pair<int, std::vector<std::string>>> tags;
    };
    // The field with tag 210 names legacy tag 112, the publisher, which a legacy archive keeps
    // only inside area 11. "Torino : Einaudi, 1963" must therefore be cut to give Einaudi to 210
    // and Torino to 211, although neither 111 nor 112 is in that work list.
    const Case cases[] = {
        {"the publication area of a legacy archive",
         Work({{5, "Marcovaldo"},
               {11, "Torino : Einaudi, 1963"},
               {3, "1963"},
               {13, "Collana ; 4"},
               {17, "Calvino, Italo"},
               {19, "Rossi, Ugo"}}),
         {{200, {"Marcovaldo"}},
          {210, {"Einaudi"}},
          {211, {"Torino"}},
          {212, {"1963"}},
          {225, {"Collana"}},
          {226, {"4"}},
          {700, {"Calvino, Italo", "Rossi, Ugo"}},
          {112, {"Einaudi"}}}},
        {"publisher and place kept as tags of their own, above the layout's 98",
         Work({{5, "Palomar"}, {112, "Einaudi"}, {111, "Torino"}}, 112),
         {{200, {"Palomar"}}, {210, {"Einaudi"}}, {211, {"Torino"}}, {112, {"Einaudi"}}}},
        {"the area wins over a part kept beside it",
         Work({{11, "Milano : Treves, 1913"}, {112, "Altro"}}, 112),
         {{210, {"Treves"}}, {211, {"Milano"}}}},
    };
    // The cases share one mask and run one after another, so a value left over from the case
    // before would show up as a wrong or surplus occurrence.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(MapTagsToFields(mask, c.work), 0);
        for (const auto& [tag, values] : c.tags) {
            // Reading every occurrence into a list checks number, order and text at once: for tag
            // 700 two authors are expected, the main one from 17 before the added one from 19.
            std::vector<std::string> read;
            for (int occ = 1; occ <= TagOccurrences(std::to_string(tag)); ++occ)
                read.push_back(GetTagText(tag, occ));
            EXPECT_EQ(read, values) << tag;
        }
    }
}

TEST(TagsToFields, ValueCopyJoinsRepeatedValuesAndGivesDefaults) {
    MaskCollection mask = Mask({{"NOTE", "15", "15-16", 1}, {"TIT", "5", "5"}});
    TagWorkList work = Work({{15, "prima"}, {16, "seconda"}, {5, "Titolo"}});
    ASSERT_EQ(MapTagsToFields(mask, work, false, true, 1), 0);
    // The tag list "15-16" feeds one field from two legacy tags. The copy joins them with " ; "
    // into a single value, yet the field still counts two occurrences.
    EXPECT_EQ(vb::CStr(mask.Item(1)->FieldValue), "prima ; seconda");
    EXPECT_EQ(mask.Item(1)->FValueOccs(), 2);
    EXPECT_EQ(vb::CStr(mask.Item(2)->FieldValue), "Titolo");
}

TEST(TagsToFields, HoldingsShelfMarkPartsAndConversionTable) {
    MaskCollection mask = Mask({{"NRE", "2", "2"},
                                {"SEGNA", "3", "3"},
                                {"BIB", "4", "4"},
                                {"SEZ", "10", "10"},
                                {"SPEC", "12", "12"}});
    // Each row gives a shelf mark and the three slots it is cut into. "MAG 12.3 BIS" leaves 12.3
    // in slot 3 and sends MAG to 10 and BIS to 12; without a word in front of the number slot 10
    // stays empty and BIS still goes to 12.
    struct Case {
        const char* shelf;
        const char* slot3;
        const char* slot10;
        const char* slot12;
    } cases[] = {{"MAG 12.3 BIS", "12.3", "MAG", "BIS"},
                 {"12.3 BIS", "12.3", "", "BIS"},
                 {"12.3", "12.3", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shelf);
        // The list ends at slot 4, so what is read under 10 and 12 can only come from cutting slot
        // 3. The last row expects both empty after earlier rows filled them, which also shows that
        // nothing is carried over.
        TagWorkList work = Work({{1, "CAT1"}, {2, "BIB001"}, {3, c.shelf}, {4, "BIB"}}, 4);
        LoadPFields30(mask, work);
        EXPECT_EQ(GetPosseTagText(3), c.slot3);
        EXPECT_EQ(GetPosseTagText(10), c.slot10);
        EXPECT_EQ(GetPosseTagText(12), c.slot12);
    }
    // The entry is in lower case but matches OLD, and its replacement comes out as NEW. In slot 2
    // only the leading code changes: OLD123 becomes NEW123.
    MappingOptions().ConversionTable = {{"old", "new"}};
    TagWorkList work = Work({{2, "OLD123"}, {3, "X"}, {4, "OLD"}}, 4);
    LoadPFields30(mask, work, false, true);
    EXPECT_EQ(GetPosseTagText(2), "NEW123");
    EXPECT_EQ(GetPosseTagText(4), "NEW");
    // ZZZ has no entry in the table: both slots come out empty, not unconverted.
    work = Work({{2, "ZZZ123"}, {3, "X"}, {4, "ZZZ"}}, 4);
    LoadPFields30(mask, work, false, true);
    EXPECT_EQ(GetPosseTagText(2), "");
    EXPECT_EQ(GetPosseTagText(4), "");
    // The options outlive the test, so the table is emptied for the tests that follow.
    MappingOptions().ConversionTable.clear();
}

TEST(TagsToFields, DumpRecordsReadIntoAMask) {
    // The record is made by asking the callback for the text of each tag number k; all but 1 and 5
    // are left empty.
    std::string record = FormatDatRecord([](int k) {
        return k == 5   ? std::string("Il titolo : complemento")
               : k == 1 ? std::string("CAT1")
                        : std::string();
    });
    MaskCollection mask = Mask({{"TIT", "5", "5"}, {"COMPL", "6", "6"}});
    // One whole record is followed by the first ten bytes of a second: the first LoadDat succeeds
    // and the next one meets the cut.
    DumpLineReader reader = DumpLineReader::FromBytes(record + record.substr(0, 10));
    ASSERT_EQ(LoadDat(reader, mask), 0);
    EXPECT_EQ(vb::CStr(mask.Item(1)->FieldValue), "Il titolo");
    EXPECT_EQ(vb::CStr(mask.Item(2)->FieldValue), ": complemento");
    ErrClear(true);
    EXPECT_EQ(LoadDat(reader, mask), -1) << "cut short";
    // This time the record is whole, so the -1 comes from the mask, whose tag is not a number.
    MaskCollection none = Mask({{"X", "abc", "5"}});
    reader = DumpLineReader::FromBytes(record);
    EXPECT_EQ(LoadDat(reader, none), -1);
    EXPECT_NE(ErrState().Number, 0);
    ErrClear(true);
}

} // namespace
} // namespace kora
