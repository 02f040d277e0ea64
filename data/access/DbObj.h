#pragma once
// The data service object: one per open database. The definition half
// (DbDefinition) creates the database and serves its stored definitions;
// this record half opens named sets under form ids, moves and seeks in them,
// reads and writes fields, edits, saves and deletes records under record
// locks and per-form transactions.
//
// Every member that takes a set handle (workSet) returns its empty result at
// once for an empty handle and otherwise makes that set the active one.
// Errors follow the program's convention: saved under the member's name and
// raised again (vb::Error).

#include "data/access/PendingLock.h"
#include "data/access/Recs.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/Owners.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora {

class RecordServices;

class DbObj : public DbDefinition {
public:
    DbObj();
    // Runs ShutDown.
    ~DbObj() override;

    // ---- Public variables ---------------------------------------------------

    // Free operation code; the operator code once logged in (stamps IDCREATOR
    // and IDLASTUPDATE when not empty).
    std::string OpCode;
    // Change-journal stop and pause switches.
    std::int16_t LogDbStop = 0;
    std::int16_t LogDbPause = 0;
    // True (the default) when this instance may close every workspace of the
    // engine at shutdown.
    bool SingleDb() const { return m_singleDb; }
    void SingleDb(bool value) { m_singleDb = value; }
    // The scratch selection database; null until first used (AppDbOpen).
    const dao::DatabasePtr& AppDb() const { return m_appDb; }
    // Opens the scratch database in the temporary folder when it is not open.
    const dao::DatabasePtr& AppDbOpen();

    // ---- Open, form areas and shutdown -------------------------------------

    // Opens the file; 32000 "<path> gia aperto" when one is open already.
    void OpenDatabase(const std::string& dbName, bool exclusive = false, bool readOnly = false,
                      std::optional<bool> unique = std::nullopt);
    void OpenDataBase(const std::string& dbName, bool exclusive = false, bool readOnly = false,
                      bool unique = true) {
        OpenDatabase(dbName, exclusive, readOnly, unique);
    }
    // Closes everything the instance owns; never raises; a second call finds
    // nothing left.
    void ShutDown() override;
    // Puts on the disk what the open job instances (JobCommits) committed:
    // a job's checkpoint is written only after the work it counts.
    static void SyncJobInstances();
    // InitForm and FormTerminate come with the definition half.
    // The form id of a set, read without changing the active set; 5 for an
    // unknown handle.
    std::string FormId(const std::string& workSet) const;
    void GetDb(const std::string& workSet);
    dao::RecordsetPtr GetRs(const std::string& workSet) override;
    void GetWs(const std::string& workSet);
    // MyID as a number.
    std::int32_t Owner() const;
    // The form area of a form id, or null.
    std::shared_ptr<Owners> FormArea(const std::string& formId) const { return Area(formId); }

    // ---- Named sets ----------------------------------------------------------

    // Opens a set on a table, a stored query or an SQL text under formId and
    // returns its handle ("" for an empty source). tipo: 1 table, 2 dynaset,
    // 4 snapshot; negative marks a query set; 0 is 1. indice: an index name,
    // or a number ("-1" the table's default index, "0".. a position).
    std::string OpenRecordset(const std::string& formId, const std::string& origine,
                              std::int16_t tipo = 1, const std::string& indice = {},
                              bool readOnly = false, const std::string& setName = {},
                              const std::string& kName = {}, const std::string& workSet = {});
    // Closes the set and empties the caller's handle; never raises.
    void CloseRecordset(std::string& workSet);
    // Reopens the set's recordset keeping handle, collections and position.
    std::int16_t RefreshRecordset(const std::string& workSet, const std::string& origine = {},
                                  bool recDeleted = false, bool forceFlag = false,
                                  std::int16_t tipo = 0, bool readOnly = false);
    void LetActiveSet(const std::string& workSet) override;
    // The set object itself (null for an unknown handle).
    std::shared_ptr<Recs> Set(const std::string& workSet) const;

