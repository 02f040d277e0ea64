#pragma once
// What the openers of table sets, dynasets and snapshots share (internal to
// the layer): set ids, columns of a table, types SQLite declares, and the
// files an IN 'file' source attaches while its rows are read.

#include <cstdint>
#include <vector>

#include "platform/dao/Recordset.h"
#include "platform/dao/sql/JetSql.h"

namespace dao {

class Connection;

// A new id for a set's bookmarks, unique in the process.
std::uint64_t NewSetId();

// The DAO type of an SQLite declared type (0 when none says).
int TypeFromDeclared(const char* declared);

// Every field of a local table as a column of a set.
std::vector<RecordsetColumn> TableColumns(const TableInfo& table);

// Attaches the files of a translation for as long as it lives.
class AttachedFiles {
public:
    AttachedFiles(Connection& connection, const std::vector<sql::Attachment>& attachments);
    ~AttachedFiles();
    AttachedFiles(const AttachedFiles&) = delete;
    AttachedFiles& operator=(const AttachedFiles&) = delete;

private:
    void DetachAll();

    Connection& m_connection;
    const std::vector<sql::Attachment>& m_attachments;
    std::size_t m_attached = 0;
};

} // namespace dao
