#include "maintenance/OtherDbLoad.h"

#include <memory>
#include <vector>

#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/lists/TablePlan.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobMark.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"

namespace kora {

namespace {

const char* Form = "LOADDBKORA";

// Search keys are written; stamps stay those of the source; no journal.
constexpr std::int32_t MainMode = 128;
// Dependants keep their own numbers too.
constexpr std::int32_t ChildMode = 128 | 4;

MaskField* FieldOf(MaskCollection& fields, const std::string& name) {
    for (std::int32_t i = 1; i <= fields.Count(); ++i) {
        MaskFieldRef& f = fields.Item(i);
        if (f && vb::UCase(f->Fieldname) == name) return f.get();
    }
    return nullptr;
}

std::int32_t UnkOf(MaskCollection& fields) {
    MaskField* unk = FieldOf(fields, "UNK");
    return unk ? static_cast<std::int32_t>(vb::Val(unk->FieldValue.ToString())) : 0;
}

void SetField(MaskCollection& fields, const std::string& name, const vb::Variant& value) {
    if (MaskField* f = FieldOf(fields, name)) f->FieldValue = value;
}

struct Plans {
    DbObj& source;
    DbObj& target;
    std::vector<lists::PlanEntry>& from;
    std::vector<lists::PlanEntry>& into;
};

// The dependants of the record just stored from entry parent, depth first:
// found through the source record's number, linked to the copy's.
void CopyBelow(Plans& p, int parent, std::int32_t sourceUnk, std::int32_t copyUnk,
               std::int32_t mainUnk) {
    const lists::PlanEntry& up = p.from.at(static_cast<std::size_t>(parent));
    for (int k = 0; k < up.ChildCount; ++k) {
        const int e = up.FirstChild + k;
        lists::PlanEntry& entry = p.from.at(static_cast<std::size_t>(e));
        lists::PlanEntry& target = p.into.at(static_cast<std::size_t>(e));
        SetField(*up.Fields, "UNK", sourceUnk);
        const std::string sql = lists::SetQuery(p.source, up.Set, entry.SQL);

        if (sql.empty())
            vb::Raise(ErrGeneral, "DbLoadKora", "Errore caricamento " + entry.TableName);
        p.source.RefreshRecordset(entry.Set, sql, false, true, 2, true);
        p.source.MoveFirst(entry.Set);
        bool end = p.source.TbEmpty(entry.Set);
        while (!end) {
            p.source.LoadRecord(entry.Set, *entry.Fields, 0);
            const std::int32_t childUnk = UnkOf(*entry.Fields);
            SetField(*entry.Fields, "UNKLNK", copyUnk);
            if (FieldOf(*entry.Fields, "TABLELNK"))
                SetField(*entry.Fields, "TABLELNK", up.TableName);
            // Holdings name their main record too.
            if (FieldOf(*entry.Fields, "MAINUNK")) SetField(*entry.Fields, "MAINUNK", mainUnk);
            p.target.RecUpdate(target.Set, *entry.Fields, true, ChildMode);
            CopyBelow(p, e, childUnk, UnkOf(*entry.Fields), mainUnk);
            end = p.source.MoveNext(entry.Set);
        }
    }
}

void OpenPlan(DbObj& db, std::vector<lists::PlanEntry>& plan, bool readOnly) {
    lists::PlanEntry& top = plan.emplace_back();
    // Under the object's own id: its exclusive connection.
    top.Set = db.OpenRecordset(db.MyID(), db.MainTableName(), 1, "PRIMARY", readOnly);
    top.Fields = db.MFIELDS(top.Set);
    top.Links = db.LTABLES(top.Set);
    top.TableName = vb::UCase(db.MainTableName());
    lists::BuildTablePlan(db.MyID(), db, plan, true);
}

void ClosePlan(DbObj& db, std::vector<lists::PlanEntry>& plan) {
    IgnoreErrors([&] { lists::CloseMainTablePlan(db, plan); });
}

} // namespace

void DbLoadKora() {
    const std::string file =
        GetFileName("Database Access|*.mdb", 1, std::nullopt, win::ProgramFolder());
    if (file.empty()) return;
    JobFrame job(Form, DbIni());
    // Opening the source makes its INI the database INI: the console's stays.
    const IniProfile consoleIni = DbIni();
    BeginWait(true);
    auto target = std::make_shared<DbObj>();
    auto source = std::make_shared<DbObj>();
    std::vector<lists::PlanEntry> into, from;
    DbObj* previous = CurrentDbObj();
    std::int64_t remembered = job.ReadLong("LASTREC");
    std::int64_t lastWhole = remembered;
    std::unique_ptr<JobMark> mark;
    std::int64_t copied = 0;
    bool started = false;
    bool stopped = false;
    bool cancelled = false;
    bool pastEnd = false;
    try {
        target->JobCommits(true);
        target->OpenDatabase(CurrentDbPath());
        SetCurrentDbObj(target.get());
        if (target->MainTableName().empty()) {
            ShowMessage("Impossibile identificare MAINTABLE.", mb::Critical);
            cancelled = true;
            lastWhole = 0;
        } else {
            source->OpenDatabase(file);
            OpenPlan(*target, into, false);
            OpenPlan(*source, from, true);
            if (into.size() != from.size())
                vb::Raise(ErrGeneral, "DbLoadKora",
                          "Il database " + file + " non ha le stesse tabelle");
            // A run cut short after a record was copied, before the INI
            // could say so: the target knows the last record it holds.
            mark = std::make_unique<JobMark>(*target, target->MyID(), Form);
            const JobMarkValue copiedLast = mark->Read();
            if (copiedLast.Present) remembered = lastWhole = copiedLast.Last;
            std::string answer;
            if (InputText("CODICE RECORD DI INIZIO:", Form, std::to_string(remembered + 1), 10,
                          answer) != mb::IdOk) {
                cancelled = true;
                // The next run is offered the source from its first record.
                lastWhole = source->TbEmpty(from[0].Set) ? 0 : CurrentUnk(*source, from[0].Set);
            } else {
                const std::int32_t start = static_cast<std::int32_t>(vb::Val(answer));
                bool end = source->RsSeek(from[0].Set, {std::to_string(start)}, ">=");
                // A start past the last record copies nothing and keeps the mark.
                pastEnd = end;
                job.Start("Caricamento in corso...", source->RecordCount(from[0].Set));
                started = true;
                Plans plans{*source, *target, from, into};
                std::int64_t count = 1;
                while (!end) {
                    if (job.Step(count)) {
                        stopped = true;
                        break;
                    }
                    const std::string status = source->LoadRecord(from[0].Set, *from[0].Fields, 0);
                    job.Status(target->MainTableName() + ": " + std::to_string(count) + "/" +
                               status);
                    if (job.StopRequested()) {
                        stopped = true;
                        break;
                    }
                    const std::int32_t unk = UnkOf(*from[0].Fields);
                    // The record and its dependants go in whole or not at all.
                    target->BeginTrans(target->MyID(), true);
                    try {
                        target->RecUpdate(into[0].Set, *from[0].Fields, true, MainMode);
                        const std::int32_t copy = UnkOf(*from[0].Fields);
                        CopyBelow(plans, 0, unk, copy, copy);
                        mark->Write(unk, count);
                        target->CommitTrans(target->MyID(), true);
                    } catch (...) {
                        ErrSaveCurrent("DbLoadKora");
                        IgnoreErrors([&] { target->RollBack(target->MyID(), true); });
                        ErrRaise();
                    }
                    lastWhole = unk;
                    ++copied;
                    // The INI follows after every record as a guide; the
                    // target's mark, written with the record, is what a run
                    // cut short between the two goes on from.
                    job.WriteQuietly("LASTREC", std::to_string(lastWhole));
                    end = source->MoveNext(from[0].Set);
                    if (!end) ++count;
                }
            }
        }
    } catch (...) {
        ErrSaveCurrent("DbLoadKora");
    }
    {
        ErrLockGuard quiet;
        // The INI first: a kill between the two leaves the mark, which
        // says the same.
        if (job.WriteQuietly("LASTREC", std::to_string(lastWhole)) && mark) mark->ClearQuietly();
        ClosePlan(*target, into);
        IgnoreErrors([&] {
            if (target->WorkDb()) CurrentDbPath() = target->WorkDb()->Name();
        });
        SetCurrentDbObj(previous);
        IgnoreErrors([&] { target->ShutDown(); });
        ClosePlan(*source, from);
        IgnoreErrors([&] { source->ShutDown(); });
        if (started) job.Finish();
        EndWait();
        DbIni() = consoleIni;
    }
    ErrRaise();
    if (cancelled) return;
    if (pastEnd) {
        ShowMessage("Nessun record da caricare: il database " + file +
                        " non ha record dal codice indicato in poi.",
                    mb::Information);
        return;
    }
    ShowMessage(std::string(stopped ? "Caricamento sospeso." : "Elaborazione conclusa") +
                    "\r\nRecords caricati: " + std::to_string(copied),
                mb::Information);
}

} // namespace kora
