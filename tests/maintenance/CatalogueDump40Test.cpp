// The catalogue dump in layout 4.0 over a small catalogue behind the job's
// source seam: block lines, holdings and the "no holdings" setting,
// children and fathers, deleted records, and a run killed at its
// checkpoint and resumed.

#include "maintenance/CatalogueDump40.h"
#include "maintenance/KillConsoles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/TagBuffers.h"
#include "support/ArchiveWriter.h"

namespace kora {
namespace {

// Takes both tags of a field: `tag` is the one FieldByTag looks up, `tag40` the one that shows in
// the dumped lines. TIT, with 5 and 7, comes out as 00007.
std::shared_ptr<MaskField> Field(const char* name, const char* tag, const char* tag40,
                                 std::int16_t main = 0, std::int16_t level = 0) {
    auto f = std::make_shared<MaskField>();
    f->Fieldname = name;
    f->FieldTag = tag;
    f->QTag = tag;
    f->Export330Tag = tag40;
    f->MainField = main;
    f->Level = level;
    return f;
}

// One record of any table. `values` runs parallel to that entry's field list, so adding a field in
// m_fields means adding a value at the same position in each record. Main table rows have father
// 0.
struct Rec {
    std::int32_t unk;
    std::int32_t father; // record of the entry above
    std::vector<std::string> values;
};

class FakeCatalogue : public CatalogueDump40Source {
public:
    FakeCatalogue() {
        m_plan = {{"Libri", "Lib", false, 2, 1, 2},
                  {"SPOGLI", "SPO", false, 0, 0, 0},
                  {"POSSEDUTO", "POS", true, 0, 0, 0}};
        // COMPL and COMPL2 share field tag 6 on purpose, to show what becomes of the second one
        // when tag 6 is composed and when it is not. EDITORE and LUOGO share level 1, with EDITORE
        // as the main field.
        m_fields[0] = {Field("TIT", "5", "7"),
                       Field("COMPL", "6", "8"),
                       Field("COMPL2", "6", "9"),
                       Field("EDITORE", "112", "15", 1, 1),
                       Field("LUOGO", "111", "16", 0, 1),
                       Field("INTEST", "500", "500")};
        m_fields[1] = {Field("TIT", "5", "7"), Field("INTEST", "500", "500"),
                       Field("SOTTO", "501", "501")};
        m_fields[2] = {Field("NRE", "2", "43"), Field("SEGNA", "3", "45")};
        // Odd rows have no publisher, which gives an empty main field, and only row 3 has a
        // heading.
        for (int i = 1; i <= 8; ++i)
            m_records[0].push_back({i,
                                    0,
                                    {"Opera " + std::to_string(i), ": prima", ": seconda",
                                     i % 2 ? "" : "Einaudi", "Milano", i == 3 ? "Heading" : ""}});
        m_records[1] = {{21, 2, {"Parte A", "H", "sotto"}},
                        {22, 2, {"Parte B", "", ""}},
                        {23, 5, {"Parte C", "", ""}}};
        m_records[2] = {
            {31, 1, {"INV1", "MAG 1"}}, {32, 1, {"INV2", "MAG 2"}}, {33, 3, {"INV3", ""}}};
    }
    std::string destination;
    bool noPosse = false;
    bool full = true;
    std::set<std::int32_t> deletedRows;

    const std::vector<Dump40PlanEntry>& Plan() override { return m_plan; }
    std::string ProcedureKey() override { return "P330"; }
    std::string ArchiveFile() override { return destination; }
    bool Full() override { return full; }
    bool isbd = false;
    bool Isbd() override { return isbd; }
    bool NoPosse() override { return noPosse; }
    std::int64_t RowCount() override { return static_cast<std::int64_t>(m_records[0].size()); }
    void FirstRow() override { m_row = 0; }
    // Stops on the first row whose key is not below `unk`, which relies on the rows being in
    // ascending key order. Past the last key it returns false and leaves the cursor at the end.
    bool SeekRowAtLeast(std::int32_t unk) override {
        for (m_row = 0; m_row < m_records[0].size() && m_records[0][m_row].unk < unk; ++m_row) {
        }
        return m_row < m_records[0].size();
    }
    bool RowsAtEnd() override { return m_row >= m_records[0].size(); }
    void NextRow() override { ++m_row; }
    std::int32_t RowUnk() override { return m_records[0][m_row].unk; }
    bool RowDeleted() override { return deletedRows.count(RowUnk()) != 0; }
    bool MainOnRow() override { return true; }
    void PurgeChanges() override { ++purged; }
    int purged = 0;

