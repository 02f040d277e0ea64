/*
 * Supplies set ids, column descriptions and temporary file attachments for opening recordsets.
 * TypeFromDeclared and TableColumns only compute from their arguments, while AttachedFiles changes
 * the connection: its constructor attaches files in list order, and its destructor detaches them.
 */
#include "platform/dao/RecordsetOpening.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>

#include "platform/dao/Connection.h"
#include "platform/dao/sql/DaoError.h"

namespace dao {

namespace {
std::atomic<std::uint64_t> g_setIds{0x5e7000};
} // namespace

std::uint64_t NewSetId() {
    return ++g_setIds;
}

int TypeFromDeclared(const char* declared) {
    if (!declared) return 0;
    std::string d = declared;
    for (auto& c : d)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first match wins: "varchar(20)" becomes "VARCHAR(20)", has no INT, and gives dbText
    // through CHAR.
    if (d.find("INT") != std::string::npos) return dbLong;
    if (d.find("TEXT") != std::string::npos || d.find("CHAR") != std::string::npos) return dbText;
    if (d.find("DATE") != std::string::npos) return dbDate;
    if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
        d.find("DOUB") != std::string::npos)
        return dbDouble;
    return 0;
}

std::vector<RecordsetColumn> TableColumns(const TableInfo& table) {
    std::vector<RecordsetColumn> columns;
    for (const auto& f : table.fields) {
        RecordsetColumn column;
        column.info = f;
        column.sourceTable = table.name;
        column.sourceField = f.name;
        column.sqlName = f.name;
        // A counter is not updatable, so AddNew buffers Null for it and Validate skips it.
        column.updatable = !f.AutoIncrement();
        columns.push_back(column);
    }
    return columns;
}

// Both arguments are held by reference and must outlive this object.
AttachedFiles::AttachedFiles(Connection& connection,
                             const std::vector<sql::Attachment>& attachments)
    : m_connection(connection), m_attachments(attachments) {
    try {
        for (const auto& attachment : m_attachments) {
            if (!attachment.connect.empty()) Raise(3170, "Database", attachment.connect);
            m_connection.Attach(attachment.path, attachment.schema);
            // Counted only once Attach returns: if the third throws, m_attached is 2 and just the
            // first two are detached.
            ++m_attached;
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the cleanup happens here.
        DetachAll();
        throw;
    }
}

AttachedFiles::~AttachedFiles() {
    DetachAll();
}

void AttachedFiles::DetachAll() {
    for (std::size_t i = 0; i < m_attached; ++i)
        sqlite3_exec(m_connection.Handle(),
                     ("DETACH DATABASE " + Quote(m_attachments[i].schema)).c_str(), nullptr,
                     nullptr, nullptr);
    // With the count at zero, a repeated call does nothing.
    m_attached = 0;
}

} // namespace dao
