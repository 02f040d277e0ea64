// Levels, depth-first rows, composing back, visibility rules and the
// acquisition's remembered values of a mask, without a window.
#include "catalogue/editor/GridLevels.h"
#include "catalogue/editor/AcquisitionPrefill.h"
#include "catalogue/editor/GridRows.h"
#include "catalogue/editor/GridShape.h"
#include "catalogue/editor/GridVisibility.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace kora::editor {
namespace {

// One field of a test mask in short form. Leaving main false doesn't mean the field ends up
// without that role, because MaskLevels::Assign makes the first field of a level its main field.
struct F {
    const char* name;
    std::int16_t level;
    bool main = false;
    bool replicable = false;
    const char* value = "";
};

// Builds a mask whose fields can be fetched by name or by position. Index starts at 1 and follows
// the declaration order, so 0 is free to mean "no field". The flags are stored as -1 and 0, the
// Visual Basic truth values.
MaskCollection MakeMask(const std::vector<F>& fields) {
    MaskCollection mask;
    std::int16_t i = 0;
    for (const F& s : fields) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = s.name;
        f->FieldLabel = s.name;
        f->Level = s.level;
        f->Replicable = s.replicable ? -1 : 0;
        f->MainField = s.main ? -1 : 0;
        f->FieldValue = vb::Variant(std::string(s.value));
        f->Index = ++i;
        mask.Add(f, vb::Variant(std::string(s.name)));
    }
    return mask;
}

std::string Value(MaskCollection& mask, const char* name) {
    return mask.Item(vb::Variant(std::string(name)))->FieldValue.ToString();
}

// Each row as "FIELD=text", in grid order.
std::vector<std::string> Shown(const GridRows& rows) {
    // The number before the equals sign is the field's position in the mask, counted from 1, while
    // the row index r counts from 0. "3=c1b" is thus a row of the third field.
    std::vector<std::string> out;
    for (int r = 0; r < rows.Count(); ++r)
        out.push_back(std::to_string(rows.Row(r).Field) + "=" + rows.Row(r).Text);
    return out;
}

