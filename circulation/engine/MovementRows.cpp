/*
 * Gathers the steps shared by writes to circulation rows: taking the write lock, setting columns
 * and stamping station and time. RowWriter collects the column names once, at construction, and
 * StampRow writes through it, so a table lacking a stamp column is written without that stamp.
 */
#include "circulation/engine/MovementRows.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/User.h"
#include "common/BusyArchive.h"
#include "common/DatabaseLog.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora {

RowWriter::RowWriter(dao::RecordsetPtr rs) : m_rs(std::move(rs)) {
    for (int i = 0; i < m_rs->Fields().Count(); ++i)
        m_columns.insert(vb::UCase(m_rs->Fields(i)->Name()));
}

void RowWriter::Set(const std::string& name, const vb::Variant& value) {
    if (!Has(name)) return;
    // Empty text is stored as Null, which ReadMovim turns back into empty text.
    m_rs->SetValue(name,
                   value.IsString() && value.ToString().empty() ? vb::Variant::Null() : value);
}

void StampRow(RowWriter& row, bool created) {
    const vb::Variant now(vb::Date{vb::Now()});
    const vb::Variant station(ComputerName());
    if (created) {
        row.Set("DATECREATION", now);
        row.Set("IDCREATOR", station);
    }
    row.Set("DATELASTUPDATE", now);
    row.Set("IDLASTUPDATE", station);
}

void TakeWriteLock(dao::Database& db, const std::string& table) {
    // Another station's save may hold the lock a while: tried again, as
    // every other write, for the archive's retry time.
    const std::uint32_t start = vb::CurrentClock().Ticks();
    // The wait is at least one second: RetrySeconds 0 gives 1000 ms, 10 gives 10000.
    const std::uint32_t limit =
        static_cast<std::uint32_t>(std::max<int>(1, DbOptions().RetrySeconds)) * 1000u;
    for (;;) {
        try {
            // M_FLAG is assigned to itself, so no value changes; the statement is there for its
            // lock.
            db.Execute("UPDATE " + table + " SET M_FLAG = M_FLAG WHERE UNK = 0");
            return;
        } catch (const vb::Error& e) {
            // Time is checked only after a failed try, so one attempt always runs; an error other
            // than a busy archive leaves at once.
            if (!IsBusyArchiveError(e.Number()) ||
                vb::TicksElapsed(start, vb::CurrentClock().Ticks()) >= limit)
                throw;
        }
        vb::Sleep(50);
    }
}

vb::Variant DateOf(double day) {
    return vb::Variant(vb::Date{day});
}

std::int32_t AsLong(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? 0 : static_cast<std::int32_t>(v.ToLong());
}

} // namespace kora
