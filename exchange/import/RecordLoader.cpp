/*
 * Loads the records of a legacy archive into the catalogue, a head record and its descendants at a
 * time, with their holdings. Execute drives a RecordLoad through Open, Run and Close; Run wraps
 * each family in one transaction together with its checkpoint row, so both are kept or lost
 * together. LoadRecord maps a record into the mask of its plan entry, checks it, reads its
 * holdings and stores it, then recurses into the children. LoadDbr fills one shared tag buffer, so
 * whatever is needed from it must be taken before the next read or write.
 */
#include "exchange/import/RecordLoader.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>

#include "catalogue/lists/TablePlan.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/RecordsetHolder.h"
#include "data/access/AutoInsert.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/Strings.h"
#include "exchange/SiteKeys.h"
#include "exchange/TestFilter.h"
#include "exchange/import/ArchiveFill.h"
#include "maintenance/JobRun.h"
#include "maintenance/formats/MaskedLoads.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/TagsToFields.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

const std::string CrLf = "\r\n";

// Null and Empty both become an empty string, so callers test for a blank value in one way.
std::string Text(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return {};
    return value.ToString();
}

// Table, index and field names are compared through this, without regard to case or outer blanks.
bool SameText(const std::string& a, const std::string& b) {
    return vb::UCase(vb::Trim(a)) == vb::UCase(vb::Trim(b));
}

// Raised to end the run; the text is shown and reported.
struct RunEnds {
    // Empty when the operator already knows the reason, as after a cancelled question or a message
    // just shown; Execute then shows and reports nothing more.
    std::string text;
};

// A deep copy of a mask: the buffered holdings keep their own values.
std::shared_ptr<MaskCollection> CopyMask(const MaskCollection& mask) {
    // The fields are copied one by one and added under their Fieldname, so Find works on the copy
    // as on the source.
    auto copy = std::make_shared<MaskCollection>();
    for (const MaskFieldRef& f : mask)
        copy->Add(std::make_shared<MaskField>(*f), vb::Variant(f->Fieldname));
    return copy;
}

// The link columns of a holdings record, added to its buffered mask so that
// the one save of the record writes them.
void AddLinkFields(MaskCollection& mask, const std::vector<std::string>& columns) {
    for (const std::string& name : columns) {
        // A column the mask already shows keeps its own field; a second one would give the same
        // column two values in one save.
        if (mask.Find(name)) continue;
        auto field = std::make_shared<MaskField>();
        field->Fieldname = name;
        field->FieldLabel = name;
        field->NoInMask = -1;
        field->FldType = name == "TABLELNK" ? dao::dbText : dao::dbLong;
        // Field indexes count from 1, so the new field takes the next free one: after 12 fields it
        // gets 13.
        field->Index = static_cast<std::int16_t>(mask.Count() + 1);
        mask.Add(field, vb::Variant(name));
    }
}

// Both the plain value and the occurrence list are set, with one occurrence, so a reader of either
// finds the same value. A name the mask lacks is passed over silently; callers rely on this for
// link columns and fields that some tables do not have.
void SetMaskValue(MaskCollection& mask, const std::string& name, const vb::Variant& value) {
    if (MaskFieldRef* f = mask.Find(name)) {
        (*f)->FieldValue = value;
        (*f)->FValueOccs(1);
        (*f)->FValue(1, value);
    }
}

// One entry of the plan with what the run keeps about it.
struct EntryState {
    // Mask index of the field whose TestExist names the index for the existence test; 0 when the
    // entry has none.
    std::int16_t ExistField = 0;
    // Mask index of the field that leads to the holdings; 0 means that ReadHoldings has nothing to
    // read for this entry.
    std::int16_t HoldingsField = 0;
    std::string HoldingsTable, HoldingsIndex, HoldingsKeyField;
    // The index the entry's set is ordered by. Whoever changes the order must record it here, or
    // SetOrder takes the set to be on the right index and the seek runs on the wrong one.
    std::string CurrentOrder;
    PolicyMemory Memory;
    std::int32_t RecordNo = 0;
    std::int32_t Unk = 0; // the record last stored for this entry
};

// One holdings record read for the current archive record.
struct BufferedHoldings {
    std::shared_ptr<MaskCollection> Mask;
    // The key the copy is filed under in the catalogue, which may be the alternate site key and
    // not the archive's; empty when no existence test was asked.
    std::string Key;
    bool Present = false;
    // The UNK of the record the copy is linked to now; 0 when the copy is absent or carries no
    // link.
    std::int32_t OwnerUnk = 0;
    std::string OwnerTable;
};

// The outcome of one archive record.
struct Outcome {
    bool Written = false;
    bool Rejected = false;
    bool Silent = false; // not logged
    std::string Reason;
};

class ArchiveSet {
public:
    ArchiveFile dbi, dbr, dbg, i996, l996;
    std::string keyTable;
    std::int32_t recordCount = 0;

    void Open(const std::string& base) {
        ArchiveFile i000;
        Need(i000, base + "_I.000");
        // The size is tested before the read, since the record count is the first four bytes of
        // this file.
        if (i000.Size() < 4) throw RunEnds{"Archivio danneggiato: " + base + "_I.000 troppo corto"};
        recordCount = i000.ReadI32();
        if (recordCount < 0) throw RunEnds{"Archivio danneggiato: " + base + "_I.000"};
        Need(dbi, base + ".DBI");
        Need(dbr, base + ".DBR");
        Need(i996, base + "_I.996");
        Need(l996, base + "_L.996");
        Need(dbg, base + ".DBG");
        // A directory shorter than the count names records that are not there:
        // the archive was cut short, and nothing is loaded from it.
        if (dbi.Size() < (static_cast<std::int64_t>(recordCount) + 1) * 4)
            throw RunEnds{"Archivio danneggiato: l'indice " + base + ".DBI " +
                          vb::Ansi("è più corto del numero di record (") +
                          std::to_string(recordCount) + ")"};
        keyTable = ReadKeyTable(base + ".FLR");
    }

private:
    static void Need(ArchiveFile& file, const std::string& path) {
        if (!file.Open(path)) throw RunEnds{"File dell'archivio non trovato: " + path};
    }
};

// The checkpoint row of an archive and a procedure in the catalogue.
class LoadMarks {
public:
    LoadMarks(DbObj& db, const std::string& workSet) : m_db(db), m_set(workSet) {}

    // Run calls this before its first family, so the table is created outside the family
    // transactions and a rollback cannot take it away.
    void Ensure() {
        dao::DatabasePtr database = Database();
        if (database->TableDefs().Find(LoadMarksTable)) return;
        dao::TableDefPtr table = database->CreateTableDef(LoadMarksTable);
        for (auto [name, size] : {std::pair{"ARCHIVE", 255}, std::pair{"PROCKEY", 64}}) {
            // A load run without a stored procedure has no key.
            dao::FieldPtr field = table->CreateField(name, dao::dbText, size);
            field->SetAllowZeroLength(true);
            table->Fields().Append(field);
        }
        table->Fields().Append(table->CreateField("FIRSTREC", dao::dbLong));
        table->Fields().Append(table->CreateField("NEXTREC", dao::dbLong));
        database->TableDefs().Append(table);
    }
    // FIRSTREC and NEXTREC of the row, nullopt without one.
    std::optional<std::pair<std::int32_t, std::int32_t>> Read(const std::string& archive,
                                                              const std::string& key) {
        dao::DatabasePtr database = Database();
        // Without the table there is simply no mark; reading does not create it, so asking for a
        // start record leaves the catalogue's structure alone.
        if (!database->TableDefs().Find(LoadMarksTable)) return std::nullopt;
        dao::RecordsetPtr rs = database->OpenRecordset(LoadMarksTable, dao::dbOpenTable);
        std::optional<std::pair<std::int32_t, std::int32_t>> found;
        if (Position(rs, archive, key))
            found = std::make_pair(static_cast<std::int32_t>(rs->Value("FIRSTREC").ToLong()),
                                   static_cast<std::int32_t>(rs->Value("NEXTREC").ToLong()));
        rs->Close();
        return found;
    }
    // Written on the connection of the set's form, so inside its transaction.
    // The set stays open on the row, which is written once a record.
    void Write(const std::string& archive, const std::string& key, std::int32_t first,
               std::int32_t next) {
        dao::DatabasePtr database = Database();
        // The open set belongs to one database object. When that object has changed or the set was
        // closed, both are renewed, and the remembered bookmark is dropped because it is valid
        // only in the set it came from.
        if (!m_rs || m_rsDb != database || !m_rs->IsOpen()) {
            m_rs = database->OpenRecordset(LoadMarksTable, dao::dbOpenTable);
            m_rsDb = database;
            m_row = vb::Variant::Null();
        }
        const dao::RecordsetPtr& rs = m_rs.Get();
        // The row last written, unless a rollback took it away since.
        bool found = false;
        // The bookmark spares a scan of the table for each family. The row is still compared after
        // the jump, because a rolled back insert can leave the bookmark pointing nowhere or at
        // something else.
        if (!m_row.IsNull()) {
            try {
                rs->SetBookmark(m_row);
                found = Matches(rs, archive, key);
            } catch (const vb::Error&) {
                found = false;
            }
        }
        if (!found) found = Position(rs, archive, key);
        if (found) {
            rs->Edit();
        } else {
            rs->AddNew();
            rs->SetValue("ARCHIVE", vb::Variant(archive));
            rs->SetValue("PROCKEY", vb::Variant(key));
        }
        rs->SetValue("FIRSTREC", vb::Variant(first));
        rs->SetValue("NEXTREC", vb::Variant(next));
        rs->Update();
        // After an edit the set still stands on the row, but in DAO an added row does not become
        // the current one; its bookmark has to come from LastModified.
        m_row = found ? rs->Bookmark() : rs->LastModified();
    }

private:
    // GetDb for the set goes before SharedDb is read; RecordLoad::DbFolder keeps the same order.
    dao::DatabasePtr Database() {
        m_db.GetDb(m_set);
        return SharedDb();
    }
    static bool Matches(const dao::RecordsetPtr& rs, const std::string& archive,
                        const std::string& key) {
        return SameText(Text(rs->Value("ARCHIVE")), archive) &&
               SameText(Text(rs->Value("PROCKEY")), key);
    }
    // Scans from the top and leaves the set standing on the matching row, which Write then edits.
    // The empty test comes first because MoveFirst raises an error on a set without rows.
    static bool Position(const dao::RecordsetPtr& rs, const std::string& archive,
                         const std::string& key) {
        if (RsIsEmpty(rs)) return false;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            if (Matches(rs, archive, key)) return true;
        return false;
    }
    DbObj& m_db;
    std::string m_set;
    RecordsetHolder m_rs;
    dao::DatabasePtr m_rsDb;
    vb::Variant m_row = vb::Variant::Null();
};

