// The field checks on a record in memory, with a lookup table and a pick
// list played by the test.
#include "catalogue/editor/FieldValidation.h"
#include "catalogue/windows/EditorParts.h"
#include "common/StringUtilities.h"

#include <gtest/gtest.h>

namespace kora::editor {
namespace {

using Record = std::map<std::string, std::string>;

// The cursor m_at ties the methods together: the seeks set it, Value reads the record under it,
// and Take moves it by hand. A cursor at or past the end of the vector means no record.
class FakeLookup : public LookupTable {
public:
    // NOME is given RINVIO as its own Rinvio, the column holding the preferred form. That link is
    // how a search for "eco" can end with "Eco, Umberto" in the row.
    explicit FakeLookup(std::vector<Record>& records) : m_records(records) {
        auto rinvio = std::make_shared<MaskField>();
        rinvio->Fieldname = "NOME";
        rinvio->FieldLen = 20;
        rinvio->Rinvio = "RINVIO";
        m_nome = rinvio;
    }
    std::vector<std::pair<std::string, int>> KeyFields() override { return {{"NOME", 20}}; }
    bool SeekEqual(const std::vector<std::string>& key) override {
        // A search that fails leaves m_at equal to the size, so Value then answers with an empty
        // string instead of the previous record.
        for (m_at = 0; m_at < m_records.size(); ++m_at)
            if (SameTextTrimmed(m_records[m_at]["NOME"], key.at(0))) return true;
        return false;
    }
    bool NextEqual(const std::vector<std::string>& key) override {
        // The increment comes before the test, so the current record is skipped and repeated calls
        // move through the matches.
        while (++m_at < m_records.size())
            if (SameTextTrimmed(m_records[m_at]["NOME"], key.at(0))) return true;
        return false;
    }
    // The key is ignored and the cursor goes to the first record, so no test can rely on an
    // ordered search here.
    void SeekAtLeast(const std::vector<std::string>&) override { m_at = 0; }
    std::string Value(const std::string& field) override {
        return m_at < m_records.size() ? m_records[m_at][field] : std::string();
    }
    MaskField* Field(const std::string& name) override {
        return name == "NOME" ? m_nome.get() : nullptr;
    }
    void Add(const std::map<std::string, std::string>& values) override {
        // The record lands in the vector the host owns, which lets a test see an insertion after
        // the lookup is gone. The cursor is an index, so it survives a reallocation.
        m_records.push_back(values);
    }
    // What the operator takes in the pick list.
    void Take(std::size_t index) { m_at = index; }

private:
    // Held by reference, so the vector must outlive the lookup.
    std::vector<Record>& m_records;
    std::shared_ptr<MaskField> m_nome;
    std::size_t m_at = 0;
};

// The host plays the window around the validator. It answers from plain fields that a test sets
// beforehand, and records messages and pick requests for the test to check afterwards.
class FakeHost : public ValidationHost {
public:
    MaskCollection mask;
    GridRows rows;
    // Grid rows count from 0, while the Index given to a field in Add counts from 1: the first
    // field is row 0 with Index 1.
    int row = 0;
    bool adding = true;
    std::vector<std::string> messages;
    std::vector<PickRequest> picks;
    std::vector<Record> authors{{{"NOME", "Eco"}, {"RINVIO", "Eco, Umberto"}},
                                {{"NOME", "Calvino, Italo"}, {"RINVIO", ""}}};
    // Not owned: the caller of OpenLookup holds the object. Tests use this pointer while a pick is
    // pending, so the validator has to keep its lookup open until the answer arrives.
    FakeLookup* lastLookup = nullptr;

