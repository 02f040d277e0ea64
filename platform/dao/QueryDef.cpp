/*
 * Keeps a query as Jet SQL text and translates it whenever its columns, parameters, type or rows
 * are wanted. SetSQL keeps the parts in step: it tries the new text, stores it, drops the column
 * list and rebuilds the parameters. OpenRecordset and Execute translate again, collect the
 * parameter values in the order the translation names them, and hand both to the recordset or the
 * database. The database is held weakly, and Db() turns a lost one into error 3420.
 */
#include "platform/dao/QueryDef.h"

#include <sqlite3.h>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/vb/Ansi.h"

namespace dao {

QueryDef::QueryDef(std::string name, std::weak_ptr<Database> database)
    : m_name(std::move(name)), m_database(std::move(database)) {
    std::weak_ptr<Database> db = m_database;
    // The callbacks hold a bare pointer because they live inside this object, where a shared one
    // would keep it alive for good. They may run only while the QueryDef exists.
    QueryDef* self = this;
    // The home starts unattached, so user properties wait in memory until Attach is called.
    auto home = std::make_shared<PropertyHome>();
    home->kind = PropertyOwner::Query;
    m_properties.Bind(
        [self]() {
            std::vector<PropertyPtr> list;
            list.push_back(
                Property::BuiltIn("Name", dbText, [self] { return vb::Variant(self->Name()); }));
            // Of the three built-ins only SQL has a setter. It goes through SetSQL and so gets the
            // same checks; writing Name or Type this way raises 3027.
            list.push_back(Property::BuiltIn(
                "SQL", dbMemo, [self] { return vb::Variant(self->SQL()); },
                [self](const vb::Variant& v) { self->SetSQL(v.ToString()); }));
            list.push_back(Property::BuiltIn("Type", dbInteger, [self] {
                return vb::Variant(static_cast<std::int16_t>(self->Type()));
            }));
            return list;
        },
        home);
    m_fields.SetLoader([self](std::vector<FieldPtr>& list) {
        auto database = self->Db();
        sql::Translation translation = sql::Translate(self->m_sql, *database);
        // Statements that give no rows leave the list empty.
        if (translation.kind != sql::StatementKind::Select) return;
        // The statement is prepared but not stepped: names and origins are known from then on, so
        // no row is read and no parameter needs a value.
        auto st = database->Conn().Prepare(translation.sql);
        int count = sqlite3_column_count(st.Handle());
        for (int i = 0; i < count; ++i) {
            FieldInfo info;
            info.name = i < static_cast<int>(translation.columns.size())
                            ? translation.columns[static_cast<std::size_t>(i)]
                            : vb::Utf8ToAnsi(sqlite3_column_name(st.Handle(), i));
            const char* table = sqlite3_column_table_name(st.Handle(), i);
            const char* origin = sqlite3_column_origin_name(st.Handle(), i);
            // SQLite gives no table or origin for a computed column. For a plain one the table's
            // definition supplies type and size, while the query's own name is kept: Price AS P
            // has the type of Price and the name P.
            if (table && origin)
                if (const TableInfo* t = database->Definitions().FindTable(vb::Utf8ToAnsi(table)))
                    if (const FieldInfo* f = t->FindField(vb::Utf8ToAnsi(origin))) {
                        std::string keep = info.name;
                        info = *f;
                        info.name = keep;
                    }
            // A computed column has the type the translator knows of it.
            const std::size_t at = static_cast<std::size_t>(i);
            // A type of 0 means the translator does not know it, and the FieldInfo defaults stay.
            if (!(table && origin) && at < translation.columnTypes.size() &&
                translation.columnTypes[at] != 0) {
                info.type = translation.columnTypes[at];
                info.size = DefaultFieldSize(info.type);
            }
            auto field = std::make_shared<Field>(info);
            field->m_ordinal = i;
            list.push_back(field);
        }
    });
}

// Callers can use the result without a test, since a lost or closed database raises here.
DatabasePtr QueryDef::Db() const {
    auto database = m_database.lock();
    if (!database) Raise(3420, "QueryDef", m_name);
    database->CheckOpen();
    return database;
}

void QueryDef::SetName(const std::string& name) {
    if (m_stored) {
        auto database = Db();
        database->CheckWritable();
        // The stored query is renamed before m_name, so a failure leaves the object under its old
        // name. Then the property home gets the new owner, and the database's query list is
        // dropped because it was loaded under the old name.
        database->Definitions().RenameQuery(database->Conn(), m_name, name);
        m_name = name;
        m_properties.Attach(PropertyOwner::Query, database, m_name);
        database->QueryDefs().Invalidate();
        return;
    }
    m_name = name;
}

void QueryDef::SetSQL(const std::string& sqlText) {
    auto database = Db();
    // The text must translate before it replaces the stored one.
    sql::Translate(sqlText, *database);
    // Storing comes before the change in memory, so a read-only database leaves m_sql alone. A
    // query not stored changes only in memory.
    if (m_stored) {
        database->CheckWritable();
        database->Definitions().SaveQuery(database->Conn(), m_name, sqlText);
    }
    m_sql = sqlText;
    m_fields.Invalidate();
    RefreshParameters();
}

// Builds the parameters from the current text. One whose name was there before keeps its value but
// takes the type the new text declares; names no longer used are dropped.
void QueryDef::RefreshParameters() {
    auto database = Db();
    sql::Translation translation = sql::Translate(m_sql, *database);
    std::vector<ParameterPtr> kept;
    for (const auto& p : translation.parameters) {
        auto parameter = std::make_shared<Parameter>(p.name, p.type);
        if (auto old = m_parameters.Find(p.name)) parameter->SetValue(old->Value());
        kept.push_back(parameter);
    }
    m_parameters.Items() = kept;
}

// Reading the type does not fail on bad text: an empty query, a lost database or a text that does
// not translate all answer dbQSelect.
int QueryDef::Type() const {
    auto database = m_database.lock();
    if (!database || m_sql.empty()) return dbQSelect;
    try {
        switch (sql::Translate(m_sql, *database).kind) {
        case sql::StatementKind::Select:
            return dbQSelect;
        case sql::StatementKind::Insert:
            return dbQAppend;
        case sql::StatementKind::Update:
            return dbQUpdate;
        case sql::StatementKind::Delete:
            return dbQDelete;
        case sql::StatementKind::SelectInto:
            return dbQMakeTable;
        case sql::StatementKind::Ddl:
            return dbQDDL;
        }
    } catch (const vb::Error&) {
    }
    return dbQSelect;
}

// Returns values in the order of the names given. Unset parameters are counted first and raised
// together: of three names with two unset, 3061 carries "2". Only Empty counts as unset, so an
// explicit Null is passed on. The Null pushed for a missing one is not returned, because the raise
// follows.
std::vector<vb::Variant> QueryDef::ParameterValues(const std::vector<std::string>& names) const {
    std::vector<vb::Variant> values;
    int missing = 0;
    for (const auto& name : names) {
        auto parameter = m_parameters.Find(name);
        if (!parameter || parameter->Value().IsEmpty()) {
            ++missing;
            values.push_back(vb::Variant::Null());
            continue;
        }
        vb::Variant value = parameter->Value();
        // A declared date parameter given as text travels as the OLE number.
        if (parameter->Type() == dbDate && value.IsString())
            value = vb::Variant(vb::Date{value.ToDate()});
        values.push_back(value);
    }
    if (missing) Raise(3061, "QueryDef", std::to_string(missing));
    return values;
}

RecordsetPtr QueryDef::OpenRecordset(int type, int options) {
    auto database = Db();
    RecordsetSource source;
    // A temporary query has no name, so its text stands in for one.
    source.name = m_name.empty() ? m_sql : m_name;
    source.translation = sql::Translate(m_sql, *database);
    source.fromTranslation = true;
    std::vector<std::string> names;
    for (const auto& p : source.translation.parameters)
        names.push_back(p.name);
    source.parameters = ParameterValues(names);
    // Type 0 means the default here, a dynaset.
    auto recordset =
        Recordset::Open(database, std::move(source), type ? type : dbOpenDynaset, options);
    return recordset;
}

void QueryDef::Execute(int options) {
    auto database = Db();
    sql::Translation translation = sql::Translate(m_sql, *database);
    std::vector<std::string> names;
    for (const auto& p : translation.parameters)
        names.push_back(p.name);
    // The count changes only when the action succeeds; after a raise it still holds the earlier
    // one.
    m_recordsAffected = database->RunAction(translation, ParameterValues(names), options);
}

// The property stays loose until it is passed to Append of Properties().
PropertyPtr QueryDef::CreateProperty(const std::string& name, int type, const vb::Variant& value) {
    return std::make_shared<Property>(name, type, value);
}

} // namespace dao
