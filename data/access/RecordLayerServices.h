/*
 * Declares the object that RecordServicesHook hands out until another is installed. It overrides
 * every virtual member of RecordServices, so the neutral or raising bodies of the base class do
 * not run for it. Control comes from the DbObj members, which pass themselves as db after turning
 * away an empty workSet. One static instance serves all databases and the class declares no data
 * members, so whatever depends on a database has to be reached through db. StationGroup, by
 * contrast, returns a reference to one string shared by whoever sets it and whoever reads it.
 */
#pragma once
// The record layer's own counters, budgets, search-key joins, list rows,
// selections, list printing and change journal: what the record core calls
// through RecordServices. Installed as the default services.

#include "data/access/RecordServices.h"

#include <cstdint>
#include <string>

namespace kora {

class RecordLayerServices : public RecordServices {
public:
    std::int32_t GetAutoIncr(DbObj& db, const std::string& workSet, const std::string& fldName,
                             const std::string& tbName, const std::string& value) override;
    void SaveAutoIncr(DbObj& db, const std::string& workSet) override;
    void GetBudget(DbObj& db, const std::string& workSet, bool flagDelete) override;
    void SaveBudget(DbObj& db, const std::string& workSet) override;
    // unk may be null. DbObj::GetAcquiBudget sets it to 0 before calling, while residuo arrives
    // exactly as the caller passed it.
    bool GetAcquiBudget(DbObj& db, const std::string& workSet, std::int32_t* unk, double* residuo,
                        bool userBudget) override;
    bool TestAcquiBudget(DbObj& db, const std::string& workSet, const MaskField& field) override;

    std::string AddKField(DbObj& db, const std::string& workSet, const std::string& fld) override;

    // bufList, rows and action are the caller's own variables, changed in place. An absent
    // prevListIndex is distinct from a passed 0.
    bool LoadRows(DbObj& db, const std::string& workSet, std::string& bufList, std::int16_t& rows,
                  std::int16_t& action, std::optional<std::int16_t> prevListIndex) override;
    void ListFind(DbObj& db, const std::string& workSet, const std::string& expr) override;
    void Totals(DbObj& db, const std::string& workSet) override;
    void ListPrint(DbObj& db, const std::string& workSet, const std::string& title,
                   const std::string& printFile) override;

    void InitSelections(DbObj& db, const std::string& workSet) override;
    bool Selected(DbObj& db, const std::string& workSet) override;
    std::int32_t SelElements(DbObj& db, const std::string& workSet) override;
    vb::Variant SelectedBk(DbObj& db, const std::string& workSet, std::int32_t index) override;
    std::int32_t SelectedUnk(DbObj& db, const std::string& workSet, std::int32_t index) override;
    // For an empty workSet DbObj answers true to both SelStart and SelNext, as the base class
    // does, so true goes with having nothing to walk.
    bool SelStart(DbObj& db, const std::string& workSet) override;
    bool SelNext(DbObj& db, const std::string& workSet) override;
    bool SelectItem(DbObj& db, const std::string& workSet, std::int16_t index) override;
    void SelectGroup(DbObj& db, const std::string& workSet, std::int16_t index) override;
    void SelectAll(DbObj& db, const std::string& workSet) override;
    void BookMarkLSet(DbObj& db, const std::string& workSet, std::int16_t index) override;
    bool BookMarkLSelected(DbObj& db, const std::string& workSet, std::int32_t n) override;
    void DeleteSelected(DbObj& db, const std::string& workSet) override;
    void ReplaceCurrent(DbObj& db, const std::string& workSet, const std::string& fldName,
                        const vb::Variant& fldValue, std::int32_t unk, std::int32_t mode) override;
    void ReplaceSelected(DbObj& db, const std::string& workSet, const std::string& fldName,
                         const vb::Variant& fldValue) override;
    void ReplaceAll(DbObj& db, const std::string& workSet, const std::string& fldName,
                    const vb::Variant& fldValue) override;

    void LogDb_Write(DbObj& db, const dao::RecordsetPtr& rs, const std::string& tbName,
                     bool flagTrans, const std::string& mode, const std::string& uniqueKey,
                     std::int32_t unk) override;
    void LogDb_Commit(DbObj& db, const std::string& formId) override;
    void LogDb_Rollback(DbObj& db, const std::string& formId) override;
    // DbObj forwards LogDb_Print and LogDb_Read without checking their names, so an empty formId
    // or logName can arrive here.
    void LogDb_Print(DbObj& db, const std::string& formId, const std::string& text,
                     const std::string& lpt, const std::string& codBib, bool code39) override;
    bool LogDb_Read(DbObj& db, const std::string& logName, const std::string& textPrinter,
                    bool skipError) override;
};

// The station group that chooses the counters ("" for none); set by the
// station identification.
std::string& StationGroup();

// A value as text, Null as an empty text (VarText refuses Null).
inline std::string NullText(const vb::Variant& value) {
    // Null is tested before ToString is reached; Empty gives the same empty text, so the two
    // cannot be told apart afterwards.
    return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// Lire for one euro.
inline constexpr double LirePerEuro = 1936.27;

} // namespace kora