// Drops the extension, so "D:\ARC\LIBRI.DBR" gives "D:\ARC\LIBRI", to which the file endings are
// added. The result is also the ARCHIVE value of the checkpoint row: Open and OfferedStartRecord
// must both build it here, or the mark would not be found.
std::string ArchiveBase(const std::string& archiveFile, std::string* name = nullptr) {
    std::string drive, folder, file, ext;
    PathSplit(archiveFile, drive, folder, file, ext);
    if (name) *name = file;
    return drive + folder + file;
}

// One run over one archive. Open, Run and Close are called in that order, Close also after a
// failure. The plan lists the tables, entry 0 being the editor's own set; m_entries runs parallel
// to it. Each family collects its lines in m_family, which Count and WriteLog settle after the
// transaction has ended.
class RecordLoad {
public:
    // The arguments are kept by reference and must outlive the object. Execute depends on that for
    // the options: it fills them in from the questions after this constructor has run.
    RecordLoad(const RecordLoadSource& source, const ProcParms& proc,
               const RecordLoadOptions& options, RecordLoadHost& host, RecordLoadReport& report)
        : m_db(*source.Db), m_source(source), m_proc(proc), m_options(options), m_host(host),
          m_report(report), m_marks(*source.Db, source.MySet) {}

    void Open() {
        m_base = ArchiveBase(m_proc.ArchiveFile, &m_archiveName);
        m_archive.Open(m_base);
        m_report.RecordCount = m_archive.recordCount;
        // The conversion table is shared beyond this object, so it is emptied first; otherwise a
        // run without ConveTbl would go on using the pairs of an earlier one.
        MappingOptions().ConversionTable.clear();
        if (m_proc.ConveTbl) {
            const std::string folder = DbFolder();
            const std::string path = folder + "CONVETBL.LST";
            std::ifstream in(vb::AnsiToUtf8(path), std::ios::binary);
            if (!in) {
                ShowMessage(folder + "CONVETBL.LST MANCANTE", mb::Critical);
                // The message has just been shown, so the run ends with an empty text.
                throw RunEnds{};
            }
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // The first comma separates the pair: "A,B,C" gives "A" and "B,C". Lines without a
                // comma are skipped, and the carriage return left by getline on a binary stream is
                // removed beforehand.
                const std::size_t comma = line.find(',');
                if (comma == std::string::npos) continue;
                MappingOptions().ConversionTable.emplace_back(line.substr(0, comma),
                                                              line.substr(comma + 1));
            }
        }
    }

    // Goes through the head records from start to the record count, one transaction each.
    // LoadRecord descends into the children itself; a child met here as a head is turned away and
    // left to its father.
    void Run(std::int32_t start) {
        m_start = start;
        m_marks.Ensure();
        PreparePlan();
        OpenLog(start);
        m_report.Started = true;
        std::int32_t rec = start;
        m_entries[0].RecordNo = start - 1;
        for (; rec <= m_archive.recordCount; ++rec) {
            // Set before the record is touched: if the load breaks off on record 57, Next answers
            // 57 and the following run begins with it again.
            m_next = rec;
            m_entries[0].RecordNo = rec;
            m_family.clear();
            bool rollBack = false;
            {
                FormTransaction family(m_db, m_source.FormId);
                const Outcome outcome = LoadRecord(0, 1, rec);
                // A rejection before anything was stored has nothing to undo, so it takes the
                // commit path and its checkpoint moves on in the same transaction. A rollback is
                // needed only when the head fails after descendants or holdings were written.
                rollBack = outcome.Rejected && m_familyWrites;
                m_rolledBack = rollBack;
                if (rollBack) {
                    family.Rollback();
                } else {
                    // The checkpoint names the record after this one and is committed with the
                    // family, so a run that dies cannot leave the two disagreeing.
                    m_marks.Write(m_base, m_proc.Key, m_proc.StartRec, rec + 1);
                    family.Commit();
                }
            }
            if (rollBack) {
                // A family whose head was rejected after its children were
                // written leaves nothing behind: the checkpoint alone moves on.
                FormTransaction mark(m_db, m_source.FormId);
                m_marks.Write(m_base, m_proc.Key, m_proc.StartRec, rec + 1);
                mark.Commit();
            }
            // Counting and logging wait for the transaction's end. Count needs m_rolledBack to
            // know whether the figures stand, and WriteLog empties m_family for the next head.
            Count();
            WriteLog();
            m_host.PumpEvents();
            if (m_host.StopRequested()) {
                m_report.Stopped = true;
                // The break skips the loop's own increment, so it is done here: a stop after
                // record 10 leaves 11 as the next one, just as a run to the end leaves the record
                // count plus 1.
                ++rec;
                break;
            }
        }
        m_next = rec;
    }

    std::int32_t Next() const { return m_next; }
    void SetNext(std::int32_t next) { m_next = next; }
    const std::string& Base() const { return m_base; }

    // Undoes what Open and PreparePlan changed in the editor's own state. The steps are guarded
    // separately, so a failing one does not keep the later ones from running, and each tolerates a
    // run that ended before its part was set up.
    void Close() {
        IgnoreErrors([&] {
            if (!m_holdSet.empty()) m_db.CloseRecordset(m_holdSet);
        });
        IgnoreErrors([&] { lists::CloseTablePlan(m_db, m_plan); });
        IgnoreErrors([&] {
            for (const StringsRef& s : m_host.ValidSets) {
                std::string set = s->Stringa;
                m_db.CloseRecordset(set);
            }
            m_host.ValidSets.Clear();
        });
        IgnoreErrors([&] {
            if (m_mask) {
                // The saved flags are matched by position, so the mask must keep the order it had
                // in PreparePlan. It is the editor's own mask; without this step, fields left out
                // of the procedure would stay unwritable on screen.
                std::size_t i = 0;
                for (const MaskFieldRef& f : *m_mask) {
                    if (i < m_savedNoWrite.size()) f->NoWrite = m_savedNoWrite[i];
                    f->ForceNoWrite = 0;
                    ++i;
                }
            }
        });
        IgnoreErrors([&] {
            if (!m_source.Index.empty()) m_db.Order(m_source.MySet, m_source.Index);
        });
        m_log.close();
    }

