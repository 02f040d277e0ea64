// Legacy archive sets: the record directory and records, the holdings
// through index pair 996, and the sorted-key search, on the files of one
// case held in memory. Parts: .DBI, .DBR, _I.996, _L.996, .DBG, .FLR.

#include "FuzzSupport.h"
#include "common/ErrorConvention.h"
#include "maintenance/formats/ArchiveFile.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "platform/vb/Err.h"
#include "printing/RecordTagBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora;
    using namespace kora::fuzz;
    const std::vector<std::string> parts = Parts(Text(data, size), 6);
    ArchiveFile dbi = ArchiveFile::FromBytes(parts[0]);
    ArchiveFile dbr = ArchiveFile::FromBytes(parts[1]);
    ArchiveFile i996 = ArchiveFile::FromBytes(parts[2]);
    ArchiveFile l996 = ArchiveFile::FromBytes(parts[3]);
    ArchiveFile dbg = ArchiveFile::FromBytes(parts[4]);
    std::string keyTable = parts[5];
    keyTable.resize(256, ' ');

    // Each directory entry is four bytes; a few records are enough.
    const std::int32_t records =
        static_cast<std::int32_t>(std::min<std::int64_t>(dbi.Size() / 4, 16));
    for (std::int32_t recordNo = 0; recordNo <= records + 1; ++recordNo) {
        std::string recordId;
        Quietly([&] {
            if (LoadDbr(dbi, dbr, recordNo) != 0) return;
            recordId = GetTagText(1);
            (void)DbrHasFather();
            (void)DbrFather();
            const std::int16_t children = DbrChildCount();
            for (std::int16_t c = 0; c <= std::min<std::int16_t>(children, 4); ++c)
                (void)DbrChildLink(c);
        });
        Quietly([&] {
            TagWorkList work;
            (void)LoadDbrWorkList(dbi, dbr, recordNo, work);
        });
        Quietly([&] {
            std::int32_t count = 0;
            if (LoadDbg(i996, l996, dbg, keyTable, recordId, count) != 0) return;
            for (std::int32_t n = count; n > 0 && count - n < 8; --n) {
                TagWorkList work;
                if (LoadDbgWorkList(i996, l996, dbg, keyTable, recordId, n, work) != 0) break;
            }
        });
        Quietly([&] { (void)IndexSeek(recordId, i996, l996, keyTable, 0); });
        ErrClear(true);
    }
    vb::Err().Clear();
    return 0;
}
