#pragma once
// The definition half of the data service object DbObj: creating and
// updating the database, its options and side files, the stored masks,
// lists, links, tags and queries. The record half (data/access/DbObj.h)
// derives from it; the sets filed here are the record layer's.

#include "data/definition/ColumnSource.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/ListField.h"
#include "data/definition/MaskField.h"
#include "data/definition/RecsDefinition.h"
#include "data/definition/Strings.h"
#include "data/definition/SwitchStrings.h"
#include "platform/dao/DaoTypes.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kora {

class Owners;
class StationStore;

class DbDefinition : public std::enable_shared_from_this<DbDefinition> {
public:
    DbDefinition() = default;
    virtual ~DbDefinition() = default;
    DbDefinition(const DbDefinition&) = delete;
    DbDefinition& operator=(const DbDefinition&) = delete;

    // ---- Masks: definition lines and options -------------------------------

    // Fills mask (emptied first) from a mask-field text over the columns of
    // actTdf, or without it of the recordset of set handle; returns the text
    // in normalised form ("" and an empty mask when there is no source).
    std::string MFieldInit(const std::string& mflds, const std::string& handle,
                           MaskCollection& mask, const ColumnSource* actTdf = nullptr,
                           StringsCollection* tags = nullptr, StringsCollection* ptags = nullptr);
    // Every column as "NAME#width#", in column order.
    std::string FieldsDefaults(const std::string& workSet, const ColumnSource* actTdf = nullptr);

    // ---- Mask properties of a set -----------------------------------------

    std::string MaskFields(const std::string& workSet);
    void MaskFields(const std::string& workSet, const std::string& text);
    void MaskFieldsAssign(const std::string& workSet, const std::string& value);
    void MFieldsSet(const std::string& workSet, const std::string& value,
                    bool savePermanent = false);
    std::string KFields(const std::string& workSet);
    void KFields(const std::string& workSet, const std::string& text);
    std::string GetMFieldName(const std::string& workSet, const std::string& f);
    std::int16_t MaxLevel(const std::string& workSet);

    // ---- Lists -------------------------------------------------------------

    std::string LFieldInit(const std::string& lflds, const std::string& handle,
                           ListCollection& list, const ColumnSource* actTdf = nullptr);
    std::string ListFields(const std::string& workSet);
    // The argument receives the normalised text.
    void ListFields(const std::string& workSet, std::string& text);
    void ListFieldsAssign(const std::string& workSet, const std::string& value);
    void LFieldsSet(const std::string& workSet, const std::string& value,
                    bool savePermanent = false);
    std::string GetLFieldName(const std::string& workSet, const std::string& f);

    // Named list layouts kept in memory over the stored ones.
    std::string ListProperty(const std::string& propName);
    void ListProperty(const std::string& propName, const std::string& text);

    // ---- Linked tables -----------------------------------------------------

    void LTablesInit(const std::string& ltbls, LinkCollection& links) {
        kora::LTablesInit(ltbls, links);
    }
    std::string LinkedTables(const std::string& workSet);
    void LinkedTables(const std::string& workSet, const std::string& text);

    // ---- Tag maps ----------------------------------------------------------

    std::int16_t Tag2Index(const std::string& workSet, const std::string& tag);
    std::string Tag2Field(const std::string& workSet, const std::string& tag);
    std::int16_t PTag2Index(const std::string& workSet, const std::string& tag);
    std::string PTag2Field(const std::string& workSet, const std::string& tag);
    void MTagsInit(const MaskCollection& mask, StringsCollection& tags);

    // ---- Record half used by the definitions --------------------------------
    // The sets are the record access layer's; these members give the
    // definition half what it reads of them.

    const dao::DatabasePtr& WorkDb() const { return m_workDb; }
    // Serves a database opened elsewhere (a scratch database).
    void WorkDb(const dao::DatabasePtr& db) { m_workDb = db; }

    // Files an open set and returns its handle (its numeric id as text).
    std::string AttachSet(RecsDefinitionRef set);
    // Files it under a handle of the caller's; 457 when the handle is in use.
    void AttachSet(RecsDefinitionRef set, const std::string& handle);
    void DetachSet(const std::string& workSet);
    // The set of a handle, or nullptr.
    RecsDefinitionRef FindSet(const std::string& workSet) const;
    virtual void LetActiveSet(const std::string& workSet);
    virtual dao::RecordsetPtr GetRs(const std::string& workSet);
    std::string SetName(const std::string& workSet) const;
    std::string Name(const std::string& workSet) const;
    std::int16_t Flags(const std::string& workSet) const;
    void Flags(const std::string& workSet, std::int16_t flags);
    std::shared_ptr<MaskCollection> MFIELDS(const std::string& workSet) const;
    virtual dao::TableDefPtr TableDef(const std::string& workSet) const;
    dao::TableDefPtr TableDefs(const std::string& tbName) const;
    dao::QueryDefPtr QueryDefs(const std::string& tbName) const;
    // "$$DATE", "$$TIME", "$$YEAR", "$$NOW", "$$TABLE.FIELD[,INDEX,KEY]"; any
    // other text is its own value.
    vb::Variant GetValue(const std::string& s);
    vb::Variant OneValue(const std::string& tbName, const std::string& fldName,
                         const std::string& index, const std::string& value);

protected:
    // The set named by the handle; raises 5 like the collection of sets when
    // the handle names none.
    RecsDefinition& SetOf(const std::string& workSet) const;