private:
    std::string DbFolder() {
        m_db.GetDb(m_source.MySet);
        return FolderOf(SharedDb()->Name());
    }

    // Builds the table plan from the editor's set and prepares one EntryState per entry. It also
    // narrows the masks to the fields the procedure takes; the head mask's NoWrite flags are saved
    // before that for Close.
    void PreparePlan() {
        BeginWait();
        m_plan.assign(1, lists::PlanEntry{});
        m_plan[0].Set = m_source.MySet;
        m_plan[0].Fields = m_db.MFIELDS(m_source.MySet);
        m_plan[0].Links = m_db.LTABLES(m_source.MySet);
        m_plan[0].TableName = vb::UCase(vb::Trim(m_db.Set(m_source.MySet)->SetName));
        lists::BuildTablePlan(m_source.FormId, m_db, m_plan, false);
        m_mask = m_plan[0].Fields;
        for (const MaskFieldRef& f : *m_mask)
            m_savedNoWrite.push_back(f->NoWrite);
        m_entries.assign(m_plan.size(), EntryState{});
        for (std::size_t e = 0; e < m_plan.size(); ++e) {
            EntryState& state = m_entries[e];
            MaskCollection& mask = *m_plan[e].Fields;
            // One answer per field index, counting from 1, kept for the whole run so that the
            // operator's "always" holds for later records of the same entry.
            state.Memory.assign(static_cast<std::size_t>(mask.Count()) + 1, PolicyAsk);
            state.CurrentOrder = m_db.Set(m_plan[e].Set) ? m_db.Set(m_plan[e].Set)->Indice : "";
            for (const MaskFieldRef& f : mask) {
                if (!f->TestExist.empty()) state.ExistField = f->Index;
                // The plan entry must have a holdings entry, and the field must be the one marked
                // GetDbg; its table, index and key column then say where the holdings go.
                if (m_plan[e].HoldingsEntry != 0 && f->GetDbg) {
                    state.HoldingsField = f->Index;
                    state.HoldingsTable = f->Table;
                    state.HoldingsIndex = f->TableIndex;
                    state.HoldingsKeyField = f->TableField;
                }
                // The procedure lists field indexes. A field not among them is still filled from
                // the archive but marked as not written, and the same list is applied to each
                // entry's mask.
                bool chosen = false;
                for (std::int16_t i : m_proc.Fields)
                    chosen = chosen || i == f->Index;
                if (!chosen) f->NoWrite = -1;
                if (f->NoImport) f->ForceNoWrite = -1;
            }
        }
        EndWait();
    }

    void OpenLog(std::int32_t start) {
        const std::string path = m_base + ".LOG";
        std::ios::openmode mode = std::ios::binary | std::ios::out;
        // A start at record 1 begins a new log; a resumed run adds to the one it left.
        mode |= start < 2 ? std::ios::trunc : std::ios::app;
        m_log.open(vb::AnsiToUtf8(path), mode);
        if (!m_log) throw RunEnds{"Impossibile scrivere il file " + path};
    }

    // True when the holdings decide which catalogue record an archive record is. It needs the
    // existence test switched on, since SeekHoldings fills in the owners only then.
    bool IdentityMode() const {
        return m_options.TestExist && SameText(DbOptions().TestRecords, "POSSEDUTO");
    }

    // For child 15 of head record 12, rejected for want of a title, the text carries 12, then
    // "(Figlio: 15)" and "(Scartato: Record senza titolo)". The number in front is the head's at
    // any depth.
    std::string StatusText(std::int32_t entryRec, int level, const std::string& reason) {
        std::string text = std::to_string(m_entries[0].RecordNo);
        if (level > 1) text += " (Figlio: " + std::to_string(entryRec) + ") ";
        if (!reason.empty()) text += " (Scartato: " + reason + ")";
        return text;
    }

    // One archive record and, when it is accepted, its children.
    Outcome LoadRecord(std::size_t e, int level, std::int32_t rec) {
        lists::PlanEntry& entry = m_plan[e];
        EntryState& state = m_entries[e];
        state.RecordNo = rec;
        MaskCollection& mask = *entry.Fields;
        // The mapping never fills UNK: the record stored last would lend it
        // its own in the log of a record rejected before the store.
        SetMaskValue(mask, "UNK", vb::Variant());
        if (LoadDbr(m_archive.dbi, m_archive.dbr, rec, mask, true, m_db.Flags(entry.Set)) != 0)
            throw RunEnds{"Lettura del record " + std::to_string(rec) + " dell'archivio " + m_base +
                          ".DBR non riuscita"};
        // Taken right after the read: holdings, stores and children all come before it is used for
        // the last time, and a later LoadDbr replaces what RecordTrailer answers.
        const DbrTrailer trailer = RecordTrailer();
        Outcome outcome;
        bool volume = false;
        std::vector<BufferedHoldings> holdings;
        const std::string holdingsKey =
            state.HoldingsField ? GetTagText(TagNumber(MaskAt(mask, state.HoldingsField)->FieldTag))
                                : std::string();
        // Wrapped in a lambda so that a rejection can leave at any step with a plain return and
        // still reach the common end below, where the line is recorded.
        [&] {
            std::string title;
            MaskFieldRef* titleField = mask.Find("TIT_PRO");
            if (titleField) {
                GetTag((*titleField)->FieldTag, title);
            } else if (std::int16_t t = TagPosition(mask, "5")) {
                // A catalogue without a "TIT_PRO" field has its title proper
                // in the field tagged 5.
                GetTag(MaskAt(mask, t)->FieldTag, title);
            } else {
                throw RunEnds{"Manca il campo TIT_PRO nella maschera di " + entry.TableName};
            }
            if (vb::Trim(title).empty()) return Reject(outcome, "Record senza titolo");
            // A record that has a father is skipped as a head, because LoadChildren stores it when
            // the father's turn comes. WriteLog knows it by the first word of this reason.
            if (level == 1 && trailer.Father != 0) {
                outcome.Silent = true;
                return Reject(outcome, "Figlio - lo carica dal padre...");
            }
            // TARNO: a title with its volume number is a volume, the first
            // part of the work.
            if (level == 1 && SwapsLibraryPrefixes(DbOptions().Person) && HasVolumeNumber(title)) {
                volume = true;
                if (MaskFieldRef* part = mask.Find("TIT_PAR")) {
                    SetMaskValue(mask, "TIT_PAR", vb::Variant(std::string("01")));
                    int occ = 1;
                    // Both the mask value and the tag are set, as the filling that follows works
                    // with the tag buffer.
                    SetTag((*part)->FieldTag, "01", occ);
                }
            }
            ArchiveFillOptions fill;
            fill.NewRecord = true;
            fill.Truncate = m_options.Truncate;
            fill.Authorities = m_options.Authorities;
            fill.Validate = m_options.Validate;
            fill.SetFlags = m_db.Flags(entry.Set);
            fill.Memory = &state.Memory;
            fill.ArchiveName = m_archiveName;
            std::string reason;
            if (FillFromArchive(mask, fill, Checker(entry.Set), &reason) != 0)
                return Reject(outcome, reason);
            // Comes before any store, so a record turned down for its holdings has not yet written
            // anything itself.
            if (!ReadHoldings(e, level, holdingsKey, holdings, outcome)) return;
            if (IdentityMode())
                StoreByHoldings(e, level, trailer, holdings, outcome, volume || m_volumeChild);
            else
                StoreNormal(e, level, holdings, outcome);
        }();
        // Only a rejected record's values go to the log.
        m_family.push_back({StatusText(rec, level, outcome.Reason), outcome,
                            outcome.Rejected ? CopyMask(mask) : nullptr, std::move(holdings), e,
                            state.Unk});
        m_host.Status(m_family.back().status);
        if (volume && !outcome.Rejected && outcome.Written) {
            // The volume is stored again as its own first child, in the child
            // entry its record chooses; its own children are not visited.
            // No entry accepting it, it stays a plain record.
            if (LoadDbr(m_archive.dbi, m_archive.dbr, rec) != 0)
                throw RunEnds{"Lettura del record " + std::to_string(rec) + " dell'archivio " +
                              m_base + ".DBR non riuscita"};
            if (MaskFieldRef* part = mask.Find("TIT_PAR")) {
                int occ = 1;
                SetTag((*part)->FieldTag, "01", occ);
            }
            const std::size_t child = ChildEntry(e);
            if (child != std::string::npos) {
                // The flag makes the inner call stop after storing, so the children are not
                // visited through the volume; it also lets the inner store accept an owner in
                // another table.
                m_volumeChild = true;
                LoadRecord(child, level + 1, rec);
                m_volumeChild = false;
                return outcome;
            }
        }
        // m_chainDone says StoreChain has already loaded the children, so loading them again would
        // store them twice. It is cleared at once, as it concerns this record alone.
        if (outcome.Rejected || !outcome.Written || trailer.ChildCount == 0 || m_chainDone ||
            m_volumeChild) {
            m_chainDone = false;
            return outcome;
        }
        LoadChildren(e, level, trailer);
        return outcome;
    }

    // A volume stored as its own child: its children are not visited.
    bool m_volumeChild = false;

    // Returns nothing so that callers can write it as their return statement in one line.
    void Reject(Outcome& outcome, const std::string& reason) {
        outcome.Rejected = true;
        outcome.Reason = reason;
    }

    ArchiveFieldCheck Checker(const std::string& set) {
        return [this, set](MaskCollection& mask, std::int16_t index, bool validate,
                           bool authorities, std::string& reason) {
            return m_host.CheckField(m_db, m_source.FormId, mask, index, validate, authorities,
                                     reason);
        };
    }

    // The child entry that the first child's archive record chooses; npos none.
    std::size_t ChildEntry(std::size_t e) {
        const lists::PlanEntry& father = m_plan[e];
        for (int c = 0; c < father.ChildCount; ++c) {
            const std::size_t child = static_cast<std::size_t>(father.FirstChild + c);
            if (child >= m_plan.size()) break;
            const lists::PlanEntry& entry = m_plan[child];
            if (entry.Holdings) continue;
            if (entry.TestField.empty()) return child;
            std::string value;
            GetTag(entry.TestField, value);
            if ((entry.TestValue.empty() || value == entry.TestValue) &&
                (entry.TestNoValue.empty() || value != entry.TestNoValue))
                return child;
        }
        return std::string::npos;
    }

    void LoadChildren(std::size_t e, int level, const DbrTrailer& trailer) {
        std::int32_t child = trailer.FirstChild;
        if (child <= 0) return;
        if (LoadDbr(m_archive.dbi, m_archive.dbr, child) != 0)
            throw RunEnds{"Lettura del record " + std::to_string(child) + " dell'archivio " +
                          m_base + ".DBR non riuscita"};
        // The entry is chosen once, from the first child, and the brothers after it go to the same
        // table. When no entry accepts it, the children are left out without a log line.
        const std::size_t entry = ChildEntry(e);
        if (entry == std::string::npos) return;
        int guard = 0;
        while (child > 0) {
            LoadRecord(entry, level + 1, child);
            // The brother of the child just loaded: its own trailer, read again
            // since its children have replaced the buffer since.
            if (LoadDbr(m_archive.dbi, m_archive.dbr, child) != 0)
                throw RunEnds{"Lettura del record " + std::to_string(child) + " dell'archivio " +
                              m_base + ".DBR non riuscita"};
            child = RecordTrailer().NextSibling;
            // A damaged chain of brothers that loops back would never end.
            if (++guard > m_archive.recordCount)
                throw RunEnds{"Archivio danneggiato: catena di figli circolare nel record " +
                              std::to_string(m_entries[0].RecordNo)};
        }
    }

    // Does nothing when the set is already on the index. Otherwise the index must exist, with
    // missing as the message if not, and be unique or primary, because a seek has to identify a
    // single record. The current name is passed by reference and updated with the order.
    void SetOrder(const std::string& set, std::string& current, const std::string& index,
                  const std::string& missing) {
        if (SameText(current, index)) return;
        dao::TableDefPtr def = m_db.TableDef(set);
        dao::IndexPtr found;
        if (def)
            for (int i = 0; i < def->Indexes().Count(); ++i)
                if (SameText(def->Indexes().Item(i)->Name(), index)) found = def->Indexes().Item(i);
        if (!found) throw RunEnds{missing};
        if (!found->Unique() && !found->Primary())
            throw RunEnds{"Indice " + index + " per verifica esistenza record non univoco"};
        m_db.Order(set, index);
        current = index;
    }

    // The head has no father and is left alone. For deeper records the father's UNK must already
    // be known; inside a chain it is still 0, and StoreChain puts in the real one at the end.
    void Link(std::size_t e, int level, MaskCollection& mask) {
        if (level <= 1) return;
        const std::size_t father = static_cast<std::size_t>(m_plan[e].Parent);
        SetMaskValue(mask, "UNKLNK", vb::Variant(m_entries[father].Unk));
        SetMaskValue(mask, "TABLELNK", vb::Variant(m_plan[father].TableName));
    }

    // The filters judge the record as it stands in the catalogue, not the archive's values, so the
    // set must be positioned on it. It is read into a copy; loading it into the mask itself would
    // wipe out the values about to be stored.
    bool PassesFilters(const std::string& set, MaskCollection& mask) {
        if (m_proc.NoFilter || m_proc.Filters.empty()) return true;
        std::shared_ptr<MaskCollection> stored = CopyMask(mask);
        m_db.LoadRecord(set, *stored, 0, nullptr, std::nullopt, nullptr, false);
        return TestFilter(m_proc, *stored);
    }

    std::int32_t Store(const std::string& set, MaskCollection& mask, bool isNew) {
        m_db.RecUpdate(set, mask, isNew, m_options.UpdateOptions);
        // Raised as soon as something is stored, so that a later rejection of the head makes Run
        // roll the family back.
        m_familyWrites = true;
        const std::int32_t unk = m_db.Set(set)->LastUnk;
        if (isNew)
            ++m_familyInserted;
        else
            ++m_familyUpdated;
        return unk;
    }

    // Storing without the holdings having a say: the record is sought by its existence field,
    // updated when found and added when not. A blank value cannot identify anything and counts as
    // not found.
    void StoreNormal(std::size_t e, int level, std::vector<BufferedHoldings>& holdings,
                     Outcome& outcome) {
        lists::PlanEntry& entry = m_plan[e];
        EntryState& state = m_entries[e];
        MaskCollection& mask = *entry.Fields;
        bool present = false;
        if (m_options.TestExist && state.ExistField) {
            MaskField& field = *MaskAt(mask, state.ExistField);
            SetOrder(entry.Set, state.CurrentOrder, field.TestExist,
                     "Indice per verifica esistenza record mancante");
            const std::string value = vb::Trim(Text(field.FieldValue));
            // RsSeek answers true when nothing was found, hence the negation here and in the other
            // seeks of this class.
            if (!value.empty()) present = !m_db.RsSeek(entry.Set, {value}, "=");
        }
        if (!present) {
            Link(e, level, mask);
            state.Unk = Store(entry.Set, mask, true);
        } else {
            // Read before the filters are asked, so that children and holdings are linked to the
            // existing record even when the filters keep it from being updated.
            state.Unk = static_cast<std::int32_t>(m_db.FieldValue(entry.Set, "UNK").ToLong());
            if (PassesFilters(entry.Set, mask)) {
                Link(e, level, mask);
                state.Unk = Store(entry.Set, mask, false);
            }
        }
        outcome.Written = true;
        WriteHoldings(e, holdings, !present, state.Unk, entry.TableName);
    }

    // The holdings of the record read and checked before anything of it is
    // written; false when the record is rejected.
    bool ReadHoldings(std::size_t e, int level, const std::string& key,
                      std::vector<BufferedHoldings>& holdings, Outcome& outcome) {
        (void)level;
        EntryState& state = m_entries[e];
        if (!state.HoldingsField || key.empty()) return true;
        std::int32_t count = 0;
        // This first call only asks how many holdings records the key has; the loop then reads
        // them one by one into the mask.
        if (LoadDbg(m_archive.i996, m_archive.l996, m_archive.dbg, m_archive.keyTable, key,
                    count) != 0)
            throw RunEnds{"Lettura del posseduto del record " + key + " non riuscita"};
        if (count <= 0) return true;
        OpenHoldingsSet(state);
        MaskCollection& mask = *m_holdMask;
        // The number is kept apart because count is handed to LoadDbg again on each pass.
        const std::int32_t total = count;
        for (std::int32_t n = 1; n <= total; ++n) {
            std::string status = std::to_string(m_entries[0].RecordNo);
            if (e != 0) status += " (Figlio: " + std::to_string(state.RecordNo) + ")";
            m_host.Status(status + " Lettura posseduto " + std::to_string(n) + " di " +
                          std::to_string(total));
            if (LoadDbg(m_archive.i996, m_archive.l996, m_archive.dbg, m_archive.keyTable, key,
                        count, mask, true, m_db.Flags(m_holdSet), m_proc.ConveTbl != 0) != 0)
                throw RunEnds{"Lettura del posseduto del record " + key + " non riuscita"};
            std::string tag2;
            GetPosseTag("2", tag2);
            // A holdings record whose tag 2 is blank is skipped, as is one that fails its checks
            // or has too short a key; none of these rejects the catalogue record.
            if (vb::Trim(tag2).empty()) continue;
            if (!CheckHoldings(mask)) continue;
            BufferedHoldings item;
            if (m_options.TestExist && !SeekHoldings(state, mask, item, m_plan[e].TableName))
                continue;
            // At TARNO a copy filed under another table's record is this
            // record's (its volumes move between tables).
            if (item.Present && !item.OwnerTable.empty() &&
                !SameText(item.OwnerTable, m_plan[e].TableName) && !IdentityMode() &&
                !SwapsLibraryPrefixes(DbOptions().Person)) {
                // Stored again it would be a second copy of one inventory
                // (3022): the record waits until the catalogue is put right.
                Reject(outcome, "Posseduto " + item.Key +
                                    vb::Ansi(" già presente sotto un record di ") +
                                    item.OwnerTable);
                // The clashing copy is kept with its values so that the log shows it beside the
                // rejected record.
                holdings.push_back(std::move(item));
                holdings.back().Mask = CopyMask(mask);
                return false;
            }
            // The set's mask is filled anew on the next pass, so the values are copied before it
            // turns. The link columns go into the copy, not into the shared mask.
            item.Mask = CopyMask(mask);
            AddLinkFields(*item.Mask, m_holdLinks);
            holdings.push_back(std::move(item));
        }
        return true;
    }

    // One holdings set stays open across records and is replaced only when an entry uses another
    // table. Everything learned about the old set goes with it: mask, remembered answers, order,
    // key index and link columns.
    void OpenHoldingsSet(EntryState& state) {
        if (!m_holdSet.empty() && SameText(m_holdTable, state.HoldingsTable)) return;
        if (!m_holdSet.empty()) m_db.CloseRecordset(m_holdSet);
        m_holdSet =
            m_db.OpenRecordset(m_source.FormId, state.HoldingsTable, 1,
                               state.HoldingsIndex.empty() ? "PRIMARY" : state.HoldingsIndex);
        m_holdTable = state.HoldingsTable;
        m_holdMask = m_db.MFIELDS(m_holdSet);
        m_holdMemory.assign(static_cast<std::size_t>(m_holdMask->Count()) + 1, PolicyAsk);
        m_holdOrder = m_db.Set(m_holdSet)->Indice;
        m_holdKeyReady = false;
        m_holdLinks.clear();
        // Only columns the table really has are noted, so the save does not name one that does not
        // exist.
        for (const char* column : {"UNKLNK", "TABLELNK", "MAINUNK"})
            if (m_db.FieldExist(m_holdTable, column)) m_holdLinks.push_back(column);
    }

    // The over-long and validation policy on one holdings record; false skips it.
    bool CheckHoldings(MaskCollection& mask) {
        for (const MaskFieldRef& ref : mask) {
            MaskField& f = *ref;
            std::string value = Text(f.FieldValue);
            // The length is tested before the field check, so the check sees the value as it will
            // be stored. Refusing the truncation skips this holdings record alone.
            if (f.FldType == 10 && f.FldSize > 0 && static_cast<int>(value.size()) > f.FldSize) {
                if (!m_options.Truncate && ShowMessage("Campo " + f.FieldLabel + " troppo lungo." +
                                                           CrLf + "Vuoi troncare il contenuto.",
                                                       mb::YesNo | mb::Question) != mb::IdYes)
                    return false;
                value.resize(static_cast<std::size_t>(f.FldSize));
                SetMaskValue(mask, f.Fieldname, vb::Variant(value));
            }
            // Without validation a field is checked only for the sake of its authority table,
            // which needs a value and a linked table.
            if (!(m_options.Validate ||
                  (!value.empty() && !f.Table.empty() && m_options.Authorities)))
                continue;
            std::string reason;
            if (m_host.CheckField(m_db, m_source.FormId, mask, f.Index, m_options.Validate,
                                  m_options.Authorities, reason) == 0)
                continue;
            // The memory is consulted only after a failed check. Cancel ends the run, Yes skips
            // this holdings record and No keeps the value; a further question makes a Yes or No
            // stand for that field as long as the same holdings set is open.
            std::int16_t& memory = m_holdMemory[static_cast<std::size_t>(f.Index)];
            if (memory == PolicyIgnore) continue;
            if (memory == PolicyReject) return false;
            const int answer =
                ShowMessage(reason + CrLf + "Scarto?", mb::YesNoCancel | mb::Critical);
            if (answer == mb::IdCancel) throw RunEnds{};
            if (answer == mb::IdYes) {
                if (ShowMessage(reason + CrLf + "Scarto sempre per questo errore?",
                                mb::YesNo | mb::Question) == mb::IdYes)
                    memory = PolicyReject;
                return false;
            }
            if (ShowMessage(reason + CrLf + "Ignoro sempre questo errore?", mb::YesNo) == mb::IdYes)
                memory = PolicyIgnore;
        }
        return true;
    }

    // Seeks the holdings key; false skips a record with a short key.
    bool SeekHoldings(EntryState& state, MaskCollection& mask, BufferedHoldings& item,
                      const std::string& table) {
        MaskFieldRef* keyRef = mask.Find(state.HoldingsKeyField);
        if (!keyRef) throw RunEnds{"Indice per verifica esistenza posseduto mancante"};
        MaskField& keyField = **keyRef;
        // Finding the index is done once per opened set. It is the first one whose leading field
        // is the key column, and it must be unique, for a seek on it decides which copy is
        // updated.
        if (!m_holdKeyReady) {
            dao::TableDefPtr def = m_db.TableDef(m_holdSet);
            std::string name;
            bool unique = false;
            if (def)
                for (int i = 0; i < def->Indexes().Count() && name.empty(); ++i) {
                    dao::IndexPtr index = def->Indexes().Item(i);
                    if (index->Fields().Count() > 0 &&
                        SameText(index->Fields().Item(0)->Name(), keyField.Fieldname)) {
                        name = index->Name();
                        unique = index->Unique() || index->Primary();
                    }
                }
            if (name.empty()) throw RunEnds{"Indice per verifica esistenza posseduto mancante"};
            if (!unique)
                throw RunEnds{"Indice " + name + " per verifica esistenza record non univoco"};
            if (!SameText(m_holdOrder, name)) m_db.Order(m_holdSet, name);
            m_holdOrder = name;
            m_holdKeyReady = true;
        }
        item.Key = vb::Trim(Text(keyField.FieldValue));
        // A key shorter than the field's length is incomplete: with FieldLen 12, a key of 8
        // characters skips the copy.
        if (static_cast<int>(item.Key.size()) < keyField.FieldLen || item.Key.empty()) return false;
        const bool tableLink = mask.Find("TABLELNK") || m_db.FieldExist(m_holdTable, "TABLELNK");
        // Fills in the owner and leaves the set on the copy found. The old owner is cleared first,
        // so a failed second seek does not keep the values of the one before.
        auto seek = [&](const std::string& key) {
            item.OwnerUnk = 0;
            item.OwnerTable.clear();
            item.Present = !m_db.RsSeek(m_holdSet, {key}, "=");
            if (!item.Present) return;
            item.OwnerUnk =
                static_cast<std::int32_t>(vb::Val(Text(m_db.FieldValue(m_holdSet, "UNKLNK"))));
            if (tableLink) item.OwnerTable = vb::Trim(Text(m_db.FieldValue(m_holdSet, "TABLELNK")));
        };
        seek(item.Key);
        if (item.Present && tableLink && !item.OwnerTable.empty() &&
            !SameText(item.OwnerTable, table)) {
            // Filed under another table's record: a second row of the same
            // key after it leaves no way to tell which copy this one is.
            const bool next = !m_db.MoveNext(m_holdSet);
            if (next && vb::Trim(Text(m_db.FieldValue(m_holdSet, keyField.Fieldname))) == item.Key)
                vb::Raise(ErrGeneral, "LoadRecords",
                          "Rilevato campo " + keyField.FieldLabel + " non univoco (" + item.Key +
                              ")");
            seek(item.Key); // the set back on the copy found
        }
        // TARNO files one copy under "04..." in one library and "00..." in
        // the other: a key not found for this table is sought once more.
        const bool forThisTable =
            item.Present && (item.OwnerTable.empty() || SameText(item.OwnerTable, table));
        if (!forThisTable)
            if (std::optional<std::string> other = SiteAlternateKey(item.Key, DbOptions().Person)) {
                // The second seek overwrites item, so the first finding is kept to fall back on if
                // the alternate key leads nowhere.
                const BufferedHoldings first = item;
                seek(*other);
                if (item.Present) {
                    // The copy keeps the key it is filed under.
                    item.Key = *other;
                    SetMaskValue(mask, keyField.Fieldname, vb::Variant(*other));
                } else if (first.Present) {
                    seek(first.Key); // the set back on the copy found first
                }
            }
        return true;
    }

    // Stores the buffered holdings under the given owner. In identity mode the links are rewritten
    // even under NoPosse, since a copy may change its owner; otherwise NoPosse leaves an existing
    // record's holdings untouched.
    void WriteHoldings(std::size_t e, std::vector<BufferedHoldings>& holdings, bool recordNew,
                       std::int32_t ownerUnk, const std::string& ownerTable,
                       bool identity = false) {
        if (!recordNew && m_proc.NoPosse && !identity) return;
        // TARNO: the copies of a new record whose tag 43 is "7000" take the
        // value of their field tagged 23 into the one tagged 24.
        bool moveTo24 = false;
        if (identity && recordNew && SwapsLibraryPrefixes(DbOptions().Person)) {
            MaskCollection& record = *m_plan[e].Fields;
            const MaskField* f43 = MaskAt(record, TagPosition(record, "43"));
            // The record's value as mapped: writing the record rebuilds the
            // tag buffer.
            moveTo24 = f43 && vb::Trim(Text(f43->FieldValue)) == "7000";
        }
        for (BufferedHoldings& h : holdings) {
            MaskCollection& mask = *h.Mask;
            if (identity) {
                // Under NoPosse a copy already in the catalogue is read back
                // over the archive's values: it keeps its own, only its link
                // changes.
                if (h.Present && !recordNew && m_proc.NoPosse &&
                    !m_db.RsSeek(m_holdSet, {h.Key}, "="))
                    m_db.LoadRecord(m_holdSet, mask, 0, nullptr, std::nullopt, nullptr, false);
                // Derived before the links are set and after a possible read-back, so that a value
                // the catalogue already has is not replaced by one taken from the key.
                DeriveFromKey(mask, h.Key, recordNew, moveTo24);
            }
            // The owner, its table and the main record over it.
            SetMaskValue(mask, "UNKLNK", vb::Variant(ownerUnk));
            SetMaskValue(mask, "TABLELNK", vb::Variant(ownerTable));
            SetMaskValue(mask, "MAINUNK", vb::Variant(m_entries[0].Unk));
            // Sought again as it is written: a copy that an earlier holdings
            // record of this run stored under this table is present now.
            bool present = false;
            if (h.Present) {
                // The set has moved since ReadHoldings, so a copy known to exist is sought again
                // to bring the set back to it; if it is gone by now, it is added.
                present = !m_db.RsSeek(m_holdSet, {h.Key}, "=");
            } else if (m_options.TestExist && !h.Key.empty() &&
                       !m_db.RsSeek(m_holdSet, {h.Key}, "=")) {
                const std::string owner = m_holdLinks.empty() ? std::string() : HeldTable();
                // A copy found under another table's record is not taken over here; it counts as
                // absent and the holdings record is added.
                present = owner.empty() || SameText(owner, ownerTable);
            }
            m_db.RecUpdate(m_holdSet, mask, !present, m_options.UpdateOptions, nullptr, false);
            m_familyWrites = true;
            ++m_familyHoldings;
        }
    }

    // The table of the holdings record the holdings set stands on.
    std::string HeldTable() {
        if (!m_db.FieldExist(m_holdTable, "TABLELNK")) return {};
        return vb::Trim(Text(m_db.FieldValue(m_holdSet, "TABLELNK")));
    }

    // The holdings fields that the key holds when the archive left them
    // empty: the copy number (tag 17) at its end, the inventory number (tag
    // 13) after the library code (tag 4); the field tagged 24 is written
    // only for a new record and a value.
    void DeriveFromKey(MaskCollection& mask, const std::string& key, bool recordNew,
                       bool moveTo24 = false) {
        auto field = [&mask](const char* tag) { return MaskAt(mask, TagPosition(mask, tag)); };
        auto empty = [](MaskField* f) { return f && vb::Trim(Text(f->FieldValue)).empty(); };
        if (MaskField* copy = field("17"); empty(copy) && copy->FieldLen > 0) {
            const std::size_t n = static_cast<std::size_t>(copy->FieldLen);
            // A key no longer than the field is taken whole, which also keeps the subtraction from
            // going below zero.
            SetMaskValue(mask, copy->Fieldname,
                         vb::Variant(key.size() > n ? key.substr(key.size() - n) : key));
        }
        if (MaskField* number = field("13"); empty(number) && number->FieldLen > 0) {
            MaskField* library = field("4");
            const std::size_t from = library ? static_cast<std::size_t>(library->FieldLen) : 0;
            SetMaskValue(mask, number->Fieldname,
                         vb::Variant(from < key.size() ? key.substr(from, static_cast<std::size_t>(
                                                                              number->FieldLen))
                                                       : std::string()));
        }
        // An existing record keeps what it has in the field tagged 24, and an empty value is not
        // written for a new one.
        if (MaskField* kept = field("24"))
            if (!recordNew || empty(kept)) kept->ForceNoWrite = -1;
        if (moveTo24)
            if (MaskField* from = field("23"))
                if (MaskField* to = field("24")) {
                    SetMaskValue(mask, to->Fieldname, from->FieldValue);
                    SetMaskValue(mask, from->Fieldname, vb::Variant(from->Default()));
                    // Lifts the block set a few lines above for an empty field, so this move must
                    // come after it. The field tagged 23 falls back to its default.
                    to->ForceNoWrite = 0;
                }
    }

    // Identity through holdings: the holdings name the catalogue record.
    // A TARNO volume (`volume`) may be owned by a record of another table
    // of the plan: its volumes move between tables.
    void StoreByHoldings(std::size_t e, int level, const DbrTrailer& trailer,
                         std::vector<BufferedHoldings>& holdings, Outcome& outcome, bool volume) {
        lists::PlanEntry& entry = m_plan[e];
        EntryState& state = m_entries[e];
        MaskCollection& mask = *entry.Fields;
        std::int32_t owner = 0;
        std::size_t ownerEntry = std::string::npos;
        for (const BufferedHoldings& h : holdings) {
            // Copies that are new to the catalogue, or present without a link, say nothing about
            // the owner.
            if (!h.Present || h.OwnerUnk == 0) continue;
            const std::string table = h.OwnerTable.empty() ? entry.TableName : h.OwnerTable;
            std::size_t at = e;
            if (!SameText(table, entry.TableName)) {
                at = volume ? PlanEntryOf(table) : std::string::npos;
                if (at == std::string::npos) return Reject(outcome, "Ambiguit\xE0 di legame");
            }
            // All owned copies must point to one record: owners 310 and 310 in the same table
            // agree, 310 and 311 reject the record. The plan entry is compared too, as UNK 310 in
            // another table is a different record.
            if (owner != 0 && (owner != h.OwnerUnk || at != ownerEntry))
                return Reject(outcome, "Ambiguit\xE0 sul posseduto");
            owner = h.OwnerUnk;
            ownerEntry = at;
        }
        if (owner != 0) {
            const std::string& set = m_plan[ownerEntry].Set;
            m_db.Order(set, "PRIMARY");
            m_entries[ownerEntry].CurrentOrder = "PRIMARY";
            // A link to a record that no longer exists counts as no owner. When it does exist, the
            // seek leaves the set on it, as the filters and the update need.
            if (m_db.RsSeek(set, {std::to_string(owner)}, "=")) owner = 0;
        }
        if (owner != 0 && ownerEntry != e) {
            // The owner's entry becomes the record's: the owner takes the
            // record's values, keeping its own identity and links.
            lists::PlanEntry& other = m_plan[ownerEntry];
            MaskCollection& target = *other.Fields;
            state.Unk = owner;
            m_entries[ownerEntry].Unk = owner;
            if (PassesFilters(other.Set, target)) {
                // The owner is read in full before the archive's values go over it, so fields that
                // only its own table has keep what the catalogue holds.
                m_db.LoadRecord(other.Set, target, 0, nullptr, std::nullopt, nullptr, false);
                for (const MaskFieldRef& f : mask) {
                    if (SameText(f->Fieldname, "UNK") || SameText(f->Fieldname, "UNKLNK") ||
                        SameText(f->Fieldname, "TABLELNK"))
                        continue;
                    SetMaskValue(target, f->Fieldname, f->FieldValue);
                }
                Store(other.Set, target, false);
            }
            outcome.Written = true;
            // The holdings are still those read through entry e, but they are linked to the
            // owner's table.
            WriteHoldings(e, holdings, false, owner, other.TableName, true);
            return;
        }
        if (holdings.empty() && trailer.ChildCount == 0) {
            // A head with neither holdings nor children is accepted only when its existence field
            // finds it in the catalogue, so it can update but not add. A deeper record goes on to
            // the search by the field tagged 28.
            if (level == 1) {
                bool present = false;
                if (state.ExistField) {
                    MaskField& field = *MaskAt(mask, state.ExistField);
                    SetOrder(entry.Set, state.CurrentOrder, field.TestExist,
                             "Indice per verifica esistenza record mancante");
                    const std::string value = vb::Trim(Text(field.FieldValue));
                    if (!value.empty()) present = !m_db.RsSeek(entry.Set, {value}, "=");
                }
                if (!present) return Reject(outcome, "Opera singola senza posseduto");
                return StoreNormal(e, level, holdings, outcome);
            }
        }
        if (holdings.empty() && trailer.ChildCount > 0)
            return StoreChain(e, level, trailer, outcome);
        // Asked only when the holdings named no owner. A hit leaves the set on the record found,
        // just as the seek by UNK does, so the update below serves both cases.
        if (owner == 0) owner = OwnerByTag28(e);
        if (owner != 0) {
            state.Unk = owner;
            if (PassesFilters(entry.Set, mask)) {
                // The links are copied from the stored record, so an update leaves a child under
                // the father it already has.
                if (level > 1) {
                    SetMaskValue(mask, "UNKLNK", m_db.FieldValue(entry.Set, "UNKLNK"));
                    SetMaskValue(mask, "TABLELNK", m_db.FieldValue(entry.Set, "TABLELNK"));
                }
                Store(entry.Set, mask, false);
            }
            outcome.Written = true;
            WriteHoldings(e, holdings, false, owner, entry.TableName, true);
            return;
        }
        if (holdings.empty())
            return Reject(outcome, level > 1 && level - 1 == m_chainLevel
                                       ? "Catena senza posseduto"
                                       : "Mancanza di posseduto");
        // Reached with holdings but no owner: the copies are new, and so is the record.
        Link(e, level, mask);
        state.Unk = Store(entry.Set, mask, true);
        outcome.Written = true;
        WriteHoldings(e, holdings, true, state.Unk, entry.TableName, true);
    }

    // The first entry of the plan on `table` that is not a holdings entry.
    std::size_t PlanEntryOf(const std::string& table) const {
        for (std::size_t i = 0; i < m_plan.size(); ++i)
            if (!m_plan[i].Holdings && SameText(m_plan[i].TableName, table)) return i;
        return std::string::npos;
    }

    // Without an owner named by its holdings, the record is sought by the
    // value of its field tagged 28 (the standard number) under an index of
    // its table on that field; the record found is the owner.
    std::int32_t OwnerByTag28(std::size_t e) {
        lists::PlanEntry& entry = m_plan[e];
        EntryState& state = m_entries[e];
        MaskCollection& mask = *entry.Fields;
        // The answer 0 means no owner: the mask has no such field, its value is blank, no index
        // begins with that field, or nothing matches.
        MaskField* field = MaskAt(mask, TagPosition(mask, "28"));
        if (!field) return 0;
        const std::string value = vb::Trim(Text(field->FieldValue));
        if (value.empty()) return 0;
        dao::TableDefPtr def = m_db.TableDef(entry.Set);
        std::string index;
        if (def)
            for (int i = 0; i < def->Indexes().Count() && index.empty(); ++i) {
                dao::IndexPtr candidate = def->Indexes().Item(i);
                if (candidate->Fields().Count() > 0 &&
                    SameText(candidate->Fields().Item(0)->Name(), field->Fieldname))
                    index = candidate->Name();
            }
        if (index.empty()) return 0;
        if (!SameText(state.CurrentOrder, index)) {
            m_db.Order(entry.Set, index);
            state.CurrentOrder = index;
        }
        if (m_db.RsSeek(entry.Set, {value}, "=")) return 0;
        return static_cast<std::int32_t>(m_db.FieldValue(entry.Set, "UNK").ToLong());
    }

    // A record without holdings whose children have them: the children are
    // loaded first; the father is stored over the record their holdings
    // name, or rejected, and then the whole family goes.
    void StoreChain(std::size_t e, int level, const DbrTrailer& trailer, Outcome& outcome) {
        lists::PlanEntry& entry = m_plan[e];
        EntryState& state = m_entries[e];
        MaskCollection& mask = *entry.Fields;
        // Whatever m_family gains from here on belongs to this father's descendants.
        const std::size_t before = m_family.size();
        // Cleared so that the children are not linked to the record stored last for this entry;
        // they carry father 0 until the loop at the end.
        state.Unk = 0;
        // The outer level is saved because a child may itself be the father of a chain.
        const int outer = m_chainLevel;
        m_chainLevel = level;
        LoadChildren(e, level, trailer);
        m_chainLevel = outer;
        // Set after the children are done, since each of them clears the flag on its own way out
        // of LoadRecord.
        m_chainDone = true;
        std::int32_t owner = 0;
        bool anyWritten = false;
        std::vector<std::pair<std::size_t, std::int32_t>> children;
        for (std::size_t i = before; i < m_family.size(); ++i) {
            const FamilyLine& line = m_family[i];
            // Grandchildren stand in the same list but under another parent entry; their fathers
            // have already dealt with them.
            if (!line.outcome.Written || m_plan[line.entry].Parent != static_cast<int>(e)) continue;
            anyWritten = true;
            children.emplace_back(line.entry, line.unk);
            for (const BufferedHoldings& h : line.holdings) {
                if (!h.Present || h.OwnerUnk == 0) continue;
                // The child's holdings were under a record of the child's
                // table already: its father is the father's owner.
                const lists::PlanEntry& childEntry = m_plan[line.entry];
                if (!SameText(m_db.Order(childEntry.Set), "PRIMARY")) {
                    m_db.Order(childEntry.Set, "PRIMARY");
                    m_entries[line.entry].CurrentOrder = "PRIMARY";
                }
                // The child record that owned the copy is looked up by its UNK, and its link names
                // the father. One that is gone, or has no father, tells nothing and is passed
                // over.
                if (m_db.RsSeek(childEntry.Set, {std::to_string(h.OwnerUnk)}, "=")) continue;
                const std::int32_t fatherUnk = static_cast<std::int32_t>(
                    vb::Val(Text(m_db.FieldValue(childEntry.Set, "UNKLNK"))));
                if (fatherUnk == 0) continue;
                // Children whose old fathers are 40 and 52 would pull this record two ways, so it
                // is rejected.
                if (owner != 0 && owner != fatherUnk)
                    return Reject(outcome, "Ambiguit\xE0 sul posseduto");
                owner = fatherUnk;
            }
        }
        // A father stands only on its children's evidence: at least one child written, at least
        // one old father named, and that father still in the table. The last seek also puts the
        // set on the record to be updated.
        if (!anyWritten) return Reject(outcome, "Mancanza di posseduto e di figli validi");
        if (owner == 0) return Reject(outcome, "Mancanza di posseduto");
        m_db.Order(entry.Set, "PRIMARY");
        state.CurrentOrder = "PRIMARY";
        if (m_db.RsSeek(entry.Set, {std::to_string(owner)}, "="))
            return Reject(outcome, "Mancanza di posseduto");
        state.Unk = owner;
        if (PassesFilters(entry.Set, mask)) Store(entry.Set, mask, false);
        outcome.Written = true;
        // The children join the father they were found under.
        for (const auto& [child, unk] : children) {
            const lists::PlanEntry& childEntry = m_plan[child];
            if (!SameText(m_db.Order(childEntry.Set), "PRIMARY"))
                m_db.Order(childEntry.Set, "PRIMARY");
            m_entries[child].CurrentOrder = "PRIMARY";
            if (m_db.RsSeek(childEntry.Set, {std::to_string(unk)}, "=")) continue;
            m_db.RecEdit(childEntry.Set);
            m_db.FieldValue(childEntry.Set, "UNKLNK", vb::Variant(owner));
            if (m_db.FieldExist(childEntry.TableName, "TABLELNK"))
                m_db.FieldValue(childEntry.Set, "TABLELNK", vb::Variant(entry.TableName));
            m_db.RecSave(childEntry.Set, 0);
        }
    }

    struct FamilyLine {
        std::string status;
        Outcome outcome;
        // Null for an accepted record; WriteLog uses it only for rejected ones.
        std::shared_ptr<MaskCollection> mask;
        std::vector<BufferedHoldings> holdings;
        std::size_t entry = 0;
        std::int32_t unk = 0;
    };

    // After a rollback the family's figures are thrown away, because nothing of it is in the
    // catalogue. The tallies and the write flag are cleared either way for the next head.
    void Count() {
        if (!m_rolledBack) {
            m_report.Inserted += m_familyInserted;
            m_report.Updated += m_familyUpdated;
            m_report.HoldingsWritten += m_familyHoldings;
        }
        m_familyInserted = m_familyUpdated = m_familyHoldings = 0;
        m_familyWrites = false;
    }

    void WriteLog() {
        for (const FamilyLine& line : m_family) {
            if (!line.outcome.Rejected) continue;
            // Matches the reason LoadRecord gives a child met as a head. If that wording changes,
            // these skipped records would start to fill the log and the list of rejections.
            if (line.outcome.Reason.rfind("Figlio", 0) == 0) continue;
            m_report.Rejections.emplace_back(m_entries[0].RecordNo, line.outcome.Reason);
            std::string text = line.status + CrLf;
            for (const MaskFieldRef& f : *line.mask) {
                const std::string value = Text(f->FieldValue);
                if (value.empty()) continue;
                // Values start at the next multiple of 14 columns: a name of 7 characters is
                // padded to 14, one of 14 to 28, so at least one blank always separates the two.
                const std::size_t zone = (f->Fieldname.size() / 14 + 1) * 14;
                text += f->Fieldname + std::string(zone - f->Fieldname.size(), ' ') + value + CrLf;
            }
            if (!line.holdings.empty()) {
                text += CrLf;
                for (const BufferedHoldings& h : line.holdings) {
                    std::string row;
                    bool first = true;
                    for (const MaskFieldRef& f : *h.Mask) {
                        row += (first ? "\"" : ",\"") + Text(f->FieldValue) + "\"";
                        first = false;
                    }
                    text += row + CrLf;
                }
            }
            // A form feed ends each record, so the printed log gives a page to each rejection.
            text += std::string(1, '\f') + CrLf;
            m_log << text;
        }
        // Written out after each family, so the log of a run that breaks off reaches up to its
        // last finished head.
        m_log.flush();
        m_family.clear();
    }

    DbObj& m_db;
    const RecordLoadSource& m_source;
    const ProcParms& m_proc;
    const RecordLoadOptions& m_options;
    RecordLoadHost& m_host;
    RecordLoadReport& m_report;
    LoadMarks m_marks;
    ArchiveSet m_archive;
    std::string m_base, m_archiveName;
    std::int32_t m_start = 1, m_next = 0;
    std::vector<lists::PlanEntry> m_plan;
    std::vector<EntryState> m_entries;
    std::shared_ptr<MaskCollection> m_mask;
    std::vector<std::int16_t> m_savedNoWrite;
    // The holdings set, its table and its current index; empty until the first record with
    // holdings opens it.
    std::string m_holdSet, m_holdTable, m_holdOrder;
    std::shared_ptr<MaskCollection> m_holdMask;
    PolicyMemory m_holdMemory;
    bool m_holdKeyReady = false;
    std::vector<std::string> m_holdLinks;
    std::ofstream m_log;
    std::vector<FamilyLine> m_family;
    bool m_familyWrites = false, m_chainDone = false, m_rolledBack = false;
    int m_chainLevel = 0; // the level of the chain father whose children are loading
    std::int32_t m_familyInserted = 0, m_familyUpdated = 0, m_familyHoldings = 0;
};