    MaskCollection& Mask() override { return mask; }
    GridRows& Rows() override { return rows; }
    int GridRow() override { return row; }
    void SetGridRow(int r) override { row = r; }
    // Changes the text without touching Changed, unlike Type, which imitates the operator.
    void PutRowText(int r, const std::string& text) override { rows.Row(r).Text = text; }
    bool Adding() override { return adding; }
    bool Editing() override { return false; }
    void Message(const std::string& text) override { messages.push_back(text); }
    // Both kinds of message go to the same list, so the tests check the text and not the channel
    // it came through.
    void PlainMessage(const std::string& text) override { messages.push_back(text); }
    void Status(const std::string&) override {}
    void OpenZoom() override { messages.push_back("zoom"); }
    std::unique_ptr<LookupTable> OpenLookup(const std::string&, const std::string&) override {
        auto l = std::make_unique<FakeLookup>(authors);
        lastLookup = l.get();
        return l;
    }
    // Returns at once with no choice made. The test supplies the choice later, with Take and
    // SetDialogResult, before it calls ValidFields again.
    bool ShowPickList(LookupTable&, const PickRequest& request) override {
        picks.push_back(request);
        return true;
    }
    std::string keyField;
    bool KeyField(const MaskField& f) override { return f.Fieldname == keyField; }

    MaskField& Add(const std::string& name, const std::string& value) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        f->FieldLabel = name;
        f->FieldLen = 30;
        f->FieldValue = vb::Variant(value);
        f->Index = static_cast<std::int16_t>(mask.Count() + 1);
        mask.Add(f, vb::Variant(name));
        return *f;
    }
    // Call it after the fields have been added, since the rows are built from the mask.
    void Build() { rows.Build(mask); }
    // Marks the row as changed and makes it the current one, as typing in the grid would.
    void Type(int r, const std::string& text) {
        rows.Row(r).Text = text;
        rows.Row(r).Changed = true;
        row = r;
    }
};

struct OneFieldCase {
    const char* what;
    int row; // 0 title, 1 language, 2 author, 3 date
    const char* typed;
    bool validation;
    bool adding;
    int result;
    const char* message; // "" for none
    const char* rowText;
};

TEST(FieldValidation, OneRowAgainstFormatRulesAllowedValuesAndLookup) {
    // The two "fra" cases differ in the adding flag alone: the message is the same, but the result
    // is -1 while adding and 0 while browsing. In the author cases "eco" is replaced because its
    // record has a RINVIO, while Calvino's is empty and the typed name stays.
    const OneFieldCase cases[] = {
        {"mandatory left empty", 0, "", true, true, -1, "Campo TITOLO obbligatorio o errato", ""},
        {"allowed value in lower case", 1, "eng", true, true, 0, "", "ENG"},
        {"value not allowed", 1, "fra", true, true, -1,
         "Valori consentiti per campo LINGUA:\r\nITA-ENG", "fra"},
        {"found: the preferred form", 2, "eco", true, true, 0, "", "Eco, Umberto"},
        {"found without a preferred form", 2, "Calvino, Italo", true, true, 0, "",
         "Calvino, Italo"},
        {"browsing: reported but valid", 1, "fra", true, false, 0,
         "Valori consentiti per campo LINGUA:\r\nITA-ENG", "fra"},
        {"a bad date is a format mismatch", 3, "31/02/2020", true, true, -1,
         "FORMAT non corrispondente: campo DATA=31/02/2020", "31/02/2020"},
    };
    for (const OneFieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.Add("TITOLO", "").NoEmpty = -1;
        host.Add("LINGUA", "").ValidValues = "ITA-ENG";
        MaskField& author = host.Add("AUTORE", "");
        author.Table = "AUTORI";
        author.TableField = "NOME";
        host.Add("DATA", "").OriginalType = 8;
        host.adding = c.adding;
        host.Build();
        const int row = c.row;
        host.Type(row, c.typed);
        FieldValidation v(host);
        EXPECT_EQ(v.ValidFields(c.validation), c.result);
        EXPECT_FALSE(v.PickPending);
        // The empty test comes first because back() on an empty vector is undefined.
        EXPECT_EQ(host.messages.empty() ? std::string() : host.messages.back(), c.message);
        EXPECT_EQ(host.rows.Row(row).Text, c.rowText);
        EXPECT_EQ(host.row, row);
    }
}

TEST(FieldValidation, AnUnknownValueWaitsForThePickListAndResumes) {
    for (int answer : {3, 2}) {
        SCOPED_TRACE(answer);
        FakeHost host;
        MaskField& author = host.Add("AUTORE", "");
        author.Table = "AUTORI";
        author.TableField = "NOME";
        host.Build();
        host.Type(0, "Nessuno");
        FieldValidation v(host);
        // The -1 is also returned while a pick is waiting, so a caller must read PickPending to
        // tell a pause from a refusal.
        EXPECT_EQ(v.ValidFields(true), -1);
        ASSERT_TRUE(v.PickPending);
        ASSERT_EQ(host.picks.size(), 1u);
        EXPECT_EQ(host.picks[0].InsertValue, "Nessuno");
        EXPECT_TRUE(host.messages.empty());
        // The operator takes the second row, or gives up.
        host.lastLookup->Take(1);
        // Must be set before the next call, which resumes the waiting check and reads the answer.
        SetDialogResult(static_cast<std::int16_t>(answer));
        const int r = v.ValidFields();
        EXPECT_FALSE(v.PickPending);
        if (answer == 3) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(host.rows.Row(0).Text, "Calvino, Italo");
        } else {
            EXPECT_EQ(r, -1);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0],
                      "Campo AUTORE=Nessuno : controllo validazione non superato!");
            EXPECT_EQ(host.rows.Row(0).Text, "Nessuno");
        }
    }
}

