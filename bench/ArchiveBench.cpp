// Timing program for the legacy formats, ratios measured in one run:
//   reading an archive set of N records through LoadDbr
//       >= 0.25 x the rate of reading the same bytes as raw records
//   a 4.0 dump (the conversion of a 3.0 dump) of N and N/10 records
//       time ratio within 12 x (linear)
//   the catalogue dump 4.0 of a demo catalogue of N and N/10 records, each
//   with one holding, through the record layer: time ratio within 11 x, and
//   the peak memory of the dump (VmHWM of a process started for that dump
//   alone) at N within 1.5 x of that at N/10
//   the record loader storing N archive records, each with two holdings
//   and its search keys, one transaction a record
//       >= 0.5 x the rate of raw SQLite inserts of the same rows in the
//       same transactions, and >= 5000 records/s
// Built by CI, run by hand: build/bin/archive_bench [N] [load] (default
// 100000; "load" runs the record loader's figure alone).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "exchange/import/RecordLoader.h"
#include "maintenance/DbObjCatalogueDump40.h"
#include "maintenance/TagConversion.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/Dump30.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/dao/sql/JetSql.h"
#include "support/ArchiveWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The process's peak resident memory in kB.
long PeakKb() {
    // The kernel's line reads like "VmHWM:   51200 kB". Skipping the six characters of the label
    // leaves atol the blanks and the number, and it stops at the unit. A result of 0 means the
    // line was not found, which CatalogueDump treats as a failed measurement.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The steady clock never runs backwards, so a change of the system time during a run cannot
// distort a figure.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Text(7, "Titolo") gives "Titolo 7 della raccolta". The number keeps the texts of different
// records apart while their length stays nearly the same.
std::string Text(int n, const char* what) {
    return std::string(what) + " " + std::to_string(n) + " della raccolta";
}

// Writes the archive that ReadRaw and LoadDbr both read. Each record carries the same ten tags;
// the last has an empty text, so the readers also meet an item of length zero.
void MakeArchive(const std::string& base, int records) {
    kora::test::ArchiveWriter writer;
    for (int n = 1; n <= records; ++n) {
        kora::test::ArchiveRecord r;
        char id[16];
        std::snprintf(id, sizeof id, "CAT%07d", n);
        r.tags = {{1, id},
                  {5, Text(n, "Titolo")},
                  {17, Text(n, "Autore")},
                  {11, "Milano : Einaudi, 1950"},
                  {3, "1950"},
                  {15, Text(n, "Nota")},
                  {13, "Collana ; 4"},
                  {26, "853.914"},
                  {28, "88-06-12345"},
                  {60, ""}};
        writer.AddRecord(r);
    }
    writer.Write(base);
}

// The same bytes read as raw records: both files read whole, then each
// record's directory entry, tag items and trailer taken out, every text
// copied, nothing converted.
std::size_t ReadRaw(const std::string& base, int records) {
    // Binary mode keeps the bytes as they are, so the offsets taken from the directory stay valid
    // in the string.
    auto whole = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string dbi = whole(base + ".DBI");
    const std::string dbr = whole(base + ".DBR");
    // The step through unsigned char matters: a byte such as 0xE0 must become 224, not a negative
    // number whose sign bits would spoil the values put together below.
    auto u8 = [](const std::string& s, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]));
    };
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    auto i16 = [&](const std::string& s, std::size_t at) {
        return static_cast<std::int16_t>(u8(s, at) | (u8(s, at + 1) << 8));
    };
    auto i32 = [&](const std::string& s, std::size_t at) {
        return static_cast<std::int32_t>(u8(s, at) | (u8(s, at + 1) << 8) | (u8(s, at + 2) << 16) |
                                         (u8(s, at + 3) << 24));
    };
    std::size_t total = 0;
    std::vector<std::string> texts;
    for (int r = 1; r <= records; ++r) {
        // The entry of record r lies at byte 4 * r, so record 1 is read from bytes 4 to 7 and the
        // first four bytes are passed over. Positions in the directory count from 1: an entry of
        // 101 means offset 100 in the string.
        std::size_t at = static_cast<std::size_t>(i32(dbi, 4 * static_cast<std::size_t>(r))) - 1;
        std::int16_t tags = i16(dbr, at);
        at += 2;
        // Clearing keeps the vector's capacity, so after the first record the cost measured is
        // mainly that of copying the texts.
        texts.clear();
        for (int t = 0; t < tags; ++t) {
            // An item is two bytes of tag number, two of length, then the text. The number is
            // passed over; "1950" takes 4 + 4 = 8 bytes.
            std::size_t length = static_cast<std::size_t>(i16(dbr, at + 2));
            texts.emplace_back(dbr, at + 4, length);
            total += length;
            at += 4 + length;
        }
        at += 18; // trailer
    }
    // The sum is printed with the figures, so the reading has a result that is used.
    return total;
}

