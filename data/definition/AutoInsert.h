#pragma once
// Automatic insertion of linked records: every value of a linked mask field
// is made to exist as a record of its linked table.

#include "common/Hook.h"
#include "data/definition/MaskField.h"
#include "data/definition/Strings.h"
#include "platform/vb/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace kora {

class DbObj;

// What insertion needs of the record access layer's sets. The record layer
// installs its implementation through RecordLayerHook (SetRecordLayer is the
// shorthand that keeps the object alive); until then insertion raises 32000.
class RecordLayer {
public:
    virtual ~RecordLayer() = default;
    // A table-type set on origine with index as current index: its handle.
    virtual std::string OpenRecordset(DbObj& db, const std::string& formId,
                                      const std::string& origine, std::int16_t tipo,
                                      const std::string& index) = 0;
    virtual void Order(DbObj& db, const std::string& workSet, const std::string& index) = 0;
    // True when nothing is found.
    virtual bool RsSeek(DbObj& db, const std::string& workSet, const std::vector<vb::Variant>& keys,
                        const std::string& op) = 0;
    // Loads the current record into mask (action 0).
    virtual void LoadRecord(DbObj& db, const std::string& workSet, MaskCollection& mask,
                            std::int16_t action) = 0;
    virtual vb::Variant FieldValue(DbObj& db, const std::string& workSet,
                                   const std::string& field) = 0;
    // True at the end of the set.
    virtual bool MoveNext(DbObj& db, const std::string& workSet) = 0;
    // False when every key part agrees with the current record.
    virtual bool RsCompare(DbObj& db, const std::string& workSet,
                           const std::vector<vb::Variant>& keys,
                           const std::vector<std::string>& fields, const std::string& op) = 0;
    virtual void RecUpdate(DbObj& db, const std::string& workSet, MaskCollection& mask,
                           std::int16_t mode, std::int16_t updateFlags) = 0;
    // The mask collection of the set.
    virtual std::shared_ptr<MaskCollection> MFIELDS(DbObj& db, const std::string& workSet) = 0;
    // The key fields of an index of the set's table, in index order.
    virtual std::vector<std::string> IndexFields(DbObj& db, const std::string& workSet,
                                                 const std::string& index) = 0;
};

Hook<RecordLayer*()>& RecordLayerHook();
// Installs the layer, held for as long as it stays installed; nullptr resets.
void SetRecordLayer(std::shared_ptr<RecordLayer> layer);

// Adds the records of the linked table that the field at fieldIndex
// (1-based) of mask names and that do not exist yet. sets caches the linked
// sets of a run by table name (Stringa the handle).
void DoAutoInser(DbObj& db, const std::string& formId, MaskCollection& mask,
                 std::int16_t fieldIndex, StringsCollection& sets);

} // namespace kora
