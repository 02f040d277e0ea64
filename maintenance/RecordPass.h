#pragma once
// The record pass of the resumable database jobs: every record of a set in
// the order of its primary key (UNK), from a start key on, with the
// progress and the stop check of the job frame before each record.

#include <cstdint>
#include <functional>
#include <string>

#include "data/access/DbObj.h"
#include "maintenance/JobFrame.h"

namespace kora {

enum class PassEnd {
    Done,      // the last record was handled
    NoneLeft,  // no record at or after the start key
    Suspended, // the operator stopped before `Current`
};

struct RecordPass {
    DbObj& Db;
    JobFrame& Job;
    std::string Set; // a table set opened on the index "PRIMARY"
    // The record being handled (not yet done while the work runs) and its
    // number in the count of the table, 1 for the first.
    std::int64_t Current = 0;
    std::int64_t Count = 1;
    // The record total of the set when the pass began.
    std::int64_t Total = 0;

    // Runs work on every record from start on (start below 2: from the
    // first record, counting from 1; else counting on from Count).
    PassEnd Run(std::int64_t start, const std::function<void()>& work);
};

// UNK of the current record of a set.
std::int64_t CurrentUnk(DbObj& db, const std::string& set);

} // namespace kora
