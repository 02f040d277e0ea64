// The archive lookup of the record on screen: the operator's choice in the
// archive list read and copied into the mask, "A&ssente" trying the next
// archive, and a choice that cannot be read showing its error and no card.

#include "exchange/import/ArchiveLookup.h"

#include <gtest/gtest.h>

#include "RecordLoaderSupport.h"
#include "common/StringUtilities.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

// Writes small archives to a scratch folder, looks up the record on screen in them and lets a hook
// answer the archive list in place of an operator. SetValue sets what is sought, Fields and
// Archive describe the fields and the files, and ArchiveLookup reports the outcome.
// CopyArchiveRecord comes after a successful lookup, as it is handed only the mask and the
// archive's name. The last two tests call the server query and the compare record loader directly,
// with no list.
class ArchiveLookupTest : public test::LoaderTest {
protected:
    MaskCollection& Mask() { return *Db().MFIELDS(m_set); }
    void SetValue(const std::string& field, const std::string& value) {
        MaskField& f = **Mask().Find(field);
        // Keeps the field's value and its occurrences in step: exactly one occurrence, equal to
        // the value, whatever an earlier case left there.
        f.FieldValue = vb::Variant(value);
        f.FValueOccs(1);
        f.FValue(1, f.FieldValue);
    }
    std::string Value(const std::string& field) {
        return (*Mask().Find(field))->FieldValue.ToString();
    }
    std::vector<LookupField> Fields() {
        std::vector<LookupField> out;
        // The order counts: a later test empties position 2 to leave out the year.
        for (const char* name : {"AUTORE", "TITOLO", "ANNO"}) {
            MaskField& f = **Mask().Find(name);
            out.push_back({f.Fieldname, f.FieldLabel, f.Index, f.FieldTag, ""});
        }
        return out;
    }
    LookupArchive Archive(const std::string& base, const std::string& caption) {
        LookupArchive a;
        a.Caption = caption;
        a.Folder = m_dir.str() + "/";
        a.Base = base;
        a.Version = "3.0";
        a.KeyTable = test::ArchiveWriter::KeyTable();
        return a;
    }
};

TEST_F(ArchiveLookupTest, TheChosenRecordIsCopiedIntoTheRecordOnScreen) {
    test::WriteLoaderArchive(m_dir.file("ARCH"), 3);
    // These three values describe record 2, the one the hook chooses, so the BID copied below must
    // be that of record 2.
    SetValue("TITOLO", "Titolo numero 2");
    SetValue("AUTORE", "Autore2");
    SetValue("ANNO", "1902");
    SetValue("NOTE", "nota del catalogo");
    std::vector<std::string> captions;
    // The hook gives back two things: the record number through chosen, and the list's answer as
    // its return value. 3 takes the chosen record, 1 is absent and goes on to the next archive, 2
    // closes the list.
    ScopedHook list(ArchiveListHook(), [&](const ArchiveListRequest& r, std::int32_t& chosen) {
        captions.push_back(r.Caption);
        EXPECT_NE(r.Dbr, nullptr);
        EXPECT_EQ(r.Header.substr(0, 7), " Autore");
        chosen = 2;
        return 3;
    });
    ArchiveLookupResult found = ArchiveLookup(Mask(), Fields(), {Archive("ARCH", "Archivio")});
    // The flag for found is -1, not 1. The answer 3 comes back in Result and is also left as the
    // dialog result.
    EXPECT_EQ(found.Found, -1);
    EXPECT_EQ(found.Result, 3);
    EXPECT_EQ(found.CapturingTid, 2);
    EXPECT_EQ(TakeDialogResult(), 3);
    EXPECT_EQ(captions, std::vector<std::string>{"VERIFICA SU: Archivio"});
    (*Mask().Find("NOTE"))->NoWrite = -1;
    // The copy brings the whole record, not just the fields sought: COLLANA is filled too. NOTE
    // keeps its text because it is marked NoWrite.
    ASSERT_TRUE(CopyArchiveRecord(Mask(), found.ArchiveName, false));
    EXPECT_EQ(Value("BID"), test::Bid(2));
    EXPECT_EQ(Value("COLLANA"), "Collana");
    EXPECT_EQ(Value("NOTE"), "nota del catalogo");
}

