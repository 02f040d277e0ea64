// Replay of a change journal (an update file) into the open database.

#include "data/access/Journal.h"

#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "common/RetryPauses.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"
#include "platform/win/SharedFile.h"

#include <cstring>
#include <filesystem>

namespace kora {

namespace fs = std::filesystem;

namespace {

// Replays a change journal into the open database, record by record and in groups. LogDb_Read
// locks and loads the whole file, a Reader decodes it from memory, and the write handle stays open
// so that Mark can put a D over the mark byte of a record that has been applied. Rows are found by
// their UNIQUEKEY, then added, edited or deleted. A transactional group is marked after its
// commit, other records as soon as they are applied. The journal is removed after a full pass and
// kept after a stop or an error, so a later replay passes over what is already marked.
struct Pair {
    std::string Name;
    vb::Variant Value;
};

struct Record {
    std::int64_t Start = 0;
    std::int64_t MarkAt = -1;
    char Mark = 0;
    std::string Header;
    std::vector<Pair> Pairs;
    std::string PrintText;
};

// Offsets are counted from 0 in the code but from 1 in the message, like the positions held in
// skip words: offset 0 is reported as position 1.
[[noreturn]] void Corrupt(const std::string& path, std::int64_t at) {
    vb::Raise(ErrGeneral, "LogDb_Read",
              "File di aggiornamento danneggiato: " + path + " (posizione " +
                  std::to_string(at + 1) + ")");
}

// A forward cursor over the journal's bytes. The numbers are read low byte first, and a read past
// the end raises the damaged-file error before the cursor moves. The byte string is held by
// reference, so it must outlive the reader and stay unchanged.
class Reader {
public:
    Reader(const std::string& bytes, const std::string& path) : m_bytes(bytes), m_path(path) {}
    std::int64_t Position() const { return m_at; }
    void Position(std::int64_t at) {
        // A target equal to the size is accepted: it is the end of the file, and AtEnd then ends
        // the loops.
        if (at < 0 || at > Size()) Corrupt(m_path, m_at);
        m_at = at;
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_bytes.size()); }
    bool AtEnd() const { return m_at >= Size(); }
    // Reads a signed number of 1 to 8 bytes; 0 would make the shift 64 bits wide, which is
    // undefined.
    std::int64_t Int(int bytes) {
        Need(bytes);
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i]))
                 << (8 * i);
        m_at += bytes;
        // Moves the value's top bit up to bit 63 and back, so the sign is spread over the upper
        // bytes. The two bytes FF FF give 65535, are shifted left by 48 and come back as -1.
        const int shift = 64 - 8 * bytes;
        return static_cast<std::int64_t>(v << shift) >> shift;
    }
    std::uint64_t Unsigned(int bytes) {
        Need(bytes);
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i]))
                 << (8 * i);
        m_at += bytes;
        return v;
    }
    std::string Text(std::int64_t length) {
        if (length < 0) Corrupt(m_path, m_at);
        Need(length);
        std::string s =
            m_bytes.substr(static_cast<std::size_t>(m_at), static_cast<std::size_t>(length));
        m_at += length;
        return s;
    }
    // Reads a two-byte tag and then a value whose size depends on it. The cursor must end exactly
    // behind the value, since the next name or the mark byte follows with no separator.
    vb::Variant Value() {
        const std::int64_t tag = Int(2);
        switch (tag) {
        case 2:
            return vb::Variant(static_cast<std::int16_t>(Int(2)));
        case 3:
            return vb::Variant(static_cast<int>(Int(4)));
        case 4: {
            // The bits are copied rather than converted: a cast from the integer would give its
            // numeric value instead of the stored floating-point number.
            const std::uint32_t bits = static_cast<std::uint32_t>(Unsigned(4));
            float f;
            std::memcpy(&f, &bits, 4);
            return vb::Variant(f);
        }
        case 5: {
            const std::uint64_t bits = Unsigned(8);
            double d;
            std::memcpy(&d, &bits, 8);
            return vb::Variant(d);
        }
        case 6:
            // Stored as an integer scaled by 10000: 123456 becomes 12.3456.
            return vb::Variant(static_cast<double>(Int(8)) / 10000.0);
        case 8:
            // The length is read unsigned, so texts of 32768 to 65535 bytes don't turn into
            // negative lengths.
            return vb::Variant(Text(static_cast<std::int64_t>(Unsigned(2))));
        case 11:
            return vb::Variant(Int(2) != 0);
        case 17:
            return vb::Variant(static_cast<std::uint8_t>(Unsigned(1)));
        default:
            // The cursor already stands behind the tag; going back two bytes makes the error point
            // at the tag itself.
            Corrupt(m_path, m_at - 2);
        }
    }

