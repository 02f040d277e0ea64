// Opening a database: the file, its lock files, and what InitDb learns from
// the database and the side files beside it.

#include "data/definition/DbOpen.h"
#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOptions.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/Owners.h"
#include "data/definition/StationStore.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Connection.h"
#include "platform/dao/ServerConnect.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kora {

namespace {

// Side files are looked up as Windows would: letter case ignored.
std::string ExistingFile(const std::string& path) {
    std::string resolved = win::ResolvePathNoCase(path);
    // With an error code the file test does not throw; a missing path or a directory gives an
    // empty string, which callers read as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(resolved, ec) ? resolved : std::string();
}

// Empty entries are dropped, so a doubled or trailing tab adds no name: "A\t\tB\t" gives A and B.
std::vector<std::string> TabList(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& n : vb::Split(text, "\t"))
        if (!n.empty()) names.push_back(n);
    return names;
}

std::int16_t ToInt16(const std::string& text) {
    double v = vb::Val(text);
    // The range is checked before the cast, since converting an out-of-range double is undefined.
    // "40000" gives 0, which InitDb then replaces with its default.
    if (v > 32767 || v < -32768) return 0;
    return static_cast<std::int16_t>(v);
}

// Accepts either literal text or a character code: "CHR(9)" leaves "9)" for Val, which reads 9 and
// so yields a tab. Codes outside 0 to 255 do not fit one byte and raise error 5.
std::string Separator(const std::string& value, const std::string& fallback) {
    if (value.empty()) return fallback;
    if (value.rfind("CHR(", 0) == 0) {
        double code = vb::Val(value.substr(4));
        if (code < 0 || code > 255) vb::Raise(5, "InitDb");
        return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
    }
    return value;
}

} // namespace

// One part of a mask list: "[...]" with an optional "$$" lookup, or a word
// through GetValue.
static std::string ResolveMaskPart(DbDefinition& db, const std::string& part) {
    // Bracketed text is looked up just when it holds a dot: "[ABC]99" gives "ABC99", while
    // "[T.F]99" gives field F of table T followed by "99".
    if (!part.empty() && part[0] == '[') {
        auto close = part.find(']');
        // An unclosed bracket resolves to nothing, and ResolveMaskList leaves such a part out of
        // the list.
        if (close == std::string::npos) return {};
        std::string inside = part.substr(1, close - 1);
        if (inside.find('.') != std::string::npos) inside = db.GetValue("$$" + inside).ToString();
        return inside + part.substr(close + 1);
    }
    auto blank = part.find(' ');
    // Only the word before the first blank is looked up; the blank and what follows are kept as
    // written.
    if (blank != std::string::npos)
        return db.GetValue(part.substr(0, blank)).ToString() + part.substr(blank);
    return db.GetValue(part).ToString();
}

// Resolves the main mask before the first '#' and the comma-separated list after it. The result
// has a '#' even if the input had none: "X#A,,B" gives "X#A,B" and "X" gives "X#".
static std::string ResolveMaskList(DbDefinition& db, const std::string& value,
                                   std::string* listPart = nullptr) {
    std::string main = value;
    std::string list;
    auto hash = value.find('#');
    if (hash != std::string::npos) {
        main = value.substr(0, hash);
        list = value.substr(hash + 1);
    }
    std::string resolvedList;
    if (hash != std::string::npos) {
        for (const std::string& part : vb::Split(list, ",")) {
            std::string r = ResolveMaskPart(db, part);
            if (r.empty()) continue;
            resolvedList += (resolvedList.empty() ? "" : ",") + r;
        }
    }
    // Hands the list out separately so that the caller can tell whether it came out empty.
    if (listPart) *listPart = resolvedList;
    return ResolveMaskPart(db, main) + "#" + resolvedList;
}

