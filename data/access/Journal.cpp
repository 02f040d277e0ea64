// The change journal: records of saved and deleted records written beside the
// database (through a temporary journal of the form area while its
// transaction is open), and their replay into another database.

#include "data/access/Journal.h"

#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "common/IniProfile.h"
#include "common/RetryPauses.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StationStore.h"
#include "data/definition/StoredProperties.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"
#include "platform/win/SharedFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace kora {

namespace fs = std::filesystem;

// The hook is a static made on the first call. The reference returned is to that one object, so
// what a caller sets is seen by all later callers.
Hook<void(DbObj&, int)>& JournalReplayProbe() {
    static Hook<void(DbObj&, int)> probe;
    return probe;
}

// The TEMPPATH entry wins over the folder under the program. The result uses forward slashes and
// ends with one, so a file name can be appended directly: C:\Temp becomes C:/Temp/.
std::string JournalTempFolder() {
    std::string folder;
    if (!AppProfile().Path.empty()) folder = ReadIni("LOGDB", "TEMPPATH", "", AppProfile());
    if (folder.empty()) folder = win::ProgramFolder() + "/TempRVT/";
    for (char& c : folder)
        if (c == '\\') c = '/';
    // The fallback above guarantees a folder that is not empty, which back() needs.
    if (folder.back() != '/') folder += '/';
    return folder;
}

namespace {

std::string DbBase(const DbObj& db) {
    const std::string path = db.WorkDb() ? db.WorkDb()->Name() : std::string();
    const fs::path p(path);
    return (p.parent_path() / p.stem()).string();
}

// Reads WorkDb without a test, so the caller must have made sure that a database is open.
std::string DbFolderOf(const DbObj& db) {
    return fs::path(db.WorkDb()->Name()).parent_path().string() + "/";
}

} // namespace

std::string JournalPath(const DbObj& db) {
    return const_cast<DbObj&>(db).Station().JournalName();
}
// A catalogue on a server has no folder of its own: its marker lies in the
// program folder.
std::string JournalBehindMarker(const DbObj& db) {
    if (!const_cast<DbObj&>(db).Station().OnServer() ||
        fs::path(db.WorkDb()->Name()).has_parent_path())
        return DbBase(db) + ".R&V.ERR";
    return win::ProgramFolder() + "/" + fs::path(db.WorkDb()->Name()).filename().string() +
           ".R&V.ERR";
}

// Reads the journal while holding its semaphore, so that no writer that respects it can append in
// between. The semaphore is given back on success and on error alike; otherwise a failed read
// would block the other stations.
std::string JournalText(DbObj& db, bool take) {
    StationStore& store = db.Station();
    if (!store.HoldSemaphore())
        vb::Raise(ErrGeneral, "LogDb_Read",
                  "Impossibile leggere LogDB: " + store.SemaphoreName() +
                      " in uso da un altro utente");
    try {
        std::string bytes = store.ReadJournal(take);
        store.ReleaseSemaphore();
        return bytes;
    } catch (...) {
        store.ReleaseSemaphore();
        throw;
    }
}

