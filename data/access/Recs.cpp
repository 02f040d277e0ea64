// Recs: one named set of DbObj.

#include "data/access/Recs.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/Owners.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

// The ID ends the names of this set's temporary queries and is the key AssignLFIELDS passes to
// GetDb, so it has to differ between sets.
Recs::Recs() {
    ID = static_cast<std::int32_t>(UniqueTick());
}

// Releases what the set holds in a fixed order: the shared reference first, then field lists,
// lookup tables and temporary queries, and the main recordset after them. Father must stay valid
// until the queries are gone, because they are deleted through its database.
Recs::~Recs() {
    ErrLockGuard quiet;
    // Each step gets its own try, so one failure does not skip the rest, and no exception leaves
    // the destructor, which would end the program.
    auto ignore = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    ignore([&] {
        if (Rs && SharedRs() == Rs) SharedRs().reset();
    });
    ignore([&] { LFIELDS.reset(); });
    ignore([&] { LTABLES.reset(); });
    ignore([&] { MFIELDS.reset(); });
    ignore([&] {
        for (const StringsRef& lookup : m_lookupTables)
            if (lookup) CloseRs(lookup->Rs);
        ClearCollection(m_lookupTables);
    });
    ignore([&] {
        if (Father && Father->WorkDb())
            for (const StringsRef& query : m_tempQueries)
                try {
                    Father->WorkDb()->QueryDefs().Delete(query->Name);
                } catch (...) {
                }
        ClearCollection(m_tempQueries);
    });
    ignore([&] { MTAGS.reset(); });
    ignore([&] { MPTAGS.reset(); });
    ignore([&] {
        if (Rs) {
            WriteLog("CLOSERECORDSET " + Rs->Name());
            CloseRs(Rs);
        }
    });
    WorkingSet.reset();
    ignore([&] { CloseRs(TempSet); });
    Father = nullptr;
    ignore([&] { dao::engine().Idle(1); });
    vb::Err().Clear();
}

// Takes over a recordset and, for a table-type one, reads the selectable indexes from the "/I="
// switch. "PRIMARY,Numero", a tab and "TITOLO" give index PRIMARY shown as Numero and index TITOLO
// shown under its own name.
void Recs::RecordSet(const dao::RecordsetPtr& rs) {
    Rs = rs;
    m_indexes.assign(2, std::string());
    m_indexNames.assign(2, std::string());
    if (!rs || rs->Type() != dao::dbOpenTable || !Father) return;
    const std::string general = Father->TbGeneral({}, {}, SetName).Text;
    const std::string list = GetSwitch(general, "/I=").Text;
    if (list.empty()) return;
    std::int16_t i = 0;
    for (const std::string& entry : vb::Split(list, "\t")) {
        if (entry.empty()) break;
        const std::size_t comma = entry.find(',');
        // Has to come before IndexNames: it sets the shown name to the index name as a default,
        // and IndexNames ignores a slot whose index is empty.
        Indexes(i, entry.substr(0, comma));
        if (comma != std::string::npos) IndexNames(i, entry.substr(comma + 1));
        ++i;
    }
}

// Out of range gives an empty name instead of an error, so a caller can count up until it meets
// one.
std::string Recs::Indexes(std::int16_t index) const {
    if (index < 0 || index >= static_cast<int>(m_indexes.size())) return {};
    return m_indexes[static_cast<std::size_t>(index)];
}

std::string Recs::IndexNames(std::int16_t index) const {
    if (index < 0 || index >= static_cast<int>(m_indexNames.size())) return {};
    return m_indexNames[static_cast<std::size_t>(index)];
}

void Recs::Indexes(std::int16_t index, const std::string& value) {
    if (index < 0) vb::Raise(9, "Recs");
    // One entry past the last keeps the list ending at an empty name.
    m_indexes.resize(static_cast<std::size_t>(index) + 2);
    m_indexNames.resize(static_cast<std::size_t>(index) + 2);
    m_indexes[static_cast<std::size_t>(index)] = value;
    m_indexNames[static_cast<std::size_t>(index)] = value;
}

