// The copy of the record tag buffer into a mask: defaults and kept values,
// repeated tags, the over-long question, the policy memory of failed
// checks, the provenance and the record identifier of acquisitions.

#include "exchange/import/ArchiveFill.h"

#include <gtest/gtest.h>

#include "common/Dialogs.h"
#include "maintenance/formats/TagBuffers.h"

namespace kora {
namespace {

// Fills a mask from the shared record tag buffer with FillFromArchive and checks the values, the
// return code and the questions asked. Field makes the mask's fields, SetTag loads the buffer, and
// SetNextAnswer queues the replies an operator would give, so both must be ready before a fill.
// Buffer and answers outlive a test, which is why SetUp empties both.
MaskFieldRef Field(const std::string& name, const std::string& tag, std::int16_t index,
                   std::int16_t size = 20) {
    auto f = std::make_shared<MaskField>();
    f->Fieldname = name;
    f->FieldLabel = name;
    f->FieldTag = tag;
    f->Index = index;
    f->FldType = 10;
    f->FldSize = size;
    f->FieldLen = size;
    return f;
}

class ArchiveFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearNextAnswers();
        ResetTagBuffer();
        // Ten characters, against 20 for the other fields, so that a title can overflow while
        // "Breve" and "Titolo" still fit.
        m_mask.Add(Field("TITOLO", "5", 1, 10), vb::Variant("TITOLO"));
        m_mask.Add(Field("AUTORE", "17", 2), vb::Variant("AUTORE"));
        m_mask.Add(Field("NOTE", "0", 3), vb::Variant("NOTE"));
        m_mask.Add(Field("BID", "1", 4), vb::Variant("BID"));
        m_mask.Add(Field("PROVEN", "0", 5), vb::Variant("PROVEN"));
        (*m_mask.Find("AUTORE"))->Replicable = -1;
        (*m_mask.Find("AUTORE"))->Table = "AUTORI";
        (*m_mask.Find("NOTE"))->Default("nota");
    }
    void TearDown() override { ClearNextAnswers(); }
    std::string Value(const std::string& name) {
        // An Empty or Null value reads as "", so a field never filled and one filled with empty
        // text look the same to the tests.
        const vb::Variant& v = (*m_mask.Find(name))->FieldValue;
        return v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
    }
    MaskCollection m_mask;
};

TEST_F(ArchiveFillTest, NewAndPresentRecordsTakeTheirFields) {
    SetTag(5, "Breve", 1);
    SetTag(17, "Rossi", 1);
    SetTag(17, "", 2);
    SetTag(17, "Bianchi", 3);
    SetTag(1, "CAT0000001", 1);
    ArchiveFillOptions options;
    options.NewRecord = true;
    options.ArchiveName = "ARCH";
    ASSERT_EQ(FillFromArchive(m_mask, options, {}), 0);
    EXPECT_EQ(Value("TITOLO"), "Breve");
    EXPECT_EQ((*m_mask.Find("AUTORE"))->FValueOccs(), 1); // the empty second ends it
    EXPECT_EQ(Value("NOTE"), "nota");                     // no tag: its default
    EXPECT_EQ(Value("PROVEN"), "ARCH");

    // A record present keeps what the archive may not write.
    (*m_mask.Find("NOTE"))->FieldValue = vb::Variant("del catalogo");
    (*m_mask.Find("BID"))->FieldValue = vb::Variant("VECCHIO");
    (*m_mask.Find("BID"))->NoWrite = -1;
    // The buffer still holds the tags of the first fill, so "CAT0000001" is offered to BID again
    // and only NoWrite keeps "VECCHIO". NOTE has no tag, and its default must not replace the text
    // already there.
    options.NewRecord = false;
    ASSERT_EQ(FillFromArchive(m_mask, options, {}), 0);
    EXPECT_EQ(Value("NOTE"), "del catalogo");
    EXPECT_EQ(Value("BID"), "VECCHIO");
}

