/*
 * Checks how a record's fields become ISBD areas. Each test describes the fields with Fields, adds
 * their values with Entry, calls BuildIsbd, and reads the composed areas from the tag buffer with
 * GetTag. The buffer lies outside the fixture, and BuildIsbd may also change the list it is given,
 * which Stored makes visible. Fields must come before Entry, since an entry takes its tag from the
 * mask. By default the built-in rules apply; a test that installs an IsbdServices object supplies
 * its own definition.
 */
#include "printing/IsbdComposition.h"

#include "PrintingFixture.h"
#include "printing/RecordTagBuffer.h"

namespace kora {
namespace {

struct FieldSpec {
    const char* name;
    const char* tag;
    std::int16_t level = 0;
    bool hidden = false;
    const char* label = "";
    // A position in the list passed to Fields, counted from 1: a father of 1 puts COMPL in the
    // area of TITOLO when TITOLO comes first.
    std::int16_t father = 0; // 0: the field opens its own area
};

// A mask and its tag list, built by hand: entries in the order given.
class IsbdTest : public test::PrintingTest {
protected:
    void TearDown() override {
        // The installed services object is a local of the test body and is already gone when this
        // runs, so the pointer must be dropped before another test composes anything.
        SetIsbdServices(nullptr);
        PrintingTest::TearDown();
    }
    // Indexes restart at 1 on each call, so a test that describes a second record clears the mask
    // first.
    void Fields(std::initializer_list<FieldSpec> specs) {
        std::int16_t index = 0;
        for (const FieldSpec& s : specs) {
            auto f = std::make_shared<MaskField>();
            f->Fieldname = s.name;
            f->QTag = s.tag;
            f->FieldTag = s.tag;
            f->Index = ++index;
            f->Level = s.level;
            f->Father = s.father ? s.father : index;
            f->FieldLabel = s.label;
            f->NoVisible(s.hidden ? -1 : 0);
            mask.Add(f, vb::Variant(std::string(s.name)));
        }
    }
    // The entry's name is also its key in the list and carries all its coordinates. The second
    // COMPL of the first test becomes #NAME#COMPL#TAG#105#AREA#1#OCC#2#. The field must already be
    // in the mask, because the result of Find is dereferenced directly.
    void Entry(const std::string& field, int area, int occurrence, const std::string& value) {
        auto item = std::make_shared<Strings>();
        const std::string tag = (*mask.Find(field))->QTag;
        item->Name = "#NAME#" + field + "#TAG#" + tag + "#AREA#" + std::to_string(area) + "#OCC#" +
                     std::to_string(occurrence) + "#";
        item->Stringa = value;
        item->Index = static_cast<std::int16_t>(tags.Count() + 1);
        tags.Add(item, vb::Variant(item->Name));
    }
    // Numbers the occurrences of each field by itself. The counters are not reset by tags.Clear(),
    // so after clearing, the tests use the longer form to start again from occurrence 1.
    void Entry(const std::string& field, const std::string& value) {
        Entry(field, 1, NextOcc(field), value);
    }
    int NextOcc(const std::string& field) { return ++m_occ[field]; }
    // Reads the list entry, not the tag buffer, to show what BuildIsbd wrote back into its input.
    // It looks in area 1 only.
    std::string Stored(const std::string& field, int occurrence) {
        const std::string tag = (*mask.Find(field))->QTag;
        return (*tags.Find("#NAME#" + field + "#TAG#" + tag + "#AREA#1#OCC#" +
                           std::to_string(occurrence) + "#"))
            ->Stringa;
    }

    MaskCollection mask;
    StringsCollection tags;

private:
    std::map<std::string, int> m_occ;
};

TEST_F(IsbdTest, TitleAreaJoinsOtherTitleAndResponsibility) {
    Fields({{"TITOLO", "5"}, {"COMPL", "105"}, {"RESP", "106"}, {"AUTORI", "6"}});
    Entry("TITOLO", "T");
    Entry("COMPL", "a");
    Entry("COMPL", "b");
    Entry("RESP", "R");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(5), "T : a : b");
    EXPECT_EQ(GetTag(6), "/ R");