namespace {

// Governs the general journal. The site journal has its own condition in SiteProfile and is
// written even when QLog is 0.
bool Active(const DbObj& db) {
    return db.WorkDb() && DbOptions().QLog != 0;
}

// The temporary journals of each database object, per form area.
std::map<const DbObj*, std::map<std::string, std::string>>& TempJournals() {
    // An entry appears with the first journal write inside a transaction and is erased by the
    // commit or the rollback. The key is the address of the database object.
    static std::map<const DbObj*, std::map<std::string, std::string>> temps;
    return temps;
}

// Opened locked against everybody else, waiting up to 3 s as the program's
// shared-file opening does.
bool OpenLocked(win::SharedFile& file, const std::string& path) {
    return RetryFor(3000, [&] {
        return file.Open(path, win::FileAccess::ReadWrite, win::FileShare::DenyReadWrite,
                         win::FileCreation::OpenAlways) == 0;
    });
}

[[noreturn]] void CannotUpdate(const std::string& path, const std::string& why, int number,
                               const char* source) {
    // 32002 becomes ErrGeneral + 2 and is what LogDb_Commit passes when the data is already
    // committed; other numbers become plain ErrGeneral.
    vb::Raise(ErrGeneral + (number == 32002 ? 2 : 0), source,
              "Impossibile aggiornare LogDB: " + path + " " + why);
}

// A name a temporary journal of this database and this instance can have:
// other databases and other instances in the same folder are never touched.
std::string TempPrefix(const DbObj& db) {
    std::string name = fs::path(db.WorkDb()->Name()).stem().string();
    // Anything but letters and digits becomes an underscore: a database named my cat-1 gives
    // my_cat_1. The cast is needed because isalnum is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + db.MyID() + "_";
}

std::string NewTempJournal(const DbObj& db) {
    const std::string folder = JournalTempFolder();
    std::error_code ec;
    // The error code is not looked at here; a folder that could not be made shows up as a failure
    // of the open below.
    fs::create_directories(folder, ec);
    const std::string prefix = TempPrefix(db);
    for (std::uint32_t n = 1;; ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08u", n);
        const std::string path = folder + prefix + digits + ".TMP";
        // O_EXCL makes the test for the name and its creation one step, so two processes cannot
        // get the same file. The empty file left behind keeps the name taken until the first
        // record is written.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // A name in use moves on to the next number, from 00000001 to 00000002. Any other error
        // must be raised, as no later number would cure it and the loop has no other end.
        if (errno != EEXIST) CannotUpdate(path, std::strerror(errno), 32000, "LogDb_Write");
    }
}

// Writes the lowest byte first, whatever the machine: 258 in 2 bytes is 02 01, and -1 is FF FF.
// Bits beyond the given width are dropped, so the caller must choose one that fits.
void PutInt(std::string& out, std::int64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText16(std::string& out, const std::string& text) {
    // The length word has 2 bytes, so 65535 is the longest text. A longer one is refused, since a
    // cut length would make a reader lose its place in all that follows.
    if (text.size() > 0xFFFF)
        vb::Raise(ErrGeneral, "LogDb_Write", "Valore troppo lungo per il giornale delle modifiche");
    PutInt(out, static_cast<std::int64_t>(text.size()), 2);
    out += text;
}

// Writes a 2-byte type word, then the value in a width or form set by that type. Null and empty
// values are written as 0 or as empty text, so the journal does not tell them from a real zero.
void PutValue(std::string& out, const dao::FieldPtr& field) {
    const vb::Variant v = FieldValueOf(field);
    const bool null = v.IsNull() || v.IsEmpty();
    switch (field->Type()) {
    case dao::dbBoolean:
        PutInt(out, 11, 2);
        // True is written as -1, that is FF FF, and false as 0.
        PutInt(out, !null && v.ToDouble() != 0 ? -1 : 0, 2);
        break;
    case dao::dbByte:
        PutInt(out, 17, 2);
        PutInt(out, null ? 0 : v.ToLong(), 1);
        break;
    case dao::dbInteger:
        PutInt(out, 2, 2);
        PutInt(out, null ? 0 : v.ToLong(), 2);
        break;
    case dao::dbLong:
        PutInt(out, 3, 2);
        PutInt(out, null ? 0 : v.ToLong(), 4);
        break;
    case dao::dbCurrency:
        PutInt(out, 6, 2);
        // Currency is stored as a whole number of ten-thousandths: 12.34 becomes 123400. Rounding
        // is needed because the product of a double can fall just below the whole number.
        PutInt(out, null ? 0 : static_cast<std::int64_t>(std::llround(v.ToDouble() * 10000)), 8);
        break;
    case dao::dbSingle: {
        PutInt(out, 4, 2);
        const float f = null ? 0.0f : static_cast<float>(v.ToDouble());
        std::uint32_t bits;
        // Copies the bit pattern of the float unchanged; a plain cast to an integer would lose the
        // fraction.
        std::memcpy(&bits, &f, 4);
        PutInt(out, bits, 4);
        break;
    }
    case dao::dbDouble: {
        PutInt(out, 5, 2);
        const double d = null ? 0.0 : v.ToDouble();
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutInt(out, static_cast<std::int64_t>(bits), 8);
        break;
    }
    case dao::dbDate:
        PutInt(out, 8, 2);
        // Dates travel as text from NormDate and carry the same type word as text, so a reader
        // cannot tell the two apart by that word.
        PutText16(out, null ? std::string() : NormDate(v));
        break;
    default:
        PutInt(out, 8, 2);
        // Takes the types without a case of their own. An array value is written as empty text, so
        // its content does not reach the journal.
        PutText16(out, null || v.IsArray() ? std::string() : NullText(v));
        break;
    }
}

// Appends one record; a record whose writing fails gets a skip word that
// tells a reader where the next one starts.
void AppendRecord(win::SharedFile& file, const std::string& path, const std::string& record,
                  bool temporary, const char* source) {
    file.SeekToEnd();
    const std::int64_t start = file.Position();
    if (!file.Write(record.data(), record.size())) {
        file.SeekToEnd();
        // The word goes over the four zero bytes that open each record. If the broken write left
        // the file 500 bytes long, it is 501 in a journal and -501 in a temporary file.
        const std::int64_t skip = (file.Position() + 1) * (temporary ? -1 : 1);
        std::string word;
        PutInt(word, skip, 4);
        file.Seek(start);
        file.Write(word.data(), word.size());
        CannotUpdate(path, "scrittura non riuscita", 32000, source);
    }
}

// The journal's semaphore is held while the file written is reached: a
// temporary journal here, the journal through the database's station store.
void WriteGuarded(DbObj& db, const std::string& path, const std::string& record, bool temporary,
                  const char* source) {
    StationStore& store = db.Station();
    if (!store.HoldSemaphore())
        CannotUpdate(store.SemaphoreName(), "in uso da un altro utente", 32000, source);
    // The journal itself is reached through the station store, which reports a busy or failed
    // append as a result; both are turned into errors here.
    if (!temporary) {
        const StationStore::Append result = store.AppendJournal(record);
        if (result == StationStore::Append::Busy)
            CannotUpdate(store.JournalName(), "in uso da un altro utente", 32000, source);
        if (result == StationStore::Append::Failed)
            CannotUpdate(store.JournalName(), "scrittura non riuscita", 32000, source);
        return;
    }
    win::SharedFile file;
    if (!OpenLocked(file, path)) {
        store.ReleaseSemaphore();
        CannotUpdate(path, "in uso da un altro utente", 32000, source);
    }
    // Released once the temporary file is locked, so others need not wait for the write itself.
    // The order matters: the file's own lock must be in place before the semaphore goes.
    store.ReleaseSemaphore();
    AppendRecord(file, path, record, temporary, source);
}

// With create false an area without a journal yields an empty path and no file is made, which is
// how commit and rollback learn that there is nothing to do.
std::string TempOf(DbObj& db, const std::string& formId, bool create) {
    auto& temps = TempJournals()[&db];
    auto found = temps.find(formId);
    if (found != temps.end()) return found->second;
    if (!create) return {};
    // The right side runs first, so if no file can be made the area gets no entry with an empty
    // path.
    return temps[formId] = NewTempJournal(db);
}

bool SiteProfile(const DbObj& db) {
    return db.WorkDb() && vb::SameText(DbOptions().Person, "TARNO");
}

std::map<const DbObj*, std::map<std::string, std::string>>& SiteTemps() {
    static std::map<const DbObj*, std::map<std::string, std::string>> temps;
    return temps;
}

[[noreturn]] void SiteCannotUpdate(const std::string& path, const std::string& why, int number,
                                   const char* source) {
    // The number is raised as given, unlike in CannotUpdate, which maps it onto ErrGeneral.
    vb::Raise(number, source, "Impossibile aggiornare Q2L: " + path + " " + why);
}

// The site's temporary journals lie in the database folder, named by the
// instance so that two stations never share one.
std::string NewSiteTemp(const DbObj& db) {
    const std::string prefix = DbFolderOf(db) + db.MyID() + "_";
    // Four digits allow 9999 names per instance. When all are taken the loop ends and an error is
    // raised.
    for (unsigned n = 1; n < 10000; ++n) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04u", n);
        const std::string path = prefix + digits + "_Q2L.TMP";
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) SiteCannotUpdate(path, std::strerror(errno), 32000, "LogTarno_Write");
    }
    SiteCannotUpdate(prefix, "troppi file temporanei", 32000, "LogTarno_Write");
}

