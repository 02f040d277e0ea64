#pragma once
// What the record half's saves, deletes and transactions call of the
// counters and budgets, the change journal and the list windows' members.
// The default answers as a database without counters, budgets, journal or
// list support would; the implementation of those services installs itself
// through RecordServicesHook (SetRecordServices is the shorthand that keeps
// the object alive).

#include "common/Hook.h"
#include "data/definition/MaskField.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kora {

class DbObj;

class RecordServices {
public:
    virtual ~RecordServices() = default;

    // Counters and budgets. GetAutoIncr raises 32000 by default: a mask that
    // numbers a field needs the counters.
    virtual std::int32_t GetAutoIncr(DbObj& db, const std::string& workSet,
                                     const std::string& fldName, const std::string& tbName,
                                     const std::string& value);
    virtual void SaveAutoIncr(DbObj& db, const std::string& workSet);
    virtual void GetBudget(DbObj& db, const std::string& workSet, bool flagDelete);
    virtual void SaveBudget(DbObj& db, const std::string& workSet);
    virtual bool GetAcquiBudget(DbObj& db, const std::string& workSet, std::int32_t* unk,
                                double* residuo, bool userBudget);
    // True when the field is one the acquisition budget depends on.
    virtual bool TestAcquiBudget(DbObj& db, const std::string& workSet, const MaskField& field);

    // Change journal: one record of a save or delete, the commit and rollback
    // of the pending one. Never make a commit or rollback fail.
    virtual void LogDb_Write(DbObj& db, const dao::RecordsetPtr& rs, const std::string& tbName,
                             bool flagTrans, const std::string& mode, const std::string& uniqueKey,
                             std::int32_t unk);
    // Per form area: one form's commit or rollback never touches another's
    // pending records.
    virtual void LogDb_Commit(DbObj& db, const std::string& formId);
    virtual void LogDb_Rollback(DbObj& db, const std::string& formId);
    virtual void LogDb_Print(DbObj& db, const std::string& formId, const std::string& text,
                             const std::string& lpt, const std::string& codBib, bool code39);
    virtual bool LogDb_Read(DbObj& db, const std::string& logName, const std::string& textPrinter,
                            bool skipError);

    // List rows, selections and printing. Each raises 32000 by default.
    virtual bool LoadRows(DbObj& db, const std::string& workSet, std::string& bufList,
                          std::int16_t& rows, std::int16_t& action,
                          std::optional<std::int16_t> prevListIndex);
    virtual void ListFind(DbObj& db, const std::string& workSet, const std::string& expr);
    virtual void Totals(DbObj& db, const std::string& workSet);
    virtual void ListPrint(DbObj& db, const std::string& workSet, const std::string& title,
                           const std::string& printFile);
    // Selections: the default keeps none.
    virtual void InitSelections(DbObj& db, const std::string& workSet);
    virtual bool Selected(DbObj& db, const std::string& workSet);
    virtual std::int32_t SelElements(DbObj& db, const std::string& workSet);
    virtual vb::Variant SelectedBk(DbObj& db, const std::string& workSet, std::int32_t index);
    virtual std::int32_t SelectedUnk(DbObj& db, const std::string& workSet, std::int32_t index);
    virtual bool SelStart(DbObj& db, const std::string& workSet);
    virtual bool SelNext(DbObj& db, const std::string& workSet);
    virtual bool SelectItem(DbObj& db, const std::string& workSet, std::int16_t index);
    virtual void SelectGroup(DbObj& db, const std::string& workSet, std::int16_t index);
    virtual void SelectAll(DbObj& db, const std::string& workSet);
    virtual void BookMarkLSet(DbObj& db, const std::string& workSet, std::int16_t index);
    virtual bool BookMarkLSelected(DbObj& db, const std::string& workSet, std::int32_t n);
    virtual void ReplaceCurrent(DbObj& db, const std::string& workSet, const std::string& fldName,
                                const vb::Variant& fldValue, std::int32_t unk, std::int32_t mode);
    virtual void ReplaceSelected(DbObj& db, const std::string& workSet, const std::string& fldName,
                                 const vb::Variant& fldValue);
    virtual void ReplaceAll(DbObj& db, const std::string& workSet, const std::string& fldName,
                            const vb::Variant& fldValue);
    virtual void DeleteSelected(DbObj& db, const std::string& workSet);
    virtual std::string AddKField(DbObj& db, const std::string& workSet, const std::string& fld);
};

// The services every DbObj uses; the default until one is installed.
Hook<RecordServices&()>& RecordServicesHook();
RecordServices& RecordServicesInUse();
// Installs the services, held while installed; nullptr puts the default back.
void SetRecordServices(std::shared_ptr<RecordServices> services);

} // namespace kora
