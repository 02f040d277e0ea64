// Per-form areas and their filing in DbDefinition.

#include "data/definition/Owners.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOptions.h"
#include "data/definition/KeyedCollections.h"
#include "platform/dao/Connection.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Err.h"

namespace kora {

namespace {

// Opens a table for direct record access. With LockEdits off the locking is optimistic: a record
// is locked only while its update is written, not from the start of the edit, so other forms can
// keep working on the same table.
dao::RecordsetPtr OpenServiceTable(const dao::DatabasePtr& db, const std::string& name) {
    dao::RecordsetPtr rs = db->OpenRecordset(name, dao::dbOpenTable, dao::dbSeeChanges);
    rs->SetLockEdits(false);
    WriteLog("OPENRECORDSET " + name);
    return rs;
}

} // namespace

// The steps build on each other: workspace, database inside it, then the tables. An error part way
// leaves the earlier steps open, and the destructor closes them.
void Owners::FormId(const std::string& formId) {
    m_formId = formId;
    dao::DBEngine& engine = dao::engine();
    if (formId.empty()) vb::Raise(ErrGeneral, "Owners", "Id form mancante");
    // The form id is also the workspace name, so it must be unused in the whole engine, not just
    // among the areas of this DbDefinition.
    if (!KeyMissing(engine.Workspaces(), formId))
        vb::Raise(ErrGeneral, "Owners", vb::Ansi("Id form già in uso"));
    MyWorkSpace = engine.CreateWorkspace(formId, engine.Workspaces(0)->UserName(), "");
    WriteLog("CREATEWORKSPACE " + formId);
    MyWorkSpace = engine.Workspaces(formId);
    const std::string file = Father->WorkDb()->Name();
    // The same file is opened a second time inside the new workspace. Transactions belong to a
    // workspace, so a rollback for one form leaves the work of the others alone.
    MyDb = MyWorkSpace->OpenDatabase(file, Father->Exclusive() != 0, false);
    if (Father->JobCommits()) MyDb->Conn().CommitWithoutSync();
    WriteLog("OPENDATABASE " + file);
    // TbExport, TbAutoincr and TbBudget stay null when their condition is not met, so code using
    // them has to test them first.
    if (DbOptions().Export330) {
        TbExport = OpenServiceTable(MyDb, "TBEXPORT");
    }
    if (MyDb->TableDefs().Find("AUTOINCR")) TbAutoincr = OpenServiceTable(MyDb, "AUTOINCR");
    if (!Father->BudgetName().empty()) TbBudget = OpenServiceTable(MyDb, Father->BudgetName());
    engine.Idle(1);
}

Owners::~Owners() {
    ErrLockGuard quiet;
    // An exception leaving a destructor would end the program, so errors stop here.
    try {
        Father = nullptr;
        // Half-done work of a window is not committed: it is rolled back,
        // and the log says so even while it is off.
        if (MyWorkSpace && MyWorkSpace->IsOpen() && MyWorkSpace->TransactionDepth() > 0) {
            // One Rollback undoes one level, so nested transactions need as many calls as they are
            // deep. The depth is asked of the workspace, not taken from FlagTrans.
            while (MyWorkSpace->TransactionDepth() > 0)
                MyWorkSpace->Rollback();
            WriteLog("CLOSEWORKSPACE ROLLBACK " + m_formId + ": transazione pendente annullata",
                     true);
        }
        // The shared current database and workspace are reset only if they are this area's own;
        // those of another form stay in place.
        if (MyDb && CurrentDatabase() == MyDb) CurrentDatabase().reset();
        if (MyWorkSpace && CurrentWorkspace() == MyWorkSpace) CurrentWorkspace().reset();
        CloseRs(TbExport);
        CloseRs(TbAutoincr);
        CloseRs(TbBudget);
        if (MyWorkSpace) {
            // Works on a copy, since closing a database changes the collection being walked.
            std::vector<dao::DatabasePtr> open(MyWorkSpace->Databases().begin(),
                                               MyWorkSpace->Databases().end());
            // One open database is the area's own; two or more mean that other code left one open
            // here.
            if (open.size() >= 2)
                WriteLog("CLOSEWORKSPACE DATABASES " + std::to_string(open.size()), true);
            for (dao::DatabasePtr db : open) {
                // Drops the member's reference first; the loop variable keeps the database alive
                // until CloseDb.
                if (db == MyDb) MyDb.reset();
                std::vector<dao::RecordsetPtr> sets = db->Recordsets();
                if (!sets.empty()) {
                    WriteLog("CLOSEWORKSPACE RECORDSETS " + std::to_string(sets.size()), true);
                    for (dao::RecordsetPtr rs : sets) {
                        WriteLog("CLOSEWORKSPACE RECORDSET " + rs->Name(), true);
                        CloseRs(rs);
                    }
                }
                CloseDb(db);
            }
            MyDb.reset();
            WriteLog("CLOSEWORKSPACE " + MyWorkSpace->Name());
            MyWorkSpace->Close();
            MyWorkSpace.reset();
        }
        dao::engine().Idle(1);
    } catch (...) {
    }
    vb::Err().Clear();
}

// Slot 0 remains as a filler, so UnkCount is 0 afterwards.
void Owners::Clear() {
    m_unk.assign(1, 0);
    m_flag.assign(1, std::string());
}

std::int32_t Owners::Unk(std::int16_t index) const {
    if (index < 0 || index >= static_cast<int>(m_unk.size())) vb::Raise(9, "Owners");
    return m_unk[static_cast<std::size_t>(index)];
}

// Writing index 3 to an empty list makes four slots, with 1 and 2 set to 0, and UnkCount becomes
// 3. The flag list does not grow with it, so reading flag(3) raises error 9 until it is written.
void Owners::Unk(std::int16_t index, std::int32_t value) {
    if (index < 0) vb::Raise(9, "Owners");
    if (index == 0) {
        Clear();
        return;
    }
    if (index >= static_cast<int>(m_unk.size()))
        m_unk.resize(static_cast<std::size_t>(index) + 1, 0);
    m_unk[static_cast<std::size_t>(index)] = value;
}

std::string Owners::flag(std::int16_t index) const {
    if (index < 0 || index >= static_cast<int>(m_flag.size())) vb::Raise(9, "Owners");
    return m_flag[static_cast<std::size_t>(index)];
}

void Owners::flag(std::int16_t index, const std::string& value) {
    if (index < 0) vb::Raise(9, "Owners");
    if (index == 0) {
        Clear();
        return;
    }
    if (index >= static_cast<int>(m_flag.size()))
        m_flag.resize(static_cast<std::size_t>(index) + 1);
    m_flag[static_cast<std::size_t>(index)] = value;
}

void DbDefinition::InitForm(const std::string& formId) {
    if (formId.empty() || m_areas.Contains(formId)) return;
    try {
        auto area = std::make_shared<Owners>();
        // Must be set before FormId, which reads the database name and the open mode through it.
        area->Father = this;
        try {
            area->FormId(formId);
        } catch (...) {
            // The error is copied out first, because destroying the area clears Err.
            vb::Err().CaptureCurrent();
            vb::Error failure = vb::Err().ToError();
            area.reset();
            throw failure;
        }
        // Filed only after it opened completely, so Area never hands out a half-opened one.
        Collection_Add(m_areas, area, formId);
    } catch (...) {
        ErrSaveCurrent("InitForm");
        {
            ErrLockGuard quiet;
            // FormTerminate empties its argument, so it gets a copy. It does nothing if the area
            // was not filed yet.
            std::string id = formId;
            try {
                FormTerminate(id);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

// Removing the entry runs the Owners destructor unless someone else still holds the area. The
// caller's id is emptied only when an area was found.
void DbDefinition::FormTerminate(std::string& formId) {
    if (formId.empty() || !m_areas.Contains(formId)) return;
    m_areas.Remove(vb::Variant(formId));
    formId.clear();
}

std::shared_ptr<Owners> DbDefinition::Area(const std::string& formId) const {
    const std::shared_ptr<Owners>* area = m_areas.Find(formId);
    return area ? *area : nullptr;
}

} // namespace kora
