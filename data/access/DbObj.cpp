// DbObj: construction, opening, the active set, the hand-out of engine
// objects and the ordered shutdown.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/Paths.h"
#include "common/TextUtilities.h"
#include "data/access/RecordServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/SwitchStrings.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <filesystem>

namespace kora {

namespace {

// Instances with a database open: shutting one down must not close the
// workspaces of another.
std::vector<DbObj*>& OpenInstances() {
    // A function-local static is built on first use, so the list exists however early an instance
    // opens. It holds plain pointers and owns nothing: OpenDatabase adds an instance and ShutDown
    // must take it out before the object dies.
    static std::vector<DbObj*> open;
    return open;
}

// Returned by reference, so the same function serves to read, set and clear the slot.
DbObj*& CurrentSlot() {
    static DbObj* current = nullptr;
    return current;
}

} // namespace

DbObj* MainDb() {
    // The first-object slot is typed for the definition half; the cast gives null when the slot is
    // empty or holds something other than a DbObj.
    return dynamic_cast<DbObj*>(FirstDbObj());
}

DbObj* CurrentDbObj() {
    return CurrentSlot() ? CurrentSlot() : MainDb();
}

void SetCurrentDbObj(DbObj* db) {
    CurrentSlot() = db;
}

dao::RecordsetPtr& SharedRs() {
    return CurrentRecordset();
}
dao::DatabasePtr& SharedDb() {
    return CurrentDatabase();
}
dao::WorkspacePtr& SharedWs() {
    return CurrentWorkspace();
}

AcquisitionFieldNames& AcquiFields() {
    static AcquisitionFieldNames names;
    return names;
}

DbObj::DbObj() {
    // This text id also goes into the name of the scratch database, and Owner turns it back into a
    // number.
    m_myId = std::to_string(UniqueTick());
}

DbObj::~DbObj() {
    // Inside a destructor a virtual call stops at this class, so this is DbObj's own ShutDown,
    // which then calls the base version itself. After an explicit shutdown it normally returns at
    // once.
    ShutDown();
    // Without this CurrentDbObj would hand out a dangling pointer; once cleared it falls back to
    // MainDb.
    if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

RecordServices& DbObj::Services() const {
    return RecordServicesInUse();
}

std::int16_t DbObj::RetrySeconds() const {
    const std::int16_t seconds = DbOptions().RetrySeconds;
    // Zero or a negative option counts as not set: 0 gives 3, while 10 stays 10.
    return seconds > 0 ? seconds : 3;
}

void DbObj::OpenDatabase(const std::string& dbName, bool exclusive, bool readOnly,
                         std::optional<bool> unique) {
    try {
        if (m_workDb) vb::Raise(ErrGeneral, "OpenDataBase", dbName + " gia aperto");
        // An instance serves for one opening only: after ShutDown it refuses another, and a new
        // object is needed.
        if (m_shutDown)
            vb::Raise(ErrGeneral, "OpenDataBase", vb::Ansi("Oggetto database già chiuso"));
        if (unique) m_singleDb = *unique;
        // Must be read before the base class opens the file, because a successful open may put
        // this instance in the first-object slot and the test would then always fail.
        const bool wasFirst = FirstDbObj() == nullptr;
        // The definition half opens the file, loads the definitions, runs
        // InitLock and drops the temporary queries of a former run.
        DbDefinition::OpenDataBase(dbName, exclusive, readOnly);
        m_isMainDb = wasFirst && FirstDbObj() == this;
        // Reached only when the open succeeded, so a failed instance never counts as open when
        // another one decides about closing workspaces.
        OpenInstances().push_back(this);
        // A setting of the database: how old a lock entry may be before it
        // counts as left behind by a station that stopped.
        const std::string hours = DatabaseOption(General(), "/LOCKHOURS=").Text;
        // An empty option keeps the value already in m_lockHours; a text of "0" is not empty and
        // does set 0, which turns the age limit off.
        if (!hours.empty()) m_lockHours = vb::Val(hours);
    } catch (...) {
        ErrSaveCurrent("OpenDataBase");
        ErrRaise();
    }
}

void DbObj::SyncJobInstances() {
    for (DbObj* db : OpenInstances())
        if (db->JobCommits()) db->SyncToDisk();
}

std::int32_t DbObj::Owner() const {
    // Goes through the unsigned type so that ids above 2147483647 wrap instead of overflowing the
    // conversion from floating point: "3000000000" becomes -1294967296. Owner numbers can
    // therefore be negative.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(vb::Val(m_myId)));
}

std::string DbObj::FormId(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    if (!set) vb::Raise(5, "FormId");
    return static_cast<const Recs&>(*set).FormId;
}

std::shared_ptr<Recs> DbObj::Set(const std::string& workSet) const {
    return std::static_pointer_cast<Recs>(FindSet(workSet));
}

// Caches what the other members need from the set and its form area, so they can work without
// looking either up again. The cache is filled only here; a later change to the set's recordset or
// area is not seen until the set is activated again.
void DbObj::LetActiveSet(const std::string& workSet) {
    try {
        m_activeSet = workSet;
        m_activeRecs = nullptr;
        if (workSet.empty()) return;
        Recs& set = static_cast<Recs&>(SetOf(workSet));
        // A borrowed pointer: the set belongs to m_sets, so it must be nulled before that set is
        // destroyed, as ShutDown does.
        m_activeRecs = &set;
        m_activeRs = set.Rs;
        m_activeWorkingSet = set.WorkingSet;
        std::shared_ptr<Owners> area = Area(set.FormId);
        // A missing area is no error at this point; the pointers become null and AreaDb raises
        // 3265 once the database is really needed.
        m_activeDb = area ? area->MyDb : nullptr;
        m_activeTbExport = area ? area->TbExport : nullptr;
        m_activeTbAutoincr = area ? area->TbAutoincr : nullptr;
        m_activeTbBudget = area ? area->TbBudget : nullptr;
        m_isAcquisti = TbGeneral(workSet, "ACQUISTI", set.SetName).Flag != 0;
        m_isLibri = TbGeneral(workSet, "LIBRI", set.SetName).Flag != 0;
        m_isUtenti = TbGeneral(workSet, "UTENTI", set.SetName).Flag != 0;
        m_isPosse = TbGeneral(workSet, "ISPOSSE", set.SetName).Flag != 0;
    } catch (...) {
        m_activeSet.clear();
        m_activeRecs = nullptr;
        ErrSaveCurrent("LetActiveSet");
        ErrRaise();
        // With the error routines silenced ErrRaise returns, but the caller
        // must not go on to work on a set that is not there: the error still
        // ends it, and its own handler keeps quiet about it.
        throw;
    }
}

const dao::DatabasePtr& DbObj::AreaDb(const char* source) const {
    if (!m_activeDb)
        vb::Raise(3265, source,
                  "Area del form mancante: " +
                      (m_activeRecs ? m_activeRecs->FormId : std::string()));
    return m_activeDb;
}

dao::RecordsetPtr DbObj::EditedRecordset() const {
    return m_activeWorkingSet ? m_activeWorkingSet : m_activeRs;
}

void DbObj::GetDb(const std::string& workSet) {
    if (workSet.empty()) return;
    try {
        // Activation is skipped when the handle is already the active one, so repeated calls on
        // one set cost only a string comparison.
        if (workSet != m_activeSet) LetActiveSet(workSet);
        SharedDb() = m_activeDb;
    } catch (...) {
        ErrSaveCurrent("GetDb");
        ErrRaise();
    }
}

dao::RecordsetPtr DbObj::GetRs(const std::string& workSet) {
    if (workSet.empty()) return nullptr;
    try {
        // An unknown handle yields null here, before LetActiveSet could raise an error for it.
        if (!FindSet(workSet)) return nullptr;
        if (workSet != m_activeSet) LetActiveSet(workSet);
        SharedRs() = m_activeRs;
        return m_activeRs;
    } catch (...) {
        ErrSaveCurrent("GetRs");
        ErrRaise();
    }
    // Reached after an error when ErrRaise returns because the error routines are silenced.
    return nullptr;
}

void DbObj::GetWs(const std::string& workSet) {
    if (workSet.empty()) return;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        // m_activeRecs cannot be null here: the handle is not empty, and a failed LetActiveSet
        // throws even when errors are silenced.
        std::shared_ptr<Owners> area = Area(m_activeRecs->FormId);
        SharedWs() = area ? area->MyWorkSpace : nullptr;
    } catch (...) {
        ErrSaveCurrent("GetWs");
        ErrRaise();
    }
}

const dao::DatabasePtr& DbObj::AppDbOpen() {
    // An open scratch database is reused; one that was closed meanwhile is replaced by a new file.
    if (m_appDb && m_appDb->IsOpen()) return m_appDb;
    try {
        // Made with exclusive creation, so no other user can plant the file.
        std::filesystem::path folder = TempFolder();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate =
                folder / ("SEL" + m_myId + "_" + std::to_string(UniqueTick()) + ".MDB");
            std::error_code ec;
            // A taken name costs one attempt and the next tick gives another. An error from
            // CreateDatabase is not retried: it leaves the loop for the handler below.
            if (std::filesystem::exists(candidate, ec)) continue;
            m_appDb = dao::engine().Workspaces(0)->CreateDatabase(candidate.string(),
                                                                  dao::dbLangGeneral, 0);
            m_appDbPath = candidate.string();
            break;
        }
        if (!m_appDb) vb::Raise(ErrGeneral, "AppDb", "Impossibile creare il database di lavoro");
    } catch (...) {
        ErrSaveCurrent("AppDb");
        ErrRaise();
    }
    return m_appDb;
}