TEST_F(ArchiveLookupTest, ListAnswersAndDamageDecideWhatIsShown) {
    test::WriteLoaderArchive(m_dir.file("ARCH"), 3);
    test::WriteLoaderArchive(m_dir.file("SECOND"), 2);
    std::string dbi = test::ReadBytes(m_dir.file("SECOND.DBI"));
    // Overwrites the third four-byte entry, at offset 8, with a position far beyond the data file.
    // Reading record 2 then fails, while record 1 stays readable for the case that chooses it.
    dbi.replace(4 * 2, 4, test::I32(9'000'000));
    test::WriteBytes(m_dir.file("SECOND.DBI"), dbi);
    struct Case {
        const char* name;
        std::vector<int> answers; // one per archive shown
        std::int32_t chosen;
        std::vector<std::string> archives;
        bool year;
        // Also -1 when every archive was answered with absent, so it has to be read with Result:
        // -1 with 3 is a chosen record, -1 with 0 is a record absent everywhere, and 0 is a lookup
        // closed, failed or not made.
        std::int16_t found;
        int result;
        // How often the list came up. It is 0 when the archive cannot be opened or the year is
        // missing, as the lookup then ends before showing a list.
        int shown;
        const char* error;
    };
    const Case cases[] = {
        {"absent in the first, chosen in the second",
         {1, 3},
         1,
         {"ARCH", "SECOND"},
         true,
         -1,
         3,
         2,
         ""},
        {"closed at the first", {2}, 1, {"ARCH", "SECOND"}, true, 0, 0, 1, ""},
        {"absent everywhere", {1, 1}, 1, {"ARCH", "SECOND"}, true, -1, 0, 2, ""},
        {"a choice past its data file", {3}, 2, {"SECOND"}, true, 0, 0, 1, "Lettura del record 2"},
        {"an archive that is not there", {3}, 1, {"NONE"}, true, 0, 0, 0, "Errore apertura file"},
        {"a record without a year", {3}, 1, {"ARCH"}, false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask is shared by all cases, so the values are set afresh each time; otherwise the
        // year of one case would carry over to another.
        SetValue("TITOLO", "Titolo");
        SetValue("AUTORE", "Autore");
        SetValue("ANNO", c.year ? "1900" : "");
        std::vector<LookupArchive> archives;
        for (const std::string& a : c.archives)
            archives.push_back(Archive(a, a));
        std::vector<LookupField> fields = Fields();
        // The year is taken away twice, as a value on screen and as a field to seek.
        if (!c.year) fields[2] = LookupField{};
        std::size_t shown = 0;
        ScopedHook list(ArchiveListHook(), [&](const ArchiveListRequest&, std::int32_t& chosen) {
            chosen = c.chosen;
            // Once the answers run out the list is closed with 2, so a lookup that shows more
            // lists than planned ends instead of reading past the vector.
            return shown < c.answers.size() ? c.answers[shown++] : 2;
        });
        ArchiveLookupResult r = ArchiveLookup(Mask(), fields, archives);
        EXPECT_EQ(r.Found, c.found);
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(static_cast<int>(shown), c.shown);
        if (*c.error) {
            EXPECT_NE(vb::UCase(r.Error).find(vb::UCase(c.error)), std::string::npos) << r.Error;
            EXPECT_FALSE(LastShownMessage().text.empty());
        }
        TakeDialogResult();
    }
}

TEST_F(ArchiveLookupTest, ServerQueryHasOneLinePerKey) {
    LookupKeys keys;
    // The author comes padded with blanks to 25 characters. They must go before the asterisk is
    // added, or the prefix sought would include them.
    keys.Authors = "Rossi                    ";
    keys.Title = "Storia";
    keys.Year = "1999";
    EXPECT_EQ(ServerLookupQuery(keys),
              "OR\tAUTORI\t=\tRossi*\r\nAND\tTITOLI\t=\tStoria*\r\nAND\tANNO\t=\t1999*\r\n");
    // The operator belongs to the position, not to the key: with no author the title moves to the
    // first line and takes OR.
    keys.Authors.clear();
    EXPECT_EQ(ServerLookupQuery(keys), "OR\tTITOLI\t=\tStoria*\r\nAND\tANNO\t=\t1999*\r\n");
}

TEST_F(ArchiveLookupTest, ACompareRecordTakesOnlyTheMergeFields) {
    test::WriteLoaderArchive(m_dir.file("CFR"), 3);
    SetValue("TITOLO", "Titolo del catalogo");
    SetValue("ANNO", "2001");
    ProcParms merge;
    merge.ArchiveFile = m_dir.file("CFR.DBR");
    // Fields lists what may be taken from the archive. TITOLO is not in it and keeps the
    // catalogue's text, while ANNO and BID change to those of record 3.
    merge.Fields = {(*Mask().Find("ANNO"))->Index, (*Mask().Find("BID"))->Index};
    ASSERT_EQ(LoadCompareRecord(Mask(), merge, 3, false), 0);
    EXPECT_EQ(Value("TITOLO"), "Titolo del catalogo");
    EXPECT_EQ(Value("ANNO"), "1903");
    EXPECT_EQ(Value("BID"), test::Bid(3));
    // A record number beyond the archive gives -1, as does a missing file, which also shows a
    // message.
    EXPECT_EQ(LoadCompareRecord(Mask(), merge, 99, false), -1);
    merge.ArchiveFile = m_dir.file("NONE.DBR");
    EXPECT_EQ(LoadCompareRecord(Mask(), merge, 1, false), -1);
    EXPECT_NE(LastShownMessage().text.find("File dell'archivio non trovato"), std::string::npos);
}

} // namespace
} // namespace kora