    // The slash is put before a plain value and not repeated where one is already there. An equals
    // sign between two names keeps it off, but one at the very start does not.
    struct Case {
        const char* value;
        const char* six;
    } cases[] = {{"Smith", "/ Smith"},
                 {"Rossi = Red", "Rossi = Red"},
                 {"=Rossi", "/ =Rossi"},
                 {"/ Rossi", "/ Rossi"}};
    for (const Case& c : cases) {
        mask.Clear();
        tags.Clear();
        Fields({{"TITOLO", "5"}, {"AUTORI", "6"}});
        Entry("TITOLO", 1, 1, "T");
        Entry("AUTORI", 1, 1, c.value);
        ASSERT_EQ(BuildIsbd(mask, &tags), 0);
        EXPECT_EQ(GetTag(6), c.six) << c.value;
    }
}

TEST_F(IsbdTest, PublicationAreaWithPlaceholders) {
    Fields({{"LUOGO", "111"}, {"EDITORE", "112"}, {"ANNO", "3"}});
    Entry("LUOGO", "P1");
    Entry("LUOGO", "P2");
    Entry("EDITORE", "E1");
    Entry("EDITORE", "E2");
    Entry("ANNO", "1999");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(11), "P1 ; P2 : E1 ; E2, 1999");

    // An empty publisher still yields its placeholder, and the typed ones come out in a uniform
    // spelling: "[s.l.]" becomes "[S.l.]" and "S.D." becomes "[S.d.]".
    mask.Clear();
    tags.Clear();
    Fields({{"LUOGO", "111"}, {"EDITORE", "112"}, {"ANNO", "3"}});
    Entry("LUOGO", 1, 1, "[s.l.]");
    Entry("EDITORE", 1, 1, "");
    Entry("ANNO", 1, 1, "S.D.");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(11), "[S.l.] : [S.n.], [S.d.]");
    EXPECT_EQ(Stored("LUOGO", 1), "") << "placeholders are blanked in the list too";
    EXPECT_EQ(Stored("ANNO", 1), "");
}

// A value typed for the whole area under tag 11 wins over its parts: place and publisher neither
// replace it nor add a second occurrence.
TEST_F(IsbdTest, TypedPublicationAreaIsKept) {
    Fields({{"PUBBL", "11"}, {"LUOGO", "111"}, {"EDITORE", "112"}});
    Entry("PUBBL", "Milano : Bompiani, 1980");
    Entry("LUOGO", "Roma");
    Entry("EDITORE", "Laterza");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(11), "Milano : Bompiani, 1980");
    EXPECT_EQ(TagOccurrences(11), 1);
}

// An empty qualifier is filled in when its responsibility has a value: 1 for tag 17, 2 for tag 19.
// With no name in tag 21, the 9 typed for tag 22 is removed from the list as well.
TEST_F(IsbdTest, ResponsibilityQualifiersGetTheirDefaults) {
    Fields({{"AUT", "17"},
            {"QAUT", "18"},
            {"SEC", "19"},
            {"QSEC", "20"},
            {"ALTRO", "21"},
            {"QALTRO", "22"}});
    Entry("AUT", "Eco, Umberto");
    Entry("QAUT", "");
    Entry("SEC", "Rossi, Mario");
    Entry("QSEC", "");
    Entry("ALTRO", "");
    Entry("QALTRO", "9");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(17), "Eco, Umberto");
    EXPECT_EQ(GetTag(18), "1");
    EXPECT_EQ(GetTag(20), "2");
    EXPECT_EQ(Stored("QALTRO", 1), "") << "an empty responsibility clears its qualifier";
}

