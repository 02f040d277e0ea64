// The search of a catalogue record in a comparison archive by identity
// criteria: whole keys, first words, word shares, and what an unfound or
// empty field does to the candidates.

#include "exchange/merge/MergeMatch.h"

#include <fstream>
#include <gtest/gtest.h>

#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "common/WordSplit.h"
#include "support/ArchiveWriter.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

// Searches a small archive, written anew for each test, for records that match a catalogue mask
// under varying criteria. Each test puts its criteria into m_procedure.Valids and calls Find(),
// which opens the archive, lets FindCandidates fill a bit set and turns that set into a list of
// record numbers. The criteria name mask fields by position, so the constants below have to agree
// with the order in which Record() adds its fields. The last tests look at the opening of the
// archive: how its base name is cut, and the error for an absent index.
constexpr std::int16_t AutField = 1;
constexpr std::int16_t TitField = 2;
constexpr std::int16_t YearField = 3;

class MergeMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_dir.file("STOPWORD.LST"), std::ios::binary) << "IL\r\nLA\r\nLE\r\n";
        std::ofstream(m_dir.file("ENDWORD.LST"), std::ios::binary) << "32\r\n44\r\n";
        SetDbPath(m_dir.file("DEMO.MDB"));
        // The database path and the word lists are held outside the fixture, so they are set anew
        // here and no test works with the lists of another.
        ResetWordLists();
        test::ArchiveWriter writer;
        // 1 and 2 share the author; 3 has another; 4 only the title words.
        writer.AddRecord({{{1, "CAT0000001"}, {5, "La storia della citta antica"}}});
        writer.AddRecord({{{1, "CAT0000002"}, {5, "Le poesie"}}});
        writer.AddRecord({{{1, "CAT0000003"}, {5, "La storia"}}});
        writer.AddRecord({{{1, "CAT0000004"}, {5, "Storia della citta"}}});
        // ROSSINI begins with ROSSI, so a search by beginning finds record 3 too, while a whole
        // key finds only 1 and 2.
        writer.AddIndex(17, 2, {{"ROSSI, MARIO", {1, 2}}, {"ROSSINI, ADA", {3}}});
        // One key per title word. The articles from the stop word list have no key, but DELLA is
        // not on that list and counts as a word.
        writer.AddIndex(5, 2,
                        {{"ANTICA", {1}},
                         {"CITTA", {1, 4}},
                         {"DELLA", {1, 4}},
                         {"POESIE", {2}},
                         {"STORIA", {1, 3, 4}}});
        writer.AddIndex(11, 2, {{"1950", {1, 3}}, {"1960", {2}}});
        writer.Write(m_dir.file("ARCH"));
        m_procedure.ArchiveFile = m_dir.file("ARCH.DBR");
    }

    static MaskCollection Record(const std::string& author, const std::string& title,
                                 const std::string& year) {
        MaskCollection mask;
        const char* names[] = {"AUT", "TIT", "ANNO"};
        const std::string values[] = {author, title, year};
        for (int i = 0; i < 3; ++i) {
            auto field = std::make_shared<MaskField>();
            field->Fieldname = names[i];
            // Gives 1, 2 and 3, the values of AutField, TitField and YearField; a change in the
            // order of names needs the same change there.
            field->Index = static_cast<std::int16_t>(i + 1);
            field->FieldValue = vb::Variant(values[i]);
            mask.Add(field, vb::Variant(std::string(names[i])));
        }
        return mask;
    }

    // Builds a criterion that looks up each named field's value as one key of the index. The slots
    // are filled from the front and the rest keep their default.
    static ProcValid Whole(std::int16_t indexNo, std::initializer_list<std::int16_t> slots) {
        ProcValid valid;
        valid.IndexNo = indexNo;
        int i = 0;
        for (std::int16_t s : slots)
            valid.FieldIdx[static_cast<std::size_t>(i++)] = s;
        return valid;
    }

    // Range holds the upper word counts and Percent the share asked for in each: up to 3 words
    // need all of them, 4 to 6 words need 75 %.
    static ProcValid TitleWords() {
        ProcValid valid = Whole(5, {TitField});
        valid.Words = 1;
        valid.Range = {3, 6, 6};
        valid.Percent = {100, 75, 50};
        return valid;
    }

    // The archive is opened on each call, so a test may change m_procedure between two searches. A
    // failed search and one without a match both return an empty list; only the count tells them
    // apart, -1 against 0.
    std::vector<std::int32_t> Find(MaskCollection record, std::int32_t* count = nullptr) {
        MergeArchive archive;
        OpenMergeArchive(m_procedure, false, archive);
        bitidx::HeldSet candidates;
        std::int32_t n = FindCandidates(m_procedure, record, archive, candidates);
        if (count) *count = n;
        // Next returns the first number in the set after the one given, so the walk starts at 0
        // and stops when no positive number comes back. The set is read only when the count is
        // positive.
        std::vector<std::int32_t> out;
        if (n > 0)
            for (std::int32_t r = bitidx::Next(*candidates, 0); r > 0;
                 r = bitidx::Next(*candidates, r))
                out.push_back(r);
        return out;
    }

    test::ScratchDir m_dir;
    ProcParms m_procedure;
};