std::string SiteJournal(const DbObj& db) {
    return DbBase(db) + ".Q2L";
}

void LogTarno_Write(DbObj& db, const dao::RecordsetPtr& rs, const std::string& tbName,
                    bool flagTrans, const std::string& mode, std::int32_t unk) {
    if (!SiteProfile(db) || !db.MainTables().Contains(tbName)) return;
    // A delete keeps the number passed in; in other modes the record's own UNK, where it has one,
    // replaces the argument.
    if (mode != "D" && rs->Fields().Find("UNK"))
        unk = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
    std::string path = SiteJournal(db);
    // Inside a transaction the record goes to the form's temporary file, so that a rollback can
    // drop it before it reaches the site journal.
    if (flagTrans) {
        const std::string formId = db.ActiveSetObject() ? db.ActiveSetObject()->FormId : "";
        auto& temps = SiteTemps()[&db];
        auto found = temps.find(formId);
        path = found != temps.end() ? found->second : (temps[formId] = NewSiteTemp(db));
    }
    std::string header = "#TBNAME#" + tbName + "#UNK#" + std::to_string(unk) + "#MODE#" + mode;
    std::string pairs;
    if (mode != "D") {
        int count = 0;
        for (const dao::FieldPtr& f : rs->Fields()) {
            ++count;
            PutText16(pairs, f->Name());
            PutValue(pairs, f);
        }
        header += "#FIELDSCOUNT#" + std::to_string(count);
    }
    std::string record;
    // Layout of a record: four zero bytes kept for a skip word, the header length in 2 bytes, the
    // header, then the name and value pairs. A delete has no pairs and no field count.
    PutInt(record, 0, 4);
    PutInt(record, static_cast<std::int64_t>(header.size()), 2);
    record += header + pairs;
    win::SharedFile semaphore;
    win::SharedFile file;
    const std::string semaphorePath = DbFolderOf(db) + "SEMAFORO3.DAT";
    if (!OpenLocked(semaphore, semaphorePath))
        SiteCannotUpdate(semaphorePath, "in uso da un altro utente", 32000, "LogTarno_Write");
    if (!OpenLocked(file, path))
        SiteCannotUpdate(path, "in uso da un altro utente", 32000, "LogTarno_Write");
    // Let go after the journal file is locked, so no other station can slip in between the two
    // locks.
    semaphore.Close();
    AppendRecord(file, path, record, flagTrans, "LogTarno_Write");
}

