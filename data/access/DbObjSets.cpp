// DbObj: opening, closing and reopening named sets, and their collections.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/access/RecordServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Opens, reopens and closes the sets a form works on, and hands out their collections.
// OpenRecordset registers a set under its ID, opens it in the form's area and fills its mask, list
// and links; the ID as text is the handle the other members take. RefreshRecordset puts a new
// recordset under the same handle and looks for the same record again, while CloseRecordset
// detaches the set and may end the form. They share the active set, so the accessors switch to the
// named one before they read or write. The check for whole numbers separates an index position
// from an index name.
bool IsWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

} // namespace

std::string DbObj::OpenRecordset(const std::string& formId, const std::string& origineIn,
                                 std::int16_t tipo, const std::string& indiceIn, bool readOnly,
                                 const std::string& setNameIn, const std::string& kNameIn,
                                 const std::string& workSet) {
    if (origineIn.empty()) return {};
    std::string origine = origineIn;
    std::string handle;
    bool registered = false;
    bool isQuery = false;
    try {
        if (!m_workDb) vb::Raise(ErrGeneral, "OpenRecordset", "Database non aperto");
        // Every set works in its form's area; without a form id there is none
        // to open it in.
        if (formId.empty()) vb::Raise(ErrGeneral, "OpenRecordset", "Id form mancante");
        std::string kName = kNameIn;
        if (QueryDefs(origine)) {
            isQuery = true;
            kName = origine;
        } else {
            // A negative tipo marks the source as a query and then loses its sign: -2 means a
            // query opened as type 2. A source known to QueryDefs is a query whatever the sign,
            // and its name replaces kName. Type 0 becomes 1.
            isQuery = tipo < 0;
        }
        tipo = static_cast<std::int16_t>(tipo < 0 ? -tipo : tipo);
        if (tipo == 0) tipo = 1;
        if (tipo != 1 && tipo != 2 && tipo != 4) vb::Raise(5, "OpenRecordset");
        std::string indice = indiceIn;
        std::string setName = setNameIn.empty() ? origine : setNameIn;
        if (!setName.empty() && setName[0] == '@')
            vb::Raise(ErrGeneral, "OpenRecordset", "Tabella riservata");

        auto set = std::make_shared<Recs>();
        // A handle passed in keeps its number, so a set can be opened under an ID chosen by the
        // caller.
        if (!workSet.empty()) set->ID = static_cast<std::int32_t>(vb::Val(workSet));
        handle = std::to_string(set->ID);
        set->FormId = formId;
        set->SetName = setName;
        set->Father = this;
        // The set is attached before anything is opened, so that a failure further down can close
        // it by its handle. m_activeRecs is a plain pointer and does not keep the set alive.
        AttachSet(set, handle);
        registered = true;
        m_activeSet = handle;
        m_activeRecs = set.get();

        InitForm(formId);
        std::shared_ptr<Owners> area = Area(formId);
        m_activeDb = area->MyDb;
        set->tipo = tipo;

        set->SetMyQueryDef(origine);
        set->Name = origine;

        int options = dao::dbSeeChanges;
        // Read-only is asked for only when the database is not held exclusively.
        if (readOnly && !m_exclusive) options |= dao::dbReadOnly;
        dao::RecordsetPtr rs = m_activeDb->OpenRecordset(origine, tipo, options);
        set->RecordSet(rs);
        // Activated again now that the set has its recordset; the assignments above only made the
        // handle known.
        LetActiveSet(handle);
        WriteLog("OPENRECORDSET " + origine);
        dao::engine().Idle(1);
        // False means optimistic locking: a record is locked while it is written, not while it is
        // edited. Type 4, a snapshot, is left out.
        if (tipo != 4) rs->SetLockEdits(false);

        // When a source that is no query cannot be updated, a second recordset is opened on the
        // table itself and kept in TempSet.
        if (!isQuery && !rs->Updatable()) {
            set->TempSet = m_activeDb->OpenRecordset(setName, dao::dbOpenTable, dao::dbSeeChanges);
            set->TempSet->SetLockEdits(false);
        }

        if (tipo == 1 && !indice.empty()) {
            if (IsWholeNumber(indice)) {
                const long n = static_cast<long>(vb::Val(indice));
                // A negative number asks for the default: first the configured index, then the
                // first of the set, then the first of the table. From 0 up it is a position, so
                // "2" takes the third index. Any other text is already a name.
                if (n < 0) {
                    indice = TbGeneral(handle, "DEFAULTINDEX", setName).Text;
                    if (indice.empty()) indice = set->Indexes(0);
                    if (indice.empty()) {
                        dao::TableDefPtr tdf = TableDefs(rs->Name());
                        if (tdf && tdf->Indexes().Count() > 0) indice = tdf->Indexes()(0)->Name();
                    }
                } else {
                    dao::TableDefPtr tdf = TableDefs(rs->Name());
                    indice = tdf ? tdf->Indexes()(static_cast<int>(n))->Name() : std::string();
                }
            }
            try {
                if (!indice.empty()) rs->SetIndex(indice);
            } catch (const vb::Error& e) {
                // Only error 3015 reaches the caller. Any other failure to set the index leaves
                // the set open.
                if (e.Number() == 3015) throw;
            }
        }
        set->Indice = indice;

        set->Origine(origine);
        if (isQuery) {
            set->IsQuery = true;
            set->OptName = vb::UCase(kName);
        } else {
            set->KName = vb::UCase(kName);
        }

        // Mask, list and links of the set.
        {
            auto mask = std::make_shared<MaskCollection>();
            MFieldInit(MaskFields(handle), handle, *mask, nullptr, set->MTAGS.get(),
                       set->MPTAGS.get());
            set->MFIELDS = mask;
            auto list = std::make_shared<ListCollection>();
            LFieldInit(ListFields(handle), handle, *list);
            set->AssignLFIELDS(list);
            auto links = std::make_shared<LinkCollection>();
            LTablesInit(LinkedTables(handle), *links);
            set->LTABLES = links;
        }
        // The active set is chosen once more before the names are filled in, because
        // FillAcquisitionNames reads Fields without naming a set.
        LetActiveSet(handle);
        if (m_isAcquisti) FillAcquisitionNames(*set);
        return handle;
    } catch (...) {
        ErrSaveCurrent("OpenRecordset");
        if (isQuery) ErrState().Description += "\r\n\r\n(QUERY:" + origine + ")";
        {
            ErrLockGuard quiet;
            if (registered) {
                std::string h = handle;
                try {
                    // The half-opened set is closed before the error goes on. A failure in that
                    // cleanup is swallowed, so it cannot take the place of the first error.
                    CloseRecordset(h);
                } catch (...) {
                }
            }
        }
        ErrRaise();
    }
    return {};
}