// Assign either groups the fields by level or throws. A level may go down freely but up by one
// step at most, and an extra main field is accepted only at level 1, where it opens another group.
TEST(MaskLevels, DeclarationsMustRiseOneLevelAtATime) {
    struct Case {
        const char* what;
        std::vector<F> fields;
        bool fails;
        int groups;
    };
    const std::vector<Case> cases = {
        {"level 2 with no level 1 before it", {{"A", 0}, {"B", 2}}, true, 0},
        {"1, 2, 1 stays one hierarchy", {{"A", 1}, {"B", 2}, {"C", 1}}, false, 2},
        {"a main field at level 2 after a level-2 run",
         {{"A", 1}, {"B", 2}, {"C", 2, true}},
         true,
         0},
        {"a second main field at level 1 starts a new group",
         {{"A", 1}, {"B", 1}, {"C", 1, true}},
         false,
         2},
        {"a jump from 1 to 3", {{"A", 1}, {"B", 3}}, true, 0},
        {"level 0 fields stand outside", {{"A", 0}, {"B", 0}}, false, 0},
    };
    for (const Case& c : cases) {
        MaskCollection mask = MakeMask(c.fields);
        // A case that should fail must throw. Reaching the line after Assign is recorded as a
        // failure, and the error number and text are both part of what callers see.
        if (c.fails) {
            try {
                MaskLevels::Assign(mask);
                ADD_FAILURE() << c.what;
            } catch (const vb::Error& e) {
                EXPECT_EQ(e.Number(), 32000) << c.what;
                EXPECT_EQ(e.Description(), "Dichiarazione livelli incongruente.") << c.what;
            }
            continue;
        }
        MaskLevels levels = MaskLevels::Assign(mask);
        EXPECT_EQ(static_cast<int>(levels.Groups().size()), c.groups) << c.what;
    }

    // 1, 2, 1: the third field belongs to the level-1 group, after the
    // level-2 group; the first field of each level is its main field.
    MaskCollection mask = MakeMask({{"A", 1}, {"B", 2}, {"C", 1}});
    MaskLevels levels = MaskLevels::Assign(mask);
    ASSERT_EQ(levels.Groups().size(), 2u);
    // Items holds field numbers counted from 1, while groups are numbered from 0. The level-1 list
    // includes 2, from the deeper group, between 1 and 3, and this gives the depth-first order of
    // the rows.
    EXPECT_EQ(levels.Group(0).Items, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(levels.Group(1).Father, 0);
    EXPECT_EQ(levels.GroupOf(3), 0);
    EXPECT_TRUE(mask.Item(vb::Variant(2))->MainField);
    // A field's Father is a field number, unlike the group's Father above, which is a group
    // number. B points to A, the main field of the level above, and C points to A as the main
    // field of its own group.
    EXPECT_EQ(mask.Item(vb::Variant(2))->Father, 1);
    EXPECT_EQ(mask.Item(vb::Variant(3))->Father, 1);
}

// In a stored value "|" parts the occurrences of the level above and ";" those inside one of them.
// "1 ; 2 | 3" in VOLNO puts volumes 1 and 2 under the first title and 3 under the second. VOLTIT
// needs only "|", one entry per volume, because VOLNO already tells which title each volume
// belongs to.
TEST(GridRows, DeeperLevelsAreShownDepthFirstAndComposeBackUnchanged) {
    struct Case {
        const char* what;
        std::vector<F> fields;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"replicable level-0 field", {{"A", 0, false, true, "a ; b ; c"}}, {"1=a", "1=b", "1=c"}},
        {"level-1 group with a replicable main field and a replicable third field",
         {{"H", 1, true, true, "h1 | h2 | h3"},
          {"I", 1, false, false, "i1 | i2 | i3"},
          {"C", 1, false, true, "c1 ; c1b | c2 | c3"}},
         {"1=h1", "2=i1", "3=c1", "3=c1b", "1=h2", "2=i2", "3=c2", "1=h3", "2=i3", "3=c3"}},
        {"a work in volumes whose level-1 group repeats",
         {{"TITLE", 1, false, false, "T1 | T2"},
          {"VOLNO", 2, false, false, "1 ; 2 | 3"},
          {"VOLTIT", 2, false, false, "V1 | V2 | V3"}},
         {"1=T1", "2=1", "3=V1", "2=2", "3=V2", "1=T2", "2=3", "3=V3"}},
        {"three levels with a level-1 field after the deeper ones",
         {{"NOTE", 0, false, false, "n | not split"},
          {"A", 1, false, false, "a1 | a2"},
          {"B", 2, false, false, "b1 ; b2 | b3"},
          {"C", 3, false, false, "c1 | c2 ; c2b | c3"},
          {"D", 1, false, false, "d1 | d2"}},
         {"1=n | not split", "2=a1", "3=b1", "4=c1", "3=b2", "4=c2", "4=c2b", "5=d1", "2=a2",
          "3=b3", "4=c3", "5=d2"}},
    };
    // Build and Compose run with no edit in between, so each field must get back exactly the text
    // it started with. Otherwise opening and saving a record would change it.
    for (const Case& c : cases) {
        MaskCollection mask = MakeMask(c.fields);
        GridRows rows;
        rows.Build(mask);
        EXPECT_EQ(Shown(rows), c.rows) << c.what;
        rows.Compose(mask);
        for (const F& f : c.fields)
            EXPECT_EQ(Value(mask, f.name), f.value) << c.what << ": " << f.name;
    }

    // The bookkeeping the record layer reads: VOLNO's occurrences 1, 2 hang
    // from TITLE's first, 3 from its second.
    MaskCollection mask = MakeMask(cases[2].fields);
    GridRows rows;
    rows.Build(mask);
    MaskField& volno = *mask.Item(vb::Variant(std::string("VOLNO")));
    // AreaOccs counts the volumes across all titles: two under the first and one under the second
    // make 3.
    EXPECT_EQ(volno.AreaOccs, 3);
    EXPECT_EQ(volno.FathersOcc(2), 1);
    EXPECT_EQ(volno.FathersOcc(3), 2);
    // The other fields of a level count their own occurrences.
    EXPECT_EQ(mask.Item(vb::Variant(std::string("VOLTIT")))->FathersOcc(2), 2);
    // Rows count from 0: T1, 1, V1, 2, V2, T2, 3, V3. The third occurrence of the third field is
    // V3, at row 7.
    EXPECT_EQ(rows.GetRow(3, 3), 7);
    EXPECT_EQ(mask.Item(vb::Variant(std::string("TITLE")))->AreaOccs, 2);
}

