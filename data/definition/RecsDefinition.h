#pragma once
// What the definition layer reads and writes of one open set. The record
// access layer owns the sets (it opens, moves and saves them) and builds on
// this state.

#include "data/definition/ColumnSource.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/ListField.h"
#include "data/definition/MaskField.h"
#include "data/definition/Strings.h"
#include "platform/dao/DaoTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kora {

class RecsDefinition {
public:
    virtual ~RecsDefinition() = default;

    // The name given to the set when it was opened.
    std::string SetName;
    // The table or query the set was opened on.
    std::string Name;
    // Search-key tables the set was opened over, "/"-separated.
    std::string KName;
    // The named list layout the set was opened with.
    std::string OptName;
    // Temporary mask and list texts, for as long as the set is open.
    std::string MFieldsProperty;
    std::string LFieldsProperty;
    // Bits 1 areas, 2 visible repeatable field, 4 totalled list column.
    std::int16_t Flags = 0;

    dao::RecordsetPtr Rs;

    std::shared_ptr<MaskCollection> MFIELDS = std::make_shared<MaskCollection>();
    std::shared_ptr<ListCollection> LFIELDS = std::make_shared<ListCollection>();
    std::shared_ptr<LinkCollection> LTABLES = std::make_shared<LinkCollection>();
    std::shared_ptr<StringsCollection> MTAGS = std::make_shared<StringsCollection>();
    std::shared_ptr<StringsCollection> MPTAGS = std::make_shared<StringsCollection>();

    // Assigning a collection to the set again: the record layer rebuilds
    // what it derives from it (list lookups, width and header).
    virtual void AssignMFIELDS(std::shared_ptr<MaskCollection> mask) { MFIELDS = std::move(mask); }
    virtual void AssignLFIELDS(std::shared_ptr<ListCollection> list) { LFIELDS = std::move(list); }
    virtual void AssignLTABLES(std::shared_ptr<LinkCollection> links) {
        LTABLES = std::move(links);
    }

    // The columns of the set's recordset; none without a recordset.
    virtual std::optional<ColumnSource> Columns() const;

    // The table that holds column f; f is rewritten into the form the
    // recordset uses (brackets removed, qualified where the recordset is).
    virtual std::string GetFieldName(std::string& f) const;
};

using RecsDefinitionRef = std::shared_ptr<RecsDefinition>;

} // namespace kora