TEST_F(IsbdTest, SharedQualifierFieldOnlyWhenNoFieldCarriesTheQualifier) {
    // One qualifier field for all the added entries.
    Fields({{"SEC", "19"}, {"ALTRO", "21"}, {"QUAL", "20-22-66-70-74"}});
    // Both added entries lack a qualifier field of their own, so each takes the default 2, stored
    // under its own tag, 20 for 19 and 22 for 21.
    Entry("SEC", "Rossi, Mario");
    Entry("ALTRO", "Bianchi, Anna");
    Entry("QUAL", 1, 1, "");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(19), "Rossi, Mario");
    EXPECT_EQ(StoredTag(20), "2");
    EXPECT_EQ(StoredTag(22), "2");

    // A qualifier field of its own, though not at the entry's place, keeps
    // the shared one out.
    mask.Clear();
    tags.Clear();
    // The first half left a 2 in tag 20. Emptying the buffer makes sure the value read below comes
    // from the second build alone.
    ResetTagBuffer();
    Fields({{"SEC", "19"}, {"QSEC", "20"}, {"QUAL", "20-22-66-70-74"}});
    Entry("SEC", 1, 1, "Rossi, Mario");
    Entry("QSEC", 1, 2, "7");
    Entry("QUAL", 1, 1, "");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(StoredTag(20), "");
    EXPECT_EQ((*tags.Find("#NAME#QUAL#TAG#20-22-66-70-74#AREA#1#OCC#1#"))->Stringa, "");
}

TEST_F(IsbdTest, PhysicalDescriptionAndNotes) {
    Fields({{"VOL", "131"},
            {"PAG", "132"},
            {"ILL", "134"},
            {"DIM", "135"},
            {"MAT", "137"},
            {"PROP", "139"},
            {"PROV", "140"},
            {"NOTA", "201", 0, false, "L"}});
    Entry("VOL", "V");
    Entry("PAG", "P");
    Entry("ILL", "I");
    Entry("DIM", "D1");
    Entry("DIM", "D2");
    Entry("MAT", "M");
    Entry("PROP", "X");
    Entry("PROV", "Y");
    Entry("NOTA", "N1");
    Entry("NOTA", "N2");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    // Each part brings its own punctuation: parentheses round the illustrations, a colon before
    // the first dimension, a comma between dimensions, and a plus before the accompanying
    // material.
    EXPECT_EQ(GetTag(12), "V P (I): D1, D2+ M");
    // The notes are gathered into a single occurrence, with "; " between groups. A field's label
    // is written once, before its first value, giving "L: N1, N2".
    EXPECT_EQ(GetTag(15), "Propriet\xE0 X - Y; L: N1, N2");
    EXPECT_EQ(TagOccurrences(15), 1);
}

TEST_F(IsbdTest, DisplayModeBracketsAnAttributedTitleAndLeavesHiddenFieldsOut) {
    Fields({{"TITOLO", "5"}, {"TIPO", "130"}, {"NASCOSTO", "50", 0, true}, {"ISBN", "10"}});
    Entry("TITOLO", "T");
    Entry("TIPO", "A");
    Entry("NASCOSTO", "segreto");
    Entry("ISBN", "88-452");
    ASSERT_EQ(BuildIsbd(mask, &tags, true, "CAT0000012"), 0);
    EXPECT_EQ(GetTag(5), "[T]");
    EXPECT_EQ(GetTag(50), "");
    EXPECT_EQ(GetTag(10), "88-452") << "other tags are copied as they are";
    EXPECT_EQ(GetTag(1), "CAT0000012");
    // The same list is composed again without display mode. Getting a bare T shows that the
    // brackets went into the buffer only and not into the stored title.
    ASSERT_EQ(BuildIsbd(mask, &tags, false), 0);
    EXPECT_EQ(GetTag(50), "segreto");
    EXPECT_EQ(GetTag(5), "T");
}

// The database's own ISBD definition.
class DefinitionServices : public IsbdServices {
public:
    // Returns the member as it stands at each call, so a test can change the definition between
    // two builds without installing the object again.
    std::string IsbdDefinition() override { return definition; }
    std::string definition;
};

