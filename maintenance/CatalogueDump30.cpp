/*
 * Dumps a tree of catalogue tables into two files, records into the .DAT and holdings lines into
 * the .NRE beside it. DbScarica30 settles whether to resume, opens the files and hands them to a
 * Walk, which visits the root table of the plan and then the sub-tables depth first. The position
 * lives in the public fields of Walk: they are filled from the checkpoint before Run and written
 * back to it after a stop. The identifier and name-list helpers are plain text functions without
 * state.
 */
#include "maintenance/CatalogueDump30.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/Dump30.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/UnitFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

constexpr const char* Section = "EXPORT";

// Thrown inside the walk when the source reports false for a holdings line or a composed record.
// resumeAt still names that record, so a resume tries it again.
struct CheckpointNeeded {};

// Case and trailing blanks do not count when procedures are compared: "Dump1 " equals "DUMP1".
std::string SameKey(const std::string& text) {
    return vb::UCase(vb::RTrim(text));
}

// One pass over the plan. Source, job and files are held by reference and must outlive the object;
// the public fields must be set before Run.
class Walk {
public:
    Walk(CatalogueDumpSource& source, JobFrame& job, UnitFile& dat, UnitFile& nre)
        : m_source(source), m_plan(source.Plan()), m_job(job), m_dat(dat), m_nre(nre) {}

    // True until the stored position has been found or proves to belong to another table.
    bool resuming = false;
    std::string tablesDone;
    std::string lastTable;
    std::int64_t lastRec = 0;
    // Number of the current record within its table, counted from 1; it restarts with each table
    // read from its beginning.
    std::int64_t counter = 1;
    // Where a checkpoint resumes: the current record, or the one after it
    // once the current record is in the files.
    std::int64_t resumeAt = 0;

    // False when the operator suspended the run.
    bool Run() {
        if (m_plan.empty()) return true;
        // The root has no parent. The -1 is never used as an index, because OwnerPrefix returns
        // the entry's own prefix at depth 0.
        if (!Entry(0, 0, -1)) return false;
        return Level(m_plan[0].FirstSub, m_plan[0].SubCount, 1, 0);
    }

private:
    // Visits count entries from first, each followed by its own sub-tables; a false at any depth
    // ends the whole recursion. The sub-tables of a finished table are still visited, which is how
    // a resume gets back down to the table it stopped in.
    bool Level(int first, int count, int depth, int parent) {
        for (int e = first; e < first + count && e < static_cast<int>(m_plan.size()); ++e) {
            if (!Entry(e, depth, parent)) return false;
            if (m_plan[static_cast<std::size_t>(e)].SubCount > 0 &&
                !Level(m_plan[static_cast<std::size_t>(e)].FirstSub,
                       m_plan[static_cast<std::size_t>(e)].SubCount, depth + 1, e))
                return false;
        }
        return true;
    }

    // Prefix of the owning record: at depth 0 the entry's own, below that the first three
    // characters of the table link, or the parent entry's prefix when the link is empty.
    std::string OwnerPrefix(int entry, int depth, int parent) {
        if (depth == 0) return m_plan[static_cast<std::size_t>(entry)].Prefix;
        std::string link = m_source.TableLnk(entry);
        return link.empty() ? m_plan[static_cast<std::size_t>(parent)].Prefix : link.substr(0, 3);
    }

    bool Entry(int e, int depth, int parent) {
        const DumpPlanEntry& entry = m_plan[static_cast<std::size_t>(e)];
        if (NameListHas(tablesDone, entry.TableName)) return true;
        // The stored key is valid only in the table it came from. If the first unfinished table is
        // a different one, it is read from its first record.
        if (!lastTable.empty() && lastTable != entry.TableName) resuming = false;
        lastTable = entry.TableName;
        m_job.SetTotal(m_source.RecordCount(e));
        m_job.Console().SetProgress(0);
        if (resuming) {
            // Here resuming stays true, but lastTable already holds this name, so the next table
            // with another name switches it off and starts at its own beginning.
            if (!m_source.SeekAtLeast(e, static_cast<std::int32_t>(lastRec)))
                return true; // not listed as done
            resuming = false;
        } else {
            counter = 1;
            m_source.MoveFirst(e);
        }
        while (!m_source.AtEnd(e)) {
            // Set before Step, so a stop at record 57 resumes at 57; once that record has been
            // dealt with, the value becomes 58 and it is not written twice.
            resumeAt = m_source.Unk(e);
            if (m_job.Step(counter)) return false;
            std::string status = m_source.LoadRecord(e);
            m_job.Status(entry.TableName + ": " + std::to_string(counter) + "/" + status);
            if (m_source.PassesFilters(e)) {
                if (entry.Holdings)
                    WriteHoldings(e, depth, parent);
                else
                    WriteRecord(e, depth, parent);
            }
            resumeAt = static_cast<std::int64_t>(m_source.Unk(e)) + 1;
            m_source.MoveNext(e);
            // Leaving before the increment keeps counter on the last record: a table of three ends
            // at 3, not 4.
            if (m_source.AtEnd(e)) break;
            ++counter;
        }
        tablesDone = NameListAdd(tablesDone, entry.TableName);
        return true;
    }

