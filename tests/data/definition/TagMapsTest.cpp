/*
 * Checks how field descriptors turn into tags and how tags lead back to fields. The tests feed
 * MFieldInit a text such as NAME/TAG=5#255#, which fills the mask and the tag maps, and then ask
 * Tag2Index, Tag2Field and the PTag calls for a field. A second group gives a mask values and has
 * LoadTags flatten it into an ordered list, one entry per occurrence. The last tests build the
 * fixed 330 and merge masks and probe chosen fields. MTagsInit, LoadTags and the mask builders
 * refill a collection owned by the caller, so tests reuse one to show that old entries go.
 */
#include "data/definition/TagMaps.h"
#include "DefinitionTestSupport.h"
#include "data/definition/Areas.h"

namespace kora {
namespace {

using test::Columns;
using test::RaisedBy;

class TagMapsTest : public test::DefinitionTest {
protected:
    // Handles returned by AttachSet are looked up in this object, so a test must attach and query
    // through the same db.
    std::shared_ptr<DbDefinition> db = std::make_shared<DbDefinition>();
};

TEST_F(TagMapsTest, RecordTagsByKeyThenByList) {
    auto set = std::make_shared<test::FakeSet>(
        Columns("LIBRI", {{"BID", 10, 10}, {"VED2", 10, 255}, {"NRE", 10, 10}, {"SEGNA", 10, 20}}));
    const std::string handle = db->AttachSet(set);
    // Each entry is a name with its /options, then # and the length. TAG is the field's own tag,
    // QTAG a list of tags joined by dashes, and QPTAG feeds the separate map behind PTag2Index.
    db->MFieldInit("BID/TAG=1#10#VED2/TAG=19/QTAG=19-21-64-68-72#255#NRE/TAG=2/QPTAG=2#10#SEGNA/"
                   "QPTAG=3/TAG=45#20#",
                   handle, *set->MFIELDS, nullptr, set->MTAGS.get(), set->MPTAGS.get());
    struct Case {
        const char* tag;
        std::int16_t index;
        const char* field;
        std::int16_t pindex;
    };
    // Tag 21 appears only in VED2's QTAG list and still gives index 2. Tag 2 is in both maps, so
    // NRE answers 3 twice. Tag 3 is known only as SEGNA's QPTAG: the plain lookup gives 0 and an
    // empty name, the P lookup 4.
    const Case cases[] = {
        {"19", 2, "VED2", 0}, {"21", 2, "VED2", 0}, {"72", 2, "VED2", 0},  {"1", 1, "BID", 0},
        {"2", 3, "NRE", 3},   {"3", 0, "", 4},      {"45", 4, "SEGNA", 0}, {"7", 0, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db->Tag2Index(handle, c.tag), c.index) << c.tag;
        EXPECT_EQ(db->Tag2Field(handle, c.tag), c.field) << c.tag;
        EXPECT_EQ(db->PTag2Index(handle, c.tag), c.pindex) << c.tag;
    }
    EXPECT_EQ(db->PTag2Field(handle, "3"), "SEGNA");
    // An empty handle gives a neutral result, whereas an unknown handle or an empty tag raises
    // error 5.
    EXPECT_EQ(db->Tag2Field("", "19"), "");
    EXPECT_EQ(db->Tag2Index("", "19"), 0);
    EXPECT_EQ(db->PTag2Index("", "19"), 0);
    EXPECT_EQ(RaisedBy([&] { db->Tag2Index("99", "19"); }).Number(), 5);
    EXPECT_EQ(RaisedBy([&] { db->Tag2Index(handle, ""); }).Number(), 5);
}

TEST_F(TagMapsTest, ServerFieldNumbers) {
    MaskCollection mask;
    std::int16_t index = 0;
    // Twelve fields go in and nine entries come out: the empty tag, 0 and abc produce none. A tag
    // without a server number, such as 99999, is kept with the value 0.
    for (const char* tag : {"1", "2", "3", "5", "17", "23", "26", "4", "", "0", "abc", "99999"}) {
        auto field = std::make_shared<MaskField>();
        field->Fieldname = std::string("F") + std::to_string(++index);
        field->FieldTag = tag;
        mask.Add(field, vb::Variant(field->Fieldname));
    }
    StringsCollection tags;
    db->MTagsInit(mask, tags);
    const std::pair<const char*, const char*> expected[] = {
        {"1", "14"}, {"2", "16"}, {"3", "17"}, {"5", "18"},   {"17", "19"},
        {"23", "8"}, {"26", "9"}, {"4", "0"},  {"99999", "0"}};
    ASSERT_EQ(tags.Count(), 9);
    std::int16_t position = 0;
    for (const auto& [tag, server] : expected) {
        const Strings& item = *tags.Item(vb::Variant(tag));
        EXPECT_EQ(item.Stringa, server) << tag;
        // Index counts the entries of the result, not the fields of the mask: 99999 is the twelfth
        // field and gets 9.
        EXPECT_EQ(item.Index, ++position) << tag;
    }
    // Entries are keyed by FieldTag, so a second field with tag 5 raises 457, the Visual Basic
    // error for a duplicate key, although the field names differ.
    auto twin = std::make_shared<MaskField>();
    twin->Fieldname = "TWIN";
    twin->FieldTag = "5";
    mask.Add(twin, vb::Variant("TWIN"));
    const vb::Error e = RaisedBy([&] { db->MTagsInit(mask, tags); });
    EXPECT_EQ(e.Number(), 457);
    EXPECT_NE(e.Source().find("MTagsInit"), std::string::npos);

    // The hook supplies a number for a tag that otherwise gets 0. It does not belong to db, so it
    // is reset at the end to keep it from reaching other tests.
    ServerFieldOfTagHook().Install(
        [](const std::string& tag) -> std::int16_t { return tag == "4" ? 40 : 0; });
    MaskCollection one;
    auto f = std::make_shared<MaskField>();
    f->FieldTag = "4";
    one.Add(f, vb::Variant("X"));
    db->MTagsInit(one, tags);
    EXPECT_EQ(tags.Item(vb::Variant("4"))->Stringa, "40");
    ServerFieldOfTagHook().Reset();
}

// Joins key and value in list order, so one comparison checks names, values and sequence.
std::vector<std::string> Names(const StringsCollection& tags) {
    std::vector<std::string> names;
    for (const StringsRef& item : tags)
        names.push_back(item->Name + "=" + item->Stringa);
    return names;
}

TEST_F(TagMapsTest, OccurrenceListOfARecord) {
    ColumnSource cols = Columns("LIBRI", {{"TITOLO", 10, 255},
                                          {"NOTE", 10, 255},
                                          {"EDITORE", 10, 255},
                                          {"LUOGO", 10, 255},
                                          {"ANNO", 10, 4},
                                          {"SENZA", 10, 5}});
    MaskCollection mask;
    db->MFieldInit(
        "TITOLO/TAG=5#255#NOTE/TAG=15/REPLICABLE#255#EDITORE/TAG=112/MAINFIELD/QTAG=12#255#"
        "LUOGO/TAG=111/LEVEL=1/REPLICABLE#255#ANNO/TAG=3#4#SENZA#5#",
        "", mask, &cols);
    MaskField& editore = *mask.Item(vb::Variant("EDITORE"));
    MaskField& luogo = *mask.Item(vb::Variant("LUOGO"));
    mask.Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant("La casa");
    mask.Item(vb::Variant("NOTE"))->FieldValue = vb::Variant("uno ; due");
    // A bar separates areas, a semicolon the occurrences inside an area. The counts set here match
    // the text: area 1 of LUOGO has two occurrences, Roma and Milano, and area 2 has one, Torino.
    // NOTE gets no counts and is still split.
    editore.FieldValue = vb::Variant("Ed1 | Ed2");
    editore.AreaOccs = 2;
    luogo.FieldValue = vb::Variant("Roma ; Milano | Torino");
    luogo.AreaOccs = 2;
    luogo.FieldOccs(1, 2);
    luogo.FieldOccs(2, 1);
    mask.Item(vb::Variant("ANNO"))->FieldValue = vb::Variant("1990");

    StringsCollection tags;
    LoadTags(mask, tags);
    // An area is listed as a unit: the first EDITORE with its LUOGO values, then the second with
    // its own. EDITORE shows 12, its QTAG, and not its TAG 112.
    const std::vector<std::string> expected = {
        "#NAME#TITOLO#TAG#5#AREA#1#OCC#1#=La casa", "#NAME#NOTE#TAG#15#AREA#1#OCC#1#=uno",
        "#NAME#NOTE#TAG#15#AREA#1#OCC#2#=due",      "#NAME#EDITORE#TAG#12#AREA#1#OCC#1#=Ed1",
        "#NAME#LUOGO#TAG#111#AREA#1#OCC#1#=Roma",   "#NAME#LUOGO#TAG#111#AREA#1#OCC#2#=Milano",
        "#NAME#EDITORE#TAG#12#AREA#2#OCC#1#=Ed2",   "#NAME#LUOGO#TAG#111#AREA#2#OCC#1#=Torino",
        "#NAME#ANNO#TAG#3#AREA#1#OCC#1#=1990",
    };
    EXPECT_EQ(Names(tags), expected);
    // A numeric Variant picks an item by position from 1, a string Variant by key.
    EXPECT_EQ(tags.Item(vb::Variant(4))->Index, 4);

    // By QTag only the fields with a tag of their own; the area of EDITORE
    // does not end before the fields left out, so it is listed once.
    LoadTags(mask, tags, false, true);
    EXPECT_EQ(Names(tags), (std::vector<std::string>{"#NAME#EDITORE#TAG#12#AREA#1#OCC#1#=Ed1"}));

    // By the 330 tag, which defaults to the field tag.
    LoadTags(mask, tags, true);
    EXPECT_EQ(tags.Count(), 9);
    EXPECT_EQ(tags.Item(vb::Variant(1))->Name, "#NAME#TITOLO#TAG#5#AREA#1#OCC#1#");
}

TEST_F(TagMapsTest, LevelsBelowZeroAreListedAsTopLevel) {
    ColumnSource cols = Columns("LIBRI", {{"A", 10, 10}, {"B", 10, 10}});
    MaskCollection mask;
    // B is not drawn into the area that A opens as main field.
    db->MFieldInit("A/TAG=5/MAINFIELD/LEVEL=-1#10#B/TAG=6/LEVEL=-1#10#", "", mask, &cols);
    mask.Item(vb::Variant("A"))->FieldValue = vb::Variant("uno");
    mask.Item(vb::Variant("B"))->FieldValue = vb::Variant("due");
    StringsCollection tags;
    LoadTags(mask, tags);
    EXPECT_EQ(Names(tags), (std::vector<std::string>{"#NAME#A#TAG#5#AREA#1#OCC#1#=uno",
                                                     "#NAME#B#TAG#6#AREA#1#OCC#1#=due"}));
}

TEST_F(TagMapsTest, Built330Masks) {
    MaskCollection mask;
    // Starts at a value the call must overwrite, so the 0 below cannot be a leftover.
    std::int16_t flags = -1;
    Default330Tags(mask, true, flags);
    EXPECT_EQ(flags, 0);
    ASSERT_EQ(mask.Count(), 11);
    const MaskField& nre = *mask.Item(vb::Variant("NRE"));
    EXPECT_EQ(nre.Export330Tag, "43");
    EXPECT_EQ(nre.QTag, "2");
    EXPECT_EQ(nre.FieldTag, "2");
    EXPECT_EQ(nre.FieldLen, 255);
    EXPECT_EQ(nre.FldType, 10);
    EXPECT_EQ(mask.Item(vb::Variant("CONSERV"))->Index, 11);
    // Father holds the Index of the parent field and 0 where there is none.
    EXPECT_EQ(mask.Item(vb::Variant("CONSERV"))->Father, 0);

    // Built into the same mask: 31 fields and not 11 + 31 = 42, so the first build is discarded.
    Default330Tags(mask, false, flags);
    EXPECT_EQ(flags, 3);
    ASSERT_EQ(mask.Count(), 31);
    const MaskField& ved2 = *mask.Item(vb::Variant("VED2"));
    EXPECT_EQ(ved2.FieldTag, "19");
    EXPECT_EQ(ved2.QTag, "19-21-64-68-72");
    EXPECT_EQ(ved2.MainField, -1);
    EXPECT_EQ(ved2.Level, 1);
    EXPECT_EQ(mask.Item(vb::Variant("TIPAUT2"))->Father, ved2.Index);
    const MaskField& ved1 = *mask.Item(vb::Variant("VED1"));
    EXPECT_EQ(ved1.BeginAreaTag, "10005");
    EXPECT_EQ(ved1.EndAreaField, "TIPAUT1");
    EXPECT_EQ(mask.Item(vb::Variant("BID"))->FieldLen, 10);
    EXPECT_EQ(mask.Item(vb::Variant("BID"))->Export330Tag, "1000");
    EXPECT_EQ(mask.Item(vb::Variant("NUM_COL"))->Father, mask.Item(vb::Variant("COLLEZ"))->Index);
}

TEST_F(TagMapsTest, BuiltMergeMasksNumberTheLegacyLayout) {
    MaskCollection mask;
    DefaultMergeTags(mask, false);
    ASSERT_EQ(mask.Count(), 102);
    // Tags do not follow positions: MOTIVO is field 102 but has tag 98.
    const std::pair<const char*, const char*> tags[] = {
        {"BID", "1"},     {"TIT_PRO", "5"},  {"COMPLEMENTO", "105"}, {"RESPONSABILITA", "106"},
        {"RESPONS", "6"}, {"TIT_PAR", "7"},  {"LUOGO", "111"},       {"EDITORE", "112"},
        {"COLLAZ", "12"}, {"COLLEZ", "13"},  {"CONTROl", "35"},      {"VED4", "64"},
        {"MOTIVO", "98"}, {"VEDREL6", "95"}, {"NUMERAZ", "55"},
    };
    for (const auto& [name, tag] : tags) {
        const MaskField& field = *mask.Item(vb::Variant(name));
        EXPECT_EQ(field.FieldTag, tag) << name;
        EXPECT_EQ(field.QTag, tag) << name;
    }
    EXPECT_EQ(mask.Item(vb::Variant("TIT_PAR"))->FieldLen, 2);
    EXPECT_EQ(mask.Item(vb::Variant("NINV"))->FieldLen, 14);
    EXPECT_EQ(mask.Item(vb::Variant("NOTE"))->FieldLen, 255);
    EXPECT_EQ(mask.Item(vb::Variant(102))->Fieldname, "MOTIVO");

    // The short layout gives tag numbers to other fields: 5 is TIT_PRO above and VOL here.
    DefaultMergeTags(mask, true);
    ASSERT_EQ(mask.Count(), 5);
    EXPECT_EQ(mask.Item(vb::Variant("VOL"))->FieldTag, "5");
    EXPECT_EQ(mask.Item(vb::Variant("BID"))->FieldTag, "1");
}

} // namespace
} // namespace kora
