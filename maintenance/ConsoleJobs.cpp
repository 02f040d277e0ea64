#include "maintenance/ConsoleJobs.h"

#include <memory>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "maintenance/ArchiveExtraction.h"
#include "maintenance/AuthorityRegeneration.h"
#include "maintenance/BooksDump.h"
#include "maintenance/BudgetRegeneration.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/CatalogueDump40.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/DbObjBooksDump.h"
#include "maintenance/DbObjCatalogueDump30.h"
#include "maintenance/DbObjCatalogueDump40.h"
#include "maintenance/FileJobs.h"
#include "maintenance/IntegrityChecks.h"
#include "maintenance/JobArgs.h"
#include "maintenance/KeyRegeneration.h"
#include "maintenance/LoanHistoryJobs.h"
#include "maintenance/LocalDatabases.h"
#include "maintenance/OtherDbLoad.h"
#include "maintenance/TableLoads.h"
#include "maintenance/TagConversion.h"
#include "maintenance/UnlinkedRemoval.h"
#include "maintenance/UpdateFiles.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

using P = ConsolePrompt;

// The books dump over its own connection to the working database.
void BooksDump(ConsoleCall& call) {
    auto db = std::make_shared<DbObj>();
    DbObj* previous = CurrentDbObj();
    try {
        db->OpenDatabase(CurrentDbPath());
        SetCurrentDbObj(db.get());
        DbObjBooksDump source(*db);
        JobArgs args;
        args.Mute = call.Mute;
        DbScaricaLibri(source, args);
    } catch (...) {
        ErrSaveCurrent("DbScaricaLibri");
    }
    SetCurrentDbObj(previous);
    IgnoreErrors([&] { db->ShutDown(); });
    ErrRaise();
}

// A dump in layout 3.0 or 4.0 with the procedure the operator starts, over
// its own connection to the working database.
void CatalogueDump(const char* name, bool layout40) {
    if (!ExportProcedureDialogHook().IsInstalled()) {
        ShowMessage(JobNotAvailableText(name), mb::Information);
        return;
    }
    auto db = std::make_shared<DbObj>();
    DbObj* previous = CurrentDbObj();
    try {
        db->OpenDatabase(CurrentDbPath());
        SetCurrentDbObj(db.get());
        if (!ExportProcedureDialogHook()(*db, layout40)) {
            SetCurrentDbObj(previous);
            db->ShutDown();
            return;
        }
        if (layout40) {
            DbObjCatalogueDump40 source(*db, ChosenProc());
            DbScarica330(source);
        } else {
            DbObjCatalogueDump30 source(*db, ChosenProc());
            DbScarica30(source);
        }
    } catch (...) {
        ErrSaveCurrent(name);
    }
    SetCurrentDbObj(previous);
    IgnoreErrors([&] { db->ShutDown(); });
    ErrRaise();
}

JobArgs Args(const ConsoleCall& call) {
    JobArgs args;
    args.Mute = call.Mute;
    return args;
}