// Returns 0 when the box is cancelled, which the caller takes as the end of the run, just like a
// typed 0 or a negative number. Fractions are rounded: "12.6" becomes 13.
std::int32_t AskStart(std::int32_t offered) {
    std::string answer;
    if (InputText("RECORD DI INIZIO:", "CARICAMENTO", std::to_string(offered), 0, answer) != 1)
        return 0;
    const double value = vb::Val(answer);
    return static_cast<std::int32_t>(std::lround(value));
}

// The common path of the interactive and the unattended run. Options come by value, so the answers
// do not reach the caller's copy. Whatever ends the run, the start record, checkpoint and clean-up
// steps below still take their turn.
RecordLoadReport Execute(const RecordLoadSource& source, const ProcParms& proc,
                         RecordLoadOptions options, RecordLoadHost& host, bool ask) {
    RecordLoadReport report;
    report.StartRec = proc.StartRec;
    RecordLoad load(source, proc, options, host, report);
    LoadCommits commits(*source.Db, source.FormId);
    bool loading = false;
    try {
        try {
            // The archive is opened before the questions, so a missing or damaged one is reported
            // without asking the operator anything.
            load.Open();
            // Set within the call, so that Loading(false) follows even if this call itself raises.
            host.Loading(loading = true);
            if (ask) {
                if (!AskRecordLoadOptions(options)) throw RunEnds{};
                options.StartRec = AskStart(OfferedStartRecord(*source.Db, source.MySet, proc));
                if (options.StartRec <= 0) throw RunEnds{};
            }
            load.SetNext(options.StartRec);
            load.Run(options.StartRec);
        } catch (const RunEnds& end) {
            if (!end.text.empty()) {
                report.Error = end.text;
                ShowMessage(end.text, mb::Critical);
            }
        }
    } catch (...) {
        ErrSaveCurrent(std::string("LoadRecords"));
        report.Error = ErrState().Description;
        ShowError(true);
    }
    // PreparePlan may have raised between BeginWait and its own EndWait, which would leave the
    // wait state on.
    IgnoreErrors([&] { EndWait(); });
    // Only a run that got past its preparations moves the start record; otherwise the procedure's
    // own value is written back.
    if (report.Started) report.StartRec = load.Next();
    IgnoreErrors([&] {
        if (proc.Key.empty()) return;
        // Sync goes before the INI entry, so a failure there leaves STARTREC at its old value and
        // the checkpoint row can still make up the difference. A run without a stored procedure
        // has no section to write to.
        commits.Sync();
        WriteIni(proc.Key + " Files", "STARTREC", vb::Variant(report.StartRec), DbIni());
    });
    IgnoreErrors([&] {
        if (report.Started) {
            // The INI holds the run's end now: the checkpoint says so too.
            LoadMarks marks(*source.Db, source.MySet);
            FormTransaction trans(*source.Db, source.FormId);
            // Equal numbers mean that nothing is pending: OfferedStartRecord then finds no record
            // beyond the INI's start to offer.
            marks.Write(load.Base(), proc.Key, report.StartRec, report.StartRec);
            trans.Commit();
        }
    });
    load.Close();
    if (loading) IgnoreErrors([&] { host.Loading(false); });
    IgnoreErrors([&] { host.Finished(); });
    return report;
}

} // namespace

