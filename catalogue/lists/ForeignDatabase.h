#pragma once
// `OpenForeignDb`: opens a database of any kind the engine's installable
// drivers read (Jet, dBase, FoxPro, Paradox, Excel, Btrieve, text), asking
// the operator for the file when none is given. For the kinds that keep one
// table per file the shared result text then holds the table's name (the
// file's base name), which the database-load job reads.

#include "platform/dao/DaoTypes.h"

#include <string>
#include <vector>

namespace kora::lists {

struct ForeignKind {
    std::string Connect; // the engine's connect text; empty for Jet
    std::string Entry;   // the file dialog's entry (or entries) for the kind
    std::string Title;   // the dialog's title when the caller names the kind
    bool TablePerFile;   // the database is the file's folder
};

// The kinds in filter-index order (entry 0 is filter index 1).
const std::vector<ForeignKind>& ForeignKinds();

// 0 when the database was opened, -1 otherwise (cancelled, or an error the
// routine has reported). connect in: the kind asked ("" or nullptr: the
// operator chooses among all); out: the kind opened. A file name that is
// empty or names no file brings up the dialog.
int OpenForeignDb(dao::DatabasePtr& database, std::string* connect = nullptr,
                  const std::string& fileName = {}, bool exclusive = false);

} // namespace kora::lists
