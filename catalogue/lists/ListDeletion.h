#pragma once
// Deleting listed records: the selection, or the current record when nothing
// is selected, in one transaction of the window's form id together with the
// clean-up of the values other records took from them through the
// search-key tables.

#include "data/definition/MaskField.h"

#include <functional>
#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

struct DeleteRequest {
    std::string MySet;
    std::string MyID;
    std::string SetName;
    // The shelf-mark guide list's own set on the guide and its mask: a
    // range is deleted through the guide, with its end row.
    std::string GuideSet;
    MaskCollection* GuideMask = nullptr;
};

// Removes the values of the records being deleted from the records that use
// them; true when the operator stopped it.
using KeyTableCleanup = std::function<bool(DbObj& db, const DeleteRequest& request)>;

enum class DeleteOutcome { NoCurrentRecord, Declined, Deleted, Failed };

// Asks, deletes and re-opens the set; the caller rebuilds its page. Errors
// are reported (ShowError, "DeleteItems" in the chain) after the rollback.
DeleteOutcome DeleteItems(DbObj& db, const DeleteRequest& request,
                          const KeyTableCleanup& keyTables = {});

} // namespace kora::lists
