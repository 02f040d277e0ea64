#pragma once
// One named record set of DbObj: its recordset, the table-type set it writes
// through when the recordset is not updatable, its edit state, index list,
// list lookups and the temporary queries it took over.

#include "data/access/ListSelection.h"
#include "data/access/Listitem.h"
#include "data/definition/RecsDefinition.h"
#include "data/definition/Strings.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kora {

class DbObj;

class Recs : public RecsDefinition {
public:
    Recs();
    // Closes what the set opened; never raises.
    ~Recs() override;
    Recs(const Recs&) = delete;
    Recs& operator=(const Recs&) = delete;

    // The set id; the handle is its decimal text.
    std::int32_t ID = 0;
    // Table-type set on the set name, for writes when the recordset is not
    // updatable.
    dao::RecordsetPtr TempSet;
    // What a record operation works on in place of the recordset.
    dao::RecordsetPtr WorkingSet;
    std::int16_t ListSize = 0;
    std::string ListHeader;
    // The last source the set was reopened on.
    std::string LastOrigine;
    // 1 table, 2 dynaset, 4 snapshot.
    std::int16_t tipo = 1;
    std::string Indice;
    vb::Variant LastBookMark = vb::Variant::Null();
    std::int32_t LastUnk = 0;
    std::string FormId;
    DbObj* Father = nullptr;
    // 0 none, 1 changing (lock held), 2 adding.
    std::int16_t EditMode = 0;
    bool NeedRefresh = false;
    std::int16_t LastAction = 0;
    std::string SQLFlags;
    std::int16_t SortMode = 0;
    bool IsQuery = false;
    // The page of list rows, and the selection with the rows' bookmarks.
    Listitem List;
    ListSelection Selection;

    const dao::RecordsetPtr& RecordSet() const { return Rs; }
    // Stores the recordset and rebuilds the index list from "/I=".
    void RecordSet(const dao::RecordsetPtr& rs);

    std::string Origine() const { return LastOrigine.empty() ? m_origine : LastOrigine; }
    void Origine(const std::string& origine) { m_origine = origine; }

    // Index list entries from 0; "" past the end.
    std::string Indexes(std::int16_t index) const;
    std::string IndexNames(std::int16_t index) const;
    void Indexes(std::int16_t index, const std::string& value);
    void IndexNames(std::int16_t index, const std::string& value);

    // Takes over the caller's temporary query chain; origine is rewritten to
    // name the set's own copies.
    void SetMyQueryDef(std::string& origine);
    StringsCollection& TempQueries() { return m_tempQueries; }
    // Lookup recordsets of the list columns, keyed by table name.
    StringsCollection& LookupTables() { return m_lookupTables; }

    // The display value of list column index (1-based); without a value the
    // current record's.
    vb::Variant LFieldValue(std::int16_t index,
                            const std::optional<vb::Variant>& value = std::nullopt);
    std::string GetFieldName(std::string& f) const override;
    std::string GetFieldName(std::string& f, const std::string& tables) const;

    void AssignLFIELDS(std::shared_ptr<ListCollection> list) override;

private:
    std::string m_origine;
    std::vector<std::string> m_indexes{std::string(), std::string()};
    std::vector<std::string> m_indexNames{std::string(), std::string()};
    StringsCollection m_tempQueries;
    StringsCollection m_lookupTables;
};

using RecsRef = std::shared_ptr<Recs>;

} // namespace kora