// Appends the form's temporary site journal; quiet on failure, as the data
// is committed (the temporary file stays for a later run).
void LogTarno_Commit(DbObj& db, const std::string& formId) {
    auto& temps = SiteTemps()[&db];
    auto found = temps.find(formId);
    if (found == temps.end()) return;
    const std::string temp = found->second;
    // Forgotten before the copy is tried, so the form's next transaction starts a file of its own
    // even if this one fails.
    temps.erase(found);
    try {
        win::SharedFile semaphore;
        win::SharedFile journal;
        const std::string semaphorePath = DbFolderOf(db) + "SEMAFORO3.DAT";
        const std::string path = SiteJournal(db);
        if (!OpenLocked(semaphore, semaphorePath))
            SiteCannotUpdate(semaphorePath, "in uso da un altro utente", 32002, "LogTarno_Commit");
        if (!OpenLocked(journal, path))
            SiteCannotUpdate(path, "in uso da un altro utente", 32002, "LogTarno_Commit");
        std::ifstream in(temp, std::ios::binary);
        const std::string block((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        in.close();
        journal.SeekToEnd();
        if (!block.empty() && !journal.Write(block.data(), block.size()))
            SiteCannotUpdate(path, "scrittura non riuscita", 32002, "LogTarno_Commit");
        std::error_code ec;
        // Reached after the block has been written; an error before this point leaves the
        // temporary file in place.
        fs::remove(temp, ec);
    } catch (...) {
        ErrSaveCurrent("LogTarno_Commit");
        ErrLockGuard quiet;
        ShowError(true, nullptr, true);
    }
}

void LogTarno_Rollback(DbObj& db, const std::string& formId) {
    auto& temps = SiteTemps()[&db];
    auto found = temps.find(formId);
    if (found == temps.end()) return;
    std::error_code ec;
    // The error code keeps a failed removal quiet. The entry is erased in any case, so later
    // records cannot land in the abandoned file.
    fs::remove(found->second, ec);
    temps.erase(found);
}

} // namespace

void RecordLayerServices::LogDb_Write(DbObj& db, const dao::RecordsetPtr& rs,
                                      const std::string& tbName, bool flagTrans,
                                      const std::string& mode, const std::string& uniqueKey,
                                      std::int32_t unk) {
    try {
        if (!db.WorkDb()) return;
        // Comes before the Active test because the site journal does not depend on QLog, nor on a
        // unique key.
        LogTarno_Write(db, rs, tbName, flagTrans, mode, unk);
        if (!Active(db) || uniqueKey.empty()) return;
        const std::string formId = db.ActiveSetObject() ? db.ActiveSetObject()->FormId : "";
        // In a transaction the record is parked in the area's temporary journal, which
        // LogDb_Commit later appends to the real one and LogDb_Rollback deletes.
        const std::string path = flagTrans ? TempOf(db, formId, true) : JournalPath(db);
        const std::string flag = flagTrans ? "-1" : "0";
        std::string header;
        std::string pairs;
        if (mode == "D") {
            header = "#TBNAME#" + tbName + "#FLAGTRANS#" + flag + "#MODE#D#UNIQUEKEY#" + uniqueKey;
        } else {
            int count = 0;
            std::string links;
            for (const dao::FieldPtr& f : rs->Fields()) {
                ++count;
                PutText16(pairs, f->Name());
                PutValue(pairs, f);
                // UNKLNK holds the father's number in this database. The header adds the father's
                // UNIQUEKEY and table, which identify it without that number.
                if (vb::SameText(f->Name(), "UNKLNK")) {
                    const vb::Variant v = f->Value();
                    // A record without a father adds no link, but the field itself has already
                    // been counted and written above.
                    if (v.IsNull() || v.ToLong() <= 0) continue;
                    std::string father =
                        rs->Fields().Find("TABLELNK") ? NullText(rs->Value("TABLELNK")) : "";
                    if (father.empty()) {
                        // Without a TABLELNK value the first name in the table's tab-separated
                        // Fathers property is taken as the father's table.
                        const std::vector<std::string> fathers =
                            vb::Split(GetDbProperty(db.TableDefs(tbName), "Fathers"), "\t");
                        if (!fathers.empty()) father = fathers.front();
                    }
                    const std::string key =
                        NullText(db.OneValue(father, "UNIQUEKEY", "PRIMARY", NullText(v)));
                    links += "#UNIQUEKEYLNK#" + key + "#TABLELNK#" + father;
                }
            }
            header = "#TBNAME#" + tbName + "#FLAGTRANS#" + flag + "#FIELDSCOUNT#" +
                     std::to_string(count) + "#MODE#" + mode + "#UNIQUEKEY#" + uniqueKey + links;
        }
        std::string record;
        PutInt(record, 0, 4);
        PutInt(record, static_cast<std::int64_t>(header.size()), 2);
        // The last byte tells whether more of the same transaction follows. Three records written
        // in one transaction end in T, T, T, and LogDb_Commit turns the final one into C.
        record += header + pairs + (flagTrans ? "T" : "C");
        WriteGuarded(db, path, record, flagTrans, "LogDb_Write");
    } catch (...) {
        ErrSaveCurrent("LogDb_Write");
        ErrRaise();
    }
}

void RecordLayerServices::LogDb_Print(DbObj& db, const std::string& formId, const std::string& text,
                                      const std::string& lpt, const std::string& codBib,
                                      bool code39) {
    try {
        if (!Active(db)) return;
        std::shared_ptr<Owners> area = db.FormArea(formId);
        // The state is read from the area itself, whereas LogDb_Write is told by its caller.
        const bool inTransaction = area && area->FlagTrans > 0;
        const std::string path = inTransaction ? TempOf(db, formId, true) : JournalPath(db);
        // LENBUF carries the length of the text, which follows the header raw and so is not bound
        // by the 65535 limit of PutText16.
        const std::string header = std::string("#FLAGTRANS#") + (inTransaction ? "-1" : "0") +
                                   "#MODE#P#BIBPOSSE#" + codBib + "#LPT#" + lpt + "#CODE39#" +
                                   (code39 ? "-1" : "0") + "#LENBUF#" + std::to_string(text.size());
        std::string record;
        PutInt(record, 0, 4);
        PutInt(record, static_cast<std::int64_t>(header.size()), 2);
        record += header + text + (inTransaction ? "T" : "C");
        WriteGuarded(db, path, record, inTransaction, "LogDb_Print");
    } catch (...) {
        ErrSaveCurrent("LogDb_Print");
        ErrRaise();
    }
}

void RecordLayerServices::LogDb_Commit(DbObj& db, const std::string& formId) {
    std::string temp;
    try {
        if (!db.WorkDb()) return;
        if (SiteProfile(db)) LogTarno_Commit(db, formId);
        if (!Active(db)) return;
        temp = TempOf(db, formId, false);
        if (temp.empty()) return;
        // Erased before the append, so a failure leaves the area free to start a new temporary
        // journal; the path lives on in temp for the marker.
        TempJournals()[&db].erase(formId);
        std::error_code ec;
        if (!fs::exists(temp, ec)) return;
        std::ifstream in(temp, std::ios::binary);
        std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // The block's last record is the transaction's last: committed.
        if (!block.empty()) block.back() = 'C';
        // The whole block goes out in one append under the semaphore, so the records of one
        // transaction stay together in the journal.
        StationStore& store = db.Station();
        if (!store.HoldSemaphore())
            CannotUpdate(store.SemaphoreName(), "in uso da un altro utente", 32002, "LogDb_Commit");
        const StationStore::Append result = store.AppendJournal(block);
        if (result == StationStore::Append::Busy)
            CannotUpdate(store.JournalName(), "in uso da un altro utente", 32002, "LogDb_Commit");
        if (result == StationStore::Append::Failed)
            CannotUpdate(store.JournalName(), "scrittura non riuscita", 32002, "LogDb_Commit");
        // Removed after the append has succeeded; every error raised before this leaves the file
        // for the marker to name.
        fs::remove(temp, ec);
    } catch (const vb::Error& e) {
        // The data is committed: the journal is behind. Say so where the user
        // sees it and leave a marker naming the kept temporary journal, so
        // that the changes can still be carried.
        ErrSaveCurrent("LogDb_Commit");
        ErrLockGuard quiet;
        ShowError(true, nullptr, true);
        try {
            // Opened for appending, so each missed journal adds a line and earlier ones stay
            // listed.
            std::ofstream marker(JournalBehindMarker(db), std::ios::app | std::ios::binary);
            marker << temp << "\r\n";
        } catch (...) {
        }
        ShowMessage(vb::Ansi("ATTENZIONE: il giornale delle modifiche non è aggiornato.\r\n") +
                        e.Description(),
                    48);
    }
}

// BeginTrans also calls for this before a new outermost transaction, so finding no temporary
// journal is normal and returns quietly.
void RecordLayerServices::LogDb_Rollback(DbObj& db, const std::string& formId) {
    try {
        if (!db.WorkDb()) return;
        LogTarno_Rollback(db, formId);
        if (!Active(db)) return;
        const std::string temp = TempOf(db, formId, false);
        if (temp.empty()) return;
        TempJournals()[&db].erase(formId);
        std::error_code ec;
        fs::remove(temp, ec);
    } catch (...) {
        // Shown to the user but not raised, since the rollback of the data must not fail because
        // of the journal.
        ErrSaveCurrent("LogDb_Rollback");
        ErrLockGuard quiet;
        ShowError(true, nullptr, true);
    }
}

} // namespace kora
