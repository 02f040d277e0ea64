/*
 * Loads rows or a whole configuration into the console's database. DbLoadDb opens a source chosen
 * by the operator, settles table, destination, filter and emptying before it writes anything, then
 * copies table by table, each in its own transaction, through CopyTableRows. SchemaTable turns
 * typed names into names found in a schema, both to check input and to pair source tables with
 * targets. DbLoadCfg instead builds the database from a .Fld file and makes the result the
 * console's current database. Both save an error, clean up, and only then raise it or report the
 * end.
 */
#include "maintenance/TableLoads.h"

#include <filesystem>
#include <vector>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FieldUtilities.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "common/TransactionGuard.h"
#include "data/access/DbObj.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobRun.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"

namespace kora {

namespace {

const char* Title = "Caricamento da DB";

// Clears the pointer even when closing fails, so a second call on the same database does nothing.
void CloseQuietly(dao::DatabasePtr& db) {
    if (!db) return;
    IgnoreErrors([&] { db->Close(); });
    db.reset();
}

// The source the operator chooses: a database, or a dBase file whose name
// is its only table. Opened read-only: a load never writes its source.
dao::DatabasePtr OpenSource(std::string& onlyTable) {
    // Stays empty for an Access database, which makes the caller ask for the table.
    onlyTable.clear();
    std::string file = GetFileName("Database Access|*.mdb|dBase III|*.dbf", 1, std::nullopt,
                                   win::ProgramFolder(), "Caricamento da DB");
    if (file.empty()) return nullptr;
    // The extension is tested with and without its dot, so either form of FileExtOf's answer is
    // recognised.
    if (vb::UCase(FileExtOf(file)) == ".DBF" || vb::UCase(FileExtOf(file)) == "DBF") {
        onlyTable = FileBaseName(file);
        ResultText() = onlyTable;
        // For the dBase driver the folder is the database and each file in it a table, so the
        // folder is opened and the file's base name serves as the table name.
        return dao::engine().OpenDatabase(FolderOf(file), false, true, "dBase III;");
    }
    return dao::engine().OpenDatabase(file, false, true);
}

// In DAO, system, hidden and linked tables carry attribute bits, so zero leaves only ordinary
// local tables.
bool Plain(const dao::TableDefPtr& table) {
    return table && table->Attributes() == 0;
}

// A filter is one condition: no second statement, no comment.
bool SafeFilter(const std::string& filter) {
    // The test looks at the raw text, quoted values included: a condition such as TITLE = 'A;B' is
    // refused as well.
    return filter.find(';') == std::string::npos && filter.find("--") == std::string::npos &&
           filter.find("/*") == std::string::npos;
}

} // namespace

// Returns the name as the schema spells it, or an empty string for a null database, an empty name
// or no match. Callers use the returned spelling, not the typed one.
std::string SchemaTable(const dao::DatabasePtr& db, const std::string& name) {
    if (!db || name.empty()) return {};
    auto& tables = db->TableDefs();
    for (int i = 0; i < tables.Count(); ++i) {
        dao::TableDefPtr t = tables(i);
        if (t && SameTextTrimmed(t->Name(), name)) return t->Name();
    }
    return {};
}

// Appends every row of source, a table name or a SELECT, to target and returns 0, or -1 on any
// failure. Columns are paired by name: a source column without a counterpart is dropped, and a
// target column without one is not set. Rows added before a failure are not taken back here, so
// the caller must hold a transaction around the call.
int CopyTableRows(const dao::DatabasePtr& from, const std::string& source,
                  const dao::DatabasePtr& to, const std::string& target) {
    try {
        dao::TableDefPtr targetDef = to->TableDefs(target);
        dao::RecordsetPtr in = from->OpenRecordset(source, dao::dbOpenSnapshot);
        std::vector<std::string> names;
        for (int i = 0; i < in->Fields().Count(); ++i) {
            const std::string name = in->Fields(i)->Name();
            // The record number is the target's own: the engine gives it.
            if (SameTextTrimmed(name, "UNK")) continue;
            auto& fields = targetDef->Fields();
            for (int j = 0; j < fields.Count(); ++j)
                if (SameTextTrimmed(fields(j)->Name(), name)) {
                    // The target's spelling is kept, and the same name is then used to read the
                    // source row.
                    names.push_back(fields(j)->Name());
                    break;
                }
        }
        dao::RecordsetPtr out = to->OpenRecordset(target, dao::dbOpenTable);
        while (!in->Eof()) {
            out->AddNew();
            for (const std::string& name : names)
                out->SetValue(name, in->Value(name));
            out->Update();
            in->MoveNext();
        }
        out->Close();
        in->Close();
        return 0;
    } catch (...) {
        // The error is swallowed and its text lost; the return value is all the caller learns.
        vb::Err().Clear();
        return -1;
    }
}

// The order matters: all questions and checks come before the first write, and a cancel at any of
// them closes both databases without a message. Once loading has begun, the outcome is collected
// in message and shown only after the databases are closed and no saved error is left to raise.
void DbLoadDb() {
    JobFrame job("LOADDB", DbIni());
    dao::DatabasePtr source;
    dao::DatabasePtr target;
    // The loaded rows are on the disk before the target closes.
    std::unique_ptr<LoadCommits> commits;
    std::string onlyTable;
    std::string message;
    bool started = false;
    try {
        source = OpenSource(onlyTable);
        if (!source) return;
        // Opened exclusively and for writing, so the load fails here if someone else has the
        // database open.
        target = dao::engine().OpenDatabase(CurrentDbPath(), true, false);
        commits = std::make_unique<LoadCommits>(target);
        // A dBase source already names its table, so the questions about table, destination and
        // filter are skipped and the rows go to the target table of the same name.
        std::string sourceTable = onlyTable;
        std::string destination;
        std::string filter;
        bool cancelled = false;
        if (sourceTable.empty()) {
            std::string name;
            if (InputText("Nome Tabella (per tutte le tabelle non indicare niente...)?", Title, "",
                          0, name) != mb::IdOk)
                cancelled = true;
            else if (!vb::Trim(name).empty()) {
                sourceTable = vb::Trim(name);
                if (InputText("Nome Tabella destinazione(per tutte le tabelle non indicare "
                              "niente...)?",
                              Title, sourceTable, 0, destination) != mb::IdOk)
                    cancelled = true;
                else if (InputText("Filtro (per tutti i record non indicare niente...):\r\nSELECT "
                                   "* FROM " +
                                       sourceTable + " WHERE ",
                                   Title, "", 0, filter) != mb::IdOk)
                    cancelled = true;
                destination = vb::Trim(destination);
                filter = vb::Trim(filter);
            } else if (ShowMessage("Tutte le tabelle?", mb::YesNo | mb::Question) != mb::IdYes) {
                cancelled = true;
            }
        }
        // Typed names must be tables of the schemas; they go into SQL only
        // as bracketed identifiers.
        if (!cancelled && !sourceTable.empty()) {
            const std::string known = SchemaTable(source, sourceTable);
            if (known.empty())
                vb::Raise(ErrGeneral, "DbLoadDb", "Tabella " + sourceTable + " non trovata");
            sourceTable = known;
            if (!destination.empty()) {
                const std::string knownTarget = SchemaTable(target, destination);
                if (knownTarget.empty())
                    vb::Raise(ErrGeneral, "DbLoadDb",
                              "Tabella " + destination + " non trovata nella destinazione");
                destination = knownTarget;
            }
            if (!filter.empty() && !SafeFilter(filter))
                vb::Raise(ErrGeneral, "DbLoadDb", "Filtro non valido: " + filter);
        }
        int empty = mb::IdNo;
        if (!cancelled) {
            // The preselected button is No, so emptying needs a deliberate choice; No still loads
            // and appends to the existing rows.
            empty = ShowMessage("Azzero destinazione?",
                                mb::YesNoCancel | mb::Question | mb::DefaultButton2);
            if (empty == mb::IdCancel) cancelled = true;
        }
        if (!cancelled && empty == mb::IdYes &&
            !MaintenanceGranted("Caricamento da DB con azzeramento"))
            cancelled = true;
        if (cancelled) {
            // The commit helper works on the target and therefore goes before the target is
            // closed, here and at the normal end.
            commits.reset();
            CloseQuietly(source);
            CloseQuietly(target);
            return;
        }
        BeginWait(true);
        started = true;
        job.Start("Caricamento in corso...", 0);
        int loaded = 0;
        int failed = 0;
        bool stopped = false;
        // A filter can only have been typed after a table was named, so the query always has a
        // single checked table; without a filter it stays empty.
        const std::string query =
            filter.empty() ? std::string() : "SELECT * FROM [" + sourceTable + "] WHERE " + filter;
        // The engine opens databases in its default workspace, so a transaction on workspace 0
        // covers the target.
        dao::WorkspacePtr ws = dao::engine().Workspaces(0);
        auto& tables = source->TableDefs();
        std::vector<std::string> names;
        for (int i = 0; i < tables.Count(); ++i)
            if (Plain(tables(i))) names.push_back(tables(i)->Name());
        for (const std::string& name : names) {
            const bool chosen = sourceTable.empty() || SameTextTrimmed(name, sourceTable);
            if (chosen) {
                const std::string into =
                    SchemaTable(target, destination.empty() ? name : destination);
                // A source table with no namesake in the target is passed over and counted neither
                // as loaded nor as failed.
                if (into.empty()) continue;
                job.Status("Caricamento " + into + " in corso...");
                // Emptying and copying share one transaction, so a failed copy brings the old rows
                // back. The load then goes on with the next table, whereas a failed emptying ends
                // the loop: with three tables, a copy failing on the second gives 2 loaded and 1
                // failed.
                TransactionGuard trans(ws);
                if (empty == mb::IdYes && EmptyTable(target, into) != 0) {
                    trans.Rollback();
                    ++failed;
                    break;
                }
                const std::string from = !query.empty() ? query : "[" + name + "]";
                if (CopyTableRows(source, from, target, into) != 0) {
                    trans.Rollback();
                    ++failed;
                } else {
                    trans.Commit();
                    ++loaded;
                }
                if (!sourceTable.empty()) break;
            }
            job.Console().PumpEvents();
            // A stop request is seen only between tables, so the table in progress is finished
            // first and those already committed stay loaded. If the operator declines to suspend,
            // the flag is set again so the question does not return for the next table.
            if (!job.Console().JobRunning) {
                if (ShowMessage("Vuoi sospendere il caricamento?",
                                mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes) {
                    stopped = true;
                    break;
                }
                job.Console().JobRunning = true;
            }
        }
        message = std::string(stopped ? "Caricamento sospeso." : "Elaborazione conclusa") +
                  "\r\nTabelle caricate: " + std::to_string(loaded);
        if (failed) message += "\r\nTabelle non caricate: " + std::to_string(failed);
    } catch (...) {
        ErrSaveCurrent("DbLoadDb");
    }
    commits.reset();
    CloseQuietly(source);
    CloseQuietly(target);
    if (started) job.Finish();
    ErrRaise();
    ShowMessage(message, mb::Information);
}

// A mute call takes the .Fld file beside the current database and keeps the authorities. Otherwise
// the operator picks the file and may have the authorities cleared, which is offered only when a
// database of the same name exists beside it.
void DbLoadCfg(bool mute) {
    JobFrame job("LOADCFG", DbIni());
    std::string fld;
    bool clearAuthorities = false;
    if (!mute) {
        const std::string base = FileBaseName(DbIni().Path);
        fld = GetFileName("Configurazione database|*.Fld", 1,
                          base.empty() ? std::string("*.Fld") : Capitalize(base) + ".Fld",
                          FolderOf(DbIni().Path));
        if (fld.empty()) return;
        std::error_code ec;
        if (std::filesystem::exists(PathNoExt(fld) + ".Mdb", ec) ||
            std::filesystem::exists(PathNoExt(fld) + ".MDB", ec) ||
            std::filesystem::exists(PathNoExt(fld) + ".mdb", ec)) {
            if (ShowMessage("Vuoi reinizializzare gli Authorities?",
                            mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes) {
                // Answering No to the first question loads without clearing; refusing this second
                // one, or lacking the maintenance grant, abandons the whole load before anything
                // is touched.
                if (ShowMessage("ATTENZIONE: QUESTA OPERAZIONE COMPORTA LA PERDITA DI TUTTI I "
                                "DATI CONTENUTI NELLE TABELLE AUTHORITY. E' NECESSARIO PROCEDERE "
                                "SUCCESSIVAMENTE ALLA RIGENERAZIONE AUTHORITIES. VUOI CONTINUARE?",
                                mb::YesNo | mb::Exclamation | mb::DefaultButton2) != mb::IdYes)
                    return;
                if (!MaintenanceGranted("Caricamento configurazione con azzeramento authorities"))
                    return;
                clearAuthorities = true;
            }
        }
    } else {
        fld = PathNoExt(CurrentDbPath()) + ".Fld";
    }
    BeginWait(true);
    job.Start("Caricamento in corso...", 0);
    DbObj* previous = CurrentDbObj();
    try {
        auto db = std::make_shared<DbObj>();
        // The new object is current while the database is being built; the previous one is put
        // back afterwards whether or not the build succeeded.
        SetCurrentDbObj(db.get());
        db->CreateDataBase(fld, clearAuthorities);
        // Turns an error that was saved rather than thrown into an exception, so it takes the same
        // path as the others.
        ErrRaise();
        db->ShutDown();
    } catch (...) {
        ErrSaveCurrent("DbLoadCfg");
    }
    SetCurrentDbObj(previous);
    job.Finish();
    // Set even when the build failed, since the saved error is raised only further down. For
    // LIBRI.Fld the path becomes LIBRI.mdb, and the loop replaces it with the first spelling that
    // exists.
    CurrentDbPath() = fld.empty() ? std::string() : PathNoExt(fld) + ".mdb";
    // The built file as the file system spells it.
    for (const char* ext : {".MDB", ".Mdb", ".mdb"}) {
        std::error_code ec;
        if (std::filesystem::exists(PathNoExt(fld) + ext, ec)) {
            CurrentDbPath() = PathNoExt(fld) + ext;
            break;
        }
    }
    ErrRaise();
    ShowMessage("Elaborazione conclusa", mb::Information);
}

} // namespace kora
