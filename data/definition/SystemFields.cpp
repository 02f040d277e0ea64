// System fields and logical circulation names.

#include "data/definition/SystemFields.h"

#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOpen.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

#include <map>

namespace kora {

// The given name is upper-cased but not trimmed: "idCreator" matches, " IDCREATOR" does not.
bool IsSystemField(const std::string& fieldName) {
    static const char* names[] = {"IDCREATOR", "DATECREATION", "IDLASTUPDATE", "DATELASTUPDATE",
                                  "UNIQUEKEY"};
    for (const char* n : names)
        if (vb::UCase(fieldName) == n) return true;
    return false;
}

// Covers the record-link columns and then falls through to the system fields, so each system field
// is reserved too, but "UNK" is reserved without being a system field.
bool IsReservedField(const std::string& fieldName) {
    static const char* names[] = {"UNK", "UNKLNK", "MAINUNK", "TABLELNK"};
    for (const char* n : names)
        if (vb::UCase(fieldName) == n) return true;
    return IsSystemField(fieldName);
}

namespace {

// Keys are compared exactly, with no upper-casing: "movim" finds nothing where "MOVIM" does. An
// unknown name gives an empty text, not an error.
std::string LookUp(const std::map<std::string, std::string>& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? std::string() : it->second;
}

} // namespace

// Works in two steps: the map gives the physical name, then the catalogue of the main database
// must hold it. "MOVIM" thus answers "Q_MOVIM" only while that table exists.
std::string Tables(const std::string& name) {
    static const std::map<std::string, std::string> map = {
        {"MOVIM", "Q_MOVIM"}, {"STORIA", "Q_STORIA"},   {"USERS", "Q_UTENTI"},
        {"COLL", "Q_SEGNAT"}, {"MSG", "Q_MESSAG"},      {"INV", "Q_CTRINV"},
        {"BIB", "Q_TABIB"},   {"TIP", "Q_TIPMOV"},      {"INVG", "NEWINVS"},
        {"BOOK", "Q_LIBRI"},  {"COUNTERS", "COUNTERS"}, {"LOANSSTAT", "TBLOANSTAT"}};
    ErrClear();
    try {
        std::string table = LookUp(map, name);
        if (table.empty()) return {};
        DbDefinition* main = FirstDbObj();
        // The order of the tests matters, as each one guards the pointer used by the next. Without
        // an open main database the answer is empty, the same as for an unknown name.
        if (!main || !main->WorkDb() || !main->WorkDb()->IsOpen()) return {};
        return main->WorkDb()->TableDefs().Find(table) ? table : std::string();
    } catch (...) {
        ErrSaveCurrent("Tables");
        ErrRaise();
    }
    return {};
}

// Unlike Tables, this asks no database, so a name that comes back is no proof that the index
// exists. Several keys share one index name ("UTECOD" and "BIBCOD" both give "CODICE"), so the map
// cannot be read backwards.
std::string Indexes(const std::string& name) {
    static const std::map<std::string, std::string> map = {
        {"MOVCOD", "CODICE UTENTE"}, {"MOVBID", "CODICE OPERA"}, {"MOVSEG", "SEGNATURA"},
        {"MOVDATA", "DATA"},         {"MOVINV", "INVENTARIO"},   {"MOVNUM", "NUMERO RICHIESTA"},
        {"UTECOD", "CODICE"},        {"UTENOME", "NOME"},        {"TABSEG", "SEGNATURA"},
        {"TABMES", "CODICE"},        {"TABINV", "INVENTARIO"},   {"TABINVCOL", "COLLOCAZIONE"},
        {"BIBCOD", "CODICE"},        {"TABTIP", "CODICE"},       {"LIBINV", "INVENTARIO"},
        {"LIBCOL", "SEGNATURA"},     {"GENINV", "INVENTARIO"},   {"COUNTERS", "CODBIB"}};
    ErrClear();
    try {
        return LookUp(map, name);
    } catch (...) {
        ErrSaveCurrent("Indexes");
        ErrRaise();
    }
    return {};
}

// A key has a meaning of its own here: "MOVCOD" gives the column "M_CODICE", whereas Indexes
// answers "CODICE UTENTE" for it. Like Indexes, it does not check that the column exists.
std::string Fields(const std::string& name) {
    static const std::map<std::string, std::string> map = {
        {"UTECOD", "U_CODICE"},      {"OLDCOD", "U_OLDCOD"},   {"MOVCOD", "M_CODICE"},
        {"MOVINV", "M_NINVENT"},     {"UTENOME", "U_NOME"},    {"FNOME", "U_FNOME"},
        {"COGNOME", "U_COGNOME"},    {"UTEAUTO", "U_AUTORIZ"}, {"UTEPASS", "U_PASS"},
        {"UTETESS", "U_TESSERA"},    {"UTEBIB", "U_BIBTES"},   {"UTEDAUT", "U_DATAUT"},
        {"UTEDINI", "U_DATINI"},     {"UTEDFIN", "U_DATSCA"},  {"UTEDSOS", "U_DATSOSP"},
        {"UTEATTE", "U_ATTENZIONE"}, {"UTENAS", "U_DATNAS"},   {"BIBNOME", "NOME"},
        {"ACQUISTATUS", "STATUS"},   {"ACQUIMAT", "MATERIA"},  {"ACQUICOMPE", "COMPETENZA"},
        {"ACQUIVOL", "FLAGVOLUMI"}};
    ErrClear();
    try {
        return LookUp(map, name);
    } catch (...) {
        ErrSaveCurrent("Fields");
        ErrRaise();
    }
    return {};
}

} // namespace kora
