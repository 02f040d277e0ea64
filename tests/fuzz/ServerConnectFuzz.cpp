// Server connect texts as the database list holds them: read, written back
// and read again; what was read must come back the same.

#include "FuzzSupport.h"
#include "platform/dao/ServerConnect.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    static const bool ready = [] {
        // The enciphered passwords' key lives in a Windows folder of the run.
        setenv("KORA62_WINDIR", ScratchFolder().c_str(), 1);
        return true;
    }();
    (void)ready;
    const std::string text(Text(data, size));
    if (!dao::pg::IsServerConnect(text)) return 0;
    dao::pg::ServerAddress address;
    try {
        address = dao::pg::ParseServerConnect(text);
    } catch (...) {
        return 0;
    }
    (void)dao::pg::Describe(address);
    dao::pg::ServerAddress again;
    try {
        again = dao::pg::ParseServerConnect(dao::pg::ServerConnectText(address));
    } catch (...) {
        // A value the text itself cannot hold (a "}" inside braces) may be
        // refused, never misread.
        return 0;
    }
    if (again.host != address.host || again.port != address.port ||
        again.database != address.database || again.user != address.user ||
        again.password != address.password || again.schema != address.schema ||
        again.trusted != address.trusted || again.sslMode != address.sslMode)
        __builtin_trap();
    return 0;
}
