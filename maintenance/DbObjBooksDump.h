#pragma once
// The dump of newly inserted books over a database opened through the
// record layer: its table of inserted books in the order of the index
// "PRIMARY", holdings lines and records composed by printing's record text
// services.
//
// The loan parameters are not stored yet, so no catalogue server is asked
// unless the caller gives its settings and query field; without them every
// book with a holdings line of this library is written.

#include <memory>
#include <string>

#include "data/access/DbObj.h"
#include "maintenance/BooksDump.h"
#include "printing/RecordLayerPrinting.h"

namespace kora {

struct BooksDumpServer {
    CatalogueServerSettings Settings;
    std::string QuerySet;
    std::string QueryField;
};

class DbObjBooksDump : public BooksDumpSource {
public:
    DbObjBooksDump(DbObj& db, BooksDumpServer server = {},
                   const std::string& formId = "EXPORTLIBRI");
    ~DbObjBooksDump() override;

    // The books' mask: their holdings tags are its fields' QPTag.
    MaskCollection& Fields() { return *m_fields; }

    std::string BooksTable() override { return m_table; }
    std::string Caption() override { return m_table; }
    CatalogueServerSettings LoanServerSettings() override { return m_server.Settings; }
    std::string QuerySet() override { return m_server.QuerySet; }
    std::string QueryField() override { return m_server.QueryField; }
    std::string StopArticles() override { return {}; }

    std::int64_t RecordCount() override;
    void MoveFirst() override;
    bool SeekAtLeast(std::int32_t unk) override;
    bool AtEnd() override;
    void MoveNext() override;
    std::int32_t Unk() override;
    std::string LoadRecord() override;
    std::optional<std::vector<std::string>> QueryValues() override;
    void SetQueryValues(const std::vector<std::string>& values) override;
    bool HoldingsLine(const std::string& recordId, std::string& line) override;
    bool BuildIsbd(const std::string& recordId) override;

private:
    MaskField* QueryFieldOfMask();

    DbObj& m_db;
    RecordLayerPrinting m_printing;
    BooksDumpServer m_server;
    std::string m_table;
    std::string m_set;
    std::shared_ptr<MaskCollection> m_fields;
    // A move beyond the last record stays on it: the end is what the moves report.
    bool m_atEnd = true;
};

} // namespace kora
