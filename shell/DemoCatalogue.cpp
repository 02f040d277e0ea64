/*
 * Sets up a working demonstration installation in the program folder when its application INI does
 * not exist yet. Files are copied first, then the server database is made, then one or two
 * catalogues are built, and the application INI that lists them comes at the end. Each catalogue
 * is created from its definition text and then reopened by a chain of small steps that change its
 * data or its settings. Those steps do not throw: they save their error in the shared error state,
 * and the chain goes on only while no error number is saved there. Failures reach the caller as
 * Italian text, success as an empty string.
 */
#include "shell/DemoCatalogue.h"

#include "circulation/engine/PatronPasswords.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/IniProfile.h"
#include "common/PasswordHash.h"
#include "data/access/DbObj.h"
#include "data/access/DerivedKeys.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "exchange/ProcParms.h"
#include "exchange/import/RecordLoader.h"
#include "platform/dao/Dao.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/Profile.h"
#include "shell/Station.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace kora::shell {

// Follows the link to the running program and goes up two folders: a program at /opt/kora/bin/kora
// looks in /opt/kora/share/kora62/examples. When that folder is not there, the answer is the path
// set at build time, or the relative "examples" if none was set.
std::string ExamplesFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path().parent_path() / "share" / "kora62" / "examples";
        // The error_code form answers false for a path that cannot be examined instead of
        // throwing.
        if (fs::is_directory(beside, ec)) return beside.string();
    }
#ifdef KORA_EXAMPLES_DIR
    return KORA_EXAMPLES_DIR;
#else
    return "examples";
#endif
}

