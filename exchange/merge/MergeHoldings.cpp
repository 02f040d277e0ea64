#include "exchange/merge/MergeHoldings.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/AutoInsert.h"
#include "data/access/DbObj.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

std::optional<std::string> SiteKeyAlternative(const std::string& key,
                                              const std::string& siteProfile) {
    // The option's text may run on to the next option.
    const std::string site = vb::UCase(vb::Trim(siteProfile.substr(0, siteProfile.find('/'))));
    if (site != SwappedPrefixSite || key.size() < 2) return std::nullopt;
    if (key.compare(0, 2, "04") == 0) return "00" + key.substr(2);
    if (key.compare(0, 2, "00") == 0) return "04" + key.substr(2);
    return std::nullopt;
}

namespace {

MaskField* Named(MaskCollection& fields, const std::string& name) {
    for (const MaskFieldRef& f : fields)
        if (f && vb::UCase(f->Fieldname) == vb::UCase(name)) return f.get();
    return nullptr;
}

} // namespace

std::string HoldingsKeyIndex(DbObj& db, const std::string& holdingsSet,
                             const std::string& keyField) {
    const std::string index = db.IndexName(holdingsSet, keyField);
    if (index.empty())
        vb::Raise(ErrGeneral, "WritePosse", "Indice verifica esistenza posseduto mancante");
    return index;
}

void WriteMergedHoldings(const MergeHoldingsTarget& target,
                         const std::vector<std::shared_ptr<MaskCollection>>& holdings,
                         std::int32_t unk) {
    if (holdings.empty()) return;
    DbObj& db = *target.Db;
    const int pointer = BeginWait();
    bool open = false;
    // The sets the insertion of linked records opens, kept to the end.
    StringsCollection linkSets;
    auto closeLinkSets = [&] {
        for (const StringsRef& s : linkSets) {
            std::string handle = s->Stringa;
            IgnoreErrors([&] { db.CloseRecordset(handle); });
        }
        linkSets = StringsCollection();
    };
    try {
        db.Order(target.HoldingsSet, HoldingsKeyIndex(db, target.HoldingsSet, target.KeyField));
        db.BeginTrans(target.FormId);
        open = true;
        for (const std::shared_ptr<MaskCollection>& item : holdings) {
            MaskField* key = Named(*item, target.KeyField);
            const std::string value =
                key && !key->FieldValue.IsNull() ? key->FieldValue.ToString() : std::string();
            bool missing = db.RsSeek(target.HoldingsSet, {value}, "=");
            if (missing)
                if (std::optional<std::string> other =
                        SiteKeyAlternative(value, target.SiteProfile))
                    missing = db.RsSeek(target.HoldingsSet, {*other}, "=");
            // Already in the catalogue, whatever record it belongs to.
            if (!missing) continue;
            if (MaskField* link = Named(*item, "UNKLNK")) link->FieldValue = vb::Variant(unk);
            if (MaskField* table = Named(*item, "TABLELNK"))
                table->FieldValue = vb::Variant(target.MainTable);
            // A value of a field with a lookup table gets its linked record
            // when the table lacks it, inside the same transaction.
            for (std::int32_t i = 1; i <= item->Count(); ++i) {
                const MaskFieldRef& f = item->Item(vb::Variant(i));
                if (!f || f->Table.empty() || !db.DoKTable(target.HoldingsSet, f->Fieldname))
                    continue;
                DoAutoInser(db, target.FormId, *item, static_cast<std::int16_t>(i), linkSets);
            }
            // Mandatory fields checked as they are written: a key outside
            // the inventory format comes out empty and is refused.
            db.RecUpdate(target.HoldingsSet, *item, true, 0x08);
        }
        db.CommitTrans(target.FormId);
        open = false;
        closeLinkSets();
        EndWait(pointer);
    } catch (...) {
        ErrSaveCurrent(std::string("WritePosse"));
        if (open) IgnoreErrors([&] { db.RollBack(target.FormId); });
        closeLinkSets();
        IgnoreErrors([&] { EndWait(pointer); });
        ErrRaise();
    }
}

} // namespace kora
