// Opening, closing and moving data engine objects, with their log lines.

#include "data/definition/DaoHelpers.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "platform/vb/Err.h"

#include <filesystem>

namespace kora {

dao::RecordsetPtr Open_Recordset(const dao::DatabasePtr& db, const std::string& source,
                                 std::int16_t kind, std::int16_t& readOnly) {
    try {
        // A true flag arrives as -1, which would set every option bit in the OR below, so it is
        // replaced by dbReadOnly. The caller sees the new value.
        if (readOnly != 0) readOnly = dao::dbReadOnly;
        if (!db) vb::Raise(91, "Open_Recordset");
        dao::RecordsetPtr rs = db->OpenRecordset(source, kind, readOnly | dao::dbSeeChanges);
        WriteLog("OPENRECORDSET " + source);
        dao::engine().Idle(1);
        // A snapshot cannot be edited, so it gets no locking mode; the others lock only while a
        // record is being written.
        if (kind != dao::dbOpenSnapshot) rs->SetLockEdits(false);
        dao::engine().Idle(1);
        return rs;
    } catch (...) {
        ErrSaveCurrent("Open_Recordset");
        ErrRaise();
    }
    return nullptr;
}

dao::RecordsetPtr Open_Recordset(const dao::DatabasePtr& db, const std::string& source,
                                 std::int16_t kind, bool readOnly) {
    // The flag is local, so the value changed by the other overload does not reach this caller.
    std::int16_t flag = readOnly ? -1 : 0;
    return Open_Recordset(db, source, kind, flag);
}

// Answers true when there was no earlier record. The set is then put back on its first record and
// not left before it.
bool RsMovePrevious(const dao::RecordsetPtr& rs) {
    if (RsIsEmpty(rs)) return true;
    rs->MovePrevious();
    bool fell = rs->Bof();
    if (fell) rs->MoveFirst();
    dao::engine().Idle(1);
    return fell;
}

bool RsMoveNext(const dao::RecordsetPtr& rs) {
    if (RsIsEmpty(rs)) return true;
    rs->MoveNext();
    bool fell = rs->Eof();
    if (fell) rs->MoveLast();
    dao::engine().Idle(1);
    return fell;
}

// Goes to the first record and tells whether the set was already there, found out by stepping back
// once and looking for Bof.
bool RsMoveFirst(const dao::RecordsetPtr& rs) {
    if (RsIsEmpty(rs)) return true;
    // A set standing before its first record must enter it first, since MovePrevious fails at Bof.
    // The answer is then true.
    if (rs->Bof()) rs->MoveFirst();
    rs->MovePrevious();
    bool wasFirst = rs->Bof();
    rs->MoveFirst();
    dao::engine().Idle(1);
    return wasFirst;
}

bool RsMoveLast(const dao::RecordsetPtr& rs) {
    if (RsIsEmpty(rs)) return true;
    // The same at the other end: MoveNext fails at Eof.
    if (rs->Eof()) rs->MoveLast();
    rs->MoveNext();
    bool wasLast = rs->Eof();
    rs->MoveLast();
    dao::engine().Idle(1);
    return wasLast;
}

bool RsIsEmpty(const dao::RecordsetPtr& rs) {
    // The set answers from its own rows, passing over those others deleted.
    bool empty = true;
    bool failed = false;
    vb::Error failure(0, {}, {});
    try {
        empty = rs->IsEmpty();
    } catch (...) {
        vb::Err().CaptureCurrent();
        // The error is copied out before Clear wipes it, then thrown after the handler, so the
        // caller gets it while Err is already empty.
        failure = vb::Err().ToError();
        failed = true;
    }
    vb::Err().Clear();
    if (failed) throw failure;
    return empty;
}

// Counts without moving the caller's set; -1 means the count failed, 0 an empty set.
std::int32_t RsCount(const dao::RecordsetPtr& rs) {
    LogEnabledScope quiet(false);
    dao::RecordsetPtr clone;
    std::int32_t count = -1;
    try {
        if (RsIsEmpty(rs)) {
            count = 0;
        } else if (rs->Type() == dao::dbOpenTable) {
            count = static_cast<std::int32_t>(rs->RecordCount());
        } else {
            // Outside table-type sets RecordCount covers only the records visited so far, so a
            // clone is run to its end first.
            clone = rs->Clone();
            if (!clone->Eof()) clone->MoveLast();
            count = static_cast<std::int32_t>(clone->RecordCount());
        }
    } catch (...) {
        count = -1;
    }
    CloseRs(clone);
    vb::Err().Clear();
    return count;
}

// False means rs was positioned on the bookmark, true that it was not. A null pointer stands for
// the current record.
bool RsSetBookmark(const dao::RecordsetPtr& rs, vb::Variant* bookmark) {
    dao::RecordsetPtr clone;
    vb::Variant target;
    bool answer = true;
    try {
        clone = rs->Clone();
        WriteLog("CLONE " + rs->Name());
        if (!bookmark) {
            if (!RsIsEmpty(rs)) {
                target = rs->Bookmark();
                clone->SetBookmark(target);
                answer = false;
            }
        } else if (bookmark->IsNull()) {
            answer = true;
        } else if (RsIsEmpty(rs)) {
            *bookmark = vb::Variant::Null();
            answer = true;
        } else {
            target = *bookmark;
            // The bookmark is tried on the clone first: if it is not valid the clone fails and rs
            // stays on its record.
            clone->SetBookmark(target);
            answer = false;
        }
        CloseRs(clone);
        if (!answer) rs->SetBookmark(target);
        return answer;
    } catch (...) {
        CloseRs(clone);
        if (bookmark) *bookmark = vb::Variant::Null();
        vb::Err().Clear();
        return true;
    }
}

bool DbInUse(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    bool failed = false;
    dao::DatabasePtr db;
    try {
        // Tries to open the file exclusively, which fails while another user has it open. Any
        // other failure to open also reads as in use.
        db = dao::engine().Workspaces(0)->OpenDatabase(path, true, false);
    } catch (...) {
        failed = true;
    }
    CloseDb(db);
    vb::Err().Clear();
    return failed;
}

} // namespace kora