void DbObj::FillAcquisitionNames(Recs& set) {
    // A reference, so the names are written into the structure AcquiFields returns, and each
    // further open overwrites them.
    AcquisitionFieldNames& names = AcquiFields();
    names.AcquiStatusField = Fields("ACQUISTATUS");
    names.AcquiMatField = Fields("ACQUIMAT");
    names.AcquiCompeField = Fields("ACQUICOMPE");
    names.AcquiVolField = Fields("ACQUIVOL");
    const std::string handle = std::to_string(set.ID);
    names.AcquiTag26Field = PTag2Field(handle, "26");
    names.AcquiTag22Field = PTag2Field(handle, "22");
    names.AcquiTag19Field = PTag2Field(handle, "19");
    names.AcquiTag4Field = PTag2Field(handle, "4");
}

// Never throws, and leaves the caller's handle empty, so a second call with the same variable does
// nothing. That makes it fit for destructors and error paths.
void DbObj::CloseRecordset(std::string& workSet) {
    ErrLockGuard quiet;
    try {
        if (workSet.empty() || !FindSet(workSet)) {
            workSet.clear();
            return;
        }
        LetActiveSet(workSet);
        // Each step has its own catch: a failure in one must not stop the release of the set.
        try {
            RecUndo(workSet);
        } catch (...) {
        }
        try {
            RecFreeLock(workSet, 0, true);
        } catch (...) {
        }
        m_activeRs.reset();
        m_activeWorkingSet.reset();
        // The form id is copied before DetachSet, which may drop the last owner of the set, and
        // the plain pointer is cleared for the same reason.
        const std::string formId = m_activeRecs ? m_activeRecs->FormId : std::string();
        m_activeRecs = nullptr;
        DetachSet(workSet);
        m_activeSet.clear();
        bool others = false;
        for (const auto& [h, s] : m_sets)
            if (static_cast<const Recs&>(*s).FormId == formId) others = true;
        std::shared_ptr<Owners> area = Area(formId);
        // The form ends with its last set, but not while FlagTrans differs from 0.
        if (!others && area && area->FlagTrans == 0) {
            std::string id = formId;
            FormTerminate(id);
        }
    } catch (...) {
    }
    vb::Err().Clear();
    workSet.clear();
}