using Numbers = std::vector<std::int32_t>;

TEST_F(MergeMatchTest, AuthorAndYearCriteriaCombineAndAnUnfoundValueMeansNoCandidates) {
    // The candidates are what both criteria share: Rossi gives {1, 2} and 1950 gives {1, 3}, which
    // leaves {1}; with 1960, {2}, it leaves {2}.
    m_procedure.Valids = {Whole(17, {AutField}), Whole(11, {YearField})};
    struct Case {
        const char* author;
        const char* year;
        Numbers expected;
    } cases[] = {
        {"Rossi, Mario", "1950", {1}},
        {"Rossi, Mario", "1960", {2}},
        // A different year is another edition, whatever the author.
        {"Rossi, Mario", "1970", {}},
        // An empty year neither restricts nor empties the candidates.
        {"Rossi, Mario", "", {1, 2}},
        {"Bianchi, Ugo", "1950", {}},
        // Every criterion empty: nothing to call the same work.
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.author) + "/" + c.year);
        EXPECT_EQ(Find(Record(c.author, "", c.year)), c.expected);
    }
}

TEST_F(MergeMatchTest, AnUnfoundFieldInAMiddleSlotStillMeansNoCandidates) {
    // Author, year and author again: the unfound year in the middle slot
    // may not be passed over because the slots around it are found.
    m_procedure.Valids = {Whole(17, {AutField, YearField, AutField})};
    // The author index files Rossi under 1 and 2 but has no key 1999, so the middle slot alone
    // empties the result.
    EXPECT_EQ(Find(Record("Rossi, Mario", "", "1999")), Numbers{});
    // The same with the roles changed: in the year index 1950 is found twice and the author
    // between them is not.
    m_procedure.Valids = {Whole(11, {YearField, AutField, YearField})};
    EXPECT_EQ(Find(Record("Rossi, Mario", "", "1950")), Numbers{});
}

TEST_F(MergeMatchTest, TitleWordsMatchByTheShareOfTheirWordRange) {
    // Without its article "La storia della citta moderna" has four words, so three must match.
    // Records 1 and 4 hold STORIA, DELLA and CITTA, while record 3 holds only STORIA. In "Storia
    // della poesie moderna" no record gets beyond two.
    m_procedure.Valids = {TitleWords()};
    struct Case {
        const char* title;
        Numbers expected;
    } cases[] = {
        // Four words need 75 %: three of them in one archive record.
        {"La storia della citta moderna", {1, 4}},
        {"Storia della poesie moderna", {}},
        // Up to three words need all of them; the article is no word.
        {"La storia", {1, 3, 4}},
        {"Storia antica", {1}},
        {"Storia nuova", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Find(Record("", c.title, "")), c.expected);
    }
}

TEST_F(MergeMatchTest, AWordCountNoRangeCoversFailsWithItsMessage) {
    ProcValid valid = TitleWords();
    valid.Range = {2, 0, 0}; // three words and more are covered by nothing
    m_procedure.Valids = {valid};
    // Preset to a value no search here returns, so that the -1 below must have come from Find.
    std::int32_t count = 7;
    EXPECT_EQ(Find(Record("", "Storia della citta", ""), &count), Numbers{});
    EXPECT_EQ(count, -1);
    EXPECT_EQ(LastShownMessage().text,
              "Impossibile determinare la percentuale per la validazione.");
    // The flags are masked because only the critical bit matters here, whatever else the box was
    // shown with.
    EXPECT_EQ(LastShownMessage().flags & mb::Critical, mb::Critical);
    // The same criterion still serves two words, which its first range covers: both ANTICA and
    // STORIA are filed under record 1.
    EXPECT_EQ(Find(Record("", "Storia antica", "")), Numbers{1});
}

