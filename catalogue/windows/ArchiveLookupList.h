#pragma once
// The lookup list's two sources: the key index pair of a legacy archive
// (each row one key) and the outside catalogue server's current result
// (each row author, title and year), and the window that opens the list.

#include "catalogue/lists/ArchiveLookup.h"
#include "catalogue/lists/ArchivePaging.h"
#include "exchange/import/ArchiveLookup.h"
#include "maintenance/formats/ArchiveFile.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace forms {
class Form;
}

namespace kora::lists {

// The key index ("_I": the count, a 2-byte field, then one 4-byte position
// per entry) and its key list ("_L": at each position a 2-byte length, the
// key in OEM, the posting count and the record numbers).
class KeyIndexEntries : public ArchiveEntries {
public:
    KeyIndexEntries(ArchiveFile& indexI, ArchiveFile& indexL)
        : m_indexI(indexI), m_indexL(indexL) {}
    std::int32_t Count() override;
    Read Row(std::int32_t entry, std::string& row) override;
    // The record the entry files first; 0 when it files none.
    std::int32_t RecordOf(std::int32_t entry);

private:
    // Stands the key list on the entry's key length; false past the index.
    bool SeekEntry(std::int32_t entry);
    ArchiveFile& m_indexI;
    ArchiveFile& m_indexL;
};

// The server's current result, one row per record.
class ServerEntries : public ArchiveEntries {
public:
    ServerEntries(vb::ObjectRef server, std::string columns)
        : m_server(std::move(server)), m_columns(std::move(columns)) {}
    std::int32_t Count() override;
    void Start(std::int32_t start) override { MoveTo(start); }
    Read Row(std::int32_t entry, std::string& row) override;
    void Next() override;
    // Puts the server's current record on entry.
    void MoveTo(std::int32_t entry);
    // The value of a server field (the third TAB item of its answer);
    // false when the server refused it.
    bool Field(int number, std::string& value);
    // The server's whole answer for a field.
    bool Answer(int number, std::string& answer);
    // Shows the server's last error.
    void ReportError();

private:
    vb::ObjectRef m_server;
    std::string m_columns;
    // The description of the last refusal, for a server without LastError.
    std::string m_lastError;
};

// Shows the lookup list modally over owner (none: centred on the screen).
ArchiveLookupAnswer ShowArchiveLookup(const ArchiveLookupRequest& request,
                                      forms::Form* owner = nullptr);
// The list's request for the record editor's archive lookup: the same
// files by number, the columns, the caption, the key table and the start.
ArchiveLookupRequest ListRequestOf(const ArchiveListRequest& lookup);
// Installs ShowArchiveLookup as the lookup's hook, over the active window,
// and the record editor's archive lookup on it.
void InstallArchiveLookup();

} // namespace kora::lists
