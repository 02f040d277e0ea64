#pragma once
// The record loader of the record editor: the records of a legacy archive,
// with their holdings and their children, into the catalogue through the
// editor's set and mask. Each archive record of the main table is stored
// with its holdings and its whole family in one transaction, together with
// the load's checkpoint, so that a run stopped anywhere (an error, a kill)
// resumes at the first family that was not committed and never stores a
// part of a family. Rejected records go to "<base>.LOG" beside the archive.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/definition/MaskField.h"
#include "data/definition/Strings.h"
#include "exchange/ProcParms.h"

namespace kora {

class DbObj;

// The record editor's side of a load.
struct RecordLoadSource {
    DbObj* Db = nullptr;
    std::string FormId; // the editor's `MyID`
    std::string MySet;  // the editor's set over the main table
    std::string Index;  // the editor's own order, set back at the end
};

// The run options fixed before the first record.
struct RecordLoadOptions {
    std::int32_t StartRec = 1;
    bool Validate = false;
    bool Truncate = true;
    bool Authorities = false;
    bool TestExist = false;
    std::int32_t UpdateOptions = 1024;
};

struct RecordLoadReport {
    // What was written back as STARTREC.
    std::int32_t StartRec = 0;
    std::int32_t RecordCount = 0;
    std::int32_t Inserted = 0;
    std::int32_t Updated = 0;
    std::int32_t HoldingsWritten = 0;
    // Rejected archive records with their reasons ("" for the operator's No).
    std::vector<std::pair<std::int32_t, std::string>> Rejections;
    bool Started = false; // the record loop was reached
    bool Stopped = false; // ended by the operator's stop
    std::string Error;    // the error that ended the run, "" none
};

// What the loader asks of the window it runs in; the defaults show nothing.
class RecordLoadHost {
public:
    virtual ~RecordLoadHost() = default;
    // `lblStatus`.
    virtual void Status(const std::string& text) { (void)text; }
    // Pending events, once per record (the close button sets the stop).
    virtual void PumpEvents() {}
    // `FlagStop`.
    virtual bool StopRequested() { return false; }
    // `mbLoadFlag` set or cleared, then `EnabledButtons`.
    virtual void Loading(bool on) { (void)on; }
    // The editor's `Datavalidate` in quiet mode on field index of mask: 0
    // valid, else the reason. The default inserts missing values into the
    // linked table when authorities is set and finds everything valid.
    virtual int CheckField(DbObj& db, const std::string& formId, MaskCollection& mask,
                           std::int16_t index, bool validate, bool authorities,
                           std::string& reason);
    // The end of a run: the window in front, its first record shown.
    virtual void Finished() {}
    // The lookup tables that the checks opened (`ValidSets`); the loader
    // closes them at the end of its run.
    StringsCollection ValidSets;
};

// The four questions and the start record; false when one was cancelled.
bool AskRecordLoadOptions(RecordLoadOptions& options);

// `LoadRecords` after the access code and the procedure dialog: opens the
// archive of proc, asks the questions, runs, writes STARTREC under
// "<Key> Files" of the database INI. Errors are shown, never raised.
RecordLoadReport LoadRecords(const RecordLoadSource& source, const ProcParms& proc,
                             RecordLoadHost& host);
// The same run with its options given (options.StartRec is taken as the
// operator's answer).
RecordLoadReport RunRecordLoad(const RecordLoadSource& source, const ProcParms& proc,
                               const RecordLoadOptions& options, RecordLoadHost& host);

// The start record a run of proc offers: its StartRec, or, when a run from
// that same StartRec was cut off after committing records, the first
// record it did not commit.
std::int32_t OfferedStartRecord(DbObj& db, const std::string& workSet, const ProcParms& proc);

// The table that holds the loads' checkpoints in the catalogue.
inline constexpr const char* LoadMarksTable = "LOADMARKS";

} // namespace kora
