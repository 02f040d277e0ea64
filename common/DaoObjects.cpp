// Closing data engine objects innermost first, with a line in the database
// log. A failed close leaves the pending error as it was.

#include "common/DaoObjects.h"

#include "common/DatabaseLog.h"
#include "common/IgnoreErrors.h"

#include <vector>

namespace kora {

dao::RecordsetPtr& CurrentRecordset() {
    static dao::RecordsetPtr current;
    return current;
}
dao::DatabasePtr& CurrentDatabase() {
    static dao::DatabasePtr current;
    return current;
}
dao::WorkspacePtr& CurrentWorkspace() {
    static dao::WorkspacePtr current;
    return current;
}

// Works on the caller's own pointer, which is emptied only after Close succeeds: when Close fails,
// the result is -1 and the caller still holds the recordset. With a null pointer only the Idle
// call runs.
std::int16_t CloseRs(dao::RecordsetPtr& rs) {
    const bool closed = IgnoreErrors([&] {
        if (rs) {
            WriteLog("CLOSERECORDSET " + rs->Name());
            // Emptied before Close, so that a Close that raises cannot leave this recordset behind
            // as the current one.
            if (CurrentRecordset() == rs) CurrentRecordset().reset();
            rs->Close();
            rs.reset();
        }
        dao::engine().Idle(1);
    });
    return closed ? 0 : -1;
}

std::int16_t CloseDb(dao::DatabasePtr& db) {
    const bool closed = IgnoreErrors([&] {
        if (db) {
            WriteLog("CLOSEDB " + db->Name());
            std::vector<dao::RecordsetPtr> open = db->Recordsets();
            if (!open.empty()) {
                // Forced, so recordsets still open are logged even while LogEnabled is off; the
                // plain CLOSEDB entry above is not.
                WriteLog("CLOSEDB RECORDSETS " + db->Name() + " " + std::to_string(open.size()),
                         true);
                // The loop variable is a copy: CloseRs empties it and the list being walked stays
                // intact. The result is ignored, so one recordset that fails to close does not
                // keep the database open.
                for (dao::RecordsetPtr rs : open) {
                    WriteLog("CLOSEDB RECORDSET " + rs->Name(), true);
                    CloseRs(rs);
                }
            }
            if (CurrentDatabase() == db) CurrentDatabase().reset();
            db->Close();
            db.reset();
        }
        dao::engine().Idle(1);
    });
    return closed ? 0 : -1;
}

std::int16_t CloseWs(dao::WorkspacePtr& ws) {
    const bool closed = IgnoreErrors([&] {
        if (ws) {
            WriteLog("CLOSEWORKSPACE " + ws->Name());
            std::vector<dao::DatabasePtr> open(ws->Databases().begin(), ws->Databases().end());
            if (!open.empty()) {
                WriteLog("CLOSEWORKSPACE DATABASES " + ws->Name() + " " +
                             std::to_string(open.size()),
                         true);
                // CloseDb closes the recordsets of its database first, which gives the order
                // recordsets, databases, workspace.
                for (dao::DatabasePtr db : open) {
                    WriteLog("CLOSEWORKSPACE DATABASE" + db->Name(), true);
                    CloseDb(db);
                }
            }
            if (CurrentWorkspace() == ws) CurrentWorkspace().reset();
            ws->Close();
            ws.reset();
        }
        dao::engine().Idle(1);
    });
    return closed ? 0 : -1;
}

} // namespace kora