TEST(FieldValidation, TheNewRecordOfAPickListStartsFromTheTypedValue) {
    // A key made of this field and another of the record, or of the field
    // alone: the list's new record gets what was typed either way.
    for (const char* seek : {"", "AUTORE,LUOGO"}) {
        SCOPED_TRACE(seek);
        FakeHost host;
        MaskField& author = host.Add("AUTORE", "");
        author.Table = "AUTORI";
        author.TableField = "NOME";
        author.TableSeek = seek;
        // LUOGO stays empty, and the expected InsertValue is the typed author by itself even when
        // the key names both fields.
        host.Add("LUOGO", "");
        host.Build();
        host.Type(0, "Treves");
        FieldValidation v(host);
        EXPECT_EQ(v.ValidFields(true), -1);
        ASSERT_EQ(host.picks.size(), 1u);
        EXPECT_EQ(host.picks[0].InsertValue, "Treves");
    }
}

// NoEmpty is not set here, so the refusal comes from KeyField. In the last case the awaited name
// is LUOGO, which does not match EDITORE, and the empty value passes.
TEST(FieldValidation, TheFieldALookupWaitsForIsNeverLeftEmpty) {
    struct Case {
        const char* what;
        const char* keyField;
        const char* typed;
        int result;
        const char* message;
    } cases[] = {
        {"the awaited field left empty", "EDITORE", "", -1, "Campo EDITORE obbligatorio o errato"},
        {"the awaited field filled", "EDITORE", "Treves", 0, ""},
        {"another field may stay empty", "LUOGO", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.Add("EDITORE", "");
        host.keyField = c.keyField;
        host.Build();
        host.Type(0, c.typed);
        FieldValidation v(host);
        EXPECT_EQ(v.ValidFields(true), c.result);
        EXPECT_EQ(host.messages.empty() ? std::string() : host.messages.back(), c.message);
    }
}

TEST(FieldValidation, TheSavePassGoesOnFromTheRowAfterThePick) {
    FakeHost host;
    host.Add("TITOLO", "Il nome").NoEmpty = -1;
    MaskField& author = host.Add("AUTORE", "Nessuno");
    author.Table = "AUTORI";
    author.TableField = "NOME";
    host.Add("NOTE", "").NoEmpty = -1;
    host.Build();
    // Only a typed row is looked up again by the save.
    host.rows.Row(1).Changed = true;
    FieldValidation v(host);
    v.SavePass = true;
    EXPECT_EQ(v.ValidFields(true), -1);
    ASSERT_TRUE(v.PickPending);
    EXPECT_EQ(host.row, 1);
    host.lastLookup->Take(0);
    SetDialogResult(3);
    // This 0 covers the picked row and not the whole record: the empty mandatory notes on row 2
    // have not been reached, and RowCursor is left pointing at them.
    EXPECT_EQ(v.ValidFields(), 0);
    EXPECT_TRUE(v.SavePass);
    EXPECT_EQ(v.Context.RowCursor, 2);
    EXPECT_EQ(host.rows.Row(1).Text, "Eco, Umberto");
    // The save calls again: the walk continues with the notes, and the
    // author is not offered a second list.
    EXPECT_EQ(v.ValidFields(true), -1);
    EXPECT_EQ(host.picks.size(), 1u);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "Campo NOTE obbligatorio o errato");
    EXPECT_EQ(host.row, 2);
}

