/*
 * Keeps a job's position as a text property of the database the job works on, so that it can be
 * committed together with the work it describes. ResumeFrom then weighs that mark against the
 * position in the INI, and EndClear removes both in a fixed order.
 */
#include "maintenance/JobMark.h"

#include "common/ErrorConvention.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

JobMark::JobMark(DbObj& db, const std::string& formId, std::string section)
    : m_db(db), m_formId(formId), m_name("JobMark" + std::move(section)) {}

// Looked up on each use, so the form area must have its database open before the mark is read,
// written or cleared.
dao::Database& JobMark::Database() const {
    auto area = m_db.FormArea(m_formId);
    if (!area || !area->MyDb) vb::Raise(ErrGeneral, "JobMark", "Db non inizializzato");
    return *area->MyDb;
}

JobMarkValue JobMark::Read() const {
    JobMarkValue value;
    dao::Properties& properties = Database().Properties();
    properties.Refresh();
    dao::PropertyPtr stored = properties.Find(m_name);
    if (!stored) return value;
    const vb::Variant v = stored->Value();
    const std::string text = v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
    const std::vector<std::string> parts = vb::Split(text, ";");
    // "120;15;3" reads as Last 120, Count 15, Total 3. Text with fewer than three parts counts as
    // no mark.
    if (parts.size() < 3) return value;
    value.Present = true;
    value.Last = static_cast<std::int64_t>(vb::Val(parts[0]));
    value.Count = static_cast<std::int64_t>(vb::Val(parts[1]));
    value.Total = static_cast<std::int64_t>(vb::Val(parts[2]));
    return value;
}

void JobMark::Write(std::int64_t last, std::int64_t count, std::int64_t total) {
    dao::Database& db = Database();
    const vb::Variant text(std::to_string(last) + ";" + std::to_string(count) + ";" +
                           std::to_string(total));
    dao::Properties& properties = db.Properties();
    // The property is created on the first write and only changed afterwards.
    if (dao::PropertyPtr stored = properties.Find(m_name))
        stored->SetValue(text);
    else
        properties.Append(db.CreateProperty(m_name, dao::dbText, text));
}

void JobMark::Clear() {
    dao::Properties& properties = Database().Properties();
    properties.Refresh();
    // Clearing a mark that does not exist is not an error.
    if (properties.Find(m_name)) properties.Delete(m_name);
}

void JobMark::ClearQuietly() {
    IgnoreErrors([&] { Clear(); });
}

void EndClear(JobFrame& job, JobMark& mark) {
    // An INI that refused the write still holds the older checkpoint: the
    // mark stays to tell the next run what that checkpoint does not know.
    if (job.WriteQuietly("INTERRUPTED", 0)) mark.ClearQuietly();
}

ResumePoint ResumeFrom(const JobMarkValue& mark, std::int64_t lastRec, std::int64_t recsDone,
                       std::int64_t total) {
    ResumePoint point{lastRec, recsDone, total, false};
    // With lastRec 100 and a mark at Last 120, Count 15, the run starts at 121 with count 16. A
    // mark at 99 gives 100, which is not later, so the INI's values stand.
    if (mark.Present && mark.Last + 1 > lastRec) {
        point.Start = mark.Last + 1;
        point.Count = mark.Count + 1;
        point.Total = mark.Total;
        point.FromMark = true;
    }
    return point;
}

} // namespace kora
