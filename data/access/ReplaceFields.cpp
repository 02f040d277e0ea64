// Changing one field on the current record, on every selected record or on
// every record of a set, the way the record editor saves.

#include "data/access/RecordLayerServices.h"

#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/DaoHelpers.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"

namespace kora {

namespace {

Recs& SetOf(DbObj& db, const std::string& workSet) {
    if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
    return *db.ActiveSetObject();
}

vb::Variant CurrentBookmark(const dao::RecordsetPtr& rs) {
    if (!rs || rs->Bof() || rs->Eof()) return vb::Variant::Null();
    try {
        return rs->Bookmark();
    } catch (const vb::Error&) {
        return vb::Variant::Null();
    }
}

bool GoTo(const dao::RecordsetPtr& rs, vb::Variant bookmark) {
    if (bookmark.IsNull() || bookmark.IsEmpty()) return false;
    try {
        return !RsSetBookmark(rs, &bookmark);
    } catch (const vb::Error&) {
        return false;
    }
}

} // namespace

void RecordLayerServices::ReplaceCurrent(DbObj& db, const std::string& workSet,
                                         const std::string& fldName, const vb::Variant& fldValue,
                                         std::int32_t unk, std::int32_t mode) {
    Recs& set = SetOf(db, workSet);
    const std::string formId = set.FormId;
    try {
        if (RsIsEmpty(set.RecordSet())) return;
        db.RecUndo(workSet);
        MaskFieldRef* field = set.MFIELDS->Find(fldName);
        if (!field) return;
        const std::int32_t current =
            static_cast<std::int32_t>(vb::Val(NullText(db.FieldValue(workSet, "UNK"))));
        if (unk > 0 && unk != current)
            vb::Raise(ErrGeneral, "ReplaceCurrent",
                      "Il record numero " + std::to_string(unk) +
                          vb::Ansi(" non è il corrente o è stato rimosso"));
        std::shared_ptr<MaskCollection> mask = set.MFIELDS;
        db.LoadRecord(workSet, *mask, 0);
        FormTransaction trans(db, formId);
        (*field)->FieldValue = fldValue;
        db.RecEdit(workSet);
        db.UpdateField(workSet, *mask, vb::Variant(fldName), static_cast<std::int16_t>(mode));
        db.RecSave(workSet);
        // A field without a search-key table has no rows to rewrite (and no
        // "K_" table to open).
        if (db.DoKTable(workSet, (*field)->Fieldname))
            db.SaveKTable(workSet, (*field)->Fieldname, (*field)->FieldValue, current);
        trans.Commit();
        db.RecUndo(workSet);
    } catch (...) {
        ErrSaveCurrent("ReplaceCurrent");
        {
            ErrLockGuard quiet;
            try {
                db.RecUndo(workSet);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

void RecordLayerServices::ReplaceSelected(DbObj& db, const std::string& workSet,
                                          const std::string& fldName, const vb::Variant& fldValue) {
    try {
        Recs& set = SetOf(db, workSet);
        const dao::RecordsetPtr rs = set.RecordSet();
        if (RsIsEmpty(rs)) return;
        db.RecUndo(workSet);
        const vb::Variant remembered = CurrentBookmark(rs);
        const std::int32_t n = SelElements(db, workSet);
        for (std::int32_t i = 1; i <= n; ++i)
            if (GoTo(set.RecordSet(), SelectedBk(db, workSet, i)))
                ReplaceCurrent(db, workSet, fldName, fldValue, 0, 0);
        if (!remembered.IsNull()) db.BookMark(workSet, remembered);
        dao::engine().Idle(1);
    } catch (...) {
        ErrSaveCurrent("ReplaceSelected");
        ErrRaise();
    }
}

void RecordLayerServices::ReplaceAll(DbObj& db, const std::string& workSet,
                                     const std::string& fldName, const vb::Variant& fldValue) {
    Recs& set = SetOf(db, workSet);
    const dao::RecordsetPtr rs = set.RecordSet();
    vb::Variant remembered = vb::Variant::Null();
    bool failed = false;
    try {
        if (RsIsEmpty(rs)) return;
        db.RecUndo(workSet);
        remembered = CurrentBookmark(rs);
        rs->MoveFirst();
        if (remembered.IsNull()) remembered = CurrentBookmark(rs);
        std::shared_ptr<MaskCollection> mask = set.MFIELDS;
        for (; !rs->Eof(); rs->MoveNext()) {
            for (std::int32_t i = 1; i <= mask->Count(); ++i) {
                MaskFieldRef& f = mask->Item(vb::Variant(i));
                f->FieldValue = db.FieldValue(workSet, f->Fieldname);
            }
            if (MaskFieldRef* f = mask->Find(fldName)) (*f)->FieldValue = fldValue;
            db.RecUpdate(workSet, *mask, false);
        }
    } catch (...) {
        ErrSaveCurrent("ReplaceAll");
        failed = true;
    }
    {
        ErrLockGuard quiet;
        try {
            dao::engine().Idle(1);
            if (!remembered.IsNull()) db.BookMark(workSet, remembered);
            db.RecUndo(workSet);
        } catch (...) {
        }
    }
    if (failed) ErrRaise();
}

} // namespace kora
