#pragma once
// The connect text of a catalogue on a PostgreSQL server, as the database
// list holds it:
//   ODBC;DRIVER=PostgreSQL;SERVER=host;PORT=5432;DATABASE=kora;UID=user;PWD=secret;SCHEMA=name
// Keys are case-blind; a value may be braced ({a;b}) to hold ';'. SERVER may
// be a folder (a local socket). PWD is stored enciphered with the station's
// key (win::ProtectSecret); a clear one is accepted too. A server that asks
// no password is refused unless the text says TRUSTED=YES. SSLMODE goes to
// libpq as it is (verify-full for a server whose certificate is checked).

#include <string>
#include <string_view>

namespace dao::pg {

struct ServerAddress {
    std::string host;     // name, address or socket folder (UTF-8)
    std::string port;     // empty: the server's default
    std::string database; // the server's database
    std::string user;
    std::string password; // clear, after deciphering
    std::string schema;   // the catalogue's schema; empty: the caller's choice
    bool trusted = false; // a server that asks no password is accepted
    std::string sslMode;  // libpq's sslmode; empty: libpq's default
};

// True for "ODBC;" texts naming the PostgreSQL driver.
bool IsServerConnect(std::string_view connect);

// Reads the text; 3151 naming what is missing or wrong (never the password).
ServerAddress ParseServerConnect(std::string_view connect);

// The text for an address, the password enciphered: what the database list stores.
std::string ServerConnectText(const ServerAddress& address);

// The same text with a password typed in clear enciphered in its place, every
// other key as it was written; a text without one comes back unchanged.
std::string WithProtectedPassword(std::string_view connect);

// The address for messages: user@host:port/database, no password.
std::string Describe(const ServerAddress& address);

} // namespace dao::pg