    std::shared_ptr<ListCollection> LFIELDS(const std::string& workSet);
    void LFIELDS(const std::string& workSet, std::shared_ptr<ListCollection> list);
    // MFIELDS get comes with the definition half.
    using DbDefinition::MFIELDS;
    void MFIELDS(const std::string& workSet, std::shared_ptr<MaskCollection> mask);
    std::shared_ptr<LinkCollection> LTABLES(const std::string& workSet);
    void LTABLES(const std::string& workSet, std::shared_ptr<LinkCollection> links);
    std::shared_ptr<StringsCollection> MTAGS(const std::string& workSet);
    void MTAGS(const std::string& workSet, std::shared_ptr<StringsCollection> tags);

    // ---- Moving, seeking and sort keys --------------------------------------

    // True when the set is empty or the move hit the end.
    bool MoveFirst(const std::string& workSet);
    bool MoveLast(const std::string& workSet);
    bool MoveNext(const std::string& workSet);
    bool MovePrevious(const std::string& workSet);
    // op: "=", ">", ">=", "<", "<="; at most five key parts. True when nothing
    // matched.
    bool RsSeek(const std::string& workSet, const std::vector<std::string>& argList,
                const std::string& op);
    // RsSeek ">=" and LoadRecord; the load's status text.
    std::string RecSeek(const std::string& workSet, MaskCollection& fields,
                        const std::vector<std::string>& argList);
    // A criteria search on a dynaset or snapshot; True when nothing matched.
    bool FindFirst(const std::string& workSet, const std::string& expr);
    // False when the current record satisfies every (argList, vFields) pair.
    bool RsCompare(const std::string& workSet, const std::vector<std::string>& argList,
                   const std::vector<std::string>& vFields, const std::string& op,
                   bool noKey = false);
    std::string MakeKey(const std::string& workSet, MaskField& fld,
                        const std::optional<vb::Variant>& value = std::nullopt,
                        bool noFormat = false, bool noRigid = false);
    std::string Field_Sort(const vb::Variant& fieldValue, std::int16_t flagArt, std::int16_t sort);
    vb::Variant BookMark(const std::string& workSet);
    void BookMark(const std::string& workSet, const vb::Variant& bookmark);
    void LetBookMark(const std::string& workSet, const vb::Variant& bookmark) {
        BookMark(workSet, bookmark);
    }
    std::int32_t RecordCount(const std::string& workSet);
    bool TbEOF(const std::string& workSet);
    bool TbEmpty(const std::string& workSet);

    // ---- Field values and record loading ------------------------------------

    // A name or a comma list of names (a composite key). Empty for an unknown
    // field; dates as "DD/MM/YYYY".
    vb::Variant FieldValue(const std::string& workSet, const std::string& fld);
    vb::Variant GetFieldValue(const std::string& workSet, const std::string& fld) {
        return FieldValue(workSet, fld);
    }
    // Writes into the current record being edited; an unknown field is skipped.
    void FieldValue(const std::string& workSet, const std::string& fld, const vb::Variant& value);
    void LetFieldValue(const std::string& workSet, const std::string& fld,
                       const vb::Variant& value) {
        FieldValue(workSet, fld, value);
    }
    // Action: 0 stay, 1 back to the last bookmark, 2 first, 3 last, 4 previous,
    // 5 next. Returns the status text ("[Empty]", "<n> records", "(BOF) di <n>",
    // "(EOF) di <n>"); `counted` false leaves a table-type set's count out
    // (the table is not counted: "", "(BOF)", "(EOF)") for a caller that
    // shows no status or keeps a count of its own.
    std::string LoadRecord(const std::string& workSet, MaskCollection& mfields,
                           std::int16_t action = 0, StringsCollection* tags = nullptr,
                           std::optional<bool> shortLoad = std::nullopt,
                           const dao::RecordsetPtr& myRs = nullptr, bool counted = true);
    dao::FieldPtr Field(const std::string& workSet, const vb::Variant& fld);
    bool FieldExist(const std::string& tbName, const std::string& tbFld);
    std::int16_t FieldsCount(const std::string& workSet);
    std::int32_t FieldSize(const std::string& workSet, const std::string& fld);
    std::string GetDisplay(MaskField& mfld, const std::optional<vb::Variant>& value = std::nullopt);
    std::int16_t tipo(const std::string& workSet);
    // The source of the set's recordset.
    std::string Name(const std::string& workSet);
    std::string Origine(const std::string& workSet);
    std::string IndexName(const std::string& workSet, const std::string& fld);
    std::string Indexes(const std::string& workSet, std::int16_t index);
    std::string IndexNames(const std::string& workSet, std::int16_t index);
    dao::TableDefPtr TableDef(const std::string& workSet) const override;

