/*
 * Sets up a scratch catalogue for tests of the shelf-mark guide, with message boxes recorded
 * instead of shown. SetUp creates the database; a test then adds rows through the data engine,
 * calls OpenGuide, and works with two masks over the same table, one bound to the guide and one in
 * the role of the record window. Results are read back through a new connection, so they show what
 * was stored and not what a mask holds. TearDown unbinds the guide before it closes the database.
 */
#pragma once
// A catalogue with the shelf-mark guide table, its rows written straight
// through the data engine, the guide set opened and bound as the list window
// binds it, and a second mask that plays the record window's.

#include "DbTestSupport.h"
#include "DefinitionTestSupport.h"

#include "catalogue/editor/SegnaGuide.h"
#include "common/Dialogs.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora::test {

// Remembers every message box and answers from a queue (default: the
// default button).
class RecordingDialogs : public DefaultDialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        messages.push_back(text);
        // Queued answers are used up in order, one for each box. When the queue is empty the
        // default backend decides, so a test needs to queue only the replies it cares about, and
        // the text is recorded in both cases.
        if (!answers.empty()) {
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return DefaultDialogBackend::ShowMessage(text, flags, title);
    }
    std::vector<std::string> messages;
    std::vector<int> answers;
};

// The values of one guide row before it is written. An empty father means that the row is its own
// father, and a filled rinvio marks the row as a reference.
struct GuideRow {
    std::string disp;
    std::string first;
    std::string last;
    bool isBegin = true;
    std::string father;
    std::string completa = "S";
    std::string rinvio;
    std::string sala;
};

// Leaves sala empty; a test that needs it sets the member on the returned row.
inline GuideRow MakeRow(const std::string& disp, const std::string& first, const std::string& last,
                        bool isBegin, const std::string& father, const std::string& completa = "S",
                        const std::string& rinvio = {}) {
    GuideRow r;
    r.disp = disp;
    r.first = first;
    r.last = last;
    r.isBegin = isBegin;
    r.father = father;
    r.completa = completa;
    r.rinvio = rinvio;
    return r;
}