TEST_F(IsbdTest, DefinitionLinesComposeTheirTargetTags) {
    DefinitionServices services;
    // A line gives the source tag, the target tag, and the text put before a value, where $S
    // yields a space. An empty target leaves the value under its own tag. So "105,5,$S:$S,"
    // appends B and C to the A of tag 5, giving "A : B : C".
    services.definition = "5,,,\r\n105,5,$S:$S,\r\n400,11,$S:$S,\r\n999,12,,";
    SetIsbdServices(&services);
    Fields(
        {{"TITOLO", "5"}, {"COMPL", "105", 0, false, "", 1}, {"EDITORE", "400", 0, false, "", 1}});
    Entry("TITOLO", "A");
    Entry("COMPL", "B");
    Entry("COMPL", "C");
    Entry("EDITORE", "");
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(5), "A : B : C");
    // The empty publisher is replaced by its placeholder even under a definition, and keeps the
    // separator although nothing stands before it in tag 11.
    EXPECT_EQ(StoredTag(11, 1), " : [S.n.]");
    EXPECT_EQ(GetTag(12), "") << "a line whose tag no field carries is ignored";
    EXPECT_EQ(GetTag(1), "");
    // The record's identifier is stored under either rules: the dumps join
    // a record and its holdings by it.
    ASSERT_EQ(BuildIsbd(mask, &tags, false, "KOR0000007"), 0);
    EXPECT_EQ(GetTag(1), "KOR0000007");
    EXPECT_EQ(GetTag(5), "A : B : C");
}

TEST_F(IsbdTest, DefinitionFaults) {
    DefinitionServices services;
    SetIsbdServices(&services);
    Fields({{"TITOLO", "5"}, {"COMPL", "105", 0, false, "", 1}});
    Entry("TITOLO", "A");
    Entry("COMPL", "B");

    // A target tag must lie between 1 and 98. With 120 the build returns -1 and shows a message
    // naming the tag and the field it was meant for.
    services.definition = "5,120,,";
    EXPECT_EQ(BuildIsbd(mask, &tags), -1);
    EXPECT_NE(LastShownMessage().text.find("TAG 120 ERRATO (AMMESSI 1-98): TITOLO"),
              std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(GetTag(5), "") << "nothing is written before the failure";

    // The same source tag on two lines composes both, where it used to stop
    // the whole description with a duplicate key.
    services.definition = "5,,,\r\n105,5,$S:$S,\r\n105,7,,";
    // The mask and list used in the failed build serve again here. The first 105 line joins B to
    // the title with its separator, the second copies it bare into tag 7.
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);
    EXPECT_EQ(GetTag(5), "A : B");
    EXPECT_EQ(GetTag(7), "B");
}

TEST_F(IsbdTest, TagBufferReadingRules) {
    ResetTagBuffer();
    // For tags 3, 111 and 112 a placeholder reads back as empty, with or without brackets and in
    // either case. Tag 200 shows that other values are trimmed on reading.
    SetTag(3, "[S.D.]");
    SetTag(111, "s.l.");
    SetTag(112, "S.E.");
    SetTag(200, "  alto  ");
    SetTag(5, "", 0);
    SetTag(32000, "zero");
    EXPECT_EQ(GetTag(3), "");
    EXPECT_EQ(GetTag(111), "");
    EXPECT_EQ(GetTag(112), "");
    EXPECT_EQ(GetTag(200), "alto");
    // This is the highest ordinary tag in use, not how many were set. Tag 32000 can be read back
    // but does not raise it.
    EXPECT_EQ(TagCount(), 200);
    EXPECT_EQ(TagOccurrences(5), 0) << "an empty value is not appended";
    EXPECT_EQ(GetTag(32000), "zero");
    int occurrence = 4;
    std::string text = "x";
    // Both arguments are overwritten when the tag has no value: the requested occurrence 4 comes
    // back as 0 and the old text is cleared.
    GetTag(5, text, occurrence);
    EXPECT_EQ(occurrence, 0);
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace kora
