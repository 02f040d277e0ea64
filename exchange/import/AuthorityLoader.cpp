/*
 * Walks a legacy archive record by record through the editor's mask and hands each value of the
 * authority-linked fields to the host's CheckField with authorities on, so that the linked tables
 * receive it. LoadAuthorities asks for the archive, the truncation policy and the start record,
 * loops over LoadDbr and GetTag, and then does its closing steps whatever ended the loop. The
 * counter is the shared thread: it is the record being read, the value written as LASTREC and the
 * base of the next run's offered start.
 */
#include "exchange/import/AuthorityLoader.h"

#include <cmath>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/StoredProperties.h"
#include "exchange/import/ArchiveFill.h"
#include "maintenance/JobRun.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/MaskedLoads.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"

namespace kora {

namespace {

const std::string CrLf = "\r\n";
const char* Section = "LOADAUTH";

// The opening question yields only the first two values; DropAlways is reached inside the loop,
// after a No to one value and a Yes to dropping from then on.
enum TruncatePolicy { TruncateAsk = 0, TruncateAlways = 1, DropAlways = 2 };

// Ends the loop; the counter is written as it stands.
struct LoopEnds {};

// The value is cut at the first NUL; without one, find gives npos and substr keeps the whole text.
std::string IniText(const std::string& key) {
    std::string value = ReadIni(std::string(Section), key, std::string(), DbIni());
    return value.substr(0, value.find('\0'));
}

} // namespace

// A slash is appended so that an option standing last still matches: "/LOOKUP/AUTHORITY" becomes
// "/LOOKUP/AUTHORITY/". The slashes on both sides keep a longer option name that merely contains
// the word from matching.
bool IsAuthorityTable(DbObj& db, const std::string& table) {
    dao::TableDefPtr def = db.TableDefs(table);
    if (!def)
        vb::Raise(ErrGeneral, "IsAuthorityTable",
                  "Opzione " + vb::UCase(table) + "2 mancante nel database");
    return vb::InStr(vb::UCase(GetDbProperty(def, "General")) + "/", "/AUTHORITY/") > 0;
}

AuthorityLoadReport LoadAuthorities(const RecordLoadSource& source, RecordLoadHost& host) {
    AuthorityLoadReport report;
    DbObj& db = *source.Db;
    const std::string lastFile = IniText("FILENAME");
    const std::string chosen =
        GetFileName(std::string("Database Noverum|????.Dbr"), 1, lastFile, win::ProgramFolder(),
                    std::string("Caricamento authorities"));
    // Leaving here, before anything is written, is the one way out that keeps LastRec at -1
    // without an error.
    if (chosen.empty()) return report;
    LoadCommits commits(db, source.FormId);
    const int answer = ShowMessage("Tronco campi troppo lunghi?", mb::YesNoCancel | mb::Question);
    int policy = answer == mb::IdYes ? TruncateAlways : TruncateAsk;

    // Every run that got this far writes its counter at the end: 0 after a
    // cancel at the question, the number typed when it was 0 or less.
    std::int32_t counter = 0;
    bool loading = false;
    ArchiveFile dbi, dbr;
    try {
        // Thrown inside the try, so the closing steps still run and LASTREC becomes 0.
        if (answer == mb::IdCancel) throw LoopEnds{};
        std::int32_t start = 1;
        // The same archive as last time resumes one past the stored record: LASTREC 120 offers
        // 121. Another archive is remembered and starts from 1.
        if (SameTextTrimmed(chosen, lastFile)) {
            start = static_cast<std::int32_t>(vb::Val(IniText("LASTREC"))) + 1;
        } else {
            WriteIni(Section, "FILENAME", vb::Variant(chosen), DbIni());
        }
        if (start < 1) start = 1;
        std::string drive, folder, name, ext;
        PathSplit(chosen, drive, folder, name, ext);
        const std::string base = drive + folder + name;
        ArchiveFile i000;
        if (!i000.Open(base + "_I.000"))
            vb::Raise(53, "LoadAuthorities", "File dell'archivio non trovato: " + base + "_I.000");
        report.RecordCount = i000.ReadI32();
        i000.Close();
        if (!dbi.Open(base + ".DBI"))
            vb::Raise(53, "LoadAuthorities", "File dell'archivio non trovato: " + base + ".DBI");
        if (!dbr.Open(base + ".DBR"))
            vb::Raise(53, "LoadAuthorities", "File dell'archivio non trovato: " + base + ".DBR");
        // The flag is set while the argument is evaluated, so Loading(false) follows at the end
        // even if this call raises.
        host.Loading(loading = true);
        report.Started = true;
        std::string typed;
        counter = 0;
        if (InputText("RECORD DI INIZIO:", "CARICAMENTO", std::to_string(start), 0, typed) == 1)
            counter = static_cast<std::int32_t>(std::lround(vb::Val(typed)));
        if (counter > 0) {
            MaskCollection& mask = *db.MFIELDS(source.MySet);
            // Indexed by the field's own Index, which counts from 1; hence one slot more than
            // there are fields.
            std::vector<std::int16_t> ignore(static_cast<std::size_t>(mask.Count()) + 1, 0);
            std::vector<MaskFieldRef> fields;
            for (const MaskFieldRef& f : mask)
                if (!f->Table.empty() && !f->GetDbg && IsAuthorityTable(db, f->Table))
                    fields.push_back(f);
            try {
                while (counter <= report.RecordCount) {
                    // An unreadable record ends the loop without a message; the counter stays on
                    // it.
                    if (LoadDbr(dbi, dbr, counter, mask) != 0) throw LoopEnds{};
                    for (const MaskFieldRef& ref : fields) {
                        MaskField& f = *ref;
                        for (int j = 1;; ++j) {
                            std::string value;
                            int occ = j;
                            GetTag(f.FieldTag, value, occ);
                            // GetTag sets occ to 0 past the last occurrence. An empty occurrence
                            // ends the field too.
                            if (occ == 0 || value.empty()) break;
                            if (f.FieldLen > 0 && static_cast<int>(value.size()) > f.FieldLen) {
                                const std::string r = "Campo " + f.FieldLabel + " troppo lungo.";
                                // The break leaves the occurrence loop, so later occurrences of
                                // this field in the same record are passed over as well.
                                if (policy == DropAlways) break;
                                if (policy == TruncateAsk) {
                                    const int a = ShowMessage(r + CrLf + "Tronco?",
                                                              mb::YesNoCancel | mb::Critical);
                                    if (a == mb::IdCancel) throw LoopEnds{};
                                    if (a == mb::IdNo) {
                                        if (ShowMessage("Scarto sempre per questo errore?",
                                                        mb::YesNo | mb::Question) == mb::IdYes)
                                            policy = DropAlways;
                                        break;
                                    }
                                    if (ShowMessage(r + CrLf + "Tronco sempre questo errore?",
                                                    mb::YesNo | mb::Question) == mb::IdYes)
                                        policy = TruncateAlways;
                                }
                                value.resize(static_cast<std::size_t>(f.FieldLen));
                            }
                            // Each occurrence is put in as the field's sole value, so that
                            // CheckField sees one entry at a time.
                            f.FieldValue = vb::Variant(value);
                            f.FValueOccs(1);
                            f.FValue(1, f.FieldValue);
                            std::string reason;
                            // The check comes first in the condition: an ignored field is still
                            // checked and its value still inserted, only the question is dropped.
                            if (host.CheckField(db, source.FormId, mask, f.Index, false, true,
                                                reason) != 0 &&
                                ignore[static_cast<std::size_t>(f.Index)] == 0 &&
                                ShowMessage(reason + CrLf + "Ignoro sempre questo errore?",
                                            mb::YesNo) == mb::IdYes)
                                ignore[static_cast<std::size_t>(f.Index)] = 1;
                        }
                    }
                    ++report.Records;
                    host.Status(std::to_string(counter));
                    host.PumpEvents();
                    ++counter;
                    // Stepping back makes LASTREC the last record handled: a stop after record 50
                    // writes 50, and the next run offers 51.
                    if (host.StopRequested()) {
                        --counter;
                        break;
                    }
                }
            } catch (const LoopEnds&) {
            }
        }
    } catch (const LoopEnds&) {
    } catch (...) {
        ErrSaveCurrent(std::string("LoadAuthorities"));
        report.Error = ErrState().Description;
        ShowError(true);
    }
    if (loading) IgnoreErrors([&] { host.Loading(false); });
    // Sync comes before the INI write, so a failure there leaves the old LASTREC in place and
    // LastRec at -1. The closing steps have separate guards, so one failing does not skip the
    // next.
    IgnoreErrors([&] {
        commits.Sync();
        WriteIni(Section, "LASTREC", vb::Variant(counter), DbIni());
        report.LastRec = counter;
    });
    IgnoreErrors([&] {
        for (const StringsRef& s : host.ValidSets) {
            std::string set = s->Stringa;
            db.CloseRecordset(set);
        }
        host.ValidSets.Clear();
    });
    IgnoreErrors([&] { host.Finished(); });
    return report;
}

} // namespace kora