// Writes a dump of the given size with one holding line per record, then times its conversion
// alone. Both sizes use the same file names in the folder, so the calls must follow one another
// and not overlap.
double Convert(const std::string& folder, int records) {
    std::string dat;
    for (int n = 1; n <= records; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "CAT%07d", n);
        // The formatter asks for the text line by line; the lines not named here come back empty.
        dat += kora::FormatDatRecord([&](int line) -> std::string {
            switch (line) {
            case 1:
                return id;
            case 5:
                return Text(n, "Titolo");
            case 17:
                return Text(n, "Autore");
            case 11:
                return "Milano : Einaudi, 1950";
            case 15:
                return Text(n, "Nota");
            default:
                return {};
            }
        });
    }
    std::string nre;
    for (int n = 1; n <= records; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "CAT%07d", n);
        nre += kora::FormatNreLine({id, "INV" + std::to_string(n), "MAG 12.3", "BIB"});
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the conversion opens it.
    std::ofstream(folder + "/DUMP.DAT", std::ios::binary) << dat;
    std::ofstream(folder + "/DUMP.NRE", std::ios::binary) << nre;
    kora::WriteIni("DAT2TAG", "DATNAME", folder + "/DUMP.DAT", kora::DbIni());
    kora::WriteIni("DAT2TAG", "FILENAME", folder + "/DUMP.TAG", kora::DbIni());
    // Reset before each conversion, so that a mark left in the INI by an earlier run does not
    // carry over to this one.
    kora::WriteIni("DAT2TAG", "INTERRUPTED", 0, kora::DbIni());
    kora::JobArgs args;
    args.Mute = true;
    args.External = true;
    // Building and writing the input stays outside the measured time.
    auto start = Clock::now();
    kora::DbDat2Tag(args);
    return Seconds(start);
}

