#pragma once
// `DbScaricaLibri`: the table of newly inserted books dumped in layout 3.0,
// leaving out the books that the outside catalogue server already knows.
// Resumes from its checkpoint section "EXPORTLIBRI"; leaves 3 in the shared
// numeric result after a complete pass or a parameters-only call.
//
// The loans database side (record layer, loan parameters, holdings line and
// record composition) stands behind BooksDumpSource; the server behind the
// catalogue server seam, which takes its settings in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/CatalogueServer.h"
#include "maintenance/JobArgs.h"

namespace kora {

class BooksDumpSource {
public:
    virtual ~BooksDumpSource() = default;
    // "" when the database has no table of inserted books.
    virtual std::string BooksTable() = 0;
    virtual std::string Caption() = 0;
    // The server settings of the loan parameters (empty texts: not given).
    virtual CatalogueServerSettings LoanServerSettings() = 0;
    // The query field: the server's set and field; empty set: no field.
    virtual std::string QuerySet() = 0;
    virtual std::string QueryField() = 0;
    virtual std::string StopArticles() = 0;

    virtual std::int64_t RecordCount() = 0;
    virtual void MoveFirst() = 0;
    virtual bool SeekAtLeast(std::int32_t unk) = 0;
    virtual bool AtEnd() = 0;
    virtual void MoveNext() = 0;
    virtual std::int32_t Unk() = 0;
    // Loads the current book; its status text.
    virtual std::string LoadRecord() = 0;
    // The query field's occurrences in the server's form; nullopt when one
    // of them cannot be converted (the book is then not written).
    virtual std::optional<std::vector<std::string>> QueryValues() = 0;
    virtual void SetQueryValues(const std::vector<std::string>& values) = 0;
    // The book's holdings line ("" when it has none for this library).
    virtual bool HoldingsLine(const std::string& recordId, std::string& line) = 0;
    // The book composed into the record tag buffer.
    virtual bool BuildIsbd(const std::string& recordId) = 0;
};

void DbScaricaLibri(BooksDumpSource& source, JobArgs args = {});

} // namespace kora
