#pragma once
// "QCLISVR.QSRV": the outside catalogue server, our own object over an
// SQLite catalogue. Its settings are NOVERUM.INI in the Windows folder:
// [QREGISTRY] File names the registry file; [QNAVO] UserName, Password
// (enciphered, see CatalogueSecret.h; a clear one is accepted too) and
// Database. The registry file is an INI file of ours:
//     [DATABASES]  <database name>=<SQLite file, relative to the registry's folder>
//     [USERS]      <user name>=<salted password hash, see PasswordHash in CatalogueSecret.h>
// The SQLite catalogue holds FIELDS(NUM, ALIAS) and FIELDVALUES(REC, FIELD,
// VALUE): the fields of every record by number.
//
// Members: OpenDatabase(section) 0 or True (-1) on failure; CloseDatabase;
// Query(set, lines) the number found or -1; RecordCount; MoveFirst,
// MoveNext, MoveLast; EOF; FieldValue(TAG or Alias) "number TAB alias TAB
// value" of the current record ("" when it has none); LastError with
// Number, Description, Source.

#include "platform/com/Com.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace outside {

class CatalogueServer : public com::DispatchObject {
public:
    CatalogueServer();
    ~CatalogueServer() override;

    // Direct members, also reached by name.
    int OpenDatabase(const std::string& section);
    void CloseDatabase();
    int Query(const std::string& setName, const std::string& lines);
    int RecordCount() const { return static_cast<int>(m_found.size()); }
    void MoveFirst() { m_position = 0; }
    void MoveNext() {
        if (m_position < m_found.size()) ++m_position;
    }
    void MoveLast() { m_position = m_found.empty() ? 0 : m_found.size() - 1; }
    bool Eof() const { return m_position >= m_found.size(); }
    std::string FieldValue(const vb::Variant& tagOrAlias);
    int LastNumber() const { return m_number; }
    const std::string& LastDescription() const { return m_description; }

private:
    int Fail(int number, const std::string& description);
    void ClearError();
    int FieldNumber(const vb::Variant& tagOrAlias, std::string& alias);

    sqlite3* m_db = nullptr;
    std::vector<long long> m_found;
    std::size_t m_position = 0;
    int m_number = 0;
    std::string m_description;
    std::string m_source = "QCLISVR.QSRV";
};

} // namespace outside
