#include "catalogue/lists/DuplicateSearch.h"

#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/WorkProgress.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <vector>

namespace kora::lists {

namespace {

std::vector<std::string> ComparedFields(DbObj& db, const DuplicateRequest& request) {
    std::vector<std::string> fields;
    dao::TableDefPtr tdf = db.TableDef(request.MySet);
    if (!tdf) return fields;
    const std::string first = tdf->Indexes()(request.Indice)->Fields()(0)->Name();
    if (auto mask = db.MFIELDS(request.MySet)) {
        for (std::int32_t i = 1; i <= mask->Count(); ++i) {
            const auto& field = mask->Item(i);
            if (!field || vb::UCase(field->Name()) != vb::UCase(first) ||
                field->SourceField.empty())
                continue;
            std::size_t at = 0;
            const std::string& list = field->SourceField;
            for (;;) {
                const std::size_t comma = list.find(',', at);
                const std::string item =
                    vb::Trim(list.substr(at, comma == std::string::npos ? comma : comma - at));
                if (item.empty()) break;
                fields.push_back(vb::UCase(item));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            return fields;
        }
    }
    fields.push_back(vb::UCase(first));
    return fields;
}

std::vector<std::string> ValuesOf(const dao::RecordsetPtr& rs,
                                  const std::vector<std::string>& fields) {
    std::vector<std::string> values;
    for (const std::string& f : fields)
        values.push_back(rs->Value(f).ToString());
    return values;
}

struct ProgressEnd {
    ~ProgressEnd() {
        WorkClose();
        EndWait();
    }
};

} // namespace

bool FindDuplicates(DbObj& db, const DuplicateRequest& request, std::int32_t* removed) {
    std::int32_t cleared = 0;
    if (removed) *removed = 0;
    if (request.Indice.empty()) {
        ShowMessage("NESSUN ORDINAMENTO SELEZIONATO", mb::Critical);
        return false;
    }
    if (request.Remove &&
        ShowMessage("ATTENZIONE: QUESTA OPERAZIONE RIMUOVE IL CONTENUTO DEL CAMPO DA TUTTI I "
                    "RECORD DUPLICATI!",
                    mb::OkCancel) != mb::IdOk)
        return false;
    BeginWait();
    WorkShow();
    ProgressEnd progressEnd;
    bool found = false;
    try {
        const std::vector<std::string> fields = ComparedFields(db, request);
        dao::RecordsetPtr rs = db.GetRs(request.MySet);
        if (!rs || rs->Eof() || rs->Bof() || fields.empty()) return false;
        // The duplicates to clear: every record of a group but its first.
        std::vector<vb::Variant> toClear;
        std::vector<std::string> group = ValuesOf(rs, fields);
        rs->MoveNext();
        long counter = 0;
        while (!rs->Eof()) {
            WorkStatus(std::to_string(++counter));
            const bool equal = ValuesOf(rs, fields) == group;
            if (WorkStopped() != 0) {
                if (request.Remove) return false;
                if (equal) rs->MovePrevious();
                break;
            }
            if (equal) {
                if (!request.Remove) {
                    rs->MovePrevious();
                    found = true;
                    break;
                }
                toClear.push_back(rs->Bookmark());
            } else {
                group = ValuesOf(rs, fields);
            }
            rs->MoveNext();
        }
        if (!found && rs->Eof()) rs->MoveLast();
        if (!request.Remove) {
            db.BookMark(request.MySet, rs->Bookmark());
            return found;
        }
        auto mask = db.MFIELDS(request.MySet);
        FormTransaction transaction(db, request.MyID, true);
        for (std::size_t k = 0; k < toClear.size(); ++k) {
            WorkStatus("Rimozione " + std::to_string(k + 1) + " di " +
                       std::to_string(toClear.size()));
            if (WorkStopped() != 0) return false;
            db.BookMark(request.MySet, toClear[k]);
            db.LoadRecord(request.MySet, *mask);
            for (std::int32_t i = 1; i <= mask->Count(); ++i) {
                const auto& field = mask->Item(i);
                if (field && std::find(fields.begin(), fields.end(), vb::UCase(field->Name())) !=
                                 fields.end())
                    field->FieldValue = vb::Variant(std::string());
            }
            db.RecUpdate(request.MySet, *mask, false);
            ++cleared;
        }
        transaction.Commit();
    } catch (...) {
        ErrSaveCurrent("FindDuplicates");
        {
            ErrLockGuard quiet;
            try {
                db.RecUndo(request.MySet);
            } catch (...) {
            }
        }
        ShowError(true);
        return false;
    }
    if (removed) *removed = cleared;
    if (request.Remove) ShowMessage("VALORI RIMOSSI: " + std::to_string(cleared));
    return found;
}

} // namespace kora::lists