private:
    void Need(std::int64_t n) {
        if (m_at + n > Size()) Corrupt(m_path, m_at);
    }
    const std::string& m_bytes;
    std::string m_path;
    std::int64_t m_at = 0;
};

// Tables an update file may write into: the database's own, never a system
// table, a lock or instance table, or a text that is not a plain name.
void CheckTable(DbObj& db, const std::string& name) {
    // An empty name is refused here, since the loop below would find nothing wrong with it.
    bool plain = !name.empty();
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') plain = false;
    // The name is uppercased before the prefix test, so MSysObjects is refused like MSYSOBJECTS.
    // The table lookup comes last and sees plain names only.
    if (!plain || vb::UCase(name).rfind("MSYS", 0) == 0 || !db.TableDefs(name))
        vb::Raise(ErrGeneral, "LogDb_Read",
                  "Tabella non valida nel file di aggiornamento: " + name);
}

// Opens for exclusive use, trying again while Open returns something other than 0. The caller gets
// false when the tries run out and has to raise its own error.
bool OpenLocked(win::SharedFile& file, const std::string& path, win::FileCreation creation) {
    return RetryFor(3000, [&] {
        return file.Open(path, win::FileAccess::ReadWrite, win::FileShare::DenyReadWrite,
                         creation) == 0;
    });
}

// Overwrites one byte in place. The file keeps its length, so offsets taken from the copy in
// memory stay valid for the file.
void Mark(win::SharedFile& file, std::int64_t at) {
    file.Seek(at);
    const char d = 'D';
    if (!file.Write(&d, 1))
        vb::Raise(ErrGeneral, "LogDb_Read", "Impossibile marcare il record applicato");
}

} // namespace

