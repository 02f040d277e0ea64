#include "maintenance/TagConversion.h"

#include <set>
#include <vector>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/Strings.h"
#include "data/definition/TagMaps.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/Dump30.h"
#include "maintenance/formats/TagBlock.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/TagsToFields.h"
#include "maintenance/formats/UnitFile.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

constexpr const char* Section = "DAT2TAG";
constexpr std::int64_t CommitEvery = 1000;

// Raised where a reader has already reported its error: checkpoint.
struct CheckpointNeeded {};

// The scratch database the job made: in the dump's folder, a name of
// digits and ".MDB". Another file named by the INI is left alone.
bool IsOwnScratch(const std::string& path, const std::string& datPath) {
    if (path.empty() || vb::UCase(FileExtOf(path)) != ".MDB" || FolderOf(path) != FolderOf(datPath))
        return false;
    std::string name = FileBaseName(path);
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

void DeleteOwnScratch(const std::string& path, const std::string& datPath) {
    if (!IsOwnScratch(path, datPath)) return;
    KillFile(path);
    KillFile(PathNoExt(path) + ".LDB");
}

void CreateScratch(const std::string& path) {
    auto db = dao::engine().CreateDatabase(path, ";LANGID=0x0409;CP=1252;COUNTRY=0");
    auto text = [](const dao::TableDefPtr& table, const char* name) {
        auto field = table->CreateField(name, dao::dbText, 10);
        field->SetAllowZeroLength(true);
        table->Fields().Append(field);
    };
    auto bids = db->CreateTableDef("BIDS");
    text(bids, "BID");
    text(bids, "BIDFATHER");
    bids->Fields().Append(bids->CreateField("OFFSET", dao::dbLong));
    for (const char* name : {"BID", "BIDFATHER", "OFFSET"}) {
        auto index = bids->CreateIndex(name);
        index->Fields().Append(index->CreateField(name));
        bids->Indexes().Append(index);
    }
    db->TableDefs().Append(bids);
    auto posse = db->CreateTableDef("POSSE");
    text(posse, "BID");
    posse->Fields().Append(posse->CreateField("OFFSET", dao::dbLong));
    for (const char* name : {"BID", "OFFSET"}) {
        auto index = posse->CreateIndex(name);
        index->Fields().Append(index->CreateField(name));
        posse->Indexes().Append(index);
    }
    db->TableDefs().Append(posse);
    db->Close();
}

std::string Text(const dao::RecordsetPtr& rs, const char* field) {
    vb::Variant v = rs->Value(field);
    return v.IsNull() ? std::string() : vb::CStr(v);
}

class FamilyWriter {
public:
    FamilyWriter(DumpLineReader& dat, DumpLineReader* nre, dao::RecordsetPtr lookup,
                 dao::RecordsetPtr posse)
        : m_dat(dat), m_nre(nre), m_lookup(std::move(lookup)), m_posse(std::move(posse)) {
        Default330Tags(m_recordMask, false, m_recordFlags);
        Default330Tags(m_holdingsMask, true, m_holdingsFlags);
    }

    // The blocks of a top-level record and its descendants, depth first.
    std::string Family(std::int64_t offset, std::int64_t& blocks) {
        std::string out;
        std::set<std::string> visited;
        Visit(offset, "", "", out, blocks, visited);
        return out;
    }

private:
    struct Child {
        std::string id;
        std::int64_t offset;
    };

    void ReadRecord(std::int64_t offset) {
        m_dat.Seek(offset - 1);
        TagWorkList work;
        if (LoadDatWorkList(m_dat, work) != 0) throw CheckpointNeeded{};
        if (MapTagsToFields(m_recordMask, work, false, true, m_recordFlags) != 0)
            vb::Raise(ErrGeneral, "LoadDat", "Errore caricamento campi");
    }

    std::vector<Child> Rows(const dao::RecordsetPtr& rs, const char* index,
                            const std::string& key) {
        std::vector<Child> rows;
        rs->SetIndex(index);
        rs->Seek("=", {vb::Variant(key)});
        if (rs->NoMatch()) return rows;
        while (!rs->Eof() && vb::UCase(Text(rs, index)) == vb::UCase(key)) {
            rows.push_back({Text(rs, "BID"), rs->Value("OFFSET").ToLong()});
            rs->MoveNext();
        }
        return rows;
    }

    void Visit(std::int64_t offset, const std::string& fatherId, const std::string& fatherTitle,
               std::string& out, std::int64_t& blocks, std::set<std::string>& visited) {
        ReadRecord(offset);
        const std::string id = GetTagText(1);
        if (id.empty() || !visited.insert(vb::UCase(id)).second) return;
        const std::string title = GetTagText(5);
        TagBlock block(TagFileWriter::Conversion);
        block.Line(1000, id);
        block.Line(1001, "C");
        if (!fatherId.empty()) {
            block.Line(1003, fatherId);
            block.Line(1004, fatherTitle);
        }
        StringsCollection tags;
        LoadTags(m_recordMask, tags);
        bool tag6Done = false;
        for (std::int32_t i = 1; i <= tags.Count(); ++i) {
            const Strings& entry = *tags.Item(i);
            const MaskField& field = *m_recordMask.Item(vb::Variant(GetParam(entry.Name, "NAME")));
            const int tag40 = static_cast<int>(vb::Val(field.Export330Tag));
            if (tag40 == 1000 || tag40 == 1001) continue;
            std::string value = entry.Stringa;
            const int fieldTag = static_cast<int>(vb::Val(field.FieldTag));
            if (fieldTag == 6 || fieldTag == 105 || fieldTag == 106) {
                if (tag6Done) continue;
                tag6Done = true;
                value = GetTagText(6);
            }
            block.FieldValue(field, tag40, value);
        }
        if (m_nre) {
            for (const Child& holding : Rows(m_posse, "BID", id)) {
                m_nre->Seek(holding.offset - 1);
                TagWorkList work;
                std::int16_t count = 0;
                if (LoadNreWorkList(*m_nre, count, work) != 0) throw CheckpointNeeded{};
                MapTagsToFields(m_holdingsMask, work, true, true, m_holdingsFlags, true, false);
                StringsCollection holdingTags;
                LoadTags(m_holdingsMask, holdingTags);
                block.ResetMarkers();
                block.Line(10000, "*");
                block.SetHoldings(true);
                for (std::int32_t i = 1; i <= holdingTags.Count(); ++i) {
                    const Strings& entry = *holdingTags.Item(i);
                    const MaskField& field =
                        *m_holdingsMask.Item(vb::Variant(GetParam(entry.Name, "NAME")));
                    block.FieldValue(field, static_cast<int>(vb::Val(field.Export330Tag)),
                                     entry.Stringa);
                }
                block.SetHoldings(false);
            }
        }
        std::vector<Child> children;
        for (const Child& row : Rows(m_lookup, "BIDFATHER", id)) {
            ReadRecord(row.offset);
            std::string childId = GetTagText(1);
            if (childId.empty()) continue;
            block.Line(1005, childId);
            block.Line(1006, GetTagText(5));
            children.push_back(row);
        }
        out += block.Take();
        ++blocks;
        for (const Child& child : children)
            Visit(child.offset, id, title, out, blocks, visited);
    }

    DumpLineReader& m_dat;
    DumpLineReader* m_nre;
    dao::RecordsetPtr m_lookup;
    dao::RecordsetPtr m_posse;
    MaskCollection m_recordMask;
    MaskCollection m_holdingsMask;
    std::int16_t m_recordFlags = 0;
    std::int16_t m_holdingsFlags = 0;
};

} // namespace