// The default check does no validation and reports no error; it only has a missing entry inserted
// into the field's linked table when authorities are on. A host that validates must override it
// and answer non-zero with a reason.
int RecordLoadHost::CheckField(DbObj& db, const std::string& formId, MaskCollection& mask,
                               std::int16_t index, bool validate, bool authorities,
                               std::string& reason) {
    (void)validate;
    reason.clear();
    MaskField* field = MaskAt(mask, index);
    // The holdings field names the holdings table, not a lookup table.
    if (!field || field->Table.empty() || field->GetDbg || !authorities) return 0;
    DoAutoInser(db, formId, mask, index, ValidSets);
    return 0;
}

// False means that a question was cancelled; the options may then be partly changed and must not
// be used. Truncation is asked about only with validation, and is on without it.
bool AskRecordLoadOptions(RecordLoadOptions& options) {
    const int flags = mb::YesNoCancel | mb::Question;
    int answer = ShowMessage("Eseguo validazioni sul contenuto?", flags);
    if (answer == mb::IdCancel) return false;
    options.Validate = answer == mb::IdYes;
    options.Truncate = true;
    if (options.Validate) {
        answer = ShowMessage("Tronco campi troppo lunghi?", flags);
        if (answer == mb::IdCancel) return false;
        options.Truncate = answer == mb::IdYes;
    }
    answer = ShowMessage("Inserisco direttamente negli Authorities le voci mancanti?", flags);
    if (answer == mb::IdCancel) return false;
    options.Authorities = answer == mb::IdYes;
    // 1024 is always set; 1 is added when missing authority entries are not to be inserted, giving
    // 1025.
    options.UpdateOptions = 1024 | (options.Authorities ? 0 : 1);
    answer = ShowMessage("Testo l'esistenza prima dell'inserimento?", flags);
    if (answer == mb::IdCancel) return false;
    options.TestExist = answer == mb::IdYes;
    return true;
}

