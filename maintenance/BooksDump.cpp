/*
 * Walks the table of inserted books and appends those the outside server does not report to a pair
 * of files: the record to the .DAT, its holdings line to the .NRE beside it. The setup chooses
 * between resuming, starting afresh and only storing parameters. Whether the pass then completes,
 * stops or fails, control reaches the same cleanup. The key of the current book, the counters and
 * both file sizes form one checkpoint, so a resumed run reopens the files at the sizes that match
 * the book it restarts from.
 */
#include "maintenance/BooksDump.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "data/definition/LeadingArticle.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobRun.h"
#include "maintenance/formats/Dump30.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/UnitFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

constexpr const char* Section = "EXPORTLIBRI";

// Thrown when the source reports false for the holdings line or the composed record. The handler
// saves a checkpoint at the current book, so a resumed run tries that book again.
struct CheckpointNeeded {};
// Thrown after a query returns a negative number. The handler asks for no checkpoint, so the
// cleanup stores INTERRUPTED as 0.
struct ServerFailed {};

// The server session of one run; closed whatever way the run ends.
class ServerSession {
public:
    ~ServerSession() { Close(); }
    // False until Connect has opened the database. Server() dereferences the pointer, so it may be
    // called only while this is true.
    bool Connected() const { return m_server != nullptr; }
    CatalogueServer& Server() { return *m_server; }
    // Asks the operator only for what the loan parameters leave empty. The server is stored after
    // OpenDatabase has succeeded; each earlier return leaves m_server null, which the caller sees
    // through Connected().
    void Connect(BooksDumpSource& source) {
        CatalogueServerSettings settings = source.LoanServerSettings();
        if (settings.RegistryFile.empty())
            settings.RegistryFile = GetFileName(std::string("Registry|*.*"), 1, std::nullopt,
                                                std::nullopt, std::string("Imposta registry Navo"));
        if (settings.RegistryFile.empty()) return;
        if (settings.UserName.empty() && !AskServerCredentials(settings, settings.RegistryFile))
            return;
        // Keeps the text before the first comma: "MAIN,2" gives "MAIN". Without a comma, find
        // returns npos and the whole name stays.
        settings.Database = settings.Database.substr(0, settings.Database.find(','));
        std::unique_ptr<CatalogueServer> server = CreateCatalogueServer();
        if (!server) return;
        if (!server->OpenDatabase(settings)) {
            server->CloseDatabase();
            return;
        }
        m_server = std::move(server);
    }
    // Called by the cleanup and again by the destructor; the second call finds a null pointer and
    // does nothing. An exception leaving the destructor would end the program, so a failing
    // CloseDatabase is swallowed here.
    void Close() {
        if (m_server) {
            ErrLockGuard quiet;
            try {
                m_server->CloseDatabase();
            } catch (...) {
                ErrClear(true);
            }
        }
        m_server.reset();
    }

private:
    std::unique_ptr<CatalogueServer> m_server;
};

} // namespace