TEST_F(ArchiveFillTest, OverLongTextIsAskedAboutEachTime) {
    // This title has 22 characters for a field of 10. Yes cuts it to "Un titolo ", trailing blank
    // included, and No makes the fill return -1.
    SetTag(5, "Un titolo troppo lungo", 1);
    ArchiveFillOptions options;
    options.NewRecord = true;
    SetNextAnswer(mb::IdYes);
    ASSERT_EQ(FillFromArchive(m_mask, options, {}), 0);
    EXPECT_EQ(Value("TITOLO"), "Un titolo ");
    SetNextAnswer(mb::IdNo);
    EXPECT_EQ(FillFromArchive(m_mask, options, {}), -1);
    EXPECT_NE(LastShownMessage().text.find("Campo TITOLO troppo lungo."), std::string::npos);
    // No answer is queued for this fill: with Truncate set the text is cut without a question.
    options.Truncate = true;
    EXPECT_EQ(FillFromArchive(m_mask, options, {}), 0);
}

TEST_F(ArchiveFillTest, ThePolicyMemoryRemembersIgnoreAndRejectPerField) {
    SetTag(5, "Titolo", 1);
    SetTag(17, "Ignoto", 0);
    int checks = 0;
    // Stands in for the authority check: it fails on each call, gives a reason for the question
    // and counts how often it was asked.
    ArchiveFieldCheck failing = [&](MaskCollection&, std::int16_t, bool, bool, std::string& r) {
        ++checks;
        r = "Autore non in archivio";
        return -1;
    };
    struct Case {
        const char* name;
        // The first answer rejects (Yes) or accepts (No) the failed field; the second says whether
        // that decision is to be remembered.
        std::vector<int> answers;
        std::int16_t result, memory;
    };
    const Case cases[] = {
        {"reject once", {mb::IdYes, mb::IdNo}, -1, PolicyAsk},
        {"accept once", {mb::IdNo, mb::IdNo}, 0, PolicyAsk},
        {"ignore always", {mb::IdNo, mb::IdYes}, 0, PolicyIgnore},
        {"reject always", {mb::IdYes, mb::IdYes}, -1, PolicyReject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own memory, or a decision remembered by one would silence the
        // questions of the next.
        PolicyMemory memory;
        ArchiveFillOptions options;
        options.NewRecord = true;
        options.Authorities = true;
        options.Memory = &memory;
        for (int a : c.answers)
            SetNextAnswer(a);
        EXPECT_EQ(FillFromArchive(m_mask, options, failing), c.result);
        // The memory is indexed by the field's Index, and 2 is AUTORE.
        EXPECT_EQ(memory[2], c.memory);
        // The next record asks nothing once the memory has decided.
        ClearNextAnswers();
        if (c.memory != PolicyAsk) {
            EXPECT_EQ(FillFromArchive(m_mask, options, failing), c.result);
        }
    }
    // Four first fills and two repeats, one check each. A remembered decision replaces the
    // question, not the check, which still runs.
    EXPECT_EQ(checks, 6);
}

TEST_F(ArchiveFillTest, AnAcquisitionKeepsItsIdentifierOnlyFromAnSbnArchive) {
    // The name " sbnweb" shows that neither a leading blank nor letter case matters. The mask is
    // not rebuilt between passes, so "CATALOGO" also proves that the fill empties the BID left by
    // the pass before.
    for (auto [archive, kept] :
         {std::pair{"SBN2000", true}, std::pair{" sbnweb", true}, std::pair{"CATALOGO", false}}) {
        SCOPED_TRACE(archive);
        SetTag(5, "Titolo", 1);
        SetTag(1, "SBN0000001", 1);
        ArchiveFillOptions options;
        options.NewRecord = true;
        options.Acquisitions = true;
        options.RecordIdIndex = 4;
        options.ArchiveName = archive;
        ASSERT_EQ(FillFromArchive(m_mask, options, {}), 0);
        EXPECT_EQ(Value("BID"), kept ? "SBN0000001" : "");
        // The archive name is given here too, but with Acquisitions set it does not reach PROVEN.
        EXPECT_EQ(Value("PROVEN"), "");
    }
}

} // namespace
} // namespace kora