// Reads the server connection from the INI beside the database and registers it with the engine
// under the database path. An empty result means no server is configured; in that case a
// connection registered earlier for the path is overwritten with the empty one.
std::string CatalogueServerConnect(const std::string& dbPath) {
    if (dbPath.empty()) return {};
    IniProfile ini;
    ini.Path = PathNoExt(dbPath) + ".INI";
    std::error_code ec;
    std::string connect;
    if (std::filesystem::exists(win::NativePath(ini.Path), ec))
        connect = ReadIni("SERVER", "CONNECT", "", ini);
    // Text that is not a server connection is treated as if none were given.
    if (!dao::pg::IsServerConnect(connect)) connect.clear();
    // A password an administrator typed in clear is kept enciphered from the
    // first open on; a file that cannot be written is no reason not to open.
    if (!connect.empty()) {
        const std::string kept = dao::pg::WithProtectedPassword(connect);
        // The INI is rewritten just when protection changed the text, and connect takes the new
        // form after the write has succeeded.
        if (kept != connect) {
            try {
                WriteIni("SERVER", "CONNECT", kept, ini);
                connect = kept;
            } catch (...) {
                vb::Err().Clear();
                WriteLog("PASSWORD DEL SERVER IN CHIARO: " + ini.Path + " non scrivibile");
            }
        }
    }
    // Every later open of the path in this program (form areas, the loan
    // engine, the maintenance jobs) reaches the same server.
    if (!connect.empty() || !dao::engine().ServerCatalogue(dbPath).empty())
        dao::engine().SetServerCatalogue(dbPath, connect);
    return connect;
}

void DbDefinition::OpenDataBase(const std::string& dbName, bool exclusive, bool readOnly,
                                bool unique) {
    (void)unique;
    try {
        // One object holds one database at a time; ShutDown resets m_workDb and so makes another
        // open possible.
        if (m_workDb) vb::Raise(ErrGeneral, "OpenDataBase", m_workDb->Name() + " gia aperto");
        dao::engine().SetIniPath(PathNoExt(dbName) + ".INI");
        // The first object to open takes the shared slot. The flag records that, so ShutDown gives
        // the slot up for this object alone.
        if (!FirstDbObj()) {
            SetFirstDbObj(this);
            m_tookFirstSlot = true;
        }
        m_exclusive = exclusive ? -1 : 0;
        // Must run before OpenDatabase, so that the engine already knows the server for this path.
        CatalogueServerConnect(dbName);
        m_workDb = dao::engine().Workspaces(0)->OpenDatabase(dbName, exclusive, readOnly);
        if (m_jobCommits) m_workDb->Conn().CommitWithoutSync();
        SetDbPath(m_workDb->Name());
        WriteLog("OPENDATABASE " + m_workDb->Name());
        // InitDb and InitLock both work through m_workDb, so they follow the open.
        InitDb();
        InitLock();
        const std::string prefix = vb::UCase("MYQUERYDEF" + m_myId + "_");
        // Names are gathered first and deleted afterwards, because deleting inside the loop would
        // change the collection being walked.
        std::vector<std::string> leftovers;
        for (const dao::QueryDefPtr& q : m_workDb->QueryDefs())
            if (vb::UCase(q->Name()).rfind(prefix, 0) == 0) leftovers.push_back(q->Name());
        for (const std::string& name : leftovers)
            m_workDb->QueryDefs().Delete(name);
    } catch (...) {
        ErrSaveCurrent("OpenDataBase");
        ErrRaise();
    }
}

StationStore& DbDefinition::Station() {
    // The store is rebuilt when it belongs to another database than the one now open.
    if (!m_station || m_station->Of() != m_workDb.get()) m_station = StationStore::For(m_workDb);
    return *m_station;
}