void DbObj::ShutDown() {
    // Returns early only when the database is gone too; if it is still open after a first run, the
    // steps are run again.
    if (m_shutDown && !m_workDb) return;
    ErrLockGuard quiet;
    // Each step runs in its own wrapper, so a failure in one does not keep the later ones from
    // running.
    auto ignore = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    ignore([&] {
        // Needs the open database, as does the lock removal further down, so both come before the
        // base class closes it.
        if (m_workDb) InitId(true);
    });
    // These references are dropped first, so that they do not keep recordsets or the database
    // alive while sets and areas are torn down.
    m_activeTbExport.reset();
    m_activeTbAutoincr.reset();
    m_activeTbBudget.reset();
    m_activeRs.reset();
    m_activeWorkingSet.reset();
    m_activeDb.reset();
    SharedRs().reset();
    SharedDb().reset();
    SharedWs().reset();
    ignore([&] {
        if (!m_sets.empty()) {
            WriteLog("DB SHUTDOWN : RECORDSETS OPEN=" + std::to_string(m_sets.size()), true);
            for (auto& [handle, set] : m_sets) {
                // Caught per set, so that one whose recordset is missing or broken does not cut
                // the list short.
                try {
                    WriteLog("DB SHUTDOWN : RECORDSET " + set->Rs->Name(), true);
                } catch (const vb::Error& e) {
                    WriteLog("DB SHUTDOWN : ERROR " + std::to_string(e.Number()) + " - " +
                                 e.Description(),
                             true);
                } catch (...) {
                }
            }
        }
    });
    ignore([&] {
        if (m_areas.Count() > 0)
            WriteLog("DB SHUTDOWN : WORKSPACE OPEN=" + std::to_string(m_areas.Count()), true);
    });
    ignore([&] {
        if (m_workDb && RecFreeLock({}, 0, true))
            WriteLog("DB SHUTDOWN : SOME LOCKS REMOVED", true);
    });
    m_activeSet.clear();
    m_activeRecs = nullptr;
    m_kSets.clear();
    ignore([&] {
        // Sets go before their areas: each set closes what it opened.
        while (!m_sets.empty())
            m_sets.erase(m_sets.begin());
    });
    ignore([&] { ClearCollection(m_areas); });
    m_autoincrLocks.clear();
    m_budgetLocks.clear();
    ignore([&] {
        if (!m_appDb) return;
        std::vector<dao::RecordsetPtr> open = m_appDb->Recordsets();
        if (!open.empty()) {
            WriteLog("APPDB RECORDSETS " + std::to_string(open.size()), true);
            for (dao::RecordsetPtr rs : open) {
                WriteLog("APPDB RECORDSET " + rs->Name(), true);
                CloseRs(rs);
            }
        }
        CloseDb(m_appDb);
        // The last reference goes before the file is deleted, since Windows does not normally
        // remove a file that is still open. The error code form of remove keeps a failed deletion
        // from throwing.
        m_appDb.reset();
        std::error_code ec;
        std::filesystem::remove(m_appDbPath, ec);
        m_appDbPath.clear();
    });
    // The definition half closes the database, commits or rolls back what is
    // left on the default workspace and gives the first-object slot back.
    DbDefinition::ShutDown();
    // Must come before the test below, where an empty list means that no other instance is still
    // open.
    std::erase(OpenInstances(), this);
    ignore([&] {
        dao::DBEngine& engine = dao::engine();
        if (m_singleDb && OpenInstances().empty() && engine.Workspaces().Count() > 1) {
            WriteLog("SHUTDOWN WORKSPACES " + std::to_string(engine.Workspaces().Count()), true);
            // Works on a copy because closing a workspace takes it out of the engine's collection,
            // which would upset a loop over the collection itself.
            std::vector<dao::WorkspacePtr> all(engine.Workspaces().begin(),
                                               engine.Workspaces().end());
            // Starts at 1 because workspace 0 is the engine's default one and stays open.
            for (std::size_t i = 1; i < all.size(); ++i)
                all[i]->Close();
        }
    });
    m_isMainDb = false;
    m_shutDown = true;
    // Wipes what the swallowed failures may have left in the global error object, so the caller
    // does not take it for an error of its own.
    vb::Err().Clear();
}

} // namespace kora