// Blanking only the main field's row is enough to remove an occurrence, even though its other rows
// still hold text. The cases fix where this stops: the first occurrence stays while others follow,
// and a title keeps a place for its volume.
TEST(GridRows, AnEmptiedMainFieldTakesItsWholeOccurrenceAway) {
    const std::vector<F> work = {{"TITLE", 1, false, false, "T1 | T2 | T3"},
                                 {"AUTH", 1, false, false, "A1 | A2 | A3"},
                                 {"VOLNO", 2, false, false, "1 ; 2 | 3 | 4"},
                                 {"VOLTIT", 2, false, false, "V1 | V2 | V3 | V4"}};
    // Finds a row by its text, which works because no two values in the work are equal. The -1 for
    // a missing text is caught by the assertion before it could be used as a row index.
    auto rowOf = [](const GridRows& rows, const std::string& text) {
        for (int r = 0; r < rows.Count(); ++r)
            if (rows.Row(r).Text == text) return r;
        return -1;
    };
    struct Case {
        const char* what;
        std::vector<std::string> blanked;
        // Each list holds a single string, the whole stored value of that field after Compose.
        std::vector<std::string> title, auth, volno, voltit;
    };
    const std::vector<Case> cases = {
        {"second level-1 occurrence, with its volume",
         {"T2"},
         {"T1 | T3"},
         {"A1 | A3"},
         {"1 ; 2 | 4"},
         {"V1 | V2 | V4"}},
        {"first level-1 occurrence keeps an empty title while it holds more",
         {"T1"},
         {" | T2 | T3"},
         {"A1 | A2 | A3"},
         {"1 ; 2 | 3 | 4"},
         {"V1 | V2 | V3 | V4"}},
        {"one of two volumes",
         {"1"},
         {"T1 | T2 | T3"},
         {"A1 | A2 | A3"},
         {"2 | 3 | 4"},
         {"V2 | V3 | V4"}},
        {"the only volume of a title leaves an empty one in step",
         {"3"},
         {"T1 | T2 | T3"},
         {"A1 | A2 | A3"},
         {"1 ; 2 |  | 4"},
         {"V1 | V2 |  | V4"}},
        {"the last level-1 occurrence emptied throughout",
         {"T3", "A3", "4", "V4"},
         {"T1 | T2"},
         {"A1 | A2"},
         {"1 ; 2 | 3"},
         {"V1 | V2 | V3"}},
    };
    // Every case builds its own mask, since Compose writes the result back into it. Blanking T2
    // also drops A2, volume 3 and V3. Blanking volume 3 alone keeps T2 and leaves "1 ; 2 |  | 4":
    // without the empty middle part, volume 4 would move from the third title to the second.
    for (const Case& c : cases) {
        MaskCollection mask = MakeMask(work);
        GridRows rows;
        rows.Build(mask);
        for (const std::string& t : c.blanked) {
            int r = rowOf(rows, t);
            ASSERT_GE(r, 0) << c.what << ": " << t;
            // Clearing the text is all the editing done here. The row stays in the grid, and
            // Compose decides what the blank means.
            rows.Row(r).Text.clear();
        }
        rows.Compose(mask);
        EXPECT_EQ(Value(mask, "TITLE"), c.title[0]) << c.what;
        EXPECT_EQ(Value(mask, "AUTH"), c.auth[0]) << c.what;
        EXPECT_EQ(Value(mask, "VOLNO"), c.volno[0]) << c.what;
        EXPECT_EQ(Value(mask, "VOLTIT"), c.voltit[0]) << c.what;
        // What was stored loads again into the same shape.
        GridRows again;
        // Reloading matters most for the values with an empty part in the middle. If Build skipped
        // it, the later volumes would hang from the wrong title and the second Compose would give
        // another text.
        again.Build(mask);
        again.Compose(mask);
        EXPECT_EQ(Value(mask, "VOLTIT"), c.voltit[0]) << c.what;
    }
}