void DbScaricaLibri(BooksDumpSource& source, JobArgs args) {
    // A parameters-only call counts as external: it gets no warning before the run and no closing
    // message.
    if (args.GetParms) args.External = true;
    JobFrame job(Section, DbIni());
    bool interrupted = job.Interrupted();
    std::string fileName = job.ReadText("FILENAME");
    // Without a stored file name there is nothing to run on silently, so the operator is asked
    // even if the caller wanted a mute run.
    if (fileName.empty()) args.Mute = false;
    SetDialogResult(0);
    std::int64_t lastRec = 0;
    std::int64_t counter = 1;
    std::int64_t added = 0;
    // -1 means that no size was stored; a resume then takes the length from the file itself.
    std::int64_t datSize = -1;
    std::int64_t nreSize = -1;
    bool resume = false;
    bool errorSaved = false;
    bool checkpoint = false;
    bool finished = false;
    bool skipRun = false;
    if (interrupted) {
        // A mute run resumes without asking. A refusal skips the pass and, as interrupted is set
        // back to false below, the cleanup clears the checkpoint.
        if (!args.Mute && !JobFrame::AskResume()) {
            skipRun = true;
        } else {
            lastRec = job.ReadLong("LASTREC");
            counter = job.ReadLong("RECSDONE");
            added = job.ReadLong("ADDED");
            if (!job.ReadText("DATSIZE").empty()) datSize = job.ReadLong("DATSIZE");
            if (!job.ReadText("NRESIZE").empty()) nreSize = job.ReadLong("NRESIZE");
            resume = true;
        }
        // From here the flag speaks of this run, not the earlier one; it becomes true again only
        // when a new checkpoint is due.
        interrupted = false;
    } else if (!args.Mute) {
        std::string chosen = GetFileName("Archivio di destinazione|????.DAT", 2, fileName,
                                         std::nullopt, "Archivio di destinazione");
        if (chosen.empty()) {
            skipRun = true;
        } else {
            fileName = chosen;
            if (args.GetParms) {
                // The chosen file goes only when the operator agrees.
                if (FileSizeOf(fileName) >= 0 &&
                    ShowMessage(fileName + " gi\xe0 presente: elimino?",
                                mb::YesNo | mb::Question) == mb::IdYes)
                    KillFile(fileName);
                // The name is stored for a later run, and 3 reports the parameters as accepted
                // although no book is read.
                SetDialogResult(3);
                job.WriteQuietly("FILENAME", fileName);
                skipRun = true;
            }
        }
    }
    if (!skipRun && !resume && !args.External &&
        ShowMessage("L'operazione pu\xf2 richiedere molti minuti: \r\nAssicurarsi che nessun altro "
                    "stia utilizzando il "
                    "database.\r\nConfermi?",
                    mb::YesNo | mb::Question) != mb::IdYes)
        skipRun = true;

    UnitFile dat;
    UnitFile nre;
    ServerSession server;
    std::int32_t current = 0;
    bool started = false;
    if (!skipRun && !fileName.empty()) {
        try {
            PathParts parts = SplitPathParts(fileName);
            bool run = true;
            // The extension is compared with its dot, and the name must have exactly four
            // characters: LIBR.DAT passes, BOOKS.DAT does not.
            if (vb::UCase(parts.extension) != ".DAT") {
                ShowMessage("L'estensione richiesta \xe8 DAT.", mb::Critical);
                run = false;
            } else if (parts.name.size() != 4) {
                ShowMessage("Nome " + parts.name + " non valido: richiesti 4 caratteri.",
                            mb::Critical);
                run = false;
            } else if (source.BooksTable().empty()) {
                ShowMessage("Impossibile identificare tabella libri inseriti [/LIBRI].",
                            mb::Critical);
                run = false;
            }
            if (run) {
                std::string nrePath = PathNoExt(fileName) + ".NRE";
                bool append = false;
                // A missing or empty file is created anew, even on a resume. Otherwise a resumed
                // or mute run appends without asking, and an operator appends by answering No to
                // the deletion.
                if (FileSizeOf(fileName) > 0)
                    append = resume || args.Mute ||
                             ShowMessage(fileName + " gi\xe0 presente: elimino?",
                                         mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdNo;
                if (append) {
                    // The stored size belongs to the checkpoint, so only a resume uses it. Any
                    // other append measures up to a line feed, since the file is made of whole
                    // lines.
                    dat.Resume(fileName,
                               resume && datSize >= 0 ? datSize : SizeUpToLast(fileName, "\n"));
                    if (FileSizeOf(nrePath) > 0)
                        nre.Resume(nrePath,
                                   resume && nreSize >= 0 ? nreSize : SizeUpToLast(nrePath, "\n"));
                    else
                        nre.Create(nrePath);
                } else {
                    // The new files hold nothing of the earlier run, so its position must go too.
                    // With resume false the pass starts at the first book and lastRec is not used.
                    resume = false;
                    counter = 1;
                    added = 0;
                    dat.Create(fileName);
                    nre.Create(nrePath);
                }
                BeginWait(true);
                job.Start("Scarico " + source.Caption() + " in corso...", source.RecordCount());
                started = true;
                if (!resume)
                    // A run cut short from here on, even by a kill, is resumed
                    // from the files as they were at its start.
                    MarkRunStarted(job,
                                   {{"FILENAME", vb::Variant(fileName)},
                                    {"LASTREC", vb::Variant(0)},
                                    {"RECSDONE", vb::Variant(1)},
                                    {"DATSIZE", vb::Variant(static_cast<long long>(dat.Size()))},
                                    {"NRESIZE", vb::Variant(static_cast<long long>(nre.Size()))},
                                    {"ADDED", vb::Variant(static_cast<long long>(added))}});
                const std::string stopList = source.StopArticles();
                const std::string querySet = source.QuerySet();
                // Without a query set no server is opened and no book is left out on its account.
                // After a failed connection the operator is warned and the run goes on unfiltered.
                if (!querySet.empty()) {
                    server.Connect(source);
                    if (!server.Connected())
                        ShowMessage("ATTENZIONE: SERVER NOVERUM NON ATTIVO!", mb::Critical,
                                    AppTitle());
                }
                bool positioned = true;
                if (resume) {
                    positioned = source.SeekAtLeast(static_cast<std::int32_t>(lastRec));
                } else {
                    source.MoveFirst();
                }
                // Taken as complete unless an early exit below says otherwise. A resume that finds
                // no book from the stored key on does not count as complete.
                finished = positioned;
                while (positioned && !source.AtEnd()) {
                    // Read before Step, so that a suspension stores the book not yet handled.
                    // Stopping at the 41st book stores RECSDONE 41 with that book's key, and the
                    // resumed run begins there.
                    current = source.Unk();
                    if (job.Step(counter)) {
                        checkpoint = true;
                        finished = false;
                        break;
                    }
                    std::string status = source.LoadRecord();
                    job.Status(source.Caption() + ": " + std::to_string(counter) + "/" + status);
                    bool write = true;
                    if (server.Connected()) {
                        std::optional<std::vector<std::string>> values = source.QueryValues();
                        // The loop tests write before values->size(), so an empty optional is
                        // never dereferenced.
                        if (!values) write = false;
                        for (std::size_t i = 0; write && i < values->size(); ++i) {
                            const std::string& value = (*values)[i];
                            if (value.empty()) continue;
                            if (server.Server().Query(
                                    querySet, ServerQueryLine(source.QueryField(), value)) < 0) {
                                server.Server().ReportError();
                                throw ServerFailed{};
                            }
                            // One match is enough to leave the book out and end the loop. Empty
                            // values are not queried, so a book with nothing but empty values is
                            // written.
                            if (server.Server().RecordCount() != 0) write = false;
                        }
                        if (write) source.SetQueryValues(*values);
                    }
                    if (write) {
                        const std::string id = MakeRecordId(current, "KOR");
                        std::string line;
                        if (!source.HoldingsLine(id, line)) throw CheckpointNeeded{};
                        // A book without a holdings line goes into neither file; it advances
                        // counter but not added.
                        if (!line.empty()) {
                            if (!source.BuildIsbd(id)) throw CheckpointNeeded{};
                            std::string record = FormatDatRecord([&](int k) {
                                std::string value = GetTagText(k);
                                // These four tags go out as sort keys built with the stop
                                // articles, the others as the tag buffer holds them.
                                if (k == 5 || k == 8 || k == 9 || k == 13)
                                    value = SegnaSortKey(vb::Variant(value), stopList, {}, true);
                                return value;
                            });
                            // Both texts are complete before the first append, so a failure while
                            // composing either one leaves the two files in step.
                            nre.Append(DumpLineValue(line) + "\r\n");
                            dat.Append(record);
                            ++added;
                        }
                    }
                    // Counts the books passed, written or not, because progress and RECSDONE
                    // follow the table and not the output.
                    ++counter;
                    source.MoveNext();
                }
                if (resume && !positioned) finished = false;
            }
        } catch (const CheckpointNeeded&) {
            checkpoint = true;
            finished = false;
        } catch (const ServerFailed&) {
            finished = false;
        } catch (...) {
            // The error is set aside so that checkpoint and cleanup come first; it is raised at
            // the end. A failure before job.Start has no progress to keep, hence no checkpoint.
            ErrSaveCurrent(std::string("DbScaricaLibri"));
            errorSaved = true;
            checkpoint = started;
            finished = false;
        }
        if (checkpoint) {
            ErrLockGuard quiet;
            // Makes the cleanup below store -1 again instead of clearing the mark just written.
            interrupted = true;
            // Key, counts and sizes only make sense together: a newer key with older sizes would
            // lose books on resume, an older key with newer sizes would repeat them.
            job.WriteTogether({{{}, "FILENAME", vb::Variant(fileName)},
                               {{}, "LASTREC", vb::Variant(static_cast<long long>(current))},
                               {{}, "RECSDONE", vb::Variant(static_cast<long long>(counter))},
                               {{}, "DATSIZE", vb::Variant(static_cast<long long>(dat.Size()))},
                               {{}, "NRESIZE", vb::Variant(static_cast<long long>(nre.Size()))},
                               {{}, "ADDED", vb::Variant(static_cast<long long>(added))},
                               {{}, "INTERRUPTED", vb::Variant(-1)}});
            job.CheckpointWritten();
        }
        if (finished) {
            SetDialogResult(3);
            job.WriteQuietly("FILENAME", fileName);
        }
    }
    {
        // Skipped calls come through here too and store ADDED as 0 with no interruption.
        ErrLockGuard quiet;
        server.Close();
        // The count and the end of the run together: a parent resumed after
        // a kill between them would count this run's records twice.
        job.WriteTogether({{{}, "ADDED", vb::Variant(static_cast<long long>(added))},
                           {{}, "INTERRUPTED", vb::Variant(interrupted ? -1 : 0)},
                           {"MAKELOCAL", "INTERRUPTED", vb::Variant(false)}});
        dat.Close();
        nre.Close();
        job.Finish();
    }
    if (errorSaved) ErrRaise();
    if (!args.External)
        ShowMessage("Elaborazione conclusa\r\nRecords aggiunti: " + std::to_string(added),
                    mb::Information);
}

} // namespace kora