    std::map<std::string, RecsDefinitionRef> m_sets;
    std::string m_activeSet;

private:
    std::int32_t m_nextSetId = 0;
    StringsCollection m_listLayouts;

    // ==== Opening, creating and updating the database =====================
    // (kept in this one block; the members above are the definitions half)
public:
    // Opens the file for this object; raises 32000 "<path> gia aperto" when
    // it already has a database.
    void OpenDataBase(const std::string& dbName, bool exclusive = false, bool readOnly = false,
                      bool unique = false);
    virtual void InitLock(bool create = false);
    // Closes everything the object holds; raises nothing.
    virtual void ShutDown();
    // Builds the database "<definition text without extension>.MDB" from a
    // definition text, or brings it in line. A failure stays saved in the
    // error record for the caller's ErrRaise.
    void CreateDataBase(const std::string& fileName, bool clearAuthorities = false);
    // Applies an extended configuration to the in-memory overlays.
    void UpdateDataBase(const std::string& fileName);

    std::string General();
    void General(const std::string& text);
    std::string Isbd();
    void Isbd(const std::string& text);
    std::string MenuItems();
    void MenuItems(const std::string& text);
    std::string Queries();
    void Queries(const std::string& text);
    std::string MyQuerySql(const std::string& qName);
    void MyQuerySql(const std::string& qName, const std::string& text);

    std::string MenuDefaults(const std::string& tdfName = {}, std::int16_t frmType = 0,
                             const std::string& addOptions = {});
    std::string TbGeneralDefaults(const std::string& tbName);
    // One table option: a flag, or a text (Text) for the value options.
    SwitchValue TbGeneral(const std::string& workSet, const std::string& opName = {},
                          const std::string& tbName = {});
    bool HasKTable(const std::string& tName);
    // Automatic linked-table entries of database creation.
    void MakeSearches(StringsCollection& links, MaskField& field, const std::string& tName,
                      const std::string& orderField);
    void MakeKSearchSql(StringsCollection& links, const std::string& childName,
                        const std::string& fatherName);

    // Per-form areas.
    void InitForm(const std::string& formId);
    void FormTerminate(std::string& formId);
    std::shared_ptr<Owners> Area(const std::string& formId) const;

    // Role tables found at open.
    const std::string& MainTableName() const { return m_mainTableName; }
    const std::string& PosseName() const { return m_posseName; }
    const std::string& UsersName() const { return m_usersName; }
    const std::string& LibriName() const { return m_libriName; }
    const std::string& AcquiName() const { return m_acquiName; }
    const std::string& BudgetName() const { return m_budgetName; }
    // Main-table and working-table descriptions (Strings items).
    StringsCollection& MainTables() { return m_mainTables; }
    StringsCollection& Work_Tables() { return m_workTables; }
    // Non-zero when the database was opened exclusively.
    std::int16_t Exclusive() const { return m_exclusive; }
    void Exclusive(std::int16_t value) { m_exclusive = value; }
    // A batch job's instance: the connections it opens from then on commit
    // without waiting for the disk, and SyncToDisk makes the work durable.
    bool JobCommits() const { return m_jobCommits; }
    void JobCommits(bool value) { m_jobCommits = value; }
    // Puts on the disk what every connection of the instance committed.
    void SyncToDisk();
    // The instance id: marks lock entries, unique keys and temporary queries.
    const std::string& MyID() const { return m_myId; }
    // Where the stations keep their locks and journal for the open database.
    StationStore& Station();

protected:
    dao::DatabasePtr m_workDb;
    std::shared_ptr<StationStore> m_station;
    std::string m_mainTableName;
    std::string m_posseName;
    std::string m_usersName;
    std::string m_libriName;
    std::string m_acquiName;
    std::string m_budgetName;
    StringsCollection m_mainTables;
    StringsCollection m_workTables;
    std::int16_t m_exclusive = 0;
    bool m_jobCommits = false;
    std::string m_myId;
    vb::BasicCollection<std::shared_ptr<Owners>> m_areas;
    bool m_tookFirstSlot = false;
    void InitDb();

private:
    friend class DefinitionRun;
    std::string m_basePath;
    std::string m_queriesOverlay;
    std::string m_menuItemsOverlay;
    StringsCollection m_querySql;
    // ==== end of the opening and creating block ===========================
};

using DbDefinitionRef = std::shared_ptr<DbDefinition>;

} // namespace kora
