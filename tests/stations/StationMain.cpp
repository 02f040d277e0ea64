// One station of the two-station tests, a program of its own started with
// its own program folder (KORA62_HOME): it opens the catalogue at the path
// given, whose INI names the server that keeps its tables, and does one
// thing, reporting into a file.
//   kora_test_station draw <mdb> <count> <out>        counter numbers, one a line
//   kora_test_station hold <mdb> <ready> <go>         edits the first record until told
//   kora_test_station edit <mdb> <out>                tries to edit the first record
//   kora_test_station lend <mdb> <patron> <go> <out>  lends the demo's first copy when told
//   kora_test_station save <mdb> <started>            saves records until killed

#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "common/ErrorNumbers.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Err.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace kora;

namespace {

void WaitFor(const std::string& path) {
    while (!std::filesystem::exists(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool Retried(const vb::Error& e) {
    return IsLockError(e.Number()) || e.Number() == ErrRecordLock;
}

int Draw(const std::string& mdb, int count, const std::string& out) {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    std::string set = db->OpenRecordset("S", "CATALOGO", 1, "TITOLO");
    const std::string form = db->FormId(set);
    std::ofstream file(out);
    for (int i = 0; i < count; ++i) {
        for (;;) {
            try {
                db->BeginTrans(form, true);
                const std::int32_t number = db->GetAutoIncr(set, "NUMCOLL");
                db->SaveAutoIncr(set);
                db->CommitTrans(form);
                file << number << "\n" << std::flush;
                break;
            } catch (const vb::Error& e) {
                ErrClear(true);
                db->RollBack(form, true);
                db->RecFreeLock(set, 0, true);
                if (!Retried(e)) throw;
            }
        }
    }
    db->CloseRecordset(set);
    db->ShutDown();
    return 0;
}

int Hold(const std::string& mdb, const std::string& ready, const std::string& go) {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    std::string set = db->OpenRecordset("S", "CATALOGO", 1, "TITOLO");
    db->MoveFirst(set);
    db->RecEdit(set, true);
    { std::ofstream(ready) << "1"; }
    WaitFor(go);
    db->RecUndo(set);
    db->CloseRecordset(set);
    db->ShutDown();
    return 0;
}

int Edit(const std::string& mdb, const std::string& out) {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    std::string set = db->OpenRecordset("S", "CATALOGO", 1, "TITOLO");
    db->MoveFirst(set);
    std::string result = "OK";
    try {
        db->RecEdit(set, true);
        db->RecUndo(set);
    } catch (const vb::Error& e) {
        result = std::to_string(e.Number()) + "\n" + ErrState().Description;
        ErrClear(true);
    }
    std::ofstream(out) << result;
    db->CloseRecordset(set);
    db->ShutDown();
    return 0;
}

int Lend(const std::string& mdb, const std::string& patron, const std::string& go,
         const std::string& out) {
    LoanHostMode() = HostMain;
    auto db = std::make_shared<DbObj>();
    db->OpenDataBase(mdb);
    Loans::ShareDatabase(db);
    std::string result;
    {
        Loans loans;
        std::string h = loans.InitLoans();
        loans.ClearLoans(h);
        loans.LoanOption(h, "LOAN2");
        loans.TestUteCod(h, patron);
        loans.DatiRic(
            h, "#COD#" + patron +
                   "#NAT#M#TIT#Guida alla biblioteca#COLL#A.1.1#INV#INV000001#GIORNI#15#\r\n");
        WaitFor(go);
        result = loans.CommitRequest(h, 6);
    }
    std::ofstream(out) << result;
    Loans::ShareDatabase(nullptr);
    db->ShutDown();
    return 0;
}

// Catalogue records with two authors each, one save after the other.
int Save(const std::string& mdb, const std::string& started) {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    std::string set = db->OpenRecordset("S", "CATALOGO", 1, "TITOLO");
    std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
    for (int i = 0;; ++i) {
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant("Salvato " + std::to_string(i));
        mask->Item(vb::Variant("AUTORE"))->FieldValue =
            vb::Variant("Autore " + std::to_string(i) + " ; Secondo " + std::to_string(i));
        try {
            db->RecUpdate(set, *mask, true);
        } catch (const vb::Error& e) {
            ErrClear(true);
            if (!Retried(e)) throw;
        }
        if (i == 2) std::ofstream(started) << "1";
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
    try {
        if (what == "draw") return Draw(arg(2), std::stoi(arg(3)), arg(4));
        if (what == "hold") return Hold(arg(2), arg(3), arg(4));
        if (what == "edit") return Edit(arg(2), arg(3));
        if (what == "lend") return Lend(arg(2), arg(3), arg(4), arg(5));
        if (what == "save") return Save(arg(2), arg(3));
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "stazione %s: %d %s %s\n", what.c_str(), e.Number(),
                     e.Description().c_str(), ErrState().Description.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stazione %s: %s\n", what.c_str(), e.what());
        return 1;
    }
    std::fprintf(stderr, "uso: kora_test_station draw|hold|edit|lend|save ...\n");
    return 2;
}
