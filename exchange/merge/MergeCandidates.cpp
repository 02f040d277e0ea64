/*
 * Builds and fills the store of merge candidates, in tables whose columns are cloned from the
 * catalogue's own definitions. Open has to succeed before rows are counted, cleared, looked up or
 * stored, because those methods use m_db without testing it. For a candidate with holdings,
 * SetHoldings comes first and Store then writes the row and its holdings under one transaction.
 * Open passes its errors on to the caller, whereas Store shows them and answers false.
 */
#include "exchange/merge/MergeCandidates.h"

#include <filesystem>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/RecordsetHolder.h"
#include "common/TransactionGuard.h"
#include "data/definition/FieldValues.h"
#include "platform/dao/DBEngine.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

namespace kora {

namespace {

constexpr const char* CandidateLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Compares without regard to case, as Jet does with table names; an exact comparison could miss a
// table and make Open create it a second time.
bool HasTable(const dao::DatabasePtr& db, const std::string& name) {
    for (const dao::TableDefPtr& t : db->TableDefs())
        if (vb::UCase(t->Name()) == vb::UCase(name)) return true;
    return false;
}

} // namespace

MergeCandidateDb::MergeCandidateDb(std::string folder, dao::TableDefPtr mainTable,
                                   dao::TableDefPtr holdingsTable)
    : m_folder(std::move(folder)), m_mainTable(std::move(mainTable)),
      m_holdingsTable(std::move(holdingsTable)) {
    // A main table BOOKS gives BOOKS_MAIN. mainTable must not be null, while a null holdings table
    // leaves m_holdingsName empty, which is what Clear and Store test.
    m_mainName = m_mainTable->Name() + "_MAIN";
    if (m_holdingsTable) m_holdingsName = m_holdingsTable->Name() + "_MAIN";
}

MergeCandidateDb::~MergeCandidateDb() {
    // A destructor must not let an exception out, so an error while closing is dropped here.
    IgnoreErrors([&] { Close(); });
}

void MergeCandidateDb::Open() {
    dao::WorkspacePtr ws = dao::engine().Workspaces(0);
    const std::string path = Path();
    m_created = false;
    if (!std::filesystem::exists(win::NativePath(path))) {
        ShowWaitMessage("Creating " + path);
        dao::DatabasePtr made = ws->CreateDatabase(path, CandidateLocale);
        // CreateDatabase returns the database open; it is closed so that the exclusive open below
        // does not collide with it.
        made->Close();
        m_created = true;
    }
    try {
        m_db = ws->OpenDatabase(path, true, false);
        if (!HasTable(m_db, m_mainName)) MakeTable(m_mainTable, m_mainName, true);
        if (m_holdingsTable && !HasTable(m_db, m_holdingsName))
            MakeTable(m_holdingsTable, m_holdingsName, false);
        ShowWaitMessage();
    } catch (...) {
        // Saved before the cleanup, whose own errors are ignored, so that ErrRaise reports what
        // really stopped the opening.
        ErrSaveCurrent(std::string("MergeCandidates"));
        ShowWaitMessage();
        // Windows does not delete a file that is still open, so the close comes before the
        // removal.
        IgnoreErrors([&] { Close(); });
        if (m_created) IgnoreErrors([&] { std::filesystem::remove(win::NativePath(path)); });
        ErrRaise();
    }
}

void MergeCandidateDb::MakeTable(const dao::TableDefPtr& from, const std::string& name,
                                 bool numbered) {
    ShowWaitMessage("Creating " + name);
    dao::TableDefPtr def = m_db->CreateTableDef(name);
    // Name, type, size and attributes are taken over, but none of the source table's indexes.
    for (const dao::FieldPtr& f : from->Fields()) {
        dao::FieldPtr copy = def->CreateField(f->Name(), f->Type(), f->Size());
        // Rows keep the values they were found with: nothing is numbered here.
        copy->SetAttributes(f->Attributes() & ~dao::dbAutoIncrField);
        def->Fields().Append(copy);
    }
    if (numbered) {
        dao::FieldPtr row = def->CreateField("MYUNK", dao::dbLong);
        row->SetAttributes(row->Attributes() | dao::dbAutoIncrField);
        def->Fields().Append(row);
        // Not unique despite its name: several archive records may be candidates for one catalogue
        // record and then share its UNK. HasCandidates selects on this column.
        dao::IndexPtr index = def->CreateIndex("PRIMARY");
        index->Fields().Append(index->CreateField("UNK"));
        index->SetUnique(false);
        def->Indexes().Append(index);
    }
    // Until this append the definition exists in memory alone, so fields and index have to be
    // complete by now.
    m_db->TableDefs().Append(def);
}

// Does nothing when no database is open, so Open's cleanup and the destructor can call it in
// whatever state they find.
void MergeCandidateDb::Close() {
    if (m_db) m_db->Close();
    m_db.reset();
}

long MergeCandidateDb::RowCount() {
    RecordsetHolder rs(
        m_db->OpenRecordset("SELECT COUNT(*) AS N FROM [" + m_mainName + "]", dao::dbOpenSnapshot));
    return static_cast<long>(vb::CLng(rs->Value("N")));
}

void MergeCandidateDb::Clear() {
    m_db->Execute("DELETE FROM [" + m_mainName + "]");
    if (!m_holdingsName.empty()) m_db->Execute("DELETE FROM [" + m_holdingsName + "]");
}

bool MergeCandidateDb::HasCandidates(std::int32_t unk) {
    RecordsetHolder rs(
        m_db->OpenRecordset("SELECT UNK FROM [" + m_mainName + "] WHERE UNK=" + std::to_string(unk),
                            dao::dbOpenSnapshot));
    return !rs->Eof();
}

// Pairs fields and columns by name, ignoring case. A field without a column is skipped, and a
// column without a field keeps what AddNew gave it. Counter columns such as MYUNK are left to the
// engine.
void MergeCandidateDb::CopyRow(const dao::RecordsetPtr& rs, MaskCollection& fields) {
    for (const MaskFieldRef& f : fields) {
        if (!f) continue;
        dao::FieldPtr column;
        for (const dao::FieldPtr& c : rs->Fields())
            if (vb::UCase(c->Name()) == vb::UCase(f->Fieldname)) column = c;
        if (!column || !column->DataUpdatable() ||
            (column->Attributes() & dao::dbAutoIncrField) != 0)
            continue;
        SetFieldValue(column, f->FieldValue);
    }
}

bool MergeCandidateDb::Store(std::int32_t unk, std::int32_t, MaskCollection& archiveFields) {
    try {
        // Declared first and so destroyed last: when an exception leaves the block, the recordset
        // holders go before the guard does.
        TransactionGuard trans(dao::engine().Workspaces(0));
        RecordsetHolder rows(m_db->OpenRecordset(m_mainName, dao::dbOpenTable));
        rows->AddNew();
        CopyRow(rows.Get(), archiveFields);
        // Set after CopyRow, because the archive record may bring an UNK of its own, which the
        // catalogue's number has to replace.
        rows->SetValue("UNK", vb::Variant(unk));
        rows->Update();
        // After Update, DAO does not stand on the added row; the bookmark moves there so that the
        // MYUNK just assigned can be read.
        rows->SetBookmark(rows->LastModified());
        const vb::Variant myUnk = rows->Value("MYUNK");
        if (!m_holdingsName.empty() && !m_holdings.empty()) {
            RecordsetHolder holdings(m_db->OpenRecordset(m_holdingsName, dao::dbOpenTable));
            // m_holdings is not emptied afterwards: another Store without a new SetHoldings writes
            // the same holdings again.
            for (const std::shared_ptr<MaskCollection>& h : m_holdings) {
                holdings->AddNew();
                CopyRow(holdings.Get(), *h);
                // Linked by MYUNK and not by unk: if record 500 has candidate rows 7 and 8, their
                // holdings carry 7 and 8 and stay apart.
                holdings->SetValue("UNKLNK", myUnk);
                for (const dao::FieldPtr& c : holdings->Fields())
                    if (vb::UCase(c->Name()) == "TABLELNK")
                        holdings->SetValue("TABLELNK", vb::Variant(m_mainName));
                holdings->Update();
            }
        }
        trans.Commit();
        return true;
    } catch (...) {
        ErrSaveCurrent(std::string("RecordStore"));
        ShowError(true);
        return false;
    }
}

} // namespace kora