// RUOLO is both replicable and linked through OtherField, a combination refused with a message.
// AUTORE also holds an unknown value, yet no list opens for it, because outside a save pass the
// check stays on the current row.
TEST(FieldValidation, LinkedChecksOnRepeatedFieldsAndUnattendedInsertion) {
    FakeHost host;
    MaskField& author = host.Add("AUTORE", "Nuovo autore");
    author.Table = "AUTORI";
    author.TableField = "NOME";
    MaskField& role = host.Add("RUOLO", "");
    role.Replicable = -1;
    role.OtherField = "RUOLO-NOME";
    host.Build();
    FieldValidation v(host);
    host.Type(1, "x");
    EXPECT_EQ(v.ValidFields(true), -1);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(),
              "Campi di validazione collegati non ammessi su campi o aree replicabili");

    // A loader's value missing from the table is added to it and accepted.
    host.messages.clear();
    v.Unattended = true;
    // The 1 is the field's Index and so means AUTORE, although the current grid row 1 is RUOLO.
    // The unknown name raises the table from two records to three, with no list and no message.
    EXPECT_EQ(v.Datavalidate(1, false, nullptr, false, true), 0);
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(host.authors.size(), 3u);
    EXPECT_EQ(host.authors.back()["NOME"], "Nuovo autore");
    EXPECT_TRUE(host.picks.empty());
}

// The split is at the first comma, so "GETFIELD,A,B" keeps "A,B" whole as its argument, and a text
// without a comma gives an empty one.
TEST(EditorVerbs, VerbsAndSlices) {
    struct Case {
        const char* text;
        const char* verb;
        const char* argument;
    } verbs[] = {{"GETFIELD,TITOLO", "GETFIELD", "TITOLO"},
                 {"MERGE-UPDATE,12", "MERGE-UPDATE", "12"},
                 {"CONTINUEVALIDATE", "CONTINUEVALIDATE", ""},
                 {"GETFIELD,A,B", "GETFIELD", "A,B"}};
    for (const Case& c : verbs) {
        VerbCall call = SplitVerb(c.text);
        EXPECT_EQ(call.Verb, c.verb) << c.text;
        EXPECT_EQ(call.Argument, c.argument) << c.text;
    }
    EXPECT_EQ(SliceByLengths("ab", {1, 1}), (std::vector<std::string>{"a", "b"}));
    // Two slices of six characters, "ROSSI " and "MARIO ", come back without their trailing
    // blanks.
    EXPECT_EQ(SliceByLengths("ROSSI MARIO ", {6, 6}), (std::vector<std::string>{"ROSSI", "MARIO"}));
    // A text shorter than the lengths is accepted: the first slice takes what there is, and the
    // second, starting past the end, is empty.
    EXPECT_EQ(SliceByLengths("A", {3, 2}), (std::vector<std::string>{"A", ""}));
}

} // namespace
} // namespace kora::editor