void DbDat2Tag(JobArgs args) {
    if (args.GetParms) args.External = true;
    JobFrame job(Section, DbIni());
    bool interrupted = job.Interrupted();
    std::string datName = job.ReadText("DATNAME");
    std::string fileName = job.ReadText("FILENAME");
    std::int64_t phase = 1;
    std::int64_t datOffset = 1;
    std::int64_t nreOffset = 1;
    std::string lastBid;
    std::int64_t done = 0;
    std::int64_t added = 0;
    std::int64_t outSize = -1;
    std::string bidName;
    bool resume = false;
    bool normalEnd = false;
    bool storeNames = false;
    bool errorSaved = false;
    bool checkpoint = false;
    std::int64_t orphans = 0;
    std::string orphanList;

    bool skipRun = false;
    if (interrupted) {
        if (!args.Mute && !JobFrame::AskResume()) {
            interrupted = false;
            bidName = job.ReadText("BIDNAME");
            skipRun = true;
        } else {
            phase = job.ReadLong("PROCSTEP");
            datOffset = job.ReadLong("STARTDATOFF");
            nreOffset = job.ReadLong("STARTNREOFF");
            lastBid = job.ReadText("BID");
            done = job.ReadLong("RECSDONE");
            added = job.ReadLong("ADDED");
            bidName = job.ReadText("BIDNAME");
            if (!job.ReadText("OUTSIZE").empty()) outSize = job.ReadLong("OUTSIZE");
            resume = true;
            interrupted = false;
        }
    } else if (!args.Mute) {
        std::string chosen = GetFileName("Archivio di origine|????.DAT", 1, datName, std::nullopt,
                                         "Archivio di origine");
        if (chosen.empty()) return;
        datName = chosen;
        chosen = GetFileName("Archivio di destinazione|????.TAG", 2, fileName, std::nullopt,
                             "Archivio di destinazione");
        if (chosen.empty()) return;
        fileName = chosen;
        if (args.GetParms) {
            SetDialogResult(3);
            storeNames = true;
            skipRun = true;
        }
    }
    if (datOffset <= 0) datOffset = 1;
    if (nreOffset <= 0) nreOffset = 1;

    dao::DatabasePtr scratch;
    dao::WorkspacePtr workspace;
    UnitFile target;
    bool inTransaction = false;
    bool started = false;
    if (!skipRun && !datName.empty()) {
        try {
            PathParts parts = SplitPathParts(datName);
            std::string nrePath = PathNoExt(datName) + ".NRE";
            std::int64_t datLength = FileSizeOf(datName);
            bool run = true;
            if (vb::UCase(parts.extension) != ".DAT") {
                ShowMessage("L'estensione richiesta \xe8 DAT.", mb::Critical);
                run = false;
            } else if (parts.name.size() != 4) {
                ShowMessage("Nome " + parts.name + " non valido: richiesti 4 caratteri.",
                            mb::Critical);
                run = false;
            } else if (fileName.empty()) {
                run = false;
            } else if (datLength < 0) {
                ShowMessage(datName + " non esiste.", mb::Critical);
                run = false;
            } else if (datLength == 0) {
                ShowMessage(datName + " lunghezza zero.", mb::Critical);
                run = false;
            }
            if (!run) {
                // The checks leave a pending checkpoint as it was.
                if (resume) interrupted = true;
            } else {
                std::int64_t existing = FileSizeOf(fileName);
                bool append = false;
                if (existing > 0)
                    append = resume ||
                             (!args.Mute && ShowMessage(fileName + " gi\xe0 presente: elimino?",
                                                        mb::YesNo | mb::Question) == mb::IdNo);
                if (append) {
                    target.Resume(
                        fileName,
                        resume ? (outSize >= 0 ? outSize : SizeUpToLast(fileName, "\x0c\r\n"))
                               : -1);
                } else {
                    target.Create(fileName);
                    if (!resume) datOffset = nreOffset = 1;
                }
                DumpLineReader dat;
                if (!dat.Open(datName)) vb::Raise(53, "DAT2TAG", datName + " non esiste.");
                DumpLineReader nreFile;
                bool hasHoldings = FileSizeOf(nrePath) > 0 && nreFile.Open(nrePath);
                if (!resume || bidName.empty() || FileSizeOf(bidName) <= 0) {
                    if (resume && !bidName.empty())
                        vb::Raise(ErrGeneral, "DAT2TAG",
                                  "Database temporaneo mancante: " + bidName);
                    bidName = TempFileName(FolderOf(datName), "MDB");
                    if (bidName.empty())
                        vb::Raise(75, "DAT2TAG", "Impossibile creare il database temporaneo");
                    KillFile(bidName);
                    CreateScratch(bidName);
                    phase = 1;
                }
                workspace = dao::engine().Workspaces(0);
                scratch = workspace->OpenDatabase(bidName, true);
                auto bids = scratch->OpenRecordset("BIDS", dao::dbOpenTable);
                auto posse = scratch->OpenRecordset("POSSE", dao::dbOpenTable);
                started = true;

                auto commit = [&] {
                    if (inTransaction) workspace->CommitTrans();
                    inTransaction = false;
                };
                if (phase != 2 && phase != 3) {
                    phase = 1;
                    // Rows a killed run added after its checkpoint go again.
                    scratch->Execute("DELETE * FROM BIDS WHERE OFFSET >= " +
                                     std::to_string(datOffset));
                    job.Start("Lettura " + datName + " in corso...", datLength);
                    dat.Seek(datOffset - 1);
                    std::int64_t count = 0;
                    while (!dat.AtEnd()) {
                        if (job.Step(datOffset - 1)) {
                            checkpoint = true;
                            break;
                        }
                        job.Status(datName + ": " + std::to_string(datOffset) + "/" +
                                   std::to_string(datLength));
                        if (!inTransaction) {
                            workspace->BeginTrans();
                            inTransaction = true;
                        }
                        if (LoadDat(dat) != 0) throw CheckpointNeeded{};
                        bids->AddNew();
                        bids->SetValue("OFFSET", static_cast<long>(datOffset));
                        bids->SetValue("BID", GetTagText(1).substr(0, 10));
                        bids->SetValue("BIDFATHER", GetTagText(60).substr(0, 10));
                        bids->Update();
                        datOffset = dat.Offset() + 1;
                        if (++count % CommitEvery == 0) commit();
                    }
                    commit();
                    if (!checkpoint) phase = 2;
                }
                if (!checkpoint && phase == 2) {
                    scratch->Execute("DELETE * FROM POSSE WHERE OFFSET >= " +
                                     std::to_string(nreOffset));
                    if (hasHoldings) {
                        job.Start("Lettura " + nrePath + " in corso...", nreFile.Size());
                        nreFile.Seek(nreOffset - 1);
                        std::int64_t count = 0;
                        while (!nreFile.AtEnd()) {
                            if (job.Step(nreOffset - 1)) {
                                checkpoint = true;
                                break;
                            }
                            job.Status(nrePath + ": " + std::to_string(nreOffset) + "/" +
                                       std::to_string(nreFile.Size()));
                            if (!inTransaction) {
                                workspace->BeginTrans();
                                inTransaction = true;
                            }
                            std::int16_t values = 0;
                            std::int64_t lineOffset = nreOffset;
                            if (LoadNre(nreFile, values) != 0) throw CheckpointNeeded{};
                            nreOffset = nreFile.Offset() + 1;
                            if (values > 0) {
                                posse->AddNew();
                                posse->SetValue("BID", GetPosseTagText(1).substr(0, 10));
                                posse->SetValue("OFFSET", static_cast<long>(lineOffset));
                                posse->Update();
                            }
                            if (++count % CommitEvery == 0) commit();
                        }
                        commit();
                    }
                    if (!checkpoint) phase = 3;
                }
                if (!checkpoint && phase == 3) {
                    std::int64_t total = bids->RecordCount();
                    job.Start("Scrittura in corso...", total);
                    auto lookup = scratch->OpenRecordset("BIDS", dao::dbOpenTable);
                    auto fathers = scratch->OpenRecordset("BIDS", dao::dbOpenTable);
                    fathers->SetIndex("BID");
                    FamilyWriter writer(dat, hasHoldings ? &nreFile : nullptr, lookup, posse);
                    bids->SetIndex("BID");
                    if (!lastBid.empty())
                        bids->Seek(">", {vb::Variant(lastBid)});
                    else if (!bids->Eof() || !bids->Bof())
                        bids->MoveFirst();
                    while (!bids->NoMatch() && !bids->Eof()) {
                        if (job.Step(done)) {
                            checkpoint = true;
                            break;
                        }
                        std::string father = Text(bids, "BIDFATHER");
                        std::string bid = Text(bids, "BID");
                        if (!father.empty()) {
                            fathers->Seek("=", {vb::Variant(father)});
                            if (fathers->NoMatch()) {
                                ++orphans;
                                if (orphans <= 10)
                                    orphanList += (orphanList.empty() ? "" : ", ") + bid;
                            }
                        } else {
                            std::int64_t blocks = 0;
                            std::string family =
                                writer.Family(bids->Value("OFFSET").ToLong(), blocks);
                            // The whole family in one write: a stop or a kill
                            // never leaves part of it behind.
                            target.Append(family);
                            added += blocks;
                            done += blocks;
                            lastBid = bid;
                            job.Status("Scarico: " + std::to_string(done) + "/" +
                                       std::to_string(total));
                        }
                        bids->MoveNext();
                    }
                    if (!checkpoint) {
                        job.Console().SetProgress(100);
                        normalEnd = true;
                    }
                }
            }
        } catch (const CheckpointNeeded&) {
            checkpoint = true;
        } catch (...) {
            ErrSaveCurrent(std::string(Section));
            errorSaved = true;
            checkpoint = true;
        }
        if (inTransaction) {
            ErrLockGuard quiet;
            try {
                workspace->CommitTrans();
            } catch (...) {
                ErrClear(true);
            }
            inTransaction = false;
        }
        if (checkpoint && started) {
            ErrLockGuard quiet;
            job.WriteTogether({{{}, "PROCSTEP", vb::Variant(static_cast<long long>(phase))},
                               {{}, "STARTDATOFF", vb::Variant(static_cast<long long>(datOffset))},
                               {{}, "STARTNREOFF", vb::Variant(static_cast<long long>(nreOffset))},
                               {{}, "BID", vb::Variant(lastBid)},
                               {{}, "RECSDONE", vb::Variant(static_cast<long long>(done))},
                               {{}, "BIDNAME", vb::Variant(bidName)},
                               {{}, "DATNAME", vb::Variant(datName)},
                               {{}, "FILENAME", vb::Variant(fileName)},
                               {{}, "OUTSIZE", vb::Variant(static_cast<long long>(target.Size()))},
                               {{}, "ADDED", vb::Variant(static_cast<long long>(added))},
                               {{}, "INTERRUPTED", vb::Variant(-1)}});
            interrupted = true;
            job.CheckpointWritten();
        }
    }

    if (normalEnd) {
        SetDialogResult(3);
        storeNames = true;
    }
    if (storeNames) {
        job.WriteQuietly("DATNAME", datName);
        job.WriteQuietly("FILENAME", fileName);
    }
    {
        ErrLockGuard quiet;
        // The count and the end of the run together: a parent resumed after
        // a kill between them would count this run's records twice.
        job.WriteTogether({{{}, "ADDED", vb::Variant(static_cast<long long>(added))},
                           {{}, "INTERRUPTED", vb::Variant(interrupted ? -1 : 0)},
                           {"MAKELOCAL40", "INTERRUPTED", vb::Variant(false)}});
        target.Close();
        try {
            if (scratch) scratch->Close();
        } catch (...) {
            ErrClear(true);
        }
        scratch.reset();
        if (!interrupted) DeleteOwnScratch(bidName, datName);
        job.Finish();
    }
    if (errorSaved) ErrRaise();
    if (!args.External && !skipRun) {
        std::string message =
            "Elaborazione conclusa\r\nRecords scaricati: " + std::to_string(added);
        // Records whose father is not in the dump cannot be placed in a family.
        if (orphans > 0)
            message +=
                "\r\nRecords senza padre nello scarico, non scaricati: " + std::to_string(orphans) +
                " (" + orphanList + (orphans > 10 ? ", ..." : "") + ")";
        ShowMessage(message, mb::Information);
    } else if (!args.External && skipRun && !args.GetParms) {
        ShowMessage("Elaborazione conclusa\r\nRecords scaricati: " + std::to_string(added),
                    mb::Information);
    }
}

} // namespace kora