void DbDefinition::InitLock(bool create) {
    try {
        // A missing user table forces creation; an existing one is left alone unless the caller
        // asked for a reset.
        if (!m_workDb->TableDefs().Find("@IDUSERS")) create = true;
        if (!create) return;
        // An empty cause means success. The locks are reset before the old table is dropped, so a
        // failure here leaves that table in place.
        if (const std::string cause = Station().ResetLocks(); !cause.empty())
            vb::Raise(ErrGeneral, "InitLock", "Impossibile inizializzare i Lock: " + cause);
        if (m_workDb->TableDefs().Find("@IDUSERS")) m_workDb->TableDefs().Delete("@IDUSERS");
        dao::TableDefPtr users = m_workDb->CreateTableDef("@IDUSERS");
        users->Fields().Append(users->CreateField("UNK", dao::dbLong));
        dao::IndexPtr primary = users->CreateIndex("PRIMARY");
        primary->Fields().Append(primary->CreateField("UNK"));
        primary->SetPrimary(true);
        primary->SetUnique(true);
        users->Indexes().Append(primary);
        // The table is appended last, once its field and unique primary index are complete.
        m_workDb->TableDefs().Append(users);
    } catch (...) {
        ErrSaveCurrent("InitLock");
        ErrRaise();
    }
}

void DbDefinition::SyncToDisk() {
    // The form areas' connections share the work file's log, the work
    // database's included; each is synced, being cheap once the first did.
    for (std::int32_t i = 1; i <= m_areas.Count(); ++i) {
        // The collection counts from 1, and areas without a database are skipped.
        const std::shared_ptr<Owners>& area = m_areas.Item(vb::Variant(i));
        if (area && area->MyDb) area->MyDb->Conn().Sync();
    }
    if (m_workDb) m_workDb->Conn().Sync();
}

// Closes things in order of dependence: recordsets, areas, pending transactions, main tables, then
// the database itself. Each stage has its own IgnoreErrors, so trouble in one does not keep the
// later ones from running.
void DbDefinition::ShutDown() {
    ErrLockGuard quiet;
    // A job's end: its work is on the disk before the files close.
    if (m_jobCommits) IgnoreErrors([&] { SyncToDisk(); });
    IgnoreErrors([&] {
        if (!m_sets.empty()) {
            WriteLog("DB SHUTDOWN : RECORDSETS OPEN=" + std::to_string(m_sets.size()));
            for (auto& [handle, set] : m_sets) {
                WriteLog("DB SHUTDOWN : RECORDSET " + (set ? set->SetName : handle));
                if (set) CloseRs(set->Rs);
            }
            m_sets.clear();
        }
    });
    IgnoreErrors([&] {
        if (m_areas.Count() > 0)
            WriteLog("DB SHUTDOWN : WORKSPACE OPEN=" + std::to_string(m_areas.Count()));
        ClearCollection(m_areas);
    });
    IgnoreErrors([&] {
        // Work left pending is rolled back, not committed half-done.
        dao::WorkspacePtr ws = dao::engine().Workspaces(0);
        // Transactions can be nested, so one rollback may not be enough: a depth of 2 takes two
        // passes.
        while (ws->TransactionDepth() > 0) {
            ws->Rollback();
            WriteLog("WORKSPACES ZERO: Transazione pendente annullata", true);
        }
    });
    IgnoreErrors([&] {
        for (const StringsRef& holder : m_mainTables)
            if (holder) CloseRs(holder->Rs);
        ClearCollection(m_mainTables);
        ClearCollection(m_workTables);
    });
    // The store was made from m_workDb, so it is let go before that database closes.
    m_station.reset();
    IgnoreErrors([&] { CloseDb(m_workDb); });
    // Stands outside the guarded step so that the pointer is dropped even if closing failed.
    m_workDb.reset();
    IgnoreErrors([&] {
        ClearCollection(m_listLayouts);
        ClearCollection(m_querySql);
    });
    m_queriesOverlay.clear();
    m_menuItemsOverlay.clear();
    // The slot is emptied just when this object took it and still holds it; another object's claim
    // stays.
    if (m_tookFirstSlot && FirstDbObj() == this) SetFirstDbObj(nullptr);
    m_tookFirstSlot = false;
    vb::Err().Clear();
}

