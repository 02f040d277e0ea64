/*
 * Finds the table behind a column name and rewrites the name to the spelling the recordset knows,
 * trying it as given, then without its prefix, then prefixed with Name.
 */
#include "data/definition/RecsDefinition.h"

#include "platform/dao/Dao.h"

namespace kora {

std::optional<ColumnSource> RecsDefinition::Columns() const {
    if (!Rs) return std::nullopt;
    return ColumnSource::FromRecordset(*Rs);
}

std::string RecsDefinition::GetFieldName(std::string& f) const {
    std::string bare;
    for (char c : f)
        if (c != '[' && c != ']') bare += c;
    f = bare;
    const std::optional<ColumnSource> columns = Columns();
    if (!columns) return Name;
    if (columns->Find(f)) {
        if (Rs) {
            const dao::FieldPtr field = Rs->Fields().Find(f);
            // A computed column has no source table, so the prefix or Name decides.
            if (field && !field->SourceTable().empty()) return field->SourceTable();
        }
        const std::size_t dot = f.find('.');
        return dot == std::string::npos ? Name : f.substr(0, dot);
    }
    const std::size_t dot = f.find('.');
    if (dot != std::string::npos && columns->Find(f.substr(dot + 1))) {
        const std::string table = f.substr(0, dot);
        f = f.substr(dot + 1);
        return table;
    }
    if (dot == std::string::npos && columns->Find(Name + "." + f)) {
        f = Name + "." + f;
        return Name;
    }
    // An unknown column is no error: f has only lost its brackets.
    return Name;
}

} // namespace kora