void Recs::IndexNames(std::int16_t index, const std::string& value) {
    if (Indexes(index).empty()) return;
    m_indexNames.resize(static_cast<std::size_t>(index) + 2);
    m_indexNames[static_cast<std::size_t>(index)] = value;
}

// Gives the numbered temporary queries names of their own for this set and makes origine read the
// last of them. For ID 7, the query ending in "_1" is recreated ending in "_1_7", which frees the
// plain name for the next set.
void Recs::SetMyQueryDef(std::string& origine) {
    ClearCollection(m_tempQueries);
    if (!Father || !Father->WorkDb()) return;
    const dao::DatabasePtr& db = Father->WorkDb();
    struct Old {
        std::string name;
        std::string sql;
    };
    std::vector<Old> chain;
    // Numbers run from 1 without gaps; the first missing one ends the chain.
    for (int n = 1;; ++n) {
        const std::string name = "MYQUERYDEF" + Father->MyID() + "_" + std::to_string(n);
        dao::QueryDefPtr q = db->QueryDefs().Find(name);
        if (!q) break;
        chain.push_back({name, q->SQL()});
        db->QueryDefs().Delete(name);
    }
    std::string previousOld;
    std::string previousNew;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::string newName = chain[i].name + "_" + std::to_string(ID);
        std::string sql = chain[i].sql;
        // Each query is taken to read the one before it, so only that name is replaced. The first
        // has no predecessor and keeps its text.
        if (i > 0) sql = vb::Replace(sql, previousOld, previousNew, 1, -1, 0);
        db->CreateQueryDef(newName, sql);
        Collection_Add(m_tempQueries, MakeStrings(newName, sql), newName);
        previousOld = chain[i].name;
        previousNew = newName;
    }
    if (chain.empty()) return;
    origine = vb::Replace(origine, previousOld, previousNew, 1, -1, 0);
    // The set opens in its form's own connection to the file, which keeps the
    // definitions it read when the form started: reading the refreshed
    // collection makes it see the renamed chain.
    std::shared_ptr<Owners> area = Father->FormArea(FormId);
    if (area && area->MyDb && area->MyDb != db) {
        area->MyDb->QueryDefs().Refresh();
        area->MyDb->QueryDefs().Find(previousNew);
    }
}

// Installs the list columns, opens one lookup table for each table they name, and builds the
// header line and total width. Lookups of the previous list are closed first.
void Recs::AssignLFIELDS(std::shared_ptr<ListCollection> list) {
    LFIELDS = std::move(list);
    if (!Father) return;
    // The database is handed over through SharedDb, which is why it is copied right away and the
    // shared reference is released at the end.
    Father->GetDb(std::to_string(ID));
    dao::DatabasePtr db = SharedDb();
    for (const StringsRef& lookup : m_lookupTables)
        if (lookup) CloseRs(lookup->Rs);
    ClearCollection(m_lookupTables);
    std::string header;
    int width = 0;
    for (const ListFieldRef& column : *LFIELDS) {
        // Columns naming the same table share one recordset, positioned on the index of the first
        // such column.
        if (!column->Table.empty() && !m_lookupTables.Contains(column->Table) && db) {
            StringsRef lookup = MakeStrings(column->Table, column->TableIndex);
            lookup->Rs = Open_Recordset(db, column->Table, dao::dbOpenTable, true);
            if (!column->TableIndex.empty()) lookup->Rs->SetIndex(column->TableIndex);
            Collection_Add(m_lookupTables, lookup, column->Table);
        }
        std::string label = column->FieldLabel;
        // A label is padded to the column's length but not cut: "Autore" with length 10 gets four
        // blanks, while with length 4 it stays whole.
        const std::size_t len =
            std::max<std::size_t>(label.size(), column->FieldLen > 0 ? column->FieldLen : 0);
        label.resize(len, ' ');
        header += label + "|";
        width += column->FieldLen + 1;
    }
    if (!header.empty()) {
        header.pop_back();
        header = " " + header;
    }
    ListSize = static_cast<std::int16_t>(width);
    ListHeader = header;
    SharedDb().reset();
}

