/*
 * Converts between "ODBC;KEY=value;..." connect texts and ServerAddress for PostgreSQL servers.
 * Reading goes through Pairs, which splits the text into a map with upper-case keys;
 * IsServerConnect checks prefix and driver on that map, and ParseServerConnect calls it before it
 * fills and validates the address. Writing goes through Braced, so that what ServerConnectText
 * produces can be split by Pairs again. WithProtectedPassword walks the same syntax by itself,
 * because it edits the text in place. A change to the syntax therefore has to be made in Pairs,
 * Braced and WithProtectedPassword together.
 */
#include "platform/dao/ServerConnect.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/dao/sql/DaoError.h"
#include "platform/win/Secrets.h"

namespace dao::pg {

namespace {

// The cast to unsigned char matters: std::toupper is undefined for negative values, which accented
// letters give where char is signed.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Splits "KEY=value;KEY={va;lue};..." after the leading "ODBC;".
std::map<std::string, std::string> Pairs(std::string_view connect) {
    std::map<std::string, std::string> pairs;
    // Everything up to the first ";" is skipped unchecked, and a text without one gives an empty
    // map. In "ODBC;Server=db;PWD={a;b}" reading starts at 5, finds "=" at 11, stores SERVER as
    // "db" and goes on at 15, where PWD becomes "a;b".
    std::size_t at = connect.find(';');
    at = at == std::string_view::npos ? connect.size() : at + 1;
    while (at < connect.size()) {
        const auto equal = connect.find('=', at);
        const auto semi = connect.find(';', at);
        // No "=" before the next ";" means an entry without a value. A blank one, as left by ";;"
        // or a trailing ";", is passed over; any other text raises 3151.
        if (equal == std::string_view::npos || (semi != std::string_view::npos && semi < equal)) {
            if (!Trimmed(connect.substr(at, semi - at)).empty())
                Raise(3151, "Database",
                      "voce senza valore: " + Trimmed(connect.substr(at, semi - at)));
            at = semi == std::string_view::npos ? connect.size() : semi + 1;
            continue;
        }
        const std::string key = Upper(Trimmed(connect.substr(at, equal - at)));
        std::size_t valueAt = equal + 1;
        // Blanks are skipped first so that a brace after "= " is still recognised as opening the
        // value.
        while (valueAt < connect.size() && connect[valueAt] == ' ')
            ++valueAt;
        std::string value;
        if (valueAt < connect.size() && connect[valueAt] == '{') {
            const auto close = connect.find('}', valueAt);
            if (close == std::string_view::npos)
                Raise(3151, "Database", "parentesi graffa non chiusa dopo " + key);
            // Text in braces is kept as it stands, blanks and ";" included, while a bare value is
            // trimmed. The search for the next separator starts at the closing brace, so a ";"
            // inside does not end the entry.
            value = std::string(connect.substr(valueAt + 1, close - valueAt - 1));
            at = connect.find(';', close);
        } else {
            at = connect.find(';', valueAt);
            value = Trimmed(connect.substr(
                valueAt, at == std::string_view::npos ? std::string_view::npos : at - valueAt));
        }
        at = at == std::string_view::npos ? connect.size() : at + 1;
        // When a key is repeated, the last value wins.
        pairs[key] = value;
    }
    return pairs;
}

// Anything else counts as no, including the empty string that a missing key yields.
bool Yes(const std::string& value) {
    const std::string v = Upper(value);
    return v == "YES" || v == "SI" || v == "1" || v == "TRUE";
}

// A value as the text holds it: bare when it reads back so (no ";", no
// opening brace, no blank at either end), else in braces, which cannot
// hold a "}": such a value is refused rather than written to be misread.
std::string Braced(const std::string& value) {
    const bool bare = value.find(';') == std::string::npos &&
                      (value.empty() || (value.front() != '{' &&
                                         !std::isspace(static_cast<unsigned char>(value.front())) &&
                                         !std::isspace(static_cast<unsigned char>(value.back()))));
    if (bare) return value;
    // "a;b" becomes "{a;b}" and "a}b" stays bare, but "a;}b" needs braces and contains one, so it
    // raises 3151.
    if (value.find('}') != std::string::npos)
        Raise(3151, "Database",
              "valore che il testo di connessione non pu\xf2 contenere: " + value);
    return "{" + value + "}";
}

} // namespace

// Answers false for malformed text instead of raising, since errors from Pairs are caught here.
// Pairs has already removed braces, so "{PostgreSQL Unicode}" matches as well.
bool IsServerConnect(std::string_view connect) {
    if (connect.size() < 5 || Upper(connect.substr(0, 5)) != "ODBC;") return false;
    try {
        const auto pairs = Pairs(connect);
        const auto driver = pairs.find("DRIVER");
        if (driver == pairs.end()) return false;
        const std::string name = Upper(driver->second);
        return name == "POSTGRESQL" || name == "POSTGRESQL UNICODE" || name == "POSTGRESQL ANSI";
    } catch (const dao::Error&) {
        return false;
    }
}

ServerAddress ParseServerConnect(std::string_view connect) {
    if (!IsServerConnect(connect)) Raise(3151, "Database", "manca DRIVER=PostgreSQL");
    const auto pairs = Pairs(connect);
    // A missing key and an empty value both come back as an empty string, so the checks for
    // required entries below cover both cases.
    auto get = [&](const char* key) {
        const auto found = pairs.find(key);
        return found == pairs.end() ? std::string() : found->second;
    };
    ServerAddress address;
    address.host = get("SERVER");
    address.port = get("PORT");
    address.database = get("DATABASE");
    address.user = get("UID");
    address.schema = get("SCHEMA");
    address.trusted = Yes(get("TRUSTED"));
    address.sslMode = get("SSLMODE");
    const std::string pwd = get("PWD");
    // A password may be stored protected or plain; only the protected form is decoded, and failing
    // to decode it stops the parse.
    if (win::IsProtectedSecret(pwd)) {
        auto clear = win::RevealSecret(pwd);
        if (!clear)
            Raise(3151, "Database",
                  "la password cifrata non si legge con la chiave di questa postazione (" +
                      win::SecretKeyPath() + ")");
        address.password = *clear;
    } else {
        address.password = pwd;
    }
    if (address.host.empty()) Raise(3151, "Database", "manca SERVER");
    if (address.database.empty()) Raise(3151, "Database", "manca DATABASE");
    if (address.user.empty()) Raise(3151, "Database", "manca UID");
    // PORT is optional: an empty one passes the loop and stays empty in the address.
    for (char c : address.port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            Raise(3151, "Database", "PORT non valida: " + address.port);
    return address;
}

// Optional parts are left out when empty or false, which ParseServerConnect reads back as the same
// empty or false. Host "db", port "5432", database "shop" and user "ann" give
// "ODBC;DRIVER=PostgreSQL;SERVER=db;PORT=5432;DATABASE=shop;UID=ann".
std::string ServerConnectText(const ServerAddress& address) {
    std::string text = "ODBC;DRIVER=PostgreSQL;SERVER=" + Braced(address.host);
    if (!address.port.empty()) text += ";PORT=" + address.port;
    text += ";DATABASE=" + Braced(address.database) + ";UID=" + Braced(address.user);
    if (!address.password.empty()) text += ";PWD=" + Braced(win::ProtectSecret(address.password));
    if (!address.schema.empty()) text += ";SCHEMA=" + Braced(address.schema);
    if (address.trusted) text += ";TRUSTED=YES";
    if (!address.sslMode.empty()) text += ";SSLMODE=" + Braced(address.sslMode);
    return text;
}

// Gives a short form such as "ann@db:5432/shop", which leaves the password out.
std::string Describe(const ServerAddress& address) {
    std::string text = address.user + "@" + address.host;
    if (!address.port.empty()) text += ":" + address.port;
    return text + "/" + address.database;
}

// Replaces plain PWD values with their protected form and leaves the other characters, order and
// spacing untouched. Entries without a value are skipped here rather than raised as in Pairs.
std::string WithProtectedPassword(std::string_view connect) {
    std::string out(connect);
    std::size_t at = out.find(';');
    at = at == std::string::npos ? out.size() : at + 1;
    while (at < out.size()) {
        const auto equal = out.find('=', at);
        const auto semi = out.find(';', at);
        if (equal == std::string::npos || (semi != std::string::npos && semi < equal)) {
            at = semi == std::string::npos ? out.size() : semi + 1;
            continue;
        }
        const std::string key = Upper(Trimmed(std::string_view(out).substr(at, equal - at)));
        std::size_t valueAt = equal + 1;
        while (valueAt < out.size() && out[valueAt] == ' ')
            ++valueAt;
        std::size_t valueEnd;
        std::string value;
        if (valueAt < out.size() && out[valueAt] == '{') {
            const auto close = out.find('}', valueAt);
            if (close == std::string::npos) return out; // the open names the fault
            value = out.substr(valueAt + 1, close - valueAt - 1);
            valueEnd = close + 1;
        } else {
            // find returns npos, the largest size_t, when no ";" follows; std::min turns that into
            // the end of the text.
            valueEnd = std::min(out.find(';', valueAt), out.size());
            value = Trimmed(std::string_view(out).substr(valueAt, valueEnd - valueAt));
        }
        if (key == "PWD" && !value.empty() && !win::IsProtectedSecret(value)) {
            const std::string stored = Braced(win::ProtectSecret(value));
            out.replace(valueAt, valueEnd - valueAt, stored);
            // The replacement usually differs in length, so the end is recomputed; the search
            // below then starts after the new value and cannot stop at a ";" within it.
            valueEnd = valueAt + stored.size();
        }
        at = out.find(';', valueEnd);
        at = at == std::string::npos ? out.size() : at + 1;
    }
    return out;
}

} // namespace dao::pg