    // Writes to the .NRE only, under the identifier of the owning record. A row whose owner is 0
    // or has no prefix gives no line and does not stop the walk.
    void WriteHoldings(int e, int depth, int parent) {
        std::int32_t owner = depth == 0 ? m_source.Unk(e) : m_source.UnkLnk(e);
        if (owner == 0) return;
        std::string prefix = OwnerPrefix(e, depth, parent);
        if (prefix.empty()) return;
        std::string line;
        if (!m_source.HoldingsLine(e, MakeRecordId(owner, prefix), line)) throw CheckpointNeeded{};
        if (line.empty()) return;
        m_nre.Append(DumpLineValue(line) + "\r\n");
    }

    // BuildIsbd must run first, since GetTagText reads the buffer it fills. Tags 1 and 18 are
    // replaced at every depth, 60 and 7 only below the root.
    void WriteRecord(int e, int depth, int parent) {
        const std::string id =
            MakeRecordId(m_source.Unk(e), m_plan[static_cast<std::size_t>(e)].Prefix);
        if (!m_source.BuildIsbd(e, id)) throw CheckpointNeeded{};
        // Stays empty when the link is 0 or no prefix is found; below the root, tag 60 then goes
        // out empty instead of with the buffer's text.
        std::string fatherId;
        if (depth > 0) {
            std::int32_t father = m_source.UnkLnk(e);
            std::string prefix = OwnerPrefix(e, depth, parent);
            if (father != 0 && !prefix.empty()) fatherId = MakeRecordId(father, prefix);
        }
        const std::string titleDefault =
            depth > 0 ? m_source.FieldDefault(e, "TIT_PAR") : std::string();
        const std::string authorType = m_source.FieldDefault(e, "TIPAUT1");
        // The record's 98 lines leave in one write.
        m_dat.Append(FormatDatRecord([&](int k) {
            switch (k) {
            case 1:
                return id;
            case 60:
                return depth > 0 ? fatherId : GetTagText(60);
            case 7:
                return depth > 0 ? titleDefault : GetTagText(7);
            case 18:
                return authorType;
            default:
                return GetTagText(k);
            }
        }));
    }

    CatalogueDumpSource& m_source;
    const std::vector<DumpPlanEntry>& m_plan;
    JobFrame& m_job;
    UnitFile& m_dat;
    UnitFile& m_nre;
};

} // namespace

// Pads the number with zeros to ten characters in all: 42 with "KOR" has width 7 and gives
// "KOR0000042". Longer numbers are not cut: 12345678 gives "KOR12345678", eleven characters.
std::string MakeRecordId(std::int32_t number, const std::string& prefix) {
    std::string digits = std::to_string(number);
    std::size_t width = prefix.size() < 10 ? 10 - prefix.size() : 0;
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return prefix + digits;
}

// The marks on both sides make this a whole-name test: "LIB" is not found in "#LIBRI#". An empty
// name is never found.
bool NameListHas(const std::string& list, const std::string& name) {
    // "#" in front also reads lists written as "A#B#".
    return !name.empty() && ("#" + list).find("#" + name + "#") != std::string::npos;
}

// Each name brings both its marks, so adding "B" to "#A#" gives "#A##B#"; a name already listed
// changes nothing.
std::string NameListAdd(const std::string& list, const std::string& name) {
    return NameListHas(list, name) ? list : list + "#" + name + "#";
}

