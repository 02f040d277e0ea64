// Movement writes of the loan service on catalogues made from the example
// definition, measured in one run: a direct loan (request registered, slip
// written to a file port) for a patron with 500 open loans against one with
// none, and against a raw SQLite transaction inserting the same rows; and a
// reminder run over 10^3 and 10^4 overdue loans (time per loan). The three
// sides of the loan figures run in alternating rounds; each is a median.
// Run by hand: build/bin/movements_bench.

#include "bench/Rounds.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/engine/ReminderLetter.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Empties the folder first, so each call starts from a new catalogue, and returns the path of the
// CATALOGO.MDB that creation leaves beside the definition.
std::string MakeCatalogue(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        fs::copy_file(fs::path(KORA_SOURCE_DIR) / "examples" / f, folder / f,
                      fs::copy_options::overwrite_existing);
    auto creator = std::make_shared<kora::DbObj>();
    creator->CreateDataBase((folder / "CATALOGO.Fld").string());
    // A failed creation is read from the shared error state. The run stops here, since times taken
    // on a half-made catalogue would mean nothing.
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
        std::exit(1);
    }
    creator->ShutDown();
    return (folder / "CATALOGO.MDB").string();
}

// Writes the rows through the data layer directly, past the loan engine, so no request check runs
// and no slip is made. The due day is a day number and the lending day lies 15 before it: due
// 47000 gives M_DATA 46985.
void AddLoans(const std::string& path, const char* patron, long count, double due) {
    dao::DatabasePtr db = dao::engine().OpenDatabase(path);
    dao::WorkspacePtr ws = dao::engine().Workspaces(0);
    // One transaction around the whole loop, so that thousands of rows are committed once and not
    // row by row.
    ws->BeginTrans();
    dao::RecordsetPtr rs = db->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
    for (long i = 0; i < count; ++i) {
        rs->AddNew();
        rs->SetValue("M_CODICE", vb::Variant(std::string(patron)));
        rs->SetValue("M_FLAG", vb::Variant(std::string("4")));
        // Numbers run from INV100000, so 500 rows end at INV100499. DirectLoans counts from
        // 200000, which keeps its copies apart from these as long as count stays under 100000.
        rs->SetValue("M_NINVENT", vb::Variant("INV" + std::to_string(100000 + i)));
        rs->SetValue("M_TIT", vb::Variant(std::string("Titolo")));
        rs->SetValue("M_NATURA", vb::Variant(std::string("M")));
        rs->SetValue("M_DATA", vb::Variant(vb::Date{due - 15}));
        rs->SetValue("M_DATARES", vb::Variant(vb::Date{due}));
        rs->SetValue("M_SOLLE", vb::Variant(std::string("N")));
        rs->SetValue("M_FLAGS", vb::Variant(std::string("N")));
        rs->Update();
    }
    rs->Close();
    ws->CommitTrans();
    db->Close();
}

// Holds the open catalogue and the loan engine working on it. The host mode and the shared
// database are global, so only one Service should live at a time; main closes its own in a block
// before the reminder runs make theirs.
struct Service {
    explicit Service(const std::string& path) {
        kora::LoanHostMode() = kora::HostMain;
        db = std::make_shared<kora::DbObj>();
        db->OpenDataBase(path);
        // The database is shared before the Loans object is built, because Loans is given no
        // database of its own here.
        kora::Loans::ShareDatabase(db);
        loans = std::make_unique<kora::Loans>();
    }
    ~Service() {
        // Teardown order matters: the engine goes while its database is still open, and the share
        // is cleared last so that it no longer holds this catalogue.
        loans.reset();
        db->ShutDown();
        kora::Loans::ShareDatabase(nullptr);
    }
    kora::DbObjRef db;
    std::unique_ptr<kora::Loans> loans;
};

