/*
 * Walks the record numbers set in a library's filter and copies each hit with its family into a
 * .DAT file, and holdings lines into an .NRE file beside it. DbExtr2Dat settles the parameters,
 * opens the ArchiveSet and passes the hits to Extraction. Loading a record replaces the reader's
 * shared current record, so Build must take what it needs before the next load. The set named done
 * remembers fathers whose family was written on account of a child. On a stop or an error that
 * set, the position and both file sizes form the checkpoint from which a later run goes on.
 */
#include "maintenance/ArchiveExtraction.h"

#include <fstream>
#include <memory>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "data/definition/LeadingArticle.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/BitIndexCalls.h"
#include "maintenance/formats/Dump30.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/UnitFile.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"

namespace kora {

namespace {

constexpr const char* Section = "EXTR2DAT";
constexpr const char* BitsetMagic = "KBX1";

// Raised inside the run where the job must stop at its checkpoint after a
// read that the reader has already reported.
struct CheckpointNeeded {};

[[noreturn]] void BloomError(const char* text) {
    vb::Raise(ErrGeneral, "DbExtr2Dat", text);
}

// Joins the lines in upper case with a slash on both sides of each, so that an article can be
// found as a whole word: the lines "il" and "lo" give "/IL/LO/". Without the file the result is
// empty.
std::string StopArticles() {
    std::ifstream in(vb::AnsiToUtf8(win::ProgramFolder() + "/StopArt.LST"), std::ios::binary);
    if (!in) return {};
    std::string list;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        list += "/" + vb::UCase(line);
    }
    return list.empty() ? list : list + "/";
}

// A done-set file that this job wrote: in the program folder, extension
// ".Flt", and in the library's own layout. Anything else named by the INI
// is left alone.
bool IsOwnDoneSetFile(const std::string& path) {
    if (path.empty() || vb::UCase(FileExtOf(path)) != ".FLT") return false;
    // The dummy name x lets FolderOf cut the program folder in the same way as it cuts the path,
    // so the two texts can be compared directly.
    if (FolderOf(path) != FolderOf(win::ProgramFolder() + "/x")) return false;
    std::ifstream in(vb::AnsiToUtf8(path), std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and so counts as foreign.
    return in.read(magic, 4) && std::string(magic, 4) == BitsetMagic;
}

void DeleteOwnDoneSet(const std::string& path) {
    if (IsOwnDoneSetFile(path)) KillFile(path);
}

struct ArchiveSet {
    ArchiveFile dbi, dbr, dbg, i996, l996;
    std::string keyTable;
    std::int32_t recordCount = 0;

    void Open(const std::string& base) {
        ArchiveFile i000;
        auto need = [&](ArchiveFile& file, const std::string& path) {
            if (!file.Open(path))
                vb::Raise(53, "DbExtr2Dat", "File dell'archivio non trovato: " + path);
        };
        need(i000, base + "_I.000");
        // This count later sizes the done set and bounds the walk over the record links, so a
        // negative value is refused before anything uses it.
        recordCount = i000.ReadI32();
        if (recordCount < 0)
            vb::Raise(ErrGeneral, "DbExtr2Dat", "Archivio danneggiato: " + base + "_I.000");
        need(dbi, base + ".DBI");
        need(dbr, base + ".DBR");
        need(i996, base + "_I.996");
        need(l996, base + "_L.996");
        need(dbg, base + ".DBG");
        keyTable = ReadKeyTable(base + ".FLR");
    }
};

// The lines of one record: its 98 record lines and its holdings lines.
struct BuiltRecord {
    std::string recordLines;
    std::string holdingsLines;
    std::int32_t holdingsCount = 0;
    // Kept with the built text because the walk still needs these links after further loads have
    // replaced the reader's current record.
    DbrTrailer trailer;
};

class Extraction {
public:
    Extraction(ArchiveSet& archive, BloomSet& filter, bool onlyMyChildren,
               const std::string& stopList)
        : m_archive(archive), m_filter(filter), m_onlyMyChildren(onlyMyChildren),
          m_stopList(stopList) {}

    // Returns only with the record loaded. A failure the reader has already shown stops the job
    // quietly at its checkpoint; any other is raised as a missing record.
    void Read(std::int32_t record) {
        if (LoadDbr(m_archive.dbi, m_archive.dbr, record) != 0) {
            if (LastReadErrorShown()) throw CheckpointNeeded{};
            vb::Raise(ErrGeneral, "DbExtr2Dat",
                      "Record " + std::to_string(record) + " mancante nell'archivio");
        }
    }

    // The whole family of the head record already read, as one unit.
    void Family(std::string& dat, std::string& nre) {
        BuiltRecord head = Build();
        Add(dat, head);
        if (head.trailer.ChildCount == 0) {
            nre += head.holdingsLines;
            return;
        }
        bool noChildHoldings = true;
        std::int32_t guard = 0;
        // Follows the sibling chain until a link of 0. The children come from the links, not from
        // ChildCount, which only tells whether there are any.
        for (std::int32_t c = head.trailer.FirstChild; c != 0;) {
            Guard(guard);
            Read(c);
            BuiltRecord child = Build();
            if (child.holdingsCount > 0) noChildHoldings = false;
            // With the option on, a child is left out, together with its own children, only when
            // it has holdings and is not in the library's filter. A child outside the filter
            // without holdings is still copied, since nothing ties it to another library.
            bool passedOver =
                m_onlyMyChildren && child.holdingsCount > 0 && !bitidx::Test(m_filter, c);
            if (!passedOver) {
                Add(dat, child);
                nre += child.holdingsLines;
                // FirstChild is followed only when ChildCount is not 0. Both loops share one step
                // counter, so the limit holds for the family as a whole.
                for (std::int32_t g = child.trailer.ChildCount != 0 ? child.trailer.FirstChild : 0;
                     g != 0;) {
                    Guard(guard);
                    Read(g);
                    BuiltRecord grandchild = Build();
                    Add(dat, grandchild);
                    g = grandchild.trailer.NextSibling;
                }
            }
            // Taken from the saved trailer: after the inner loop the reader holds the last
            // grandchild, not this child.
            c = child.trailer.NextSibling;
        }
        // The head's own holdings go out only when no child has any. If child 11 has none and
        // child 12 has two, 12's lines are written and the head's are not. A child that was passed
        // over counts here too, because the flag is cleared before that test.
        if (noChildHoldings) nre += head.holdingsLines;
    }

    std::int32_t Written() const { return m_written; }

private:
    void Add(std::string& dat, const BuiltRecord& record) {
        dat += record.recordLines;
        ++m_written;
    }

    // Links that go round in circles would never end the walk.
    void Guard(std::int32_t& steps) const {
        // A family cannot hold more records than the archive, so a longer walk must have met a
        // record twice. With 500 records the steps up to 501 pass and step 502 raises the error.
        if (++steps > m_archive.recordCount + 1)
            vb::Raise(ErrGeneral, "DbExtr2Dat",
                      "Archivio danneggiato: legami tra record circolari");
    }

    // Turns the current record into text: first the trailer and the record lines, then the
    // holdings found through the text of tag 1. It writes to no file, so a failure halfway leaves
    // the output untouched.
    BuiltRecord Build() {
        BuiltRecord built;
        built.trailer = RecordTrailer();
        built.recordLines = FormatDatRecord([&](int k) {
            std::string value = GetTagText(k);
            if (k == 5 || k == 8 || k == 9 || k == 13)
                value = SegnaSortKey(vb::Variant(value), m_stopList, {}, true);
            return value;
        });
        std::string id = GetTagText(1);
        std::int32_t count = 0;
        // Called with 0, LoadDbg gives back the number of holdings in the same variable. Called
        // with 1 up to that number, it loads one of them for FormatNreLineFromTags.
        if (LoadDbg(m_archive.i996, m_archive.l996, m_archive.dbg, m_archive.keyTable, id, count) !=
            0)
            throw CheckpointNeeded{};
        built.holdingsCount = count;
        for (std::int32_t i = 1; i <= count; ++i) {
            // LoadDbg can change its last argument, so it gets a copy and the loop counter stays
            // intact.
            std::int32_t next = i;
            if (LoadDbg(m_archive.i996, m_archive.l996, m_archive.dbg, m_archive.keyTable, id,
                        next) != 0)
                throw CheckpointNeeded{};
            built.holdingsLines += FormatNreLineFromTags();
        }
        return built;
    }

    ArchiveSet& m_archive;
    BloomSet& m_filter;
    bool m_onlyMyChildren;
    std::string m_stopList;
    std::int32_t m_written = 0;
};

// The smallest member of the set at or above number.
std::int32_t FirstFrom(BloomSet& set, std::int32_t number) {
    // Next looks strictly above its argument, hence the step back: for 40 it searches from 39 and
    // can return 40 itself. Zero and negative numbers search from the beginning.
    return bitidx::Next(set, number > 0 ? number - 1 : 0);
}

} // namespace

void DbExtr2Dat(JobArgs args) {
    // A call that only collects parameters counts as external, which suppresses the closing
    // message.
    if (args.GetParms) args.External = true;
    JobFrame job(Section, DbIni());
    bool interrupted = job.Interrupted();
    std::string dbrName = job.ReadText("DBRNAME");
    std::string filterName = job.ReadText("FILTERNAME");
    std::string fileName = job.ReadText("FILENAME");
    bool onlyMyChildren = job.ReadLong("ONLYMYCHILDS") != 0;
    SetDialogResult(0);

    std::int64_t lastRec = 0;
    std::int64_t counter = 1;
    std::int64_t added = 0;
    // The value -1 means that no size is known from a checkpoint. The file is then cut by
    // SizeUpToLast at its last line end instead.
    std::int64_t datSize = -1;
    std::int64_t nreSize = -1;
    std::string tmpFilter;
    bool resume = false;
    bool storeParameters = false;
    bool started = false;
    bool errorSaved = false;
    bool bloomSaveFailed = false;
    bitidx::HeldSet filter;
    // The sets and both files are declared outside the try block because the checkpoint written
    // after it needs the done set and the file sizes, even when an exception ended the run.
    bitidx::HeldSet done;
    UnitFile dat;
    UnitFile nre;

    auto storeParms = [&] {
        job.WriteQuietly("DBRNAME", dbrName);
        job.WriteQuietly("FILTERNAME", filterName);
        job.WriteQuietly("FILENAME", fileName);
        job.WriteQuietly("ONLYMYCHILDS", onlyMyChildren ? "-1" : "0");
    };

    bool skipRun = false;
    if (interrupted) {
        if (!args.Mute && !JobFrame::AskResume()) {
            // Declining the resume does no extraction, but the name of the old done set is still
            // needed so that the cleanup at the end can delete its file.
            tmpFilter = job.ReadText("TMPFILTER");
            interrupted = false;
            skipRun = true;
        } else {
            lastRec = job.ReadLong("LASTREC");
            counter = job.ReadLong("RECSDONE");
            added = job.ReadLong("ADDED");
            tmpFilter = job.ReadText("TMPFILTER");
            // A missing entry has to stay at -1. Taken as 0 it would ask for the file to be cut to
            // nothing.
            if (!job.ReadText("DATSIZE").empty()) datSize = job.ReadLong("DATSIZE");
            if (!job.ReadText("NRESIZE").empty()) nreSize = job.ReadLong("NRESIZE");
            resume = true;
            interrupted = false; // from here: whether this run stops again
        }
    } else if (!args.Mute) {
        std::string chosen = GetFileName("Archivio di origine|????.DBR", 1, dbrName, std::nullopt,
                                         "Archivio di origine");
        if (chosen.empty()) return;
        dbrName = chosen;
        chosen = GetFileName("Filtro biblioteca (scegliere il codice biblioteca)|" +
                                 FileBaseName(dbrName) + "_*.FLT",
                             1, filterName, FolderOf(dbrName), "Scelta biblioteca");
        if (chosen.empty()) return;
        filterName = chosen;
        chosen = GetFileName("Archivio di destinazione|????.DAT", 2, fileName, std::nullopt,
                             "Archivio di destinazione");
        if (chosen.empty()) return;
        fileName = chosen;
        // The question asks for the complete extraction, so it is the answer No that switches the
        // option on.
        onlyMyChildren = ShowMessage("Estrazione completa per le opere a volumi?",
                                     mb::YesNo | mb::Question) == mb::IdNo;
        // Here the work is only to collect parameters: they are stored, the result becomes 3 and
        // the extraction is skipped.
        if (args.GetParms) {
            // The chosen destination goes only when the operator agrees.
            if (FileSizeOf(fileName) >= 0 && ShowMessage(fileName + " gi\xe0 presente: elimino?",
                                                         mb::YesNo | mb::Question) == mb::IdYes)
                KillFile(fileName);
            SetDialogResult(3);
            storeParms();
            skipRun = true;
        }
    } else {
        onlyMyChildren = false;
    }

    if (!skipRun) {
        std::int32_t current = 0;
        ArchiveSet archive;
        try {
            std::string datPath;
            std::string nrePath;
            bool run = !fileName.empty();
            if (run) {
                PathParts parts = SplitPathParts(fileName);
                if (vb::UCase(parts.extension) != ".DAT") {
                    ShowMessage("L'estensione richiesta \xe8 DAT.", mb::Critical);
                    run = false;
                } else if (parts.name.size() != 4) {
                    ShowMessage("Nome " + parts.name + " non valido: richiesti 4 caratteri.",
                                mb::Critical);
                    run = false;
                }
                datPath = fileName;
                nrePath = PathNoExt(fileName) + ".NRE";
            }
            if (run) {
                std::int64_t existing = FileSizeOf(datPath);
                bool append = false;
                if (existing > 0) {
                    // A resumed run extends the file, and so does a fresh one when the operator
                    // declines to delete it. A muted fresh run replaces it without asking.
                    append =
                        resume || (!args.Mute && ShowMessage(datPath + " gi\xe0 presente: elimino?",
                                                             mb::YesNo | mb::Question) == mb::IdNo);
                }
                if (append) {
                    // Whatever a run wrote after its checkpoint goes: the
                    // resumed run writes it again.
                    dat.Resume(datPath, datSize >= 0 ? datSize : SizeUpToLast(datPath, "\n"));
                    if (FileSizeOf(nrePath) > 0)
                        nre.Resume(nrePath, nreSize >= 0 ? nreSize : SizeUpToLast(nrePath, "\n"));
                    else
                        nre.Create(nrePath);
                } else {
                    // Also reached by a resumed run whose .DAT file is missing or empty. Its saved
                    // position would then skip records that are in no file, so the position, the
                    // counters and the resume itself are dropped and the run starts from the first
                    // record.
                    resume = false;
                    interrupted = false;
                    lastRec = 0;
                    counter = 1;
                    added = 0;
                    dat.Create(datPath);
                    nre.Create(nrePath);
                }

                archive.Open(PathNoExt(dbrName));
                std::string stopList = StopArticles();
                std::int32_t handle = bitidx::Open(filterName, 0);
                if (handle == -1) BloomError("Errore filtro di bloom");
                // The library's filter is read with LoadOld, while the done set that this job
                // saved itself is read back with Load.
                std::int16_t status = bitidx::LoadOld(bitidx::Use(filter), handle);
                bitidx::Close(handle);
                if (status != 0) BloomError("Errore filtro di bloom");
                if (resume && !tmpFilter.empty()) {
                    handle = bitidx::Open(tmpFilter, 0);
                    if (handle == -1) BloomError("Errore filtro di bloom");
                    status = bitidx::Load(bitidx::Use(done), handle);
                    bitidx::Close(handle);
                } else {
                    status = bitidx::Init(bitidx::Use(done), archive.recordCount);
                }
                if (status != 0) BloomError("Errore filtro di bloom");

                std::int64_t total = bitidx::Count(*filter);
                job.Start("Scarico " + dbrName + " in corso...", total);
                started = true;
                Extraction extraction(archive, *filter, onlyMyChildren, stopList);
                // The stop check comes before a record is handled, so a
                // resumed run takes up the record at which it stopped.
                current = resume ? FirstFrom(*filter, static_cast<std::int32_t>(lastRec))
                                 : bitidx::Next(*filter, 0);
                if (!resume) counter = 1;
                bool finished = true;
                while (current > 0) {
                    if (job.Step(counter)) {
                        interrupted = true;
                        break;
                    }
                    job.Status(dbrName + ": " + std::to_string(counter) + "/" +
                               std::to_string(total));
                    // A read error already shown leads to a checkpoint. Any other failure ends the
                    // loop for good: the parameters are stored, but the result is not set to 3 and
                    // there is nothing to resume.
                    if (LoadDbr(archive.dbi, archive.dbr, current) != 0) {
                        if (LastReadErrorShown()) throw CheckpointNeeded{};
                        finished = false;
                        break;
                    }
                    // The family is gathered in memory first, so a failure while building it adds
                    // nothing to either file. The checkpoint then still names this record, and the
                    // resumed run builds the whole family again.
                    std::string datUnit;
                    std::string nreUnit;
                    std::int32_t writtenBefore = extraction.Written();
                    std::int32_t father = DbrHasFather() ? DbrFather() : 0;
                    if (father != 0) {
                        // A child brings in its father's family only if nobody else does. A father
                        // in the filter is handled at his own number. Otherwise, with father 10
                        // outside the filter and children 11 and 12 in it, 11 writes the family
                        // and marks 10 as done, and 12 then writes nothing.
                        if (!bitidx::Test(*filter, father) && !bitidx::Test(*done, father)) {
                            extraction.Read(father);
                            extraction.Family(datUnit, nreUnit);
                        }
                    } else {
                        extraction.Family(datUnit, nreUnit);
                    }
                    dat.Append(datUnit);
                    if (!nreUnit.empty()) nre.Append(nreUnit);
                    // Written runs on over the whole extraction, so the difference is the size of
                    // this family, and 0 when it was skipped.
                    added += extraction.Written() - writtenBefore;
                    // Done only once the family is in the files.
                    if (father != 0 && !datUnit.empty() && bitidx::Set(*done, father, 1) != 0)
                        BloomError("Errore su filtro di bloom");
                    // The counter and the current record move on together. After five records the
                    // counter is 6 and current is the sixth member, which is the pair a stop at
                    // the next check saves.
                    ++counter;
                    current = bitidx::Next(*filter, current);
                }
                if (!interrupted && finished) {
                    SetDialogResult(3);
                    storeParameters = true;
                } else if (!interrupted) {
                    storeParameters = true;
                }
            }
        } catch (const CheckpointNeeded&) {
            // The reader has already told the operator, so no error is kept for raising later.
            interrupted = true;
        } catch (...) {
            // The error is kept and raised only at the very end, after the checkpoint, the closing
            // of the files and the final entries.
            ErrSaveCurrent(std::string("DbExtr2Dat"));
            errorSaved = true;
            interrupted = true;
        }

        if (interrupted && started) {
            ErrLockGuard quiet;
            // The done set goes into a new file, so the one named by the previous checkpoint stays
            // usable until the new checkpoint is written.
            std::string saved = TempFileName(win::ProgramFolder() + "/", "Flt");
            std::int32_t handle = saved.empty() ? -1 : bitidx::Open(saved, -1);
            bool ok = handle != -1 && bitidx::Save(*done, handle) == 0;
            // Close stands first in the condition so that it runs even after a failed Save, and
            // its own failure also spoils the checkpoint.
            if (handle != -1) ok = bitidx::Close(handle) == 0 && ok;
            if (ok) {
                job.WriteTogether({{{}, "LASTREC", vb::Variant(static_cast<long long>(current))},
                                   {{}, "RECSDONE", vb::Variant(static_cast<long long>(counter))},
                                   {{}, "DATSIZE", vb::Variant(static_cast<long long>(dat.Size()))},
                                   {{}, "NRESIZE", vb::Variant(static_cast<long long>(nre.Size()))},
                                   {{}, "TMPFILTER", vb::Variant(saved)},
                                   {{}, "ADDED", vb::Variant(static_cast<long long>(added))},
                                   {{}, "INTERRUPTED", vb::Variant(-1)}});
                // Deleted only after the section names the new file. A kill before this point at
                // worst leaves a spare file, never a checkpoint whose set is gone. The comparison
                // protects the set just saved if both names are equal.
                if (saved != tmpFilter) DeleteOwnDoneSet(tmpFilter);
                tmpFilter = saved;
                job.CheckpointWritten();
            } else {
                // Without its done set a resumed run could write families twice, so no checkpoint
                // is made. The run counts as ended, and the failure is raised after the cleanup.
                if (!saved.empty()) KillFile(saved);
                bloomSaveFailed = true;
                interrupted = false;
            }
        } else if (interrupted) {
            // Nothing was started: there is no position to come back to.
            interrupted = false;
        }
    }

    if (storeParameters) storeParms();
    {
        ErrLockGuard quiet;
        // The count and the end of the run together: a parent resumed after
        // a kill between them would count this run's records twice.
        job.WriteTogether({{{}, "ADDED", vb::Variant(static_cast<long long>(added))},
                           {{}, "INTERRUPTED", vb::Variant(interrupted ? -1 : 0)},
                           {"MAKELOCAL", "INTERRUPTED", vb::Variant(false)}});
        filter.Release();
        done.Release();
        dat.Close();
        nre.Close();
        // The saved set serves only a resume, so it stays on disk while the run is marked
        // interrupted and goes otherwise.
        if (!interrupted) DeleteOwnDoneSet(tmpFilter);
        job.Finish();
    }
    // An error from the run itself takes precedence over the failed save of the done set.
    if (bloomSaveFailed && !errorSaved) {
        vb::Raise(ErrGeneral, "DbExtr2Dat", "Errore filtro di bloom");
    }
    if (errorSaved) ErrRaise();
    if (!args.External)
        ShowMessage("Elaborazione conclusa\r\nRecords estratti: " + std::to_string(added),
                    mb::Information);
}

} // namespace kora