// Returns 0 when the set is back on its earlier record and 1 when it is not; it then stands on the
// first record, or on none if empty. An empty source reopens the present one, and a tipo of 0
// keeps the type.
std::int16_t DbObj::RefreshRecordset(const std::string& workSet, const std::string& origine,
                                     bool recDeleted, bool forceFlag, std::int16_t tipo,
                                     bool readOnly) {
    if (workSet.empty()) return 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::DatabasePtr& areaDb = AreaDb("RefreshRecordset");
        std::string source = origine.empty() ? set.Origine() : origine;
        std::int16_t kind = tipo != 0 ? tipo : set.tipo;
        if (kind < 0) kind = static_cast<std::int16_t>(-kind);
        // Where to come back: the record's UNK survives a reopen, a bookmark
        // does not.
        std::int32_t unk = 0;
        vb::Variant bookmark;
        dao::RecordsetPtr old = set.Rs;
        if (old && !RsIsEmpty(old) && !old->Eof() && !old->Bof()) {
            try {
                if (old->Fields().Find("UNK"))
                    unk = static_cast<std::int32_t>(old->Value("UNK").ToLong());
            } catch (...) {
                // A value that cannot be read as a number counts as no record to return to.
                unk = 0;
            }
        }
        int options = dao::dbSeeChanges;
        if (readOnly && !m_exclusive) options |= dao::dbReadOnly;
        // Requery is enough only when source and type are unchanged and nothing forces a reopen. A
        // table set is reopened in any case.
        if (!forceFlag && old && old->IsOpen() && source == old->Name() && kind == set.tipo &&
            kind != 1) {
            old->Requery();
        } else {
            dao::RecordsetPtr rs = areaDb->OpenRecordset(source, kind, options);
            if (kind != 4) rs->SetLockEdits(false);
            if (kind == 1) {
                std::string index = set.Indice;
                if (index.empty() && old && old->Type() == 1) index = old->Index();
                if (!index.empty()) rs->SetIndex(index);
            }
            // The shared pointer is dropped before the old recordset is closed, or it would go on
            // pointing at a closed one.
            if (SharedRs() == old) SharedRs().reset();
            if (old) CloseRs(old);
            set.RecordSet(rs);
            set.tipo = kind;
            if (!origine.empty()) set.LastOrigine = origine;
        }
        WriteLog("OPENRECORDSET " + source);
        LetActiveSet(workSet);
        dao::RecordsetPtr& rs = set.Rs;
        bool placed = false;
        if (unk != 0 && !recDeleted && rs->Fields().Find("UNK")) {
            if (rs->Type() == 1) {
                // The search runs on a clone, because it needs the PRIMARY index and the set must
                // keep its own. Bookmarks are valid between a recordset and its clone, so the
                // place found can be carried over.
                dao::RecordsetPtr probe = rs->Clone();
                std::string index = rs->Index();
                try {
                    probe->SetIndex("PRIMARY");
                    probe->Seek("=", {vb::Variant(unk)});
                    if (!probe->NoMatch()) {
                        rs->SetBookmark(probe->Bookmark());
                        placed = true;
                    }
                } catch (...) {
                }
            } else {
                // Sets that are not tables cannot Seek, so a criterion such as "UNK=42" is used.
                rs->FindFirst("UNK=" + std::to_string(unk));
                placed = !rs->NoMatch();
            }
        }
        if (!placed && !RsIsEmpty(rs)) rs->MoveFirst();
        set.LastBookMark = RsIsEmpty(rs) ? vb::Variant::Null() : rs->Bookmark();
        dao::engine().Idle(1);
        return placed ? 0 : 1;
    } catch (...) {
        ErrSaveCurrent("RefreshRecordset");
        ErrRaise();
    }
    return -1;
}

// The pointer is shared with the set: changes made through it show in the set, and it stays valid
// after the set is closed.
std::shared_ptr<ListCollection> DbObj::LFIELDS(const std::string& workSet) {
    if (workSet.empty()) return nullptr;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    return m_activeRecs->LFIELDS;
}

void DbObj::LFIELDS(const std::string& workSet, std::shared_ptr<ListCollection> list) {
    if (workSet.empty()) return;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    m_activeRecs->AssignLFIELDS(std::move(list));
}

void DbObj::MFIELDS(const std::string& workSet, std::shared_ptr<MaskCollection> mask) {
    if (workSet.empty()) return;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    m_activeRecs->AssignMFIELDS(std::move(mask));
}

std::shared_ptr<LinkCollection> DbObj::LTABLES(const std::string& workSet) {
    if (workSet.empty()) return nullptr;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    return m_activeRecs->LTABLES;
}

void DbObj::LTABLES(const std::string& workSet, std::shared_ptr<LinkCollection> links) {
    if (workSet.empty()) return;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    m_activeRecs->AssignLTABLES(std::move(links));
}

std::shared_ptr<StringsCollection> DbObj::MTAGS(const std::string& workSet) {
    if (workSet.empty()) return nullptr;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    return m_activeRecs->MTAGS;
}

void DbObj::MTAGS(const std::string& workSet, std::shared_ptr<StringsCollection> tags) {
    if (workSet.empty()) return;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    // The tags are replaced directly, without an Assign member as for the mask, the list and the
    // links.
    m_activeRecs->MTAGS = std::move(tags);
}

} // namespace kora