std::map<std::string, ConsoleRunner> OwnRunners() {
    std::map<std::string, ConsoleRunner> r;
    r["DbCompact"] = [](ConsoleCall& c) { DbCompact(c.Mute, c.TempPath); };
    r["DbRepair"] = [](ConsoleCall& c) { DbRepair(c.Mute, c.Nome); };
    r["DbSave"] = [](ConsoleCall& c) { DbSave(c.Mute, c.LocalSave); };
    r["DbFreeLocks"] = [](ConsoleCall&) { DbFreeLocks(); };
    r["DbConvert"] = [](ConsoleCall& c) { DbConvert(c.Mute); };
    r["DbLoadDb"] = [](ConsoleCall&) { DbLoadDb(); };
    r["DbLoadCfg"] = [](ConsoleCall& c) { DbLoadCfg(c.Mute); };
    r["DbSaveAggio"] = [](ConsoleCall&) { DbSaveAggio(); };
    r["DbLoadAggio"] = [](ConsoleCall&) { DbLoadAggio(); };
    r["DbLoadKora"] = [](ConsoleCall&) { DbLoadKora(); };
    r["DbSetEmiField"] = [](ConsoleCall& c) { DbSetEmiField(c.Mute, c.Emi); };
    r["DbDat2Tag"] = [](ConsoleCall&) { DbDat2Tag(); };
    r["DbExtr2Dat"] = [](ConsoleCall& c) {
        JobArgs args;
        args.Mute = c.Mute;
        DbExtr2Dat(args);
    };
    r["DbScaricaLibri"] = BooksDump;
    r["DbScarica30"] = [](ConsoleCall&) { CatalogueDump("DbScarica30", false); };
    r["DbScarica330"] = [](ConsoleCall&) { CatalogueDump("DbScarica330", true); };
    r["DbMakeLocal"] = [](ConsoleCall& c) { DbMakeLocal(c.Mute, ProgramLocalSubJobs()); };
    r["DbMakeLocal40"] = [](ConsoleCall& c) { DbMakeLocal40(c.Mute, ProgramLocalSubJobs()); };
    r["DbMakeKey"] = [](ConsoleCall& c) { DbMakeKey(CurrentDbPath(), Args(c), c.TName); };
    r["DbMakeUniqueKeys"] = [](ConsoleCall& c) {
        DbMakeUniqueKeys(CurrentDbPath(), Args(c), c.TName);
    };
    r["DbMakeAuth"] = [](ConsoleCall& c) {
        DbMakeAuth(CurrentDbPath(), Args(c), c.FlagPurge, c.TName);
    };
    r["DbVerify"] = [](ConsoleCall& c) { DbVerify(CurrentDbPath(), Args(c)); };
    r["DbVerSegna"] = [](ConsoleCall& c) { DbVerSegna(CurrentDbPath(), Args(c)); };
    r["DbDelSingle"] = [](ConsoleCall& c) { DbDelSingle(CurrentDbPath(), Args(c), c.TName); };
    r["DbMakeStoria"] = [](ConsoleCall& c) { DbMakeStoria(CurrentDbPath(), Args(c)); };
    r["DbMakeLoanTotals"] = [](ConsoleCall& c) { DbMakeLoanTotals(CurrentDbPath(), Args(c)); };
    r["DbMakeBudget"] = [](ConsoleCall& c) { DbMakeBudget(CurrentDbPath(), Args(c)); };
    // Filed by the windows: "PrinterSetup", "InventoryLabels", "PatronCards".
    return r;
}

} // namespace

ConsoleMode CurrentConsoleMode(bool shortMode) {
    ConsoleMode mode;
    mode.Short = shortMode;
    // The database's roles and options as an opening reads them.
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDatabase(CurrentDbPath(), false, true);
        mode.Acquisitions = !db->AcquiName().empty();
    } catch (...) {
        ErrClear(true);
    }
    IgnoreErrors([&] { db->ShutDown(); });
    const DbOptionsRecord& o = DbOptions();
    mode.Loan = o.LoanOn != 0;
    mode.QLog = o.QLog != 0;
    mode.Export330 = o.Export330 != 0;
    mode.Tarno = vb::UCase(o.Person) == "TARNO";
    return mode;
}