// Seconds per direct loan for the patron, each of a copy not lent before:
// a copy already out is refused.
double DirectLoans(kora::Loans& loans, const char* patron, int count) {
    // Static, so the numbering runs on across calls: the warm up takes 200000 to 200019 and the
    // first measured call starts at 200020. Restarting it would offer copies that are already out.
    static int copy = 200000;
    std::string h = loans.InitLoans();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        loans.ClearLoans(h);
        loans.LoanOption(h, "LOAN2");
        loans.TestUteCod(h, std::string(patron));
        // Names and values alternate between # signs. The literal ends in INV, so the counter
        // completes the inventory number: copy 200020 is sent as #INV#INV200020#GIORNI#15#.
        loans.DatiRic(h, std::string("#COD#") + patron +
                             "#NAT#M#TIT#Il nome della rosa#AUT#Eco#COLL#A.12#INV#INV" +
                             std::to_string(copy++) + "#GIORNI#15#\r\n");
        const std::string answer = loans.CommitRequest(h, 6);
        // A refused loan would do less work and falsify the mean, so the first answer that does
        // not begin with OK# ends the run.
        if (answer.rfind("OK#", 0) != 0) {
            std::fprintf(stderr, "loan refused: %s\n", answer.c_str());
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

// Seconds per transaction inserting one movement row with raw SQLite.
double RawInserts(sqlite3* db, int count) {
    // Prepared once, ahead of the clock, so the rounds time execution and not parsing. SQLite
    // leaves the pointer null when preparing fails, which is what the test below relies on.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, M_AUT, M_DESCR, "
                       "M_DATA, M_ORA, M_DATACON, M_ORACON, M_DATARES, M_GIORNI, M_SEGNAT, "
                       "M_NATURA, M_BIB, M_BIBCON, M_SALA, M_SOLLE, M_NEWINV, M_NORIN, "
                       "M_CONSERV, M_PROVEN, M_FLAGS, M_COMPUTER, M_PERIOD, M_ANNO) VALUES "
                       "('00000001','4','INV000001','Il nome della rosa','Eco','Eco-Il nome',"
                       "46000,0.5,46000,0.5,46015,15,'A.12','M','INV','INV','1','N','N','N',"
                       "'1','LOCALE','N','bench','A','1980')",
                       -1, &st, nullptr);
    if (!st) {
        std::fprintf(stderr, "raw insert not prepared: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        // Each row gets its own BEGIN and COMMIT, so the cost of a commit is paid once per row and
        // not shared by the batch.
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw begin failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(st);
        // Raises the patron's total within the same transaction; COALESCE lets a null total become
        // 1. The patron is 00000001, neither of the two whose loans are compared, so this side
        // leaves their open loans as they are.
        sqlite3_exec(db,
                     "UPDATE Q_UTENTI SET U_TOTPRE=COALESCE(U_TOTPRE,0)+1 WHERE "
                     "U_CODICE='00000001'",
                     nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw commit failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / count;
    sqlite3_finalize(st);
    return seconds;
}

// Seconds per loan of a reminder run (letters and registration).
double ReminderRun(const fs::path& folder, long loans) {
    const std::string path = MakeCatalogue(folder);
    AddLoans(path, "00000001", loans / 2, 45000);
    AddLoans(path, "00000002", loans - loans / 2, 45000);
    Service service(path);
    long letters = 0;
    // The hook only counts, so it adds next to nothing to the timed run.
    kora::ScopedHook printer(kora::ReminderLetterHook(),
                             [&](const std::string&, int) { ++letters; });
    std::string h = service.loans->InitLoans();
    kora::LoanParms().FSOLLE1STP = (folder / "S1.STP").string();
    // The stream is a temporary, closed at the end of this statement, so the template is complete
    // on disk before Sollecita runs.
    std::ofstream((folder / "S1.STP").string()) << "$NOME$ $OPERA$";
    // Opened before the clock starts. The query has no condition, so the run is handed every
    // movement in the catalogue, which are the rows added above.
    const std::string set = service.db->OpenRecordset(
        kora::LoanFormId(), "SELECT UNK, M_CODICE FROM Q_MOVIM", -4, "", true);
    const auto start = Clock::now();
    service.loans->Sollecita(h, 0, set, 6);
    // Dividing by the number of loans makes the two sizes comparable: linear work gives equal
    // figures, while quadratic work would show about ten times more per loan at 10^4.
    return std::chrono::duration<double>(Clock::now() - start).count() / loans;
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The process number in the name keeps two runs at the same time out of each other's folder.
    const fs::path base =
        fs::temp_directory_path() / ("movements_bench_" + std::to_string(getpid()));
    const std::string path = MakeCatalogue(base / "loans");
    AddLoans(path, "00000002", 500, 47000);
    double none = 0, busy = 0, rawTransaction = 0;
    {
        Service service(path);
        service.loans->InitLoans();
        kora::LoanParms().P_STPRIC = true;
        const std::string port = (base / "slips.prn").string();
        // Opens, appends to and closes the file for each slip, so both loan sides carry the cost
        // of that write in their time.
        kora::ScopedHook slip(kora::RequestSlipHook(), [&](kora::User& user, const std::string&) {
            std::ofstream(port, std::ios::app) << user.Cod << " " << user.Tit << "\r\n";
            return 0;
        });
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        // The tables' text columns name the layer's collation.
        dao::sql::RegisterJet(raw);
        // This second connection writes to the file the service has open; it waits up to five
        // seconds for a lock before reporting the database busy.
        sqlite3_busy_timeout(raw, 5000);
        DirectLoans(*service.loans, "00000001", 20); // warm up
        // The three sides in alternating rounds.
        const auto medians = kora::bench::Interleaved(
            10, {[&] { return std::vector<double>{DirectLoans(*service.loans, "00000004", 20)}; },
                 [&] { return std::vector<double>{DirectLoans(*service.loans, "00000002", 20)}; },
                 [&] { return std::vector<double>{RawInserts(raw, 20)}; }});
        sqlite3_close(raw);
        // The first index is the side, in the order given above, and the second its figure; each
        // side returns just one.
        none = medians[0][0];
        busy = medians[1][0];
        rawTransaction = medians[2][0];
    }
    const double raw = rawTransaction;
    std::printf("direct loan, no open loans:   %.3f ms\n", none * 1e3);
    // The targets are only printed: a ratio above them does not change the exit code.
    std::printf("direct loan, 500 open loans:  %.3f ms  (%.2f x, target <= 1.5 x)\n", busy * 1e3,
                busy / none);
    std::printf("raw SQLite transaction:       %.3f ms  (loan %.2f x raw, target <= 20 x)\n",
                raw * 1e3, busy / raw);
    const double small = ReminderRun(base / "r3", 1000);
    const double large = ReminderRun(base / "r4", 10000);
    std::printf("reminders 10^3: %.3f ms/loan, 10^4: %.3f ms/loan (%.2f x per loan, linear ~ 1)\n",
                small * 1e3, large * 1e3, large / small);
    fs::remove_all(base);
    return 0;
}