    // Selects the records whose father is the parent's current record, so the parent must stand on
    // a valid one. With row 2 current, entry 1 selects 21 and 22. The cursor restarts at the first
    // match.
    bool QueryBelow(int entry, int parent) override {
        m_selection[entry].clear();
        for (std::size_t i = 0; i < m_records[entry].size(); ++i)
            if (m_records[entry][i].father == Unk(parent)) m_selection[entry].push_back(i);
        m_at[entry] = 0;
        return !m_selection[entry].empty();
    }
    void FirstRecord(int entry) override { m_at[entry] = 0; }
    bool AtEnd(int entry) override { return m_at[entry] >= m_selection[entry].size(); }
    void MoveNext(int entry) override { ++m_at[entry]; }
    std::int32_t Unk(int entry) override { return Current(entry).unk; }
    bool IsChildOfMainRecord() override { return false; }
    // Holds back main row 7 only; children and holdings pass.
    bool PassesFilters(int entry) override { return !(entry == 0 && RowUnk() == 7); }
    // The values point at fields owned by m_fields, so they must not outlive this source.
    std::vector<Dump40Value> LoadValues(int entry, bool) override {
        std::vector<Dump40Value> values;
        for (std::size_t i = 0; i < m_fields[entry].size(); ++i)
            values.push_back({m_fields[entry][i].get(), Current(entry).values[i]});
        return values;
    }
    // Leaves its result in the shared record tags instead of returning it. The reset comes first
    // so that nothing from the previous record remains.
    bool Compose(int entry, bool) override {
        RecordTags().Reset(98);
        SetTag("6", "composto " + Current(entry).values[0]);
        return true;
    }
    // The first field with the tag wins, so tag 6 gives COMPL and never COMPL2.
    std::string FieldByTag(int entry, const std::string& tag) override {
        for (std::size_t i = 0; i < m_fields[entry].size(); ++i)
            if (m_fields[entry][i]->FieldTag == tag) return Current(entry).values[i];
        return {};
    }
    bool HasFieldTag(int entry, const std::string& tag) override {
        for (const auto& f : m_fields[entry])
            if (f->FieldTag == tag) return true;
        return false;
    }
    std::vector<Dump40Related> Related(int entry) override {
        if (entry == 0 && Unk(0) == 4) return {{false, "AUT", 9, "Vedi questo", false, {}}};
        return {};
    }
    // Puts the current tag text between brackets, so the expected cards show which heading
    // references the dump had set before asking for the layout.
    std::string LayoutCard(int entry) override {
        return "Scheda " + Current(entry).values[0] + "\x1bl[" + GetTagText(32000) + "]";
    }
    std::string PosseLine(int entry) override { return Current(entry).values[0]; }
    // The angle brackets show that the holdings lines arrive joined, in a single call.
    std::string HoldingsText(const std::string& lines) override { return "<" + lines + ">"; }

private:
    // The at() calls throw when a cursor has run past its end, so a dump that reads there fails
    // instead of comparing garbage.
    const Rec& Current(int entry) {
        if (entry == 0) return m_records[0].at(m_row);
        return m_records[entry].at(m_selection[entry].at(m_at[entry]));
    }
    std::vector<Dump40PlanEntry> m_plan;
    std::map<int, std::vector<std::shared_ptr<MaskField>>> m_fields;
    std::map<int, std::vector<Rec>> m_records;
    std::map<int, std::vector<std::size_t>> m_selection;
    std::map<int, std::size_t> m_at;
    std::size_t m_row = 0;
};

using KillConsole = test::KillAtCheckpoint;

class CatalogueDump40Test : public ::testing::Test {
protected:
    // The profile, the queued answers and the error state are global. They are cleared or pointed
    // at the scratch folder here, and TearDown puts the saved profile back.
    void SetUp() override {
        m_saved = DbIni();
        DbIni().Path = m_dir.file("DEMO.INI");
        ClearNextAnswers();
        ErrClear(true);
    }
    void TearDown() override {
        JobConsoleHook().Reset();
        ClearNextAnswers();
        DbIni() = m_saved;
    }
    std::string Ini(const std::string& key) {
        std::string value = ReadIni("EXPORT330", key, std::string(), DbIni());
        // Cuts at the first NUL; without one, find gives npos and the whole value is kept.
        return value.substr(0, value.find('\0'));
    }
    // Queues one answer only, so each call needs a file name not yet used: an existing dump raises
    // a further question.
    std::string Dump(FakeCatalogue& source, const std::string& name) {
        source.destination = m_dir.file(name);
        SetNextAnswer(mb::IdNo); // no code conversion
        DbScarica330(source);
        return test::ReadBytes(source.destination);
    }
    test::ScratchDir m_dir;
    IniProfile m_saved;
};

// Returns the block from its 01000 line through the closing form feed and line break, or an empty
// string if there is none. Lines that merely refer to the record carry other tags, such as 01005
// or 01003, and do not match.
std::string BlockOf(const std::string& file, const std::string& id) {
    std::size_t at = file.find("01000:" + id + "\r\n");
    if (at == std::string::npos) return {};
    return file.substr(at, file.find("\x0c\r\n", at) + 3 - at);
}

TEST_F(CatalogueDump40Test, BlocksWithFieldsHoldingsChildrenAndRelated) {
    FakeCatalogue source;
    std::string file = Dump(source, "FULL.TAG");
    // An asterisk stands for an empty value, and the empty publisher as main field leads with 1:
    // 10015. Each holding opens with 10000:* and its tags are raised by 2000, so 43 becomes 02043.
    // Tag 6 is composed, and COMPL2 gets no line of its own.
    EXPECT_EQ(BlockOf(file, "Lib0000001"),
              "01000:Lib0000001\r\n01001:C\r\n00007:Opera 1\r\n00008:composto Opera "
              "1\r\n10015:*\r\n00016:Milano\r\n"
              "00500:*\r\n10000:*\r\n02043:INV1\r\n02045:MAG "
              "1\r\n10000:*\r\n02043:INV2\r\n02045:MAG 2\r\n\x0c\r\n");
    std::string withChildren = BlockOf(file, "Lib0000002");
    // The father's block repeats each child's identifier, title and headings, with the heading
    // tags raised by 1000: 500 becomes 01500.
    EXPECT_NE(withChildren.find(
                  "01005:SPO0000021\r\n01006:Parte A\r\n01500:H\r\n01501:sotto\r\n01502:*\r\n"
                  "01005:SPO0000022\r\n01006:Parte B\r\n01500:*\r\n"),
              std::string::npos)
        << withChildren;
    // The child also has a block of its own, which names its father in 01003 and 01004.
    EXPECT_EQ(BlockOf(file, "SPO0000021"),
              "01000:SPO0000021\r\n01001:C\r\n00007:Parte "
              "A\r\n00500:H\r\n00501:sotto\r\n01003:Lib0000002\r\n01004:Opera 2\r\n"
              "01500:*\r\n01501:*\r\n01502:*\r\n\x0c\r\n");
    EXPECT_LT(file.find("01000:SPO0000022"), file.find("01000:Lib0000003"))
        << "children right after their father";
    EXPECT_NE(BlockOf(file, "Lib0000004").find("01007:AUT0000009\r\n01008:Vedi questo\r\n"),
              std::string::npos);
    EXPECT_EQ(BlockOf(file, "Lib0000007"), "") << "filtered out";
    EXPECT_EQ(source.purged, 1);

    FakeCatalogue without;
    without.noPosse = true;
    std::string noHoldings = Dump(without, "NOPO.TAG");
    // The setting drops the holdings groups but keeps the records themselves.
    EXPECT_EQ(noHoldings.find("10000:"), std::string::npos);
    EXPECT_NE(noHoldings.find("01000:Lib0000001"), std::string::npos);

    FakeCatalogue changes;
    changes.full = false;
    changes.deletedRows = {6};
    // A deleted record is reduced to its identifier and status D, with no field lines.
    EXPECT_EQ(BlockOf(Dump(changes, "CHNG.TAG"), "Lib0000006"),
              "01000:Lib0000006\r\n01001:D\r\n\x0c\r\n");
}

TEST_F(CatalogueDump40Test, CardTextRefersToHoldingsFatherAndChildren) {
    FakeCatalogue source;
    source.isbd = true;
    std::string file = Dump(source, "ISBD.TAG");
    auto card = [&](const std::string& id) {
        std::string block = BlockOf(file, id);
        std::size_t at = block.find("01002:");
        return at == std::string::npos ? std::string()
                                       : block.substr(at + 6, block.find("\r\n", at) - at - 6);
    };
    // The two holdings are joined by \xff before HoldingsText sees them. The brackets are empty
    // because this record has no heading.
    EXPECT_EQ(card("Lib0000001"),
              "Scheda Opera 1\x1bl[]\x1bl\x1blMateriale posseduto:\x1bl\x1bl<INV1\xffINV2>");
    EXPECT_EQ(
        card("Lib0000003"),
        "Scheda Opera 3\x1bl[500:1,501:1,502:1\xfe]\x1bl\x1blMateriale posseduto:\x1bl\x1bl<INV3>");
    // References read tag:occurrence, so the second child is 1006:2,1005:2. It has no headings and
    // therefore no group between \x07 marks. The literals are split because digits straight after
    // \x05 would be read as part of the hex escape.
    EXPECT_EQ(card("Lib0000002"), "Scheda Opera 2\x1bl[]\x1bl\x1blContiene:\x1bl\x05"
                                  "1006:1,1005:1\x05\x1bl"
                                  "\x07"
                                  "1500:1,1501:1,1502:1\x07\x1bl\x05"
                                  "1006:2,1005:2\x05");
    EXPECT_EQ(card("SPO0000021"),
              "Scheda Parte A\x1bl[500:1,501:1,502:1\xfe]\x1bl\x1blFa parte di:\x1bl\x05"
              "1004:1,1003:1\x05");
    EXPECT_NE(card("Lib0000004")
                  .find("\x1bl\x1blVedi anche:\x1bl\x05"
                        "1008:1,1007:1\x05"),
              std::string::npos);
    // With ISBD both fields of field tag 6 keep their own values.
    EXPECT_NE(BlockOf(file, "Lib0000001").find("00008:: prima\r\n00009:: seconda\r\n"),
              std::string::npos);
}

TEST_F(CatalogueDump40Test, KilledAtItsCheckpointAndResumedGivesTheSameFile) {
    FakeCatalogue reference;
    const std::string full = Dump(reference, "FULL.TAG");
    for (int stopAt : {1, 3, 6, 8}) {
        SCOPED_TRACE(stopAt);
        // Clears the mark of the previous round, so the child process starts a new dump and is not
        // asked to resume.
        WriteIni("EXPORT330", "INTERRUPTED", 0, DbIni());
        // The kill must end only a copy of the test process; the profile and the partial file stay
        // on disk for the parent to resume from.
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillConsole console;
            console.stopAtCall = stopAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            FakeCatalogue source;
            source.destination = m_dir.file("PART.TAG");
            SetNextAnswer(mb::IdNo);  // no code conversion
            SetNextAnswer(mb::IdYes); // replace the old dump
            try {
                DbScarica330(source);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        // Adds the start of a torn block, as if the run had died while writing. Resuming must
        // discard it, or the file would differ from the reference.
        test::WriteBytes(m_dir.file("PART.TAG"),
                         test::ReadBytes(m_dir.file("PART.TAG")) + "01000:Lib00");
        FakeCatalogue source;
        source.destination = m_dir.file("PART.TAG");
        SetNextAnswer(mb::IdYes); // resume
        DbScarica330(source);
        // Compared as a plain condition, so a mismatch does not print both dumps.
        EXPECT_TRUE(test::ReadBytes(m_dir.file("PART.TAG")) == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

} // namespace
} // namespace kora
