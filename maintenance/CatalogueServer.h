#pragma once
// The narrow seam to the outside catalogue server that the books dump asks
// about each book. The shell's server object stands behind it; the jobs
// hand the connection settings over in memory, so neither the user nor the
// password is ever written to a settings file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/Hook.h"
#include "platform/vb/Variant.h"

namespace kora {

struct CatalogueServerSettings {
    std::string RegistryFile;
    std::string UserName;
    std::string Password;
    std::string Database;
};

class CatalogueServer {
public:
    virtual ~CatalogueServer() = default;
    // False on failure, which the connection has already reported.
    virtual bool OpenDatabase(const CatalogueServerSettings& settings) = 0;
    // The server's set first, then the query lines; negative on failure.
    virtual std::int32_t Query(const std::string& set, const std::string& query) = 0;
    virtual std::int32_t RecordCount() = 0;
    virtual void CloseDatabase() = 0;
    // Shows the server's last error to the operator.
    virtual void ReportError() = 0;
    // The server object itself, for a list that pages its result; none by
    // default.
    virtual vb::ObjectRef Object() { return {}; }
};

// A new connection to the server: the program installs the shell's client
// of "QCLISVR.QSRV", a test its own. nullptr (the default): no server.
Hook<std::unique_ptr<CatalogueServer>()>& CatalogueServerHook();
std::unique_ptr<CatalogueServer> CreateCatalogueServer();

// One line of the server's query form: "OR", the field, "=" and the value,
// TAB-separated, ending with CR LF. TAB, CR and LF inside the field or the
// value are removed so that a record value can never add query lines.
std::string ServerQueryLine(const std::string& field, const std::string& value);

// Asks user, password (masked) and database, proposing the current values;
// false when an answer is empty or cancelled.
bool AskServerCredentials(CatalogueServerSettings& settings, const std::string& title);

} // namespace kora