// The checkpoint counts only if it was made from the INI's current start and lies beyond it. With
// start 1 and a run that died after record 40, the row holds 1 and 41, so 41 is offered. After an
// orderly end at 101 both say 101, and 101 is offered. If someone resets the INI to 1, the row no
// longer matches and 1 stands.
std::int32_t OfferedStartRecord(DbObj& db, const std::string& workSet, const ProcParms& proc) {
    const std::int32_t start = proc.StartRec < 1 ? 1 : proc.StartRec;
    std::int32_t offered = start;
    // A mark that cannot be read is no reason to stop: the procedure's own start is offered
    // instead.
    IgnoreErrors([&] {
        LoadMarks marks(db, workSet);
        if (auto mark = marks.Read(ArchiveBase(proc.ArchiveFile), proc.Key))
            if (mark->first == proc.StartRec && mark->second > start) offered = mark->second;
    });
    return offered;
}

RecordLoadReport LoadRecords(const RecordLoadSource& source, const ProcParms& proc,
                             RecordLoadHost& host) {
    RecordLoadOptions options;
    return Execute(source, proc, options, host, true);
}

RecordLoadReport RunRecordLoad(const RecordLoadSource& source, const ProcParms& proc,
                               const RecordLoadOptions& options, RecordLoadHost& host) {
    // Nothing is asked: the options, with their StartRec, are taken as the caller gives them, and
    // the checkpoint is not consulted for the start.
    return Execute(source, proc, options, host, false);
}

} // namespace kora