// A catalogue of the example definition with rows straight into the main
// table and one holding each.
std::string MakeCatalogue(const std::filesystem::path& folder, int rows) {
    std::filesystem::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(std::filesystem::path(KORA_SOURCE_DIR) / "examples" / f,
                                   folder / f, std::filesystem::copy_options::overwrite_existing);
    {
        // The layer creates the file and shuts it down inside this block, before the raw
        // connection opens the same file.
        auto db = std::make_shared<kora::DbObj>();
        db->CreateDataBase((folder / "CATALOGO.Fld").string());
        // Creation reports a failure through the error state, not through a return value, so it
        // has to be looked at here.
        if (kora::ErrState().SavedNumber != 0) {
            std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
            std::exit(1);
        }
        db->ShutDown();
    }
    const std::string path = (folder / "CATALOGO.MDB").string();
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    dao::sql::RegisterJet(raw);
    // One transaction spans all rows; otherwise SQLite would commit after every insert and
    // preparing a large catalogue would take far longer.
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* title = nullptr;
    sqlite3_stmt* holding = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE, EDITORE, LUOGO, ANNO) "
                       "VALUES(?, ?, ?, 'Einaudi', 'Torino', '1950')",
                       -1, &title, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO POSSEDUTO(UNK, MAINUNK, INV, COLLOCAZIONE) VALUES(?, ?, ?, "
                       "'MAG 12.3')",
                       -1, &holding, nullptr);
    for (int n = 1; n <= rows; ++n) {
        const std::string t = Text(n, "Titolo");
        const std::string a = Text(n, "Autore");
        char inv[16];
        std::snprintf(inv, sizeof inv, "INV%06d", n);
        // The record number is also the key. The holding repeats it as its own UNK and as MAINUNK,
        // which ties holding 5 to record 5.
        sqlite3_bind_int(title, 1, n);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the local string need not outlive
        // the binding.
        sqlite3_bind_text(title, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(title, 3, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(title);
        sqlite3_reset(title);
        sqlite3_bind_int(holding, 1, n);
        sqlite3_bind_int(holding, 2, n);
        sqlite3_bind_text(holding, 3, inv, -1, SQLITE_TRANSIENT);
        sqlite3_step(holding);
        sqlite3_reset(holding);
    }
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    sqlite3_finalize(title);
    sqlite3_finalize(holding);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return path;
}

// The two numbers a dump process prints, as the parent reads them back. They start at zero, so a
// peak that was never read fails the check in CatalogueDump.
struct DumpFigures {
    double seconds = 0;
    long peakKb = 0;
};

// The catalogue dump of a demo catalogue made beforehand, in this process,
// which was started for it alone: its peak memory is the dump's.
int DumpInThisProcess(const std::string& folder, int records) {
    // This process returns from main before the INI is set there, so it points to the same scratch
    // file itself.
    kora::DbIni().Path = folder + "/BENCH.INI";
    const std::string demo = folder + "/DEMO" + std::to_string(records);
    // The target lies beside the catalogue's folder, not in it: DEMO10000 gives DEMO10000.TAG.
    const std::string target = demo + ".TAG";
    kora::WriteIni("EXPORT330", "INTERRUPTED", 0, kora::DbIni());
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase(demo + "/CATALOGO.MDB");
    kora::SetNextAnswer(kora::mb::IdNo); // no code conversion
    auto start = Clock::now();
    {
        kora::ProcParms procedure;
        procedure.Key = "BENCH";
        procedure.ArchiveFile = target;
        procedure.Full = -1;
        procedure.Isbd = -1;
        procedure.NoFilter = -1;
        kora::DbObjCatalogueDump40 source(*db, procedure);
        kora::DbScarica330(source);
    }
    const double seconds = Seconds(start);
    db->ShutDown();
    std::error_code ec;
    // On an error file_size returns the largest value, not 0, so a missing file is caught by the
    // error code and an empty one by the size.
    if (std::filesystem::file_size(target, ec) == 0 || ec) {
        std::fprintf(stderr, "empty dump of %d records\n", records);
        return 1;
    }
    // The parent scans the start of standard output for exactly these two numbers, seconds and
    // then kB. Text printed there earlier by this process would make the scan fail.
    std::printf("%.6f %ld\n", seconds, PeakKb());
    return 0;
}

// Each dump in a fresh process of this program, so that what one run left
// behind counts in no other's peak.
DumpFigures CatalogueDump(const std::string& self, const std::string& folder, int records) {
    // The catalogue is made in the parent, so the memory this takes does not count in the child's
    // peak.
    MakeCatalogue(folder + "/DEMO" + std::to_string(records), records);
    // The quotes keep a path with blanks in one piece: '/opt/bin/archive_bench' dump
    // '/tmp/kora-bench-77' 10000. These three arguments are what main recognises as the dump form.
    const std::string command = "'" + self + "' dump '" + folder + "' " + std::to_string(records);
    FILE* child = popen(command.c_str(), "r");
    DumpFigures figures;
    const bool read =
        child && std::fscanf(child, "%lf %ld", &figures.seconds, &figures.peakKb) == 2;
    const int status = child ? pclose(child) : -1;
    // A child that did not start, printed something else, ended with an error or found no peak
    // gives no usable ratio, so the whole run stops.
    if (!read || status != 0 || figures.peakKb <= 0) {
        std::fprintf(stderr, "the dump of %d records gave no figure\n", records);
        std::exit(1);
    }
    return figures;
}

// The example definition with the archive tags, a record identifier that
// names the holdings, and the holdings' links, as the loader's tests have it.
std::string LoaderDefinition(std::string t) {
    // Replaces the first occurrence only. A text that is not found ends the program, since a
    // definition edited by half would measure a different catalogue.
    auto edit = [&t](const std::string& what, const std::string& with) {
        const std::size_t at = t.find(what);
        if (at == std::string::npos) {
            std::fprintf(stderr, "definition lacks %s\n", what.c_str());
            std::exit(1);
        }
        t.replace(at, what.size(), with);
    };
    // The definition is read and written in binary, so the searched texts must carry its carriage
    // returns themselves.
    const std::string eol = "\r\n";
    // Ten characters are just enough for the identifiers of MakeLoaderArchive, such as CAT0000001.
    edit("\t\t010,ISBN,[TXT],20" + eol,
         "\t\t001,BID,[TXT],10" + eol + "\t\t010,ISBN,[TXT],20" + eol);
    edit("\t\tISBN,ISBN/L=ISBN" + eol, "\t\tISBN,ISBN/L=ISBN" + eol + "\t\tBID,BID/UNIQUE" + eol);
    // The tag numbers given here must agree with those MakeLoaderArchive writes: 5 for the title,
    // 17 for the author, 3 for the year and 13 for the series.
    edit("\t\tTITOLO/L=Titolo/", "\t\tTITOLO/L=Titolo/TAG=5/");
    edit("\t\tAUTORE/L=Autore/", "\t\tAUTORE/L=Autore/TAG=17/");
    edit("\t\tANNO/L=Anno", "\t\tANNO/L=Anno/TAG=3");
    edit("\t\tCOLLANA/L=Collana/", "\t\tCOLLANA/L=Collana/TAG=13/");
    edit("\t\tNUMCOLL/L=Numero/", "\t\tNUMCOLL/L=Numero/TAG=14/");
    edit("\t\tTITOLOSORT/SOURCEFIELD=TITOLO",
         "\t\tBID/L=Identificativo/TAG=1/GETDBG/T=POSSEDUTO/TI=INV/TF=INV/TESTEXIST=BID#10#" + eol +
             "\t\tTITOLOSORT/SOURCEFIELD=TITOLO");
    // RawLoad fills this link column in its holdings too; both ways of loading need the same
    // tables.
    edit("\t\t0,UNKLNK,4" + eol, "\t\t0,UNKLNK,4" + eol + "\t\t0,TABLELNK,[TXT],30" + eol);
    edit("\t\tINV/L=Inventario/", "\t\tINV/L=Inventario/TAG=2/");
    edit("\t\tCOLLOCAZIONE/L=Collocazione/", "\t\tCOLLOCAZIONE/L=Collocazione/TAG=3/");
    return t;
}

std::string MakeLoaderCatalogue(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(std::filesystem::path(KORA_SOURCE_DIR) / "examples" / f,
                                   folder / f, std::filesystem::copy_options::overwrite_existing);
    const std::string fld = (folder / "CATALOGO.Fld").string();
    std::string text;
    {
        // The block closes the input before the same file is opened again for writing.
        std::ifstream in(fld, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The edited definition must be on disk before CreateDataBase reads it; the temporary stream
    // closes with this statement.
    std::ofstream(fld, std::ios::binary) << LoaderDefinition(text);
    auto db = std::make_shared<kora::DbObj>();
    db->CreateDataBase(fld);
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
        std::exit(1);
    }
    db->ShutDown();
    return (folder / "CATALOGO.MDB").string();
}

// Identifiers and inventory numbers are unique, while authors and series numbers repeat, so the
// search keys hold many equal values. RawLoad derives its values from the same formulas; a change
// here has to be made there as well.
void MakeLoaderArchive(const std::string& base, int records) {
    kora::test::ArchiveWriter writer;
    for (int n = 1; n <= records; ++n) {
        kora::test::ArchiveRecord r;
        char id[16];
        std::snprintf(id, sizeof id, "CAT%07d", n);
        r.tags = {{1, id},
                  {5, Text(n, "Titolo")},
                  {17, Text(n % 1000, "Autore")},
                  {3, "1950"},
                  {13, "Collana ; " + std::to_string(n % 40)}};
        writer.AddRecord(r);
        for (int h = 0; h < 2; ++h) {
            char inv[16];
            // Two numbers per record without overlap: record 1 has INV000002 and INV000003, record
            // 2 goes on with INV000004.
            std::snprintf(inv, sizeof inv, "INV%06d", 2 * n + h);
            writer.AddHoldings(id, {id, inv, "MAG 12." + std::to_string(h), "BIB"});
        }
    }
    writer.Write(base);
}

// The same rows written straight: per record one transaction with the
// record, its two search keys, its two holdings and the checkpoint.
double RawLoad(const std::string& mdb, int records) {
    // Returns the time of the insert loop alone; opening the file, creating the checkpoint table
    // and preparing the statements come before the clock starts.
    sqlite3* raw = nullptr;
    sqlite3_open(mdb.c_str(), &raw);
    dao::sql::RegisterJet(raw);
    // The journal mode matters to the next setting: in WAL mode NORMAL leaves out the sync at each
    // commit, in the rollback modes it does not.
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // A job's own connection commits without waiting for the disk.
    sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The row inserted here is the one the checkpoint statement updates for each record; without
    // it the update would touch nothing.
    sqlite3_exec(
        raw,
        "CREATE TABLE IF NOT EXISTS LOADMARKS(ARCHIVE TEXT, PROCKEY TEXT, FIRSTREC INTEGER, "
        "NEXTREC INTEGER); INSERT INTO LOADMARKS VALUES('ARCH', 'BENCH', 1, 1)",
        nullptr, nullptr, nullptr);
    // A statement that does not fit the tables ends the program here, before any time is taken.
    auto prepare = [raw](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(raw));
            std::exit(1);
        }
        return st;
    };
    sqlite3_stmt* record = prepare(
        "INSERT INTO CATALOGO(TITOLO, AUTORE, ANNO, COLLANA, NUMCOLL, LINGUA, BID, TITOLOSORT, "
        "DATECREATION, DATELASTUPDATE) VALUES(?, ?, '1950', 'Collana', ?, 'ita', ?, ?, 46000, "
        "46000)");
    sqlite3_stmt* key = prepare(
        "INSERT INTO K_AUTORI(VALUE, TABLELNK, UNKLNK, FLDLNK) VALUES(?, 'CATALOGO', ?, 'AUTORE')");
    sqlite3_stmt* series = prepare(
        "INSERT INTO K_COLLANE(VALUE, TABLELNK, UNKLNK, FLDLNK) VALUES('Collana', 'CATALOGO', ?, "
        "'COLLANA')");
    sqlite3_stmt* holding = prepare(
        "INSERT INTO POSSEDUTO(INV, COLLOCAZIONE, SEZIONE, STATUS, UNKLNK, TABLELNK, MAINUNK, "
        "DATECREATION, DATELASTUPDATE) VALUES(?, ?, 'MAG', 'D', ?, 'CATALOGO', ?, 46000, 46000)");
    sqlite3_stmt* mark = prepare("UPDATE LOADMARKS SET NEXTREC=? WHERE ARCHIVE='ARCH'");
    auto start = Clock::now();
    for (int n = 1; n <= records; ++n) {
        // One transaction per record, as the loader is measured, so both sides pay for the same
        // number of commits.
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        char id[16];
        std::snprintf(id, sizeof id, "CAT%07d", n);
        const std::string t = Text(n, "Titolo");
        const std::string a = Text(n % 1000, "Autore");
        const std::string number = std::to_string(n % 40);
        sqlite3_bind_text(record, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 2, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 3, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 4, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 5, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(record);
        sqlite3_reset(record);
        // Must be read before the next insert: the keys and holdings below set the last row id
        // anew, and their links would then point to the wrong record.
        const sqlite3_int64 unk = sqlite3_last_insert_rowid(raw);
        sqlite3_bind_text(key, 1, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(key, 2, unk);
        sqlite3_step(key);
        sqlite3_reset(key);
        // The series name is fixed in the statement, so the link is the one value to bind.
        sqlite3_bind_int64(series, 1, unk);
        sqlite3_step(series);
        sqlite3_reset(series);
        for (int h = 0; h < 2; ++h) {
            char inv[16];
            std::snprintf(inv, sizeof inv, "INV%06d", 2 * n + h);
            const std::string shelf = std::to_string(12.0 + h);
            sqlite3_bind_text(holding, 1, inv, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(holding, 2, shelf.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(holding, 3, unk);
            sqlite3_bind_int64(holding, 4, unk);
            sqlite3_step(holding);
            sqlite3_reset(holding);
        }
        // The mark names the next record to load, so after record 5 it holds 6. It is written
        // inside the transaction and therefore commits together with the record it follows.
        sqlite3_bind_int(mark, 1, n + 1);
        sqlite3_step(mark);
        sqlite3_reset(mark);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Taken before the clean-up, since closing the last connection can copy the WAL back into the
    // database file.
    const double seconds = Seconds(start);
    for (sqlite3_stmt* st : {record, key, series, holding, mark})
        sqlite3_finalize(st);
    sqlite3_close(raw);
    return seconds;
}

// Loads the same archive contents twice, by raw statements and through the record loader, into two
// separate new catalogues. Sharing one would make the second load meet the identifiers of the
// first, and BID is declared unique.
void LoaderFigure(const std::string& folder, int records) {
    const std::string base = folder + "/LOADARCH";
    MakeLoaderArchive(base, records);
    const std::string rawMdb = MakeLoaderCatalogue(folder + "/RAW");
    const double raw = RawLoad(rawMdb, records);

    const std::string mdb = MakeLoaderCatalogue(folder + "/LOAD");
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase(mdb);
    kora::RecordLoadSource source;
    source.Db = db.get();
    source.FormId = "BENCH";
    // The set stays open through the load, because the source refers to it and its mask supplies
    // the field list below.
    source.MySet = db->OpenRecordset("BENCH", "CATALOGO", 1, "PRIMARY");
    source.Index = "PRIMARY";
    kora::ProcParms procedure;
    procedure.Key = "BENCH";
    procedure.ArchiveFile = base + ".DBR";
    procedure.StartRec = 1;
    procedure.NoFilter = -1;
    // Takes the index of every field in the mask, so no field is left out of the load.
    for (const kora::MaskFieldRef& f : *db->MFIELDS(source.MySet))
        procedure.Fields.push_back(f->Index);
    kora::RecordLoadOptions options;
    kora::RecordLoadHost host;
    // The clock covers RunRecordLoad alone; opening the set before and closing it after are not
    // counted.
    auto start = Clock::now();
    kora::RecordLoadReport report = kora::RunRecordLoad(source, procedure, options, host);
    const double loaded = Seconds(start);
    db->CloseRecordset(source.MySet);
    db->ShutDown();
    // A load that stopped early or skipped records would look faster than it is, so anything but
    // the full number ends the run without a figure.
    if (!report.Error.empty() || report.Inserted != records) {
        std::fprintf(stderr, "load: %d of %d records, %s\n", report.Inserted, records,
                     report.Error.c_str());
        std::exit(1);
    }
    // Both sides store the same number of records, so the ratio of the rates is the inverse ratio
    // of the times: raw 2 s and loader 4 s give 0.50.
    std::printf("record loader: %d records with %d holdings; raw inserts %.3f s, loader %.3f s "
                "(%.0f records/s, target >= 5000); rate ratio %.2f (target >= 0.5)\n",
                report.Inserted, report.HoldingsWritten, raw, loaded, records / loaded,
                raw / loaded);
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the number is parsed: atoi turns "dump" into 0, and the child would end
    // with the usage text.
    if (argc == 4 && std::string(argv[1]) == "dump")
        return DumpInThisProcess(argv[2], std::atoi(argv[3]));
    int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The smaller runs use a tenth of the number in whole division; 9 / 10 would leave them with 0
    // records.
    if (records < 10) {
        std::fprintf(stderr, "uso: archive_bench [records >= 10] [load]\n");
        return 1;
    }
    std::error_code ec;
    // The full path of the running program, so the shell can start it again whatever the current
    // folder is.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // The process number in the name keeps two runs at the same time out of each other's files.
    std::string folder =
        (std::filesystem::temp_directory_path() / ("kora-bench-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(folder);
    // Set before the first WriteIni, so the jobs' entries go to the scratch folder and disappear
    // with it.
    kora::DbIni().Path = folder + "/BENCH.INI";
    if (argc > 2 && std::string(argv[2]) == "load") {
        LoaderFigure(folder, records);
        std::filesystem::remove_all(folder);
        return 0;
    }
    std::string base = folder + "/ARCH";
    MakeArchive(base, records);

    auto start = Clock::now();
    std::size_t bytes = ReadRaw(base, records);
    double raw = Seconds(start);

    kora::ArchiveFile dbi;
    kora::ArchiveFile dbr;
    dbi.Open(base + ".DBI");
    dbr.Open(base + ".DBR");
    start = Clock::now();
    int loaded = 0;
    // LoadDbr answers 0 for a record it has read; the comparison adds 1 for each of these, and the
    // printed count shows whether all came through.
    for (int r = 1; r <= records; ++r)
        loaded += kora::LoadDbr(dbi, dbr, r) == 0;
    double archive = Seconds(start);
    std::printf("archive read: %d records, %zu text bytes; raw %.3f s, LoadDbr %.3f s; rate ratio "
                "%.2f (target >= 0.25)\n",
                loaded, bytes, raw, archive, raw / archive);

    // The small conversion goes first and its files are then written over by the large one. Linear
    // work gives a time ratio near 10, and the target of 12 leaves some room above that.
    double small = Convert(folder, records / 10);
    double large = Convert(folder, records);
    std::printf("4.0 dump (conversion): %d records %.3f s, %d records %.3f s; time ratio %.2f "
                "(target <= 12)\n",
                records / 10, small, records, large, large / small);

    // The two sizes get folders of their own, for example DEMO10000 and DEMO100000, and a process
    // each.
    const DumpFigures a = CatalogueDump(self, folder, records / 10);
    const DumpFigures b = CatalogueDump(self, folder, records);
    std::printf("4.0 catalogue dump (record layer): %d records %.3f s, %d records %.3f s; time "
                "ratio %.2f (target <= 11)\n",
                records / 10, a.seconds, records, b.seconds, b.seconds / a.seconds);
    // Seconds for the whole dump turned into milliseconds per record: 113 s for 100000 records
    // would be 1.130 ms.
    std::printf("  %.3f ms a record at %d (target <= 1.13, 1.5 x faster than 1.7)\n",
                b.seconds * 1e3 / records, records);
    std::printf("  peak memory (VmHWM): %ld kB at %d, %ld kB at %d; ratio %.2f (target <= 1.5)\n",
                a.peakKb, records / 10, b.peakKb, records,
                a.peakKb > 0 ? static_cast<double>(b.peakKb) / static_cast<double>(a.peakKb) : 0.0);
    LoaderFigure(folder, records);
    std::filesystem::remove_all(folder);
    return 0;
}