std::vector<ConsoleButton> ConsoleButtons(const ConsoleMode& mode) {
    std::vector<ConsoleButton> b(28);
    auto set = [&](int i, const char* caption, const char* job, bool immediate = false,
                   const char* section = "", P prompt = P::None, bool copy = false) {
        ConsoleButton& x = b[static_cast<std::size_t>(i)];
        x.Index = i;
        x.Caption = caption;
        x.Job = job;
        x.Immediate = immediate;
        x.Section = section;
        x.Prompt = prompt;
        x.SafetyCopy = copy;
    };
    set(0, "&Compatta database", "DbCompact", false, "", P::TempPath, true);
    set(1, "&Recupera database danneggiato", "DbRepair");
    set(11, "Converte database in &3.0", "DbConvert", false, "", P::None, true);
    set(13, "Carica confi&gurazione", "DbLoadCfg", false, "", P::None, true);
    set(7, "Genera&zione UniqueKeys", "DbMakeUniqueKeys", false, "MAKEUNIQUEKEYS", P::TableName,
        true);
    set(2, "Carica &dati da altri archivi", "DbLoadDb", true);
    set(3, "Rigenerazione Chia&vi", "DbMakeKey", false, "MAKEKEY", P::TableName, true);
    set(6, "Rigenerazione Aut&horities", "DbMakeAuth", false, "MAKEAUTH", P::AuthorityName, true);
    set(9, "&Libera locks", "DbFreeLocks", true);
    set(4, "&Impostazione stampante", "PrinterSetup", true);
    set(5, "&Scarico aggiornamenti", "DbSaveAggio", true);
    set(8, "Caric&o aggiornamenti", "DbLoadAggio", true);
    set(10, "Salvataggio &Database", "DbSave", false, "", P::LocalSave);
    set(12, "&Altre funzioni", "", true);
    set(14, "Stampa automatica Inventari", "InventoryLabels", true);
    set(15, "Stampa automatica Tessere", "PatronCards", true);
    set(23, "Storicizzazione &movimenti", "DbMakeStoria", false, "MAKESTORIA", P::None, true);
    set(27, "Creazione base dati &locale 4.0", "DbMakeLocal40", false, "MAKELOCAL40", P::None,
        true);
    set(26, "&Creazione base dati locale", "DbMakeLocal", false, "MAKELOCAL");
    set(17, "&Estrazione base dati derivata", "DbExtr2Dat", false, "EXTR2DAT");
    set(19, "Scarico &Libri inseriti", "DbScaricaLibri", false, "EXPORTLIBRI");
    set(21, "Scarico base &dati (Formato 4.0)", "DbScarica330", true);
    set(18, "&Scarico base dati (Formato 3.0)", "DbScarica30", true);
    set(16, "Conversione Scarico 3.0 in formato 4.0", "DbDat2Tag", true);
    set(20, "&Verifica duplicazioni posseduto", "DbVerify", false, "", P::None, true);
    set(22, "Caricamento base &Kora", "DbLoadKora", true);
    set(24, "&Rimuove record senza legami con posseduto", "DbDelSingle", false, "DELSINGLE",
        P::TableName, true);
    set(25, "&Indietro", "", true);
    for (int i : {14, 15, 23, 27, 26, 17, 19, 21, 18, 16, 20, 22, 24, 25})
        b[static_cast<std::size_t>(i)].Page2 = true;

    if (mode.Loan) {
        set(18, "&Verifica segnature", "DbVerSegna", false, "", P::None, true);
        set(21, "Aggiorna &totali", "DbMakeLoanTotals", false, "MAKELOANTOTALS", P::None, true);
        b[18].Page2 = b[21].Page2 = true;
        for (int i : {20, 22, 24})
            b[static_cast<std::size_t>(i)].Visible = false;
    } else {
        if (mode.Tarno)
            set(19, "&Assegnazione campi da Emi.dbf", "DbSetEmiField", false, "SETEMIFIELD",
                P::EmiFile, true);
        else
            set(19, "", "", true);
        if (mode.Acquisitions)
            set(26, "Rigenerazione &Budget", "DbMakeBudget", false, "MAKEBUDGET", P::None, true);
        else
            set(26, "", "", true);
        set(23, "", "", true);
        set(27, "", "", true);
        for (int i : {19, 26, 23, 27})
            b[static_cast<std::size_t>(i)].Page2 = true;
    }
    b[21].Enabled = mode.Export330 || mode.Loan;
    for (int i : {5, 7, 8})
        b[static_cast<std::size_t>(i)].Enabled = mode.QLog;
    b[19].Enabled = mode.Loan || mode.Tarno;
    if (mode.Short) {
        for (ConsoleButton& x : b)
            if (std::string("#0#1#4#9#10#12#18#25#").find("#" + std::to_string(x.Index) + "#") ==
                std::string::npos)
                x.Enabled = false;
    }
    return b;
}

std::vector<std::string> ConsoleClearedFlags(int index, const ConsoleMode& mode) {
    if (index == 27) return {"EXPORTLIBRI", "DAT2TAG"};
    if (index == 26 && mode.Loan) return {"EXTR2DAT", "EXPORTLIBRI"};
    if (index == 17 || (index == 19 && mode.Loan)) return {"MAKELOCAL"};
    return {};
}

std::map<std::string, ConsoleRunner>& ConsoleRunners() {
    static std::map<std::string, ConsoleRunner> runners = OwnRunners();
    return runners;
}

Hook<bool(DbObj& db, bool layout40)>& ExportProcedureDialogHook() {
    static Hook<bool(DbObj & db, bool layout40)> hook;
    return hook;
}

std::string JobNotAvailableText(const std::string& caption) {
    return "Funzione non disponibile in questa versione: " + caption;
}

bool RunConsoleJob(const std::string& job, ConsoleCall& call) {
    auto found = ConsoleRunners().find(job);
    if (job.empty() || found == ConsoleRunners().end() || !found->second) {
        ShowMessage(JobNotAvailableText(job), mb::Information);
        return false;
    }
    found->second(call);
    return true;
}

} // namespace kora
