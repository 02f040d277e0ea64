#pragma once
// The archive lookup of the record editor's "Mer&ge" button: the record on
// screen sought by authors, title and year in the lookup archives (legacy
// archive sets, or the outside catalogue server), the operator's choice in
// the archive list read into the record tag buffer, then copied into the
// mask for review.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Hook.h"
#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"
#include "maintenance/CatalogueServer.h"
#include "maintenance/formats/ArchiveFile.h"
#include "platform/vb/Variant.h"

namespace kora {

// One lookup archive of the open database.
struct LookupArchive {
    std::string Caption;
    std::string Folder; // ends with a separator
    std::string Base;
    std::string Version; // "3.0" a legacy archive set, else the catalogue server
    std::string KeyTable;
    CatalogueServerSettings Server;
};

// One of the editor's `LookupFields` (authors, title, year, in this order);
// an empty Fieldname marks an entry the mask has no field for.
struct LookupField {
    std::string Fieldname;
    std::string FieldLabel;
    std::int16_t Index = 0;
    std::string Tag;
    std::string Value;
};

// What the archive list window (the list in its archive-verification mode)
// is given. The archive files are null for the catalogue server; the file
// numbers are the same files opened by number, for a window that reads
// through views of its own.
struct ArchiveListRequest {
    std::string Layout;  // "<tag>\t<width>" lines joined by CR LF
    std::string Header;  // " " and the labels fitted to their widths, "|"
    std::string Caption; // "VERIFICA SU: " and the archive's caption
    ArchiveFile* IndexI = nullptr;
    ArchiveFile* IndexL = nullptr;
    ArchiveFile* Dbi = nullptr;
    ArchiveFile* Dbr = nullptr;
    std::int16_t NumberI = 0, NumberL = 0, NumberDbi = 0, NumberDbr = 0;
    // The catalogue server whose current result is listed.
    vb::ObjectRef Server;
    std::string KeyTable;
    std::int32_t StartEntry = 0;
};
// Shows the list modally: 3 with the chosen archive record in chosen, 1
// "A&ssente" (not in this archive), 2 "Chi&udi". Without a list window the
// answer is 2.
Hook<int(const ArchiveListRequest& request, std::int32_t& chosen)>& ArchiveListHook();

struct ArchiveLookupResult {
    // -1 the lookup ran to a result, 0 it stopped early.
    std::int16_t Found = 0;
    // 3 when a record was chosen and read into the record tag buffer.
    int Result = 0;
    std::int32_t CapturingTid = 0;
    // The base name of the archive last tried: the provenance of a copy.
    std::string ArchiveName;
    std::string Error;
};

// The search keys and the list's columns of the lookup fields.
struct LookupKeys {
    std::string Authors, Title, Year; // fitted to 25, 40 and 4; "" without the field
    std::string Layout, Header, Display;
    bool HasYear = false;
};
LookupKeys BuildLookupKeys(const std::vector<LookupField>& fields);
// The catalogue server's query: one line per key, authors, title, year.
std::string ServerLookupQuery(const LookupKeys& keys);

// `ArchiveLookup`: the values are taken from mask. An archive that cannot
// be opened, a server error or a record that cannot be read is reported
// and ends the lookup with Found 0 and no record.
ArchiveLookupResult ArchiveLookup(MaskCollection& mask, std::vector<LookupField> fields,
                                  const std::vector<LookupArchive>& archives);

// The copy of the chosen record into the mask of the record on screen (no
// validation, over-long values asked about, `NoWrite` fields and the field
// tagged 96 kept). True when accepted; a rejection leaves the caller to show
// the record again from the database.
bool CopyArchiveRecord(MaskCollection& mask, const std::string& archiveName, bool acquisitions);

// `LoadCompareRecord`: record n of the comparison archive of a merge
// procedure (its ArchiveFile) into the record window's mask, only the
// procedure's Fields taken, the provenance the archive's name. 0 on
// success; -1 when the archive or the record cannot be read (the error is
// shown) or the operator rejected the copy.
std::int16_t LoadCompareRecord(MaskCollection& mask, const ProcParms& merge, std::int32_t n,
                               bool acquisitions);

} // namespace kora