// Gives the text to show for a list column: the value itself or, if the column has a lookup table,
// the TableField of the row found with it. Where the lookup cannot be made or finds nothing, the
// raw value comes back, so a code without a match stays visible.
vb::Variant Recs::LFieldValue(std::int16_t index, const std::optional<vb::Variant>& value) {
    ListField& column = *LFIELDS->Item(vb::Variant(static_cast<std::int32_t>(index)));
    vb::Variant v = value ? *value : RsFieldValue(Rs, column.Fieldname());
    if (column.Table.empty()) return v;
    const StringsRef* lookup = m_lookupTables.Find(column.Table);
    if (!lookup || !(*lookup)->Rs || !Rs) return v;
    dao::RecordsetPtr& l = (*lookup)->Rs;
    if (RsIsEmpty(Rs) || RsIsEmpty(l)) return v;
    if (l->Index().empty()) return v;
    l->Seek("=", {v});
    if (l->NoMatch()) return v;
    return RsFieldValue(l, column.TableField);
}

std::string Recs::GetFieldName(std::string& f) const {
    return GetFieldName(f, {});
}

// Resolves a column name against the open recordset and returns the table it belongs to. f is
// rewritten to the name the recordset knows, or emptied when there is none; an empty result with f
// still filled means that the table was not found.
std::string Recs::GetFieldName(std::string& f, const std::string& given) const {
    std::vector<std::string> tables;
    std::string list = given.empty() ? SplitSql(Origine()).tables : given;
    for (std::string t : vb::Split(list, ",")) {
        t = vb::Trim(t);
        if (t.empty()) continue;
        // A temporary query of this set stands for the tables it reads.
        if (const StringsRef* q = m_tempQueries.Find(t)) {
            for (std::string inner : vb::Split(SplitSql((*q)->Stringa).tables, ","))
                if (!vb::Trim(inner).empty()) tables.push_back(vb::Trim(inner));
            continue;
        }
        tables.push_back(t);
    }
    if (tables.empty()) tables.push_back(SetName);
    if (!Rs) return RecsDefinition::GetFieldName(f);
    auto has = [this](const std::string& name) { return Rs->Fields().Find(name) != nullptr; };
    std::string name = f;
    for (int pass = 0; pass < 2; ++pass) {
        if (!has(name)) {
            const std::size_t dot = name.find('.');
            // Tries the opposite form first: "TITOLO" becomes SetName plus ".TITOLO", while
            // "LIBRI.TITOLO" becomes "TITOLO".
            std::string changed =
                dot == std::string::npos ? SetName + "." + name : name.substr(dot + 1);
            if (has(changed)) {
                name = changed;
            } else {
                const std::string plain = dot == std::string::npos ? name : name.substr(dot + 1);
                std::string found;
                if (has(plain)) found = plain;
                // The first table in the list that has the column wins, so the order of the tables
                // decides between equal names.
                for (const std::string& t : tables)
                    if (found.empty() && has(t + "." + plain)) found = t + "." + plain;
                name = found;
            }
        }
        if (!name.empty()) break;
        // A name in square brackets gets a second pass without them, since the recordset may list
        // the column under its bare name.
        if (f.size() > 2 && f.front() == '[' && f.back() == ']') {
            f = f.substr(1, f.size() - 2);
            name = f;
            continue;
        }
        f.clear();
        return {};
    }
    if (name.empty()) {
        f.clear();
        return {};
    }
    f = name;
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) return name.substr(0, dot);
    // An unqualified name does not tell its table, so the table definitions are searched in the
    // same order.
    for (const std::string& t : tables)
        if (Father) {
            dao::TableDefPtr tdf = Father->TableDefs(t);
            if (tdf && tdf->Fields().Find(name)) return t;
        }
    return {};
}

} // namespace kora