    // ---- Writing mask fields -------------------------------------------------

    // Mode bits: 0x02 re-mark stop articles, 0x04/0x100 no numbering, 0x08
    // mandatory fields, 0x10 input mask mismatch is an error, 0x20 drop TABs,
    // 0x40 do not write the field itself.
    void UpdateField(const std::string& workSet, MaskCollection& mfields,
                     const vb::Variant& whichField, std::int16_t mode = 0,
                     std::string* copyFields = nullptr);

    // ---- Editing and saving --------------------------------------------------

    void RecEdit(const std::string& workSet, bool noEdit = false);
    void RecAddNew(const std::string& workSet);
    // Mode bits: 4, 64, 128 technical (64 keeps the export entry, 128 keeps
    // stamps, 512 keeps the budget, 2048 no system columns).
    void RecSave(const std::string& workSet, std::int32_t mode = 0,
                 std::optional<bool> mainUnk = std::nullopt);
    // `saved`: called by the save, which has just put the set on its record.
    void RecUndo(const std::string& workSet, bool saved = false);
    void RecDelete(const std::string& workSet, bool noLogDb = false);
    // Stores a whole mask as a new record (flagNew) or into the current one,
    // with search keys, in one transaction. On failure index is the mask
    // position of the field at fault.
    void RecUpdate(const std::string& workSet, MaskCollection& mfields, bool flagNew,
                   std::int32_t mode = 0, std::int16_t* index = nullptr,
                   std::optional<bool> mainUnk = std::nullopt);
    // The TBEXPORT entry of a save (queued inside a transaction) or, Direct,
    // of a commit.
    void DoTbExport(const std::string& motivo = "C", std::int32_t unk = 0,
                    std::optional<bool> direct = std::nullopt);

    // ---- Transactions --------------------------------------------------------

    void BeginTrans(const std::string& formId, bool forceFlag = false);
    void CommitTrans(const std::string& formId, bool forceFlag = false);
    void RollBack(const std::string& formId, bool forceFlag = false);
    std::int16_t FlagTrans(const std::string& formId) const;

    // ---- Record locks and instance ids ---------------------------------------

    void InitLock(bool create = false) override;
    // Takes a record lock (or, with autoincr or flagBudget, a counter or
    // budget reservation).
    void RecLock(const std::string& workSet, bool autoincr = false, std::int32_t unk = 0,
                 const std::string& fldName = {}, bool flagBudget = false, bool flagDelete = false);
    // True when at least one entry was removed.
    bool RecFreeLock(const std::string& workSet, std::int32_t unk = 0, bool removeAll = false,
                     bool autoincr = false, bool flagBudget = false);
    std::vector<PendingLock>& AutoincrLocks() { return m_autoincrLocks; }
    std::vector<PendingLock>& BudgetLocks() { return m_budgetLocks; }
    // Keeps a counter or budget reservation of a set until the form's
    // outermost commit or rollback, so that its new value is committed before
    // another station may read it.
    void HoldLockUntilCommit(const std::string& formId, const std::string& workSet,
                             std::int32_t unk, bool budget);
    // Lock entries older than this many hours are stale (a crashed station's);
    // 0 turns the age limit off. Default from "/LOCKHOURS=", else 8.
    double LockHours() const { return m_lockHours; }
    void LockHours(double hours) { m_lockHours = hours; }

    // ---- Counters and budgets (through RecordServices) ----------------------