TEST(GridRows, ANewAreaOccurrenceGoesAfterTheWholeGroupWithDefaults) {
    MaskCollection mask = MakeMask({{"TITLE", 1, false, true, "T1 | T2"},
                                    {"AUTH", 1, false, false, "A1 | A2"},
                                    {"VOLNO", 2, false, false, "1 ; 2 | 3"},
                                    {"VOLTIT", 2, false, false, "V1 | V2 | V3"},
                                    {"NOTE", 0, false, false, "n"}});
    // The default is an expression with its own quotes, not the bare word, and it is set before
    // the rows are built so that the new occurrence can use it.
    mask.Item(vb::Variant(std::string("AUTH")))->Default("\"Anonimo\"");
    // The same levels go to Build, InsertAreaOccurrence and Compose, so all three see one grouping
    // of the fields.
    MaskLevels levels = MaskLevels::Assign(mask);
    GridRows rows;
    rows.Build(mask, levels);
    // From T1: after T1's authors and both of its volumes.
    int added = rows.InsertAreaOccurrence(0, mask, levels, "Tn");
    // T1 fills rows 0 to 5: title, author and two volumes of two rows each. The new title
    // therefore lands at 6, pushing T2 down, and its author row follows at 7.
    EXPECT_EQ(added, 6);
    EXPECT_EQ(rows.Row(added).Text, "Tn");
    EXPECT_EQ(rows.Row(added + 1).Field, 2);
    rows.Compose(mask, levels);
    EXPECT_EQ(Value(mask, "TITLE"), "T1 | Tn | T2");
    // The expected author is read from the inserted row, so this checks that Compose stores what
    // the grid shows.
    EXPECT_EQ(Value(mask, "AUTH"), "A1 | " + rows.Row(added + 1).Text + " | A2");
    // The new title has one empty volume, so T2 keeps its own.
    EXPECT_EQ(Value(mask, "VOLNO"), "1 ; 2 |  | 3");
    // The empty volume takes part in both level-2 fields, which keeps number and title aligned: V3
    // stays the title of volume 3.
    EXPECT_EQ(Value(mask, "VOLTIT"), "V1 | V2 |  | V3");
    EXPECT_EQ(Value(mask, "NOTE"), "n");
}

// A rule names a controlling field and the values that let the ruled field show. "b " satisfies
// A-B, so case and trailing blanks don't count. The form "GENERE," asks only for some value: "Z"
// shows the field and an empty one hides it. Rules joined with ";" must all hold.
TEST(GridVisibility, RulesShowDefaultOrHideAndEmptyTheField) {
    struct Case {
        const char* rule;
        const char* control; // the controlling field's value
        bool visible;
        const char* value; // the ruled field's value afterwards
    };
    // The ruled field starts empty with the default "x".
    const std::vector<Case> cases = {
        {"GENERE=A-B", "b ", true, "x"},
        {"GENERE=A-B", "C", false, ""},
        {"GENERE=A-B", "C ; A", true, "x"}, // any occurrence of a replicable field
        {"GENERE<>A-B", "A", false, ""},
        {"GENERE<>A-B", "C", true, "x"},
        {"GENERE,", "", false, ""},
        {"GENERE,", "Z", true, "x"},
        {"NESSUNO=A", "", true, ""},           // an unknown field is ignored
        {"GENERE=C;GENERE=A", "C", false, ""}, // one failing rule hides
    };
    for (const Case& c : cases) {
        MaskCollection mask =
            MakeMask({{"GENERE", 0, false, true, c.control}, {"NOTA", 0, false, false, ""}});
        MaskField& ruled = *mask.Item(vb::Variant(2));
        ruled.Default("x");
        ruled.VisibleValues = c.rule;
        // True comes back in every case, also when the field ends up hidden or the rule names an
        // unknown field. The visibility has to be read from NoVisible, not from this result.
        EXPECT_TRUE(ApplyVisibilityRules(mask, ruled)) << c.rule;
        EXPECT_EQ(!ruled.NoVisible(), c.visible) << c.rule << " / " << c.control;
        // The default is filled in only when a known field's rule is met. With the unknown NESSUNO
        // the field stays visible but empty, and when hidden it is empty too.
        EXPECT_EQ(ruled.FieldValue.ToString(), c.value) << c.rule << " / " << c.control;
    }
    // The controlling field re-applies the rules when it changes; a hidden
    // field has no row.
    MaskCollection mask =
        MakeMask({{"GENERE", 0, false, false, "C"}, {"NOTA", 0, false, false, "stored"}});
    mask.Item(vb::Variant(2))->VisibleValues = "GENERE=A";
    GridShape shape;
    GridInitContext context;
    // This pass applies the rules and fills shape.Levels, so it must run before Build. It also
    // marks GENERE as a field on which others depend.
    GridInitMask(mask, shape, context);
    EXPECT_TRUE(shape.HasVisibilityRules);
    EXPECT_TRUE(mask.Item(vb::Variant(1))->VisibleLinks);
    GridRows rows;
    rows.Build(mask, shape.Levels);
    EXPECT_EQ(rows.Count(), 1);
    // Shown again once the value is right: the rule is read afresh.
    mask.Item(vb::Variant(1))->FieldValue = vb::Variant(std::string("A"));
    // Changing the value alone leaves the old visibility in place. The pass has to be repeated and
    // the rows built again before NOTA gets its row.
    GridInitMask(mask, shape, context);
    rows.Build(mask, shape.Levels);
    EXPECT_EQ(rows.Count(), 2);
}

