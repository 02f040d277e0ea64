#pragma once
// `DbVerify`: holdings that occur twice with the same key under the same
// father table; the first of each run of equal keys is kept, the others are
// deleted, and so is the father record of a duplicate that belongs to
// another record than the kept one; each removal is listed in the removal
// file "<database>_VERIFICA.LOG" (appended). `DbVerSegna`: the shelf-mark range
// guide Q_SEGNAT, phase 1 its derived keys row by row, phase 2 the full
// verification in one transaction kept only when it completes. Neither
// keeps a checkpoint: a run that is stopped says so, and a new run starts
// afresh.

#include <memory>
#include <string>
#include <vector>

#include "catalogue/lists/TablePlan.h"
#include "maintenance/JobArgs.h"
#include "maintenance/JobRun.h"

namespace kora {

// Deletes rows: needs a profile that grants maintenance.
JobResult DbVerify(const std::string& dbPath, JobArgs args = {});
JobResult DbVerSegna(const std::string& dbPath, JobArgs args = {});

// The removal files beside the database.
std::string VerifyListPath(const std::string& dbPath);

// Appends lines to a removal list, one write each, never truncating it.
class RemovalList {
public:
    explicit RemovalList(std::string path) : m_path(std::move(path)) {}
    // "<table> <UNK> <detail>": the table in a 14-column zone.
    void Add(const std::string& table, std::int64_t unk, const std::string& detail = {});
    void Heading(const std::string& text);
    // Empties the list, making it when missing.
    void Restart();

private:
    void Append(const std::string& line);
    std::string m_path;
};

// The job's database with the plan of its main table, for the jobs that
// walk the plan: opened with the job's status shown; false, with only the
// database open, when it names no main table. The plan is closed first.
bool OpenWithMainPlan(std::unique_ptr<JobDatabase>& db, std::vector<lists::PlanEntry>& plan,
                      const std::string& dbPath, JobFrame& job, const std::string& status);
void CloseWithMainPlan(std::unique_ptr<JobDatabase>& db, std::vector<lists::PlanEntry>& plan);

} // namespace kora