    std::int32_t GetAutoIncr(const std::string& workSet, const std::string& fldName,
                             const std::string& tbName = {}, const std::string& value = {});
    void SaveAutoIncr(const std::string& workSet);
    void GetBudget(const std::string& workSet, bool flagDelete = false);
    void SaveBudget(const std::string& workSet);
    bool GetAcquiBudget(const std::string& workSet, std::int32_t* unk = nullptr,
                        double* residuo = nullptr, bool userBudget = false);
    static std::int32_t round_euro(const vb::Variant& valore);
    static std::int32_t round_lire(const vb::Variant& valore);

    // ---- Search-key tables ---------------------------------------------------

    // True when the field's values are filed in a "K_" table.
    bool DoKTable(const std::string& workSet, const std::string& fldName);
    void SaveKTable(const std::string& workSet, const std::string& fieldname,
                    const vb::Variant& value, std::int32_t unk);
    std::string AddKField(const std::string& workSet, const std::string& fld);
    // Removes every search-key row of the record (the delete calls it inside
    // its transaction).
    void DeleteKRows(const std::string& workSet, std::int32_t unk);

    // ---- List order, rows, selections and printing (through RecordServices) --

    std::string Order(const std::string& workSet);
    void Order(const std::string& workSet, const std::string& order);
    void LetOrder(const std::string& workSet, const std::string& order) { Order(workSet, order); }
    bool LoadRows(const std::string& workSet, std::string& bufList, std::int16_t& rows,
                  std::int16_t& action, std::optional<std::int16_t> prevListIndex = std::nullopt);
    void ListFind(const std::string& workSet, const std::string& expr);
    std::string ListHeader(const std::string& workSet);
    std::int16_t ListSize(const std::string& workSet);
    void Totals(const std::string& workSet);
    void ListPrint(const std::string& workSet, const std::string& title = {},
                   const std::string& printFile = {});
    void InitSelections(const std::string& workSet);
    bool Selected(const std::string& workSet);
    std::int32_t SelElements(const std::string& workSet);
    vb::Variant SelectedBk(const std::string& workSet, std::int32_t index);
    std::int32_t SelectedUnk(const std::string& workSet, std::int32_t index);
    bool SelStart(const std::string& workSet);
    bool SelNext(const std::string& workSet);
    bool SelectItem(const std::string& workSet, std::int16_t index);
    void SelectGroup(const std::string& workSet, std::int16_t index);
    void SelectAll(const std::string& workSet);
    void BookMarkLSet(const std::string& workSet, std::int16_t index);
    bool BookMarkLSelected(const std::string& workSet, std::int32_t n);
    void ReplaceCurrent(const std::string& workSet, const std::string& fldName,
                        const vb::Variant& fldValue, std::int32_t unk = 0, std::int32_t mode = 0);
    void ReplaceSelected(const std::string& workSet, const std::string& fldName,
                         const vb::Variant& fldValue);
    void ReplaceAll(const std::string& workSet, const std::string& fldName,
                    const vb::Variant& fldValue);
    void DeleteSelected(const std::string& workSet);

    // ---- Change journal (through RecordServices) ----------------------------

    void LogDb_Print(const std::string& formId, const std::string& strStampa,
                     const std::string& lpt, const std::string& codBib, bool code39 = false);
    bool LogDb_Read(const std::string& logName, const std::string& textPrinter = {},
                    bool skipError = false);

    // ---- Query helpers -------------------------------------------------------

    void SqlExecute(const std::string& formId, const std::string& sql);
    void TbPurge(const std::string& formId, const std::string& tbName);
    std::int32_t SumExecute(const std::string& tbName, const std::string& expr,
                            const std::string& cond = {});
    using DbDefinition::OneValue;
    // Writes one field of the record found by an equal seek of value on index,
    // under that record's lock, stamped, inside formId's transaction when
    // given (else its own). An empty index is refused.
    void OneValue(const std::string& tbName, const std::string& fldName, const std::string& index,
                  const std::string& value, const vb::Variant& newValue,
                  const std::string& formId = {});
    vb::Variant GetLastValue(const std::string& workSet, const std::string& fldName);
    bool SearchValue(const std::string& workSet, const std::vector<std::string>& argList,
                     const std::string& op, const std::string& idx);

