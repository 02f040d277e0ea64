#pragma once
// What the record editor's archive lookup hands the lookup list and gets
// back. The list is a window; the lookup reaches it through the hook that
// the list windows install.

#include "common/Hook.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace kora::lists {

struct ArchiveLookupRequest {
    // Open file numbers (File_Open) of the archive's key index pair ("_I"
    // and "_L"), record directory (".DBI") and records (".DBR"). A key
    // index of 0: the list pages the catalogue server's current result.
    std::int16_t IH = 0;
    std::int16_t LH = 0;
    std::int16_t DBI = 0;
    std::int16_t DBR = 0;
    // The entry the lookup found (IndexSeek); below 1 counts as 1.
    std::int32_t StartTid = 1;
    // The archive's key translation table, for the find.
    std::string QDbRule;
    // Server columns: CR LF lines of a tag number, TAB and the width.
    std::string qFlds;
    std::string ListHeader;
    // "VERIFICA SU: " and the archive's name.
    std::string Caption;
    // The catalogue server ("QCLISVR.QSRV") whose current result is listed.
    vb::ObjectRef Server;
};

struct ArchiveLookupAnswer {
    // The shared result code: 3 captured, 1 absent, 2 closed.
    std::int16_t Code = 2;
    // Captured: the archive record number to load (the record the chosen
    // index entry files), or the server result's entry, on which the
    // server's current record then stands.
    std::int32_t CapturingTid = 0;
};

// Shows the lookup list modally; the list windows install it.
Hook<ArchiveLookupAnswer(const ArchiveLookupRequest&)>& ArchiveLookupHook();

} // namespace kora::lists