namespace {

// Runs a whole SQL script against a new SQLite file. False covers an unreadable script, a database
// that cannot be opened and a statement that fails; in the last case the partly filled file stays
// on disk until the next try removes it.
bool MakeServerDatabase(const fs::path& sqlFile, const fs::path& dbFile) {
    std::ifstream in(sqlFile, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ec;
    // A file left by an earlier try goes first, so that the script runs on an empty database. A
    // file that was not there is no error.
    fs::remove(dbFile, ec);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(dbFile.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite may hand out a handle even when opening fails, so it is closed on both paths; closing
    // a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

// The demo's patrons come with their passwords in the definition text: they
// are stored as a changed password is, never in clear.
void HashDemoPasswords(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        const std::string users = db->UsersName();
        const std::string code = Fields("UTECOD"), pass = Fields("UTEPASS");
        // The patrons are collected first and stored after the recordset is closed, so no password
        // is written while the query is still being read.
        std::vector<std::pair<std::string, std::string>> patrons;
        // A definition without a patron table, or without the code or password field, leaves
        // nothing to do.
        if (!users.empty() && !code.empty() && !pass.empty()) {
            dao::RecordsetPtr rs = db->WorkDb()->OpenRecordset(
                "SELECT " + code + ", " + pass + " FROM " + users, dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext()) {
                const vb::Variant c = rs->Fields(0)->Value(), p = rs->Fields(1)->Value();
                // Blank passwords stay blank. One that is already a hash is passed over, since
                // hashing it again would make the patron's real password fail.
                if (p.IsNull() || p.IsEmpty() || p.ToString().empty() ||
                    IsPasswordHash(p.ToString()))
                    continue;
                patrons.emplace_back(c.ToString(), p.ToString());
            }
            rs->Close();
        }
        for (const auto& [patron, password] : patrons)
            StorePassword(*db, patron, password);
    } catch (...) {
        // Nothing is rethrown: MakeDemoCatalogue finds the failure in SavedNumber. The closing
        // step below therefore runs after a failure too.
        ErrSaveCurrent("HashDemoPasswords");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

// The creation writes the definition's seed records straight into their
// tables: they get the sort keys the record layer's save would give them.
void FillDemoSortKeys(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        std::vector<std::string> tables;
        // Only tables whose definition carries a MaskFields property take part. Their names are
        // gathered before any keys are filled, so the walk over the table definitions is finished
        // by then.
        for (const auto& table : db->WorkDb()->TableDefs())
            if (!GetDbProperty(table, "MaskFields").empty()) tables.push_back(table->Name());
        for (const std::string& table : tables)
            FillDerivedKeys(*db, "DEMO", table);
    } catch (...) {
        ErrSaveCurrent("FillDemoSortKeys");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

// The demo has no printer at hand: its raw prints become files in the
// folders its printer roles name.
void PrintToFolders(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        // The property is one text holding many switches, so the new one is appended and the
        // others are kept.
        const std::string general = GetDbProperty(db->WorkDb(), "General");
        SetDbProperty(db->WorkDb(), "General", general + "/QPRINT=S");
    } catch (...) {
        ErrSaveCurrent("PrintToFolders");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

// The demo's files copied into a catalogue folder of the program.
constexpr const char* DemoFiles[] = {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST",
                                     "CATALOGO.MNU", "ALTRO.MNU", "ETICHETTA.STP", "TESSERA.STP",
                                     "SCHEDA.STP", "CATALOGO.STP", "POSSEDUTO.STP", "AUTORI.STP",
                                     "EDITORI.STP", "SOGGETTI.STP", "COLLANE.STP", "UTENTI.STP",
                                     // The merge's word lists: words passed over, word ends.
                                     "STOPWORD.LST", "ENDWORD.LST"};

// The operator access code of the demo station, named in the README.
constexpr const char* DemoAccessCode = "oper62";

// A catalogue station without loans, where the record window offers the
// loaders and the merge.
void WithoutLoans(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        std::string general = GetDbProperty(db->WorkDb(), "General");
        // The search runs on an upper-case copy, so the switch is found in any letter case, while
        // the erase works on the original text. 7 is the length of "/LOAN=S": "/A=1/LOAN=S/B=2"
        // becomes "/A=1/B=2". Each round removes one occurrence, so the loop ends.
        for (std::size_t at; (at = vb::UCase(general).find("/LOAN=S")) != std::string::npos;)
            general.erase(at, 7);
        SetDbProperty(db->WorkDb(), "General", general);
    } catch (...) {
        ErrSaveCurrent("WithoutLoans");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

// The first start fills the demo with the shipped archive's records through
// the record loader, as an operator's import would; the archive keeps no
// holdings, so each title then gets one copy (its inventory known to the
// inventory control), which the desk lends.
void FillFromArchive(const std::string& mdb, const std::string& archive,
                     const std::string& dbIniPath) {
    // DbIni() is shared state. It points at the new catalogue's INI while the records are loaded,
    // and the whole former profile is put back at the end, after a failure as well.
    const IniProfile savedIni = DbIni();
    DbIni().Path = dbIniPath;
    auto db = std::make_shared<DbObj>();
    // Declared outside the try so that the closing step can tell which recordsets were opened; an
    // empty name means that one was not.
    std::string titles, holdings;
    try {
        db->OpenDataBase(mdb);
        titles = db->OpenRecordset("DEMO", "CATALOGO", 1, "PRIMARY");
        ProcParms procedure;
        procedure.Name = "Archivio dimostrativo";
        procedure.ArchiveFile = archive;
        procedure.StartRec = 1;
        procedure.NoFilter = -1;
        // Every field of the title mask is listed in the procedure by its index.
        for (const MaskFieldRef& f : *db->MFIELDS(titles))
            procedure.Fields.push_back(f->Index);
        RecordLoadOptions options;
        options.Authorities = true;
        RecordLoadHost quiet;
        const RecordLoadReport report =
            RunRecordLoad({db.get(), "DEMO", titles, "PRIMARY"}, procedure, options, quiet);
        // The loader reports its failure in the result, so it is raised here to take the same path
        // as the exceptions of the other calls.
        if (!report.Error.empty()) vb::Raise(ErrGeneral, "FillFromArchive", report.Error);

        // The record numbers are read in full, in rising order, and the snapshot is closed before
        // any copy is added.
        std::vector<std::int32_t> loaded;
        {
            dao::RecordsetPtr rs = db->WorkDb()->OpenRecordset(
                "SELECT UNK FROM CATALOGO ORDER BY UNK", dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext())
                loaded.push_back(static_cast<std::int32_t>(rs->Fields(0)->Value().ToLong()));
            rs->Close();
        }
        holdings = db->OpenRecordset("DEMO", "POSSEDUTO", 1, "INV");
        std::shared_ptr<MaskCollection> mask = db->MFIELDS(holdings);
        dao::RecordsetPtr control = db->WorkDb()->OpenRecordset("Q_CTRINV", dao::dbOpenDynaset);
        // Numbering starts after 10: the first title gets n = 11, hence inventory "INV000011" and
        // shelf "C.1.1". The four zeros are a fixed prefix, not padding, so the ninetieth title
        // has n = 100 and the longer number "0000100".
        int n = 10;
        for (std::int32_t title : loaded) {
            ++n;
            const std::string number = "0000" + std::to_string(n);
            const std::string shelf = "C.1." + std::to_string(n - 10);
            // One mask serves all titles, so it is emptied each time; otherwise a field not set
            // below could carry over from the previous copy.
            for (const MaskFieldRef& f : *mask)
                f->FieldValue = vb::Variant(std::string());
            // A definition whose holdings name their record's table gets it.
            const std::pair<const char*, std::string> values[] = {{"INV", "INV" + number},
                                                                  {"COLLOCAZIONE", shelf},
                                                                  {"STATUS", "D"},
                                                                  {"UNKLNK", std::to_string(title)},
                                                                  {"TABLELNK", "CATALOGO"}};
            // A name the mask does not have is passed over, so the same list suits definitions
            // with different holdings fields.
            for (const auto& [name, value] : values)
                if (MaskFieldRef* f = mask->Find(name)) (*f)->FieldValue = vb::Variant(value);
            db->RecUpdate(holdings, *mask, true);
            // The control row repeats the copy's number with the series "INV" in a column of its
            // own, and the same shelf. Both rows must agree, so they are written from the same two
            // variables.
            control->AddNew();
            control->SetValue("IN_SERIE", vb::Variant(std::string("INV")));
            control->SetValue("IN_NUMERO", vb::Variant(number));
            control->SetValue("IN_IDBIB", vb::Variant(std::string("INV")));
            control->SetValue("IN_COLL", vb::Variant(shelf));
            control->SetValue("IN_CONTROL", vb::Variant(std::string("D")));
            control->SetValue("IN_NATURA", vb::Variant(std::string("M")));
            control->SetValue("IN_SALA", vb::Variant(std::string("1")));
            control->Update();
        }
        control->Close();
    } catch (...) {
        ErrSaveCurrent("FillFromArchive");
    }
    IgnoreErrors([&] {
        // Closes in the reverse order of opening, and the database last.
        if (!holdings.empty()) db->CloseRecordset(holdings);
        if (!titles.empty()) db->CloseRecordset(titles);
        db->ShutDown();
    });
    DbIni() = savedIni;
}

} // namespace

namespace {

// One demo catalogue in folder: the example files, the catalogue made from
// its definition, its comparison archives and printer roles in its INI.
// "" when done, else what failed.
std::string MakeDemoCatalogue(const std::string& programFolder, const std::string& folder,
                              const std::string& examplesFolder, const std::string& serverConnect,
                              bool loans) {
    const fs::path examples = examplesFolder;
    std::error_code ec;
    // The result is not tested here: if the folder is missing, the first copy below fails and
    // reports it.
    fs::create_directories(win::NativePath(folder), ec);
    for (const char* name : DemoFiles) {
        fs::copy_file(examples / name, fs::path(win::NativePath(folder)) / name,
                      fs::copy_options::overwrite_existing, ec);
        if (ec)
            return "Impossibile copiare il file di esempio " + std::string(name) + ": " +
                   ec.message();
    }
    const std::string mdb = folder + "/CATALOGO.MDB";
    const std::string dbIni = folder + "/CATALOGO.INI";
    // A catalogue left by an unfinished preparation is removed, so the creation starts without
    // one.
    fs::remove(win::NativePath(mdb), ec);
    // This has to come after the copying, which would overwrite the INI, and before the creation,
    // whose tables belong on the server named here.
    if (!serverConnect.empty() &&
        !win::WritePrivateProfileString("SERVER", "CONNECT", serverConnect.c_str(), dbIni.c_str()))
        return "Impossibile scrivere " + dbIni;
    // Clears what earlier work may have saved, so the tests of SavedNumber below speak of this
    // catalogue only.
    ErrClear(true);
    {
        // The creation ends with its own shutdown; the steps after it each open the finished
        // catalogue anew by its path.
        auto db = std::make_shared<DbObj>();
        db->CreateDataBase(folder + "/CATALOGO.Fld");
        db->ShutDown();
    }
    // Each step needs the ones before it to have succeeded: after the first saved error the rest
    // are skipped and the error is reported once, below.
    if (!ErrState().SavedNumber) FillDemoSortKeys(mdb);
    if (!ErrState().SavedNumber) HashDemoPasswords(mdb);
    if (!ErrState().SavedNumber) PrintToFolders(mdb);
    if (!ErrState().SavedNumber && !loans) WithoutLoans(mdb);
    // A catalogue on a server starts empty: its stations share what they add.
    if (!ErrState().SavedNumber && loans && serverConnect.empty())
        FillFromArchive(mdb, programFolder + "/archivio/DEMO.DBR", dbIni);
    if (ErrState().SavedNumber) {
        // The text is copied out before the state is cleared, since the message needs it and the
        // caller should find no error pending.
        std::string error = ErrState().Description;
        ErrClear(true);
        return vb::Ansi("Impossibile creare il catalogo dimostrativo: ") + error;
    }

    // The demo archive of the catalogue server, its password enciphered.
    const std::string demoIni = examplesFolder + "/server/DEMO.INI";
    std::string user = win::ProfileString("DEMO", "User", "", demoIni);
    std::string password = win::ProfileString("DEMO", "Password", "", demoIni);
    std::string database = win::ProfileString("DEMO", "Database", "", demoIni);
    // Both entries have the seven fields that ParseArchiveList reads: name, folder, base name,
    // version, user, password and database. The first leaves the last three empty, which is why it
    // ends in ",,,;".
    std::string archive = "Archivio dimostrativo," + programFolder + "/archivio/,DEMO,3.0,,,;" +
                          "Navo dimostrativo," + programFolder + "/server/,CATALOGO,3.3," + user +
                          "," + outside::ProtectSecret(password) + "," + database + ";";
    win::WritePrivateProfileString("NOVERUM", "ACTIVEDB", archive.c_str(), dbIni.c_str());

    // The catalogue without loans offers a merge of the shipped archive,
    // ready to start: titles compared by author, title words and year, the
    // publisher and the place taken.
    if (!loans) {
        // Sections, keys and values are plain data, written in this order to the catalogue's INI.
        // MergeParms names the procedure, and the sections beginning with MergeProc1 hold its
        // files, fields and comparisons. The archive path points into the program folder, not into
        // this catalogue's own.
        const struct {
            const char* section;
            const char* key;
            std::string value;
        } merge[] = {
            {"MergeParms", "MergeProc1", "Fusione dell'archivio dimostrativo"},
            {"MergeProc1 Files", "QSUNK", "1"},
            {"MergeProc1 Files", "QFUNK", "0"},
            {"MergeProc1 Files", "QREADS", "0"},
            {"MergeProc1 Files", "QCONFD", "0"},
            {"MergeProc1 Files", "QREFD", "0"},
            {"MergeProc1 Files", "QDAT", ""},
            {"MergeProc1 Files", "QCFR", programFolder + "/archivio/DEMO.DBR"},
            {"MergeProc1 Files", "MODE", "0"},
            {"MergeProc1 Files", "THRES", "5"},
            {"MergeProc1 Files", "NOFLT", "-1"},
            {"MergeProc1 Files", "UPDB", "0"},
            {"MergeProc1 Files", "NOPOSSE", "0"},
            {"MergeProc1 Files", "CONVETBL", "0"},
            {"MergeProc1 Files", "TABLENAME", "CATALOGO_MAIN"},
            {"MergeProc1 Fields", "Fld1", "EDITORE"},
            {"MergeProc1 Fields", "Fld2", "LUOGO"},
            {"MergeProc1 Valids", "Val1", "AUTORE,,,,,,6,0,0,0,0,0,0,0,0,0,"},
            {"MergeProc1 Valids", "Val2", "TITOLO,,,,,,1,0,1,0,3,50,6,75,6,50,"},
            {"MergeProc1 Valids", "Val3", "ANNO,,,,,,15,0,0,0,0,0,0,0,0,0,"},
        };
        for (const auto& m : merge)
            if (!win::WritePrivateProfileString(m.section, m.key, m.value.c_str(), dbIni.c_str()))
                return "Impossibile scrivere " + dbIni;
    }

    // Each printer role prints to files in a folder of its own, where the
    // operator finds every label, card and slip.
    struct Role {
        const char* key;
        const char* display;
        const char* folder;
        const char* font;
    };
    // The font part brings its own leading comma, so a role without one adds nothing. The text
    // printer's line ends in "/stampe/testi,Courier New,10,N", the label printer's in
    // "/stampe/etichette".
    for (const Role& r : {Role{"TEXTPRINTER", "Stampante testi", "testi", ",Courier New,10,N"},
                          Role{"ETICPRINTER", "Etichette", "etichette", ""},
                          Role{"USERSPRINTER", "Tessere", "tessere", ""}}) {
        // The folders hang from programFolder and not from folder, so both demo catalogues print
        // into the same ones.
        const std::string prints = programFolder + "/stampe/" + r.folder;
        fs::create_directories(win::NativePath(prints), ec);
        const std::string line = std::string(r.display) + ",lp,,LPT1,0," + prints + r.font;
        if (ec || !win::WritePrivateProfileString("SETTINGS", r.key, line.c_str(), dbIni.c_str()))
            return "Impossibile preparare la stampante " + std::string(r.display) +
                   " del catalogo dimostrativo";
    }
    return {};
}

} // namespace

std::string PrepareDemoCatalogue(const std::string& programFolder,
                                 const std::string& examplesFolder,
                                 const std::string& serverConnect) {
    const fs::path home = win::NativePath(programFolder);
    const fs::path examples = examplesFolder;
    std::error_code ec;
    // An existing application INI means the installation is already set up: nothing is copied or
    // overwritten, and the empty answer counts as success.
    if (win::FindFileNoCase(programFolder, "KORLIBRI.INI")) return {};
    try {
        // This form throws on failure, and the catch at the end turns that into the returned text.
        // The copies below use error codes instead, so that their messages can name the file.
        fs::create_directories(home / "server");
        // The legacy archive a cataloguer looks titles up in, loads from and
        // merges with: every file of its set, the search-key pairs too.
        fs::create_directories(home / "archivio");
        // If the folder cannot be opened, the iterator equals the end, the loop does not run and
        // ec still holds the reason, which the test after the loop reports.
        for (const fs::directory_entry& file : fs::directory_iterator(examples / "archivio", ec)) {
            const std::string name = file.path().filename().string();
            fs::copy_file(file.path(), home / "archivio" / name,
                          fs::copy_options::overwrite_existing, ec);
            if (ec) return "Impossibile copiare il file di esempio " + name + ": " + ec.message();
        }
        if (ec) return "Impossibile leggere l'archivio di esempio: " + ec.message();
        fs::copy_file(examples / "server" / "CATALOGO.qrg", home / "server" / "CATALOGO.qrg",
                      fs::copy_options::overwrite_existing, ec);
        if (ec ||
            !MakeServerDatabase(examples / "server" / "NAVO.sql", home / "server" / "NAVO.db"))
            return "Impossibile preparare il database del server di catalogo dimostrativo";

        // The loan catalogue, filled from the archive; beside it an empty
        // catalogue without loans, where the loaders and the merge are.
        std::string problem =
            MakeDemoCatalogue(programFolder, programFolder, examplesFolder, serverConnect, true);
        // The second catalogue is made only after the first has succeeded and when no server is
        // given. The list written to the INI below follows the same server condition.
        if (problem.empty() && serverConnect.empty())
            problem = MakeDemoCatalogue(programFolder, programFolder + "/" + CataloguingFolder,
                                        examplesFolder, std::string(), false);
        if (!problem.empty()) return problem;

        const std::string mdb = programFolder + "/CATALOGO.MDB";
        const std::string appIni = programFolder + "/KORLIBRI.INI";
        // Each entry has just a name and a path, the two fields ParseDbList requires; the others
        // read as empty.
        std::string list = "Catalogo dimostrativo," + mdb + ";";
        if (serverConnect.empty())
            list += "Catalogazione senza prestiti," + programFolder + "/" + CataloguingFolder +
                    "/CATALOGO.MDB;";
        // The chain stops at the first write that fails. LASTDB names the loan catalogue, the
        // first entry of the list.
        bool written =
            win::WritePrivateProfileString("PARMS", "MACHINEID", "DEFAULT", appIni.c_str()) &&
            win::WritePrivateProfileString("PARMS", "NONAVO", "S", appIni.c_str()) &&
            win::WritePrivateProfileString("PARMS", "VERANT", "N", appIni.c_str()) &&
            win::WritePrivateProfileString(
                "PARMS", "ACCESSCODE", AccessCodeSetting(DemoAccessCode).c_str(), appIni.c_str()) &&
            win::WritePrivateProfileString("DATABASES", "ACTIVEDB", list.c_str(), appIni.c_str()) &&
            win::WritePrivateProfileString("DATABASES", "LASTDB", mdb.c_str(), appIni.c_str());
        if (!written) return "Impossibile scrivere " + appIni;
        return {};
    } catch (const std::exception& e) {
        return "Impossibile preparare il catalogo dimostrativo: " + std::string(e.what());
    }
}

} // namespace kora::shell