// Returns true when at least one print was put aside in STAMPE.PRN, not as a sign that records
// were applied. For a transactional group marked T, T, C, the first record opens the transaction,
// the C ends the group, and after the commit all three marks become D.
bool RecordLayerServices::LogDb_Read(DbObj& db, const std::string& logName,
                                     const std::string& textPrinter, bool) {
    bool saved = false;
    bool failed = false;
    std::string form;
    std::string set;
    bool inGroup = false;
    win::SharedFile semaphore;
    win::SharedFile file;
    std::string pending;
    // The form id, recordset and file handles are declared outside the try so that the cleanup
    // below can reach them whether the replay ended normally or by an error.
    try {
        if (DbOptions().QLog == 0 || !db.WorkDb()) return false;
        form = std::to_string(UniqueTick());
        const std::string folder = fs::path(logName).parent_path().string();
        // The semaphore lies in the journal's own folder: data/x.R&V uses data/SEMAFORO2.DAT, and
        // a bare file name uses the current folder.
        const std::string semaphorePath = (folder.empty() ? "." : folder) + "/SEMAFORO2.DAT";
        if (!OpenLocked(semaphore, semaphorePath, win::FileCreation::OpenAlways))
            vb::Raise(ErrGeneral, "LogDb_Read",
                      "Impossibile leggere LogDB: " + semaphorePath + " in uso da un altro utente");
        if (logName.empty()) return false;
        if (!OpenLocked(file, logName, win::FileCreation::OpenExisting))
            vb::Raise(ErrGeneral, "LogDb_Read",
                      "Impossibile leggere LogDB: " + logName + " file mancante o in uso");
        // The semaphore guards just the opening. From here the exclusive handle on the journal
        // itself keeps others out until the replay ends.
        semaphore.Close();
        std::string bytes;
        {
            char buffer[65536];
            std::size_t got = 0;
            while (file.Read(buffer, sizeof buffer, &got) && got > 0)
                bytes.append(buffer, got);
        }
        db.InitForm(form);
        // Both requests are cleared before the first record, so one left from earlier can't stop
        // this replay. They are looked at after each applied record.
        db.LogDbStop = 0;
        db.LogDbPause = 0;
        Reader in(bytes, logName);
        std::string openTable;
        std::shared_ptr<MaskCollection> mask;
        int applied = 0;
        bool stopped = false;
        // One turn of this loop handles one group; the open recordset and the count of applied
        // records carry over from group to group.
        while (!in.AtEnd() && !stopped) {
            std::vector<std::int64_t> marks;
            bool groupTransactional = false;
            bool first = true;
            bool groupEnd = false;
            while (!in.AtEnd() && !groupEnd) {
                const std::int64_t start = in.Position();
                const std::int64_t skip = in.Int(4);
                if (skip > 0) {
                    // A skip word points past its own record; one that leads
                    // back would read the same records for ever.
                    if (skip - 1 <= start) Corrupt(logName, start);
                    // A positive skip word is an absolute position counted from 1: 201 continues
                    // at offset 200.
                    in.Position(skip - 1);
                    continue;
                }
                if (skip < 0) {
                    // A negative skip word is a distance from the end of the word itself: -10 read
                    // at offset 100 leaves the cursor at 104 and continues at 114.
                    in.Position(in.Position() - skip);
                    continue;
                }
                const std::int64_t h = in.Int(2);
                // A header length of zero ends the group without a record.
                if (h == 0) {
                    groupEnd = true;
                    break;
                }
                const std::string header = in.Text(h);
                const std::string table = GetParam(header, "TBNAME");
                const std::string mode = GetParam(header, "MODE");
                const std::string key = GetParam(header, "UNIQUEKEY");
                // A record counts as transactional unless FLAGTRANS is exactly 0; a missing
                // parameter leaves it on.
                const bool flagTrans = GetParam(header, "FLAGTRANS") != "0";
                std::vector<Pair> pairs;
                std::string printText;
                if (mode == "N" || mode == "C") {
                    const std::int64_t count =
                        static_cast<std::int64_t>(vb::Val(GetParam(header, "FIELDSCOUNT")));
                    if (count < 0 || count > 10000) Corrupt(logName, start);
                    for (std::int64_t i = 0; i < count; ++i) {
                        Pair p;
                        p.Name = in.Text(static_cast<std::int64_t>(in.Unsigned(2)));
                        p.Value = in.Value();
                        pairs.push_back(std::move(p));
                    }
                } else if (mode == "P") {
                    printText =
                        in.Text(static_cast<std::int64_t>(vb::Val(GetParam(header, "LENBUF"))));
                } else if (mode != "D") {
                    Corrupt(logName, start);
                }
                // The offset has to be taken before the byte is read, because Mark later writes to
                // this very place.
                const std::int64_t markAt = in.Position();
                const char mark = in.Text(1)[0];
                if (mark != 'T' && mark != 'C' && mark != 'D') Corrupt(logName, markAt);
                // C still belongs to the group: its record is applied below, and the loop ends
                // afterwards.
                if (mark == 'C') groupEnd = true;
                // Already applied by an earlier replay. The record was decoded in full all the
                // same, because its length is known only by reading through it.
                if (mark == 'D') {
                    first = false;
                    continue;
                }
                // A first record marked C stands alone, so it opens no transaction and is marked
                // at once.
                if (first && mark == 'T' && flagTrans) {
                    db.BeginTrans(form, true);
                    inGroup = groupTransactional = true;
                }
                first = false;
                if (mode != "P") {
                    CheckTable(db, table);
                    // The recordset stays open while consecutive records name the same table. The
                    // next test relies on CloseRecordset leaving the id empty.
                    if (!set.empty() && !vb::SameText(openTable, table)) db.CloseRecordset(set);
                    if (set.empty()) {
                        set = db.OpenRecordset(form, table, 1, "UNIQUEKEY");
                        mask = db.MFIELDS(set);
                        openTable = table;
                    }
                    // RsSeek returns true when no row matches, the reverse of what its name
                    // suggests.
                    const bool notFound = db.RsSeek(set, {key}, "=");
                    if (mode == "D") {
                        // A row that is already gone is no error, so a deletion can be replayed
                        // twice.
                        if (!notFound) db.RecDelete(set, true);
                    } else {
                        const dao::RecordsetPtr rs = db.GetRs(set);
                        std::string lnkTable, lnkKey = GetParam(header, "UNIQUEKEYLNK");
                        lnkTable = GetParam(header, "TABLELNK");
                        // The seek decides between adding and editing, not the mode. An N record
                        // whose key exists edits that row instead of adding a second one.
                        if (notFound)
                            db.RecAddNew(set);
                        else
                            db.RecEdit(set);
                        for (const Pair& p : pairs) {
                            // UNK is local to each database, so the journal's value is passed
                            // over; fields that this table doesn't have are dropped as well.
                            if (vb::SameText(p.Name, "UNK") || !rs->Fields().Find(p.Name)) continue;
                            vb::Variant v = p.Value;
                            // The link number in the journal belongs to the origin. It is replaced
                            // by the UNK of the local row that has the linked key: if the journal
                            // says 57 and that row has 12 here, 12 is written. The table name
                            // comes from the file, so it is checked before the lookup.
                            if (vb::SameText(p.Name, "UNKLNK") && !lnkKey.empty()) {
                                CheckTable(db, lnkTable);
                                v = db.OneValue(lnkTable, "UNK", "UNIQUEKEY", lnkKey);
                            }
                            db.FieldValue(set, p.Name, v);
                        }
                        // A technical save: the origin's stamps and key stay.
                        db.RecSave(set, 192);
                        // Found again by key after the save, so that UNK is read from the row just
                        // written, before the dependent entries are stored under that number.
                        if (!db.RsSeek(set, {key}, "=")) {
                            const std::int32_t unk =
                                static_cast<std::int32_t>(db.FieldValue(set, "UNK").ToLong());
                            for (const Pair& p : pairs)
                                if (mask->Find(p.Name) && db.DoKTable(set, p.Name))
                                    db.SaveKTable(set, p.Name, p.Value, unk);
                        }
                    }
                } else if (!textPrinter.empty() &&
                           vb::SameText(GetParam(header, "BIBPOSSE"), LibCode())) {
                    // Raw printing belongs to the layers above; the job is kept
                    // with the prints that could not be sent.
                    std::string entry = "#LPT#" + textPrinter + "#CODE39#" +
                                        GetParam(header, "CODE39") + "#LENBUF#" +
                                        std::to_string(printText.size());
                    // Four zero bytes, then the length of the entry with its low byte first, then
                    // entry and print data. An entry of 300 bytes has the length bytes 2C 01.
                    std::string rec(4, '\0');
                    rec += static_cast<char>(entry.size() & 0xFF);
                    rec += static_cast<char>((entry.size() >> 8) & 0xFF);
                    pending += rec + entry + printText;
                }
                ++applied;
                // A rollback would undo the rows but not a mark in the file, so the marks of a
                // transaction wait for its commit.
                if (groupTransactional) {
                    marks.push_back(markAt);
                } else {
                    Mark(file, markAt);
                }
                JournalReplayProbe()(db, applied);
                // On a stop, single records are already marked and stay applied. An open
                // transaction is neither committed nor marked; inGroup stays true and the cleanup
                // rolls it back.
                if (db.LogDbStop || db.LogDbPause) {
                    stopped = true;
                    break;
                }
            }
            if (groupTransactional && !stopped) {
                // The commit must come before the marks. If the replay breaks off between them,
                // the records are applied again next time, which the seek by key allows; marks
                // written first would lose the changes.
                db.CommitTrans(form, true);
                inGroup = false;
                for (std::int64_t at : marks)
                    Mark(file, at);
            }
            if (!pending.empty()) {
                win::SharedFile prints;
                const std::string path = win::ProgramFolder() + "/STAMPE.PRN";
                if (!OpenLocked(prints, path, win::FileCreation::OpenAlways))
                    vb::Raise(ErrGeneral, "LogDb_Read", "Impossibile salvare la stampa: " + path);
                prints.SeekToEnd();
                prints.Write(pending.data(), pending.size());
                pending.clear();
                saved = true;
            }
        }
        db.CloseRecordset(set);
        // The handle denies sharing, so it has to be closed before the file can be removed. If the
        // removal fails, the error is ignored: the records left behind are marked D and are passed
        // over next time.
        file.Close();
        if (!stopped) {
            std::error_code ec;
            fs::remove(logName, ec);
        }
    } catch (...) {
        // The error is saved before the cleanup, whose own calls may raise and overwrite it, and
        // is raised again once the files are closed.
        ErrSaveCurrent("LogDb_Read");
        failed = true;
    }
    {
        // Runs after success too. The recordset is closed before the rollback and the form area is
        // ended last; an error in here is swallowed, so that the files are still closed.
        ErrLockGuard quiet;
        try {
            db.CloseRecordset(set);
            if (inGroup) db.RollBack(form, true);
            if (!form.empty() && db.FormArea(form)) db.FormTerminate(form);
        } catch (...) {
        }
        semaphore.Close();
        file.Close();
    }
    if (failed) ErrRaise();
    return saved;
}

} // namespace kora
