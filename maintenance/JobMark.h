#pragma once
// The progress of a running job kept in its own database and written in the
// transaction of each record's work. The checkpoint of the database INI is
// written only when a run ends, so a run cut short by a kill leaves it
// behind what was committed; the mark tells the next run which records are
// done, and their work is never repeated.

#include <cstdint>
#include <string>

#include "data/access/DbObj.h"
#include "maintenance/JobFrame.h"

namespace dao {
class Database;
}

namespace kora {

struct JobMarkValue {
    bool Present = false;
    // UNK of the last record whose work was committed, its number in the
    // count of the run, and the job's own running total.
    std::int64_t Last = 0;
    std::int64_t Count = 0;
    std::int64_t Total = 0;
};

class JobMark {
public:
    // The mark of the job's section in the database of the form area given
    // (the area whose transactions carry the work).
    JobMark(DbObj& db, const std::string& formId, std::string section);

    JobMarkValue Read() const;
    // Inside the transaction of the record's work.
    void Write(std::int64_t last, std::int64_t count, std::int64_t total = 0);
    // Gone with the run: at a fresh start (with the start's own reset) and
    // once the run has ended clear.
    void Clear();
    // Clear, errors ignored (the end steps of a job).
    void ClearQuietly();

private:
    dao::Database& Database() const;

    DbObj& m_db;
    std::string m_formId;
    std::string m_name;
};

// A run that ended clear: "INTERRUPTED" 0 first and then the mark, so that
// a kill between the two leaves nothing to resume; the mark stays when the
// INI refused the write.
void EndClear(JobFrame& job, JobMark& mark);

// Where a resumed run starts: the INI's position, or the record after the
// last one the database says is done when that is later. `fromMark` tells
// that the mark moved the start.
struct ResumePoint {
    std::int64_t Start = 1;
    std::int64_t Count = 1;
    std::int64_t Total = 0;
    bool FromMark = false;
};
ResumePoint ResumeFrom(const JobMarkValue& mark, std::int64_t lastRec, std::int64_t recsDone,
                       std::int64_t total = 0);

} // namespace kora
