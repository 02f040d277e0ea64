#pragma once
// The client of the outside catalogue server "QCLISVR.QSRV": connecting it
// for a moment's settings in NOVERUM.INI, reading fields, reporting errors.

#include "platform/vb/Variant.h"

#include <memory>
#include <string>

namespace kora::shell {

struct ServerSettings {
    std::string Registry;
    std::string User;
    // As stored by this system: enciphered.
    std::string Password;
    std::string Database;
};

// The catalogue server of the process, or nullptr.
std::shared_ptr<vb::Object>& CatalogueServerObject();

// NOVERUM.INI in the Windows folder.
std::string ServerSettingsFile();
ServerSettings ReadServerSettingsFile();
// Writes the four values and flushes the file.
void WriteServerSettingsFile(const ServerSettings& settings);

// Writes the settings into NOVERUM.INI (the password enciphered, never in
// clear), creates the server, opens its database with the section "QNAVO"
// and puts the previous values back at once, whatever happened. Raises
// 32001 with the server's error, or the creation's error; the object is
// released on failure. restoreFailed: set when the old values could not be
// put back (the caller warns).
std::shared_ptr<vb::Object> ConnectServer(const ServerSettings& settings,
                                          std::shared_ptr<vb::Object> existing,
                                          bool& restoreFailed);

// The server's field number of a tag of the legacy record layout; 0 none.
int ServerFieldOfTag(int tag);
// One field of the server's current record: 0 and "number TAB alias TAB value", else non-zero.
int GetServerField(const std::shared_ptr<vb::Object>& server, std::string& text, int fieldNumber);
// Raises 32001 with the server's last error.
[[noreturn]] void ServerError(const std::shared_ptr<vb::Object>& server);

} // namespace kora::shell