// Loads names, side files, options and field lengths in an order where later steps use earlier
// results. It needs an open m_workDb, as mask lookups may read tables.
void DbDefinition::InitDb() {
    MaskCollection scratchMask;
    bool failed = false;
    try {
        // Role names.
        m_mainTableName = GetDbProperty(m_workDb, "MainTable");
        // The names from here to the budget may be empty at this point; the loop over the defined
        // tables at the end can still fill them.
        m_posseName = GetDbProperty(m_workDb, "Posse");
        m_usersName = GetDbProperty(m_workDb, "Users");
        m_libriName = GetDbProperty(m_workDb, "Libri");
        m_acquiName = GetDbProperty(m_workDb, "Acquisti");
        m_budgetName = GetDbProperty(m_workDb, "BudgetName");

        // Paths and the database INI.
        const std::string dbPath = m_workDb->Name();
        SetDbPath(dbPath);
        // The side files share the database's path without its extension: LIB.MDB goes with
        // LIB.INI, LIB.EXT and LIB.FLR.
        m_basePath = PathNoExt(dbPath);
        const std::string folder = DbFolder();
        InitIni(DbIni(), m_basePath + ".INI");

        // Extended configuration.
        if (std::string ext = ExistingFile(m_basePath + ".EXT"); !ext.empty()) UpdateDataBase(ext);

        DbOptionsRecord& options = DbOptions();

        // Translation table: exactly 256 bytes, else the identity.
        options.SortTable.resize(256);
        // The identity is set first, so that a missing, wrongly sized or unreadable file leaves a
        // usable table.
        for (int i = 0; i < 256; ++i)
            options.SortTable[static_cast<std::size_t>(i)] = static_cast<char>(i);
        std::string flr = ExistingFile(m_basePath + ".FLR");
        // The database's own table takes precedence over the generic one in its folder.
        if (flr.empty()) flr = ExistingFile(folder + "GENERIC.FLR");
        if (!flr.empty()) {
            std::error_code ec;
            if (std::filesystem::file_size(flr, ec) == 256 && !ec) {
                std::ifstream in(flr, std::ios::binary);
                // Reading goes through a temporary string, so a short read does not leave a
                // half-filled table in the options.
                std::string table(256, '\0');
                if (in.read(table.data(), 256)) options.SortTable = table;
            }
        }

        // Stop articles.
        options.StopArticles.clear();
        if (std::string stop = ExistingFile(folder + "StopArt.LST"); !stop.empty()) {
            std::ifstream in(stop, std::ios::binary);
            std::string line;
            bool any = false;
            while (std::getline(in, line)) {
                // The stream is binary, so the carriage return of a Windows line end has to be
                // removed by hand.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Lines "il" and "la" end up as "/IL/LA/". With a slash on both sides of each
                // word, a search for "/IL/" finds whole words and not parts of longer ones.
                options.StopArticles += "/" + vb::UCase(line);
                any = true;
            }
            if (any) options.StopArticles += "/";
        }

        // Options.
        const std::string general = General();
        auto yes = [&](const char* name) -> std::int16_t {
            // Flags follow the Visual Basic convention, -1 for true and 0 for false.
            return IsYes(DatabaseOption(general, name).Text) ? -1 : 0;
        };
        auto text = [&](const char* name) { return DatabaseOption(general, name).Text; };
        options.NoStatus = yes("NOSTATUS=");
        options.LoanOn = yes("LOAN=");
        options.Export330 = (yes("EXPORT330=") && !m_mainTableName.empty()) ? -1 : 0;
        options.Person = text("PERSON=");
        options.Cin = text("CIN=");
        options.ChkUteLen = ToInt16(text("CHKUTELEN="));
        // Zero stands for a missing, non-numeric or out-of-range entry as well as a typed 0, and
        // all of them give 8.
        if (options.ChkUteLen == 0) options.ChkUteLen = 8;
        options.TestRecords = text("TESTRECORDS=");
        options.RetrySeconds = ToInt16(text("RETRYSECONDS="));
        if (options.RetrySeconds == 0) options.RetrySeconds = 3;
        options.FieldSep = Separator(text("FIELDSEP="), " ; ");
        options.AreaSep = Separator(text("AREASEP="), " | ");
        std::string invList;
        options.InvMask = ResolveMaskList(*this, text("INVMASK="), &invList);
        std::string navoList;
        options.NavoMask = ResolveMaskList(*this, text("NAVOMASK="), &navoList);
        // Without a list of its own, the mask is replaced whole by InvMask, even if its main part
        // was set. InvMask must therefore be resolved first.
        if (navoList.empty()) options.NavoMask = options.InvMask;
        options.UteMask = ResolveMaskList(*this, text("UTEMASK="));
        options.QPrint = yes("QPRINT=");
        options.QLog = yes("QLOG=");
        // Depends on LoanOn, which has to be set before this line.
        options.SaveQLibriOn = (yes("SAVEQLIBRI=") && options.LoanOn) ? -1 : 0;
        options.Login = yes("LOGIN=");

        // Field lengths.
        auto maskLength = [&](const std::string& table, const std::string& field) -> std::int16_t {
            // Fills scratchMask from the table's columns and MaskFields property, then reads one
            // field's length. The mask keeps its contents after the call.
            dao::TableDefPtr tdf = m_workDb->TableDefs(table);
            ColumnSource columns = ColumnSource::FromTableDef(*tdf);
            MFieldInit(GetDbProperty(tdf, "MaskFields"), "", scratchMask, &columns);
            return scratchMask.Item(vb::Variant(field))->FieldLen;
        };
        if (options.LoanOn) {
            if (m_usersName.empty()) m_usersName = Tables("USERS");
            const std::string movim = Tables("MOVIM");
            options.PatronCodeLen = maskLength(movim.empty() ? "Q_MOVIM" : movim, Fields("MOVCOD"));
            // Uses the fields that the maskLength call just above left in scratchMask, so the two
            // lines must stay together and in this order.
            options.InventoryLen = scratchMask.Item(vb::Variant(Fields("MOVINV")))->FieldLen;
        } else {
            // Without loans each length is set just when its table is known; otherwise the option
            // keeps the value it had.
            if (!m_usersName.empty())
                options.PatronCodeLen = maskLength(m_usersName, Fields("UTECOD"));
            if (!m_posseName.empty()) options.InventoryLen = maskLength(m_posseName, "INV");
        }

        // Main tables.
        bool posseHasMain = false;
        if (!m_posseName.empty()) {
            dao::TableDefPtr posse = m_workDb->TableDefs(m_posseName);
            posseHasMain = posse->Fields().Find("MAINUNK") != nullptr;
        }
        if (posseHasMain || options.Export330) {
            for (const std::string& name : TabList(GetDbProperty(m_workDb, "MainTables"))) {
                StringsRef holder = MakeStrings(name);
                // These recordsets stay open after InitDb, held in m_mainTables until ShutDown
                // closes them.
                holder->Rs = Open_Recordset(m_workDb, name, dao::dbOpenTable, true);
                Collection_Add(m_mainTables, holder, name);
            }
        }

        // Defined tables and the roles they take.
        ClearCollection(m_workTables);
        for (const std::string& name : TabList(GetDbProperty(m_workDb, "Tables"))) {
            Collection_Add(m_workTables, MakeStrings(name), name);
            // Pairs each role name with the table option that claims it. The first table with the
            // option set gets the role, and a name already read from the database properties is
            // not replaced. One table can take several roles.
            struct Role {
                std::string* member;
                const char* option;
            } roles[] = {{&m_posseName, "ISPOSSE"},
                         {&m_usersName, "UTENTI"},
                         {&m_libriName, "LIBRI"},
                         {&m_acquiName, "ACQUISTI"},
                         {&m_budgetName, "BUDGET"}};
            for (Role& role : roles)
                if (role.member->empty() && TbGeneral({}, role.option, name).Flag)
                    *role.member = name;
        }

        // Comes after the roles are given out, since the acquisitions table may have been found
        // just there.
        options.AcquiOn = m_acquiName.empty() ? 0 : -1;
    } catch (...) {
        ErrSaveCurrent("InitDb");
        // The failure is noted and raised after the scratch mask has been cleared, so both
        // outcomes share the same cleanup.
        failed = true;
    }
    ClearCollection(scratchMask);
    if (failed) ErrRaise();
}

} // namespace kora