class GuideTest : public DefinitionTest {
protected:
    // The definition text must be complete before Create turns it into a database. If an assertion
    // fails here, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        DefinitionTest::SetUp();
        DialogBackendHook().Install(ServiceOf<DialogBackend>(m_dialogs));
        std::string text = m_folder.Text();
        // The table is added only when the example definition lacks it, since a second block would
        // declare it twice. It goes in front of the first query definition named here, among the
        // tables.
        if (text.find("BEGIN TABLE Q_SEGNAT") == std::string::npos) {
            const std::string table = ReadBytes(FixtureFile("guide/Q_SEGNAT.Fld"));
            ASSERT_FALSE(table.empty());
            text = Edited(text, "BEGIN QUERYDEF QTITOLI", table + "\n\nBEGIN QUERYDEF QTITOLI");
            m_folder.SetText(text);
        }
        ASSERT_EQ(Create(m_folder.Fld()), "");
    }
    // The guide was bound to the database object and the mask, so it is released while both still
    // exist. m_db is null when a test never called OpenGuide. The dialog hook is reset before the
    // fixture's own backend goes away.
    void TearDown() override {
        ReleaseSegna();
        if (m_db) m_db->ShutDown();
        m_db.reset();
        DialogBackendHook().Reset();
        DefinitionTest::TearDown();
    }

    // Rows as the engine stores them, keys made by the guide's own key.
    void AddRows(const std::vector<GuideRow>& rows) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("Q_SEGNAT", dao::dbOpenTable);
        for (const GuideRow& r : rows) {
            rs->AddNew();
            rs->SetValue("DISPROW", vb::Variant(r.disp));
            rs->SetValue("FIRST", vb::Variant(r.first));
            rs->SetValue("LAST", vb::Variant(r.last));
            // The key comes from the guide's own function with trailing blanks removed, and Shown
            // seeks with the same form. A mark that gives no key is stored with Null, not with an
            // empty string.
            const std::string key = vb::RTrim(SegnaKey(r.disp));
            rs->SetValue("KEYROW", key.empty() ? vb::Variant::Null() : vb::Variant(key));
            rs->SetValue("ISBEGIN", vb::Variant(r.isBegin));
            rs->SetValue("FATHER", vb::Variant(r.father.empty() ? r.disp : r.father));
            // The flag is derived from the text, so the two can't disagree. RINVIO and SALA are
            // left unset when empty.
            rs->SetValue("ISRINVIO", vb::Variant(!r.rinvio.empty()));
            if (!r.rinvio.empty()) rs->SetValue("RINVIO", vb::Variant(r.rinvio));
            rs->SetValue("COMPLETA", vb::Variant(r.completa));
            if (!r.sala.empty()) rs->SetValue("SALA", vb::Variant(r.sala));
            rs->Update();
        }
        rs->Close();
        db->Close();
    }
    // A range of two rows (prefix ends with ".") or one single entry.
    static std::vector<GuideRow> Range(const std::string& prefix, const std::string& first,
                                       const std::string& last, const std::string& father = {},
                                       const std::string& completa = "S") {
        // The prefix is joined as it is, so it must bring its own dot. Prefix "A." with 1 and 9
        // gives the opening row A.1 and the closing row A.9. Both hold first 1 and last 9, and
        // both have A.1 as father unless another is given. Equal ends give the opening row alone.
        const std::string fa = father.empty() ? prefix + first : father;
        std::vector<GuideRow> rows{MakeRow(prefix + first, first, last, true, fa, completa)};
        if (first != last) rows.push_back(MakeRow(prefix + last, first, last, false, fa, completa));
        return rows;
    }
    void AddRanges(const std::vector<std::vector<GuideRow>>& ranges) {
        std::vector<GuideRow> all;
        for (const auto& r : ranges)
            all.insert(all.end(), r.begin(), r.end());
        AddRows(all);
    }

    // Opens the database and the guide set and binds it.
    void OpenGuide() {
        // Expects the rows to be in the table already if the guide is to stand on one, because the
        // last step moves to the first record.
        m_db = std::make_shared<DbObj>();
        m_db->OpenDatabase(m_folder.Mdb());
        m_set = m_db->OpenRecordset("SEGNA", "Q_SEGNAT", 1, "SEGNATURA");
        ASSERT_FALSE(m_set.empty());
        m_mask = m_db->MFIELDS(m_set);
        ASSERT_TRUE(m_mask);
        // A second recordset on the same table gives the record window a mask and a position of
        // its own. Typing or loading there doesn't overwrite the fields bound to the guide.
        m_editSet = m_db->OpenRecordset("SEGNAEDIT", "Q_SEGNAT", 1, "SEGNATURA");
        m_edit = m_db->MFIELDS(m_editSet);
        ASSERT_TRUE(m_edit);
        Bind();
        m_db->MoveFirst(m_set);
    }
    void Bind() { BindSegna(*m_db, m_set, *m_mask); }

    // The record window's mask, emptied and filled with typed values.
    MaskCollection& Typed(const std::string& disp, const std::string& last = {}) {
        // Every field is emptied first, so nothing from an earlier Typed or Shown remains. Both
        // return the same mask, and a later call changes what an earlier reference shows.
        for (const MaskFieldRef& f : *m_edit)
            f->FieldValue = vb::Variant(std::string());
        Set(*m_edit, "DISPROW", disp);
        Set(*m_edit, "LAST", last);
        Set(*m_edit, "COMPLETA", "S");
        return *m_edit;
    }
    // The record window's mask loaded with the guide row of that shelf mark.
    MaskCollection& Shown(const std::string& disp) {
        // RsSeek answers false when the row is found, hence the inverted check. The record is then
        // copied from the current position into the mask.
        EXPECT_FALSE(m_db->RsSeek(m_editSet, {vb::RTrim(SegnaKey(disp))}, "=")) << disp;
        m_db->LoadRecord(m_editSet, *m_edit, 0);
        return *m_edit;
    }
    static void Set(MaskCollection& m, const std::string& field, const std::string& value) {
        m.Item(vb::Variant(field))->FieldValue = vb::Variant(value);
    }
    static std::string Get(MaskCollection& m, const std::string& field) {
        const vb::Variant& v = m.Item(vb::Variant(field))->FieldValue;
        // Null and unset fields read as an empty string, and trailing blanks are cut, so tests can
        // compare with plain literals.
        return v.IsNull() || v.IsEmpty() ? std::string() : vb::RTrim(v.ToString());
    }
    std::string Bound(const std::string& field) { return Get(*m_mask, field); }

    struct Stored {
        std::string first, last, father, key;
        bool isBegin = false;
        std::int32_t unk = 0;
        std::string sala;
    };
    // Every row by DISPROW, read through a fresh connection.
    std::map<std::string, Stored> Rows() {
        std::map<std::string, Stored> out;
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Q_SEGNAT", dao::dbOpenSnapshot);
        auto text = [&](const char* f) {
            vb::Variant v = rs->Value(f);
            return v.IsNull() ? std::string() : vb::RTrim(v.ToString());
        };
        while (!rs->Eof()) {
            Stored s;
            s.first = text("FIRST");
            s.last = text("LAST");
            s.father = text("FATHER");
            s.key = text("KEYROW");
            // Null counts as false and any other number than 0 as true, which covers the -1 that
            // Visual Basic stores for True.
            s.isBegin = !rs->Value("ISBEGIN").IsNull() && rs->Value("ISBEGIN").ToDouble() != 0;
            s.unk = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
            s.sala = text("SALA");
            // The map is keyed by shelf mark, so of two rows with the same mark only the last one
            // read remains.
            out[text("DISPROW")] = s;
            rs->MoveNext();
        }
        rs->Close();
        db->Close();
        return out;
    }
    // Reduces the rows to mark and father, so a test can compare the whole tree with one map.
    std::map<std::string, std::string> Fathers() {
        std::map<std::string, std::string> out;
        for (const auto& [disp, row] : Rows())
            out[disp] = row.father;
        return out;
    }

    ExampleFolder m_folder;
    RecordingDialogs m_dialogs;
    // Null until OpenGuide; the masks and set names below are filled by the same call.
    std::shared_ptr<DbObj> m_db;
    std::string m_set;
    std::string m_editSet;
    std::shared_ptr<MaskCollection> m_mask;
    std::shared_ptr<MaskCollection> m_edit;
};

} // namespace kora::test