void DbScarica30(CatalogueDumpSource& source) {
    JobFrame job(Section, DbIni());
    bool interrupted = false;
    bool resume = false;
    bool errorSaved = false;
    bool keepCheckpoint = false;
    std::string tablesDone;
    std::string lastTable;
    std::int64_t lastRec = 0;
    std::int64_t recsDone = 1;
    std::int64_t datSize = -1;
    std::int64_t nreSize = -1;
    const std::string procedure = source.ProcedureKey();
    UnitFile dat;
    UnitFile nre;
    bool started = false;
    std::unique_ptr<Walk> walk;

    bool skipRun = false;
    if (job.Interrupted()) {
        std::string stored = job.ReadText("PROCID");
        // A checkpoint fits only the procedure that wrote it. Answering No leaves it untouched and
        // ends the call; otherwise the run starts from the beginning, with resume still false. An
        // empty PROCID is not treated as a mismatch.
        if (!stored.empty() && SameKey(stored) != SameKey(procedure)) {
            if (ShowMessage("L'elaborazione \xe8 stata interrotta ma la procedura selezionata non "
                            "corrisponde\r\n"
                            "Vuoi ripartire dall'inizio?",
                            mb::YesNo | mb::Question) == mb::IdNo) {
                keepCheckpoint = true;
                skipRun = true;
            }
        } else if (JobFrame::AskResume()) {
            tablesDone = job.ReadText("TABLESDONE");
            lastRec = job.ReadLong("LASTREC");
            recsDone = job.ReadLong("RECSDONE");
            lastTable = job.ReadText("LASTTABLE");
            if (!job.ReadText("DATSIZE").empty()) datSize = job.ReadLong("DATSIZE");
            if (!job.ReadText("NRESIZE").empty()) nreSize = job.ReadLong("NRESIZE");
            resume = true;
        } else {
            // Refusing also clears the checkpoint, since keepCheckpoint stays false.
            skipRun = true;
        }
    }

    if (!skipRun) {
        try {
            std::string destination = source.ArchiveFile();
            bool run = !destination.empty();
            PathParts parts = SplitPathParts(destination);
            if (run && vb::UCase(parts.extension) != ".DAT") {
                ShowMessage("L'estensione richiesta \xe8 DAT.", mb::Critical);
                run = false;
            } else if (run && parts.name.size() != 4) {
                ShowMessage("Nome " + parts.name + " non valido: richiesti 4 caratteri.",
                            mb::Critical);
                run = false;
            }
            if (run) {
                std::string nrePath = PathNoExt(destination) + ".NRE";
                bool append = false;
                // A resume appends without asking, an operator by answering No. A missing or empty
                // file is created anew even on a resume.
                if (FileSizeOf(destination) > 0)
                    append = resume || ShowMessage(destination + " gi\xe0 presente: elimino?",
                                                   mb::YesNo | mb::Question) == mb::IdNo;
                if (append) {
                    dat.Resume(destination, resume ? datSize : -1);
                    if (FileSizeOf(nrePath) >= 0)
                        nre.Resume(nrePath, resume ? nreSize : -1);
                    else
                        nre.Create(nrePath);
                } else {
                    // New files contain none of the finished tables, so the list must be emptied
                    // or those tables would be missing from the dump. lastRec can stay, as Walk
                    // reads it only while resuming.
                    resume = false;
                    tablesDone.clear();
                    lastTable.clear();
                    dat.Create(destination);
                    nre.Create(nrePath);
                }
                walk = std::make_unique<Walk>(source, job, dat, nre);
                walk->resuming = resume;
                walk->tablesDone = tablesDone;
                walk->lastTable = lastTable;
                walk->lastRec = lastRec;
                walk->counter = recsDone;
                job.Start("Scarico in corso...", 0);
                started = true;
                if (!walk->Run()) interrupted = true;
            }
        } catch (const CheckpointNeeded&) {
            interrupted = true;
        } catch (...) {
            ErrSaveCurrent(std::string("DbScarica30"));
            errorSaved = true;
            // An error before job.Start leaves no checkpoint, because no record has been read by
            // then.
            interrupted = started;
        }
        // The sizes are taken while the files are still open, and INTERRUPTED follows the values
        // it vouches for.
        if (interrupted && walk) {
            ErrLockGuard quiet;
            job.WriteQuietly("PROCID", procedure);
            job.WriteQuietly("TABLESDONE", walk->tablesDone);
            job.WriteQuietly("LASTREC", static_cast<long long>(walk->resumeAt));
            job.WriteQuietly("RECSDONE", static_cast<long long>(walk->counter));
            job.WriteQuietly("LASTTABLE", walk->lastTable);
            job.WriteQuietly("DATSIZE", static_cast<long long>(dat.Size()));
            job.WriteQuietly("NRESIZE", static_cast<long long>(nre.Size()));
            job.WriteQuietly("INTERRUPTED", -1);
            job.CheckpointWritten();
        }
    }
    {
        ErrLockGuard quiet;
        // Skipped calls pass here too; only a checkpoint the operator chose to keep for another
        // procedure is left as it was.
        if (!keepCheckpoint) job.WriteQuietly("INTERRUPTED", interrupted ? -1 : 0);
        dat.Close();
        nre.Close();
        job.Finish();
    }
    if (errorSaved) ErrRaise();
    ShowMessage("Elaborazione conclusa", mb::Information);
}

} // namespace kora