// The identity fields are looked up by tag and the verify fields by their own settings, both while
// the mask is prepared. ISBN has no Verify flag and is taken because it names verify tables.
TEST(GridShape, IdentityAndVerifyFieldsAreTakenOnce) {
    MaskCollection mask =
        MakeMask({{"TITOLO", 0}, {"AUTORE", 0}, {"ANNO", 0}, {"NASCOSTO", 0}, {"ISBN", 0}});
    mask.Item(vb::Variant(1))->FieldTag = "17";
    mask.Item(vb::Variant(3))->FieldTag = "3";
    mask.Item(vb::Variant(1))->Verify = -1;
    mask.Item(vb::Variant(4))->Verify = -1;
    mask.Item(vb::Variant(4))->NoVisible(-1);
    mask.Item(vb::Variant(5))->VerifyTables = "CATALOGO,POSSEDUTO";
    GridShape shape;
    GridInitContext context;
    context.SetName = "CATALOGO";
    // Answers with the field's position, counted from 1, or 0 when no field has the tag. The
    // lambda holds the mask by reference, so the mask must outlive the context.
    context.Tag2Index = [&](const std::string& tag) -> std::int16_t {
        for (int j = 1; j <= mask.Count(); ++j)
            if (mask.Item(vb::Variant(j))->FieldTag == tag) return static_cast<std::int16_t>(j);
        return 0;
    };
    GridInitMask(mask, shape, context);
    EXPECT_EQ(shape.IdentityFields[0].Fieldname, "TITOLO");
    // No field here has the second identity tag, so its slot keeps Index 0. The slots have fixed
    // meanings, and ANNO stays in the third instead of moving up.
    EXPECT_EQ(shape.IdentityFields[1].Index, 0);
    EXPECT_EQ(shape.IdentityFields[2].Fieldname, "ANNO");
    // Hidden fields do not take part in the verification.
    ASSERT_EQ(shape.VerifyFields.size(), 2u);
    EXPECT_EQ(shape.VerifyFields[0].Fieldname, "TITOLO");
    EXPECT_EQ(shape.VerifyFields[1].Index, 5);
    EXPECT_EQ(shape.VerifyTables, "CATALOGO,POSSEDUTO");
    EXPECT_TRUE(shape.HasVerifyFields);
    // The second pass runs over a shape that is already filled. Two verify fields must remain two,
    // or each refresh of the mask would add them again.
    context.FirstInit = false;
    GridInitMask(mask, shape, context);
    EXPECT_EQ(shape.VerifyFields.size(), 2u);
    // A capture window does not verify.
    context.Mode = 1;
    GridInitMask(mask, shape, context);
    EXPECT_FALSE(shape.HasVerifyFields);
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

// Values remembered from an earlier acquisition are put into the holdings mask, and the entries
// meant for a further record are returned. The caller's list is emptied, so the result is the only
// place where those entries survive.
TEST(AcquisitionPrefill, RememberedValuesFillTheNewHoldingsRecord) {
    const std::string volumes = Fields("ACQUIVOL");
    // Every field starts as "old", so a cleared value, a default and an untouched one can be told
    // apart. Only the fourth field has a default and a tag.
    auto mask = [] {
        MaskCollection m = MakeMask({{"INV", 0, false, false, "old"},
                                     {"PREZZO", 0, false, false, "old"},
                                     {"UNKLNK", 0, false, false, "old"},
                                     {"COLLOCAZIONE", 0, false, false, "old"}});
        m.Item(vb::Variant(4))->Default("MAG");
        m.Item(vb::Variant(4))->FieldTag = "951";
        return m;
    };
    // Makes the lookup by tag for one mask. It captures that mask by reference, so the context
    // holding it must not outlive the mask.
    auto tag = [](MaskCollection& m) {
        return [&m](const std::string& t) -> std::int16_t {
            for (int j = 1; j <= m.Count(); ++j)
                if (m.Item(vb::Variant(j))->FieldTag == t) return static_cast<std::int16_t>(j);
            return 0;
        };
    };
    {
        // A new record: defaults, then the values; reserved fields stay.
        MaskCollection m = mask();
        std::vector<MemoryEntry> memory = {{"PREZZO", "12,50", "", "7"},
                                           {"UNKLNK", "99", "", ""},
                                           {"SEGNATURA", "MAG.A.1", "951", ""}};
        PrefillContext c{true, false, tag(m)};
        std::vector<MemoryEntry> kept = ApplyAcquisitionMemory(m, memory, c);
        // The entries are consumed even when only some are used. PREZZO takes its value by name,
        // UNKLNK is emptied and refuses the remembered 99, and INV has neither value nor default
        // and becomes empty.
        EXPECT_TRUE(memory.empty());
        EXPECT_EQ(Value(m, "INV"), "");
        EXPECT_EQ(Value(m, "PREZZO"), "12,50");
        EXPECT_EQ(Value(m, "UNKLNK"), "");
        // No field is called SEGNATURA, so the entry's third member, 951, leads to COLLOCAZIONE.
        // The remembered mark replaces the default MAG there.
        EXPECT_EQ(Value(m, "COLLOCAZIONE"), "MAG.A.1"); // found by its tag
        // Only PREZZO has a fourth member, the tag under which it is to be passed on. The other
        // two entries end here.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].FieldTag, "7");
    }
    {
        // The record shown is kept; only the entries to pass on are taken.
        MaskCollection m = mask();
        std::vector<MemoryEntry> memory = {{"PREZZO", "12,50", "", "7"}};
        PrefillContext c{false, false, tag(m)};
        EXPECT_EQ(ApplyAcquisitionMemory(m, memory, c).size(), 1u);
        EXPECT_EQ(Value(m, "PREZZO"), "old");
    }
    struct Case {
        const char* kind;
        bool mainTable;
        const char* error; // "" when accepted
    };
    // The entry named by volumes carries the kind of record: "S" belongs to the main table and "V"
    // to the secondary one. The four cases cover both kinds in both tables, and the two mismatches
    // must be refused.
    for (const Case& c : {Case{"S", false, "Le opere a volumi vanno salvate al livello principale"},
                          Case{"V", true, "I singoli volumi vanno salvati al livello secondario"},
                          Case{"S", true, ""}, Case{"V", false, ""}}) {
        MaskCollection m = mask();
        std::vector<MemoryEntry> memory = {{volumes, c.kind, "", ""}, {"PREZZO", "5", "", "7"}};
        PrefillContext context{true, c.mainTable, tag(m)};
        try {
            std::vector<MemoryEntry> kept = ApplyAcquisitionMemory(m, memory, context);
            // Reached only when nothing was thrown, so a case that expects an error fails here. An
            // unexpected error fails below, where its text is compared with the empty string.
            EXPECT_STREQ(c.error, "") << c.kind;
            // A work in volumes passes nothing on.
            EXPECT_EQ(kept.size(), std::string(c.kind) == "S" ? 0u : 1u) << c.kind;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Description(), c.error) << c.kind;
            EXPECT_EQ(e.Number(), 32000);
        }
        // The list must be empty after a refusal as well, so the call has to take the entries over
        // before it throws.
        EXPECT_TRUE(memory.empty());
    }
}

} // namespace
} // namespace kora::editor
