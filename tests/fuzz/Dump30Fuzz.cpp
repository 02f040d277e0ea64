// Dump layout 3.0: records of 98 lines from a ".DAT", holdings lines of
// quoted values from a ".NRE", into the tag buffers and into work lists.
// Parts: the .DAT, the .NRE.

#include "FuzzSupport.h"
#include "common/ErrorConvention.h"
#include "maintenance/formats/Dump30.h"
#include "platform/vb/Err.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora;
    using namespace kora::fuzz;
    const std::vector<std::string> parts = Parts(Text(data, size), 2);
    for (bool toWorkList : {false, true}) {
        DumpLineReader dat = DumpLineReader::FromBytes(parts[0]);
        for (int record = 0; record < 16 && !dat.AtEnd(); ++record) {
            const std::int64_t before = dat.Offset();
            std::int16_t answer = -1;
            Quietly([&] {
                TagWorkList work;
                answer = toWorkList ? LoadDatWorkList(dat, work) : LoadDat(dat);
            });
            if (answer != 0 || dat.Offset() == before) break;
        }
        DumpLineReader nre = DumpLineReader::FromBytes(parts[1]);
        for (int line = 0; line < 32 && !nre.AtEnd(); ++line) {
            const std::int64_t before = nre.Offset();
            std::int16_t count = static_cast<std::int16_t>(line % 3 == 0 ? 0 : 4);
            Quietly([&] {
                TagWorkList work;
                (void)(toWorkList ? LoadNreWorkList(nre, count, work) : LoadNre(nre, count));
            });
            if (nre.Offset() == before) break;
        }
        ErrClear(true);
    }
    vb::Err().Clear();
    return 0;
}