    // ---- For the second half of the layer -----------------------------------

    // The active set's state (valid after LetActiveSet).
    Recs* ActiveSetObject() const { return m_activeRecs; }
    const std::string& ActiveSet() const { return m_activeSet; }
    // The record the active set edits through: its working set, else its
    // recordset.
    dao::RecordsetPtr EditedRecordset() const;
    // Stamps DATECREATION, IDCREATOR, UNIQUEKEY, DATELASTUPDATE, IDLASTUPDATE.
    void SaveInternal(const dao::RecordsetPtr& rs, bool flagNew, bool keepStamps = false);
    // The UNK of the main record over the edited record; 0 for none.
    std::int32_t GetMainUnk();

private:
    std::string DerivedKeyLiteral(const std::string& formId, const std::string& qualified,
                                  const std::string& value, bool noRigid);
    friend class DbObjTest;
    void InitId(bool remove = false);
    void MakeTmpSet(std::optional<std::int32_t> unk = std::nullopt);
    void RefreshFormSets(const std::string& formId);
    // Frees the reservations held for the form's commit (errors ignored).
    void FreeHeldLocks(const std::string& formId);
    void FinishPositioning(Recs& set);
    RecordServices& Services() const;
    std::int16_t RetrySeconds() const;
    std::int32_t Test_Unique(const dao::RecordsetPtr& rs, MaskCollection& mfields);
    void FillAcquisitionNames(Recs& set);
    // The database of the active set's form area; 3265 when the area was
    // ended under the set.
    const dao::DatabasePtr& AreaDb(const char* source) const;

    // Active state.
    Recs* m_activeRecs = nullptr;
    dao::RecordsetPtr m_activeRs;
    dao::RecordsetPtr m_activeWorkingSet;
    dao::DatabasePtr m_activeDb;
    dao::RecordsetPtr m_activeTbExport;
    dao::RecordsetPtr m_activeTbAutoincr;
    dao::RecordsetPtr m_activeTbBudget;
    bool m_isAcquisti = false;
    bool m_isLibri = false;
    bool m_isUtenti = false;
    bool m_isPosse = false;
    bool m_isMainDb = false;
    bool m_singleDb = true;
    bool m_locksOn = false;
    bool m_shutDown = false;
    double m_lockHours = 8;
    dao::DatabasePtr m_appDb;
    std::string m_appDbPath;
    std::vector<PendingLock> m_autoincrLocks;
    std::vector<PendingLock> m_budgetLocks;
    struct HeldLock {
        std::string FormId, WorkSet;
        std::int32_t Unk = 0;
        bool Budget = false;
    };
    std::vector<HeldLock> m_heldLocks;
    // Search-key tables kept open per form area, keyed "FORMID|K_TABLE".
    std::map<std::string, dao::RecordsetPtr> m_kSets;
};

using DbObjRef = std::shared_ptr<DbObj>;

// The process-wide main DbObj (the first that opened a database), or null.
DbObj* MainDb();
// The program's current DbObj, set by the shell and by jobs that open their
// own database; MainDb when not set.
DbObj* CurrentDbObj();
void SetCurrentDbObj(DbObj* db);
// What GetRs, GetDb and GetWs handed out last.
dao::RecordsetPtr& SharedRs();
dao::DatabasePtr& SharedDb();
dao::WorkspacePtr& SharedWs();

// Acquisition field names, filled when a set on an acquisitions table opens.
struct AcquisitionFieldNames {
    std::string AcquiStatusField;
    std::string AcquiMatField;
    std::string AcquiCompeField;
    std::string AcquiVolField;
    std::string AcquiTag26Field;
    std::string AcquiTag22Field;
    std::string AcquiTag19Field;
    std::string AcquiTag4Field;
};
AcquisitionFieldNames& AcquiFields();

} // namespace kora