TEST_F(MergeMatchTest, AnAccentedTitleMatchesTheArchiveSpellingItsKeyTableFoldsItTo) {
    // The archive spells "citta"; its key table folds the OEM a-grave to
    // "A", which the catalogue's "citt\xE0" reaches only when its key is
    // upper-cased before the table is applied.
    test::ArchiveWriter writer;
    writer.AddRecord({{{1, "CAT0000001"}, {5, "Le citta invisibili"}}});
    writer.AddRecord({{{1, "CAT0000002"}, {5, "Le cittadine"}}});
    const std::int16_t upperTranslated = 0x01 | 0x04;
    writer.AddIndex(5, upperTranslated, {{"citta", {1}}, {"cittadine", {2}}, {"invisibili", {1}}});
    writer.Write(m_dir.file("ACC"));
    // Only one entry differs from the writer's standard table, so a changed result can come from
    // that entry alone. The table lies beside the archive under the same base name.
    std::string table = test::ArchiveWriter::KeyTable();
    table[0x85] = 'A';
    std::ofstream(m_dir.file("ACC.FLR"), std::ios::binary) << table;
    m_procedure.ArchiveFile = m_dir.file("ACC.DBR");
    // The word criterion needs both words here, so the capital a-grave, which does not reach the
    // key, leaves one of two and no candidate. The whole key "citta" finds record 1 but not
    // "cittadine" in record 2, so it is compared to its end and not as a beginning.
    struct Case {
        ProcValid valid;
        const char* title;
        Numbers expected;
    } cases[] = {
        {TitleWords(), "Le citt\xE0 invisibili", {1}},
        {TitleWords(), "Le CITT\xC0 invisibili", {}},
        {Whole(5, {TitField}), "citt\xE0", {1}},
        {Whole(5, {TitField}), "citta", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m_procedure.Valids = {c.valid};
        EXPECT_EQ(Find(Record("", c.title, "")), c.expected);
    }
}

// FirstWord cuts "Rossi Mario" to its first word, which begins both author keys and so finds 1, 2
// and 3. Stem takes the value as it stands: "Rossin" begins only ROSSINI, ADA, and "Rosso" begins
// no key.
TEST_F(MergeMatchTest, FirstWordAndStemSeekEveryKeyBeginningWithIt) {
    ProcValid first = Whole(17, {AutField});
    first.FirstWord = 1;
    m_procedure.Valids = {first};
    EXPECT_EQ(Find(Record("Rossi Mario", "", "")), (Numbers{1, 2, 3}));
    ProcValid stem = Whole(17, {AutField});
    stem.Stem = 1;
    m_procedure.Valids = {stem};
    EXPECT_EQ(Find(Record("Rossin", "", "")), Numbers{3});
    EXPECT_EQ(Find(Record("Rosso", "", "")), Numbers{});
}

TEST_F(MergeMatchTest, AKeyFiledUnderManyRecordsReachesTheSetInChunks) {
    test::ArchiveWriter writer;
    std::vector<std::int32_t> postings;
    for (std::int32_t r = 1; r <= 40001; ++r) {
        writer.AddRecord({{{1, "CAT" + std::to_string(r)}}});
        postings.push_back(r);
    }
    // The second key follows the long posting list, so the search also has to stop at the end of
    // its own key: one more than 40001 would show a run into the next.
    writer.AddIndex(11, 2, {{"1950", postings}, {"1951", {7}}});
    writer.Write(m_dir.file("BIG"));
    // Named without an extension, unlike in the other tests; the archive opens either way.
    m_procedure.ArchiveFile = m_dir.file("BIG");
    m_procedure.Valids = {Whole(11, {YearField})};
    std::int32_t count = 0;
    Numbers found = Find(Record("", "", "1950"), &count);
    EXPECT_EQ(count, 40001);
    EXPECT_EQ(found.back(), 40001);
}

// The name is cut at its first dot, so ARCH.DBI.OLD becomes ARCH, but only behind the last
// separator of either kind: the dots in DATI.2024 and fondo.v2 belong to folders and stay.
TEST(MergeArchiveBase, CutsTheFileNameNotTheFolder) {
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {{"C:\\DATI.2024\\ARCH.DBR", "C:\\DATI.2024\\ARCH"},
                 {"/srv/fondo.v2/ARCH", "/srv/fondo.v2/ARCH"},
                 {"ARCH.DBI.OLD", "ARCH"},
                 {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(MergeArchiveBase(c.path), c.base) << c.path;
}

// Opening checks the indexes the criteria ask for, so the error comes before any search. The
// message carries the file name with the index number padded to three digits, 42 as 042.
TEST_F(MergeMatchTest, AMissingIndexPairIsNamedWhenTheArchiveOpens) {
    m_procedure.Valids = {Whole(42, {AutField})};
    MergeArchive archive;
    try {
        OpenMergeArchive(m_procedure, false, archive);
        FAIL() << "opened";
    } catch (const vb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Impossibile accedere al db di confronto"),
                  std::string::npos);
        EXPECT_NE(std::string(e.what()).find("ARCH_I.042"), std::string::npos);
    }
}

} // namespace
} // namespace kora
