/*
 * Finds a copy by its inventory in the holdings table, then follows the copy's link to its record
 * in the main table. Column names are not fixed: FieldsByTag reads them from each table's stored
 * definition, and the search turns tags into columns before it builds its SQL. Fields are filled
 * only when exactly one holding matches, so a caller has to look at Count first.
 */
#include "circulation/desk/LocalCatalogue.h"

#include "common/RecordsetHolder.h"
#include "data/access/DbObj.h"
#include "data/definition/ColumnSource.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <map>

namespace kora::desk {

namespace {

// The fields of a table by the tags of their definition lines.
std::map<std::string, std::string> FieldsByTag(DbObj& db, const std::string& table) {
    std::map<std::string, std::string> byTag;
    dao::TableDefPtr tdf = db.WorkDb()->TableDefs(table);
    ColumnSource columns = ColumnSource::FromTableDef(*tdf);
    MaskCollection mask;
    db.MFieldInit(GetDbProperty(tdf, "MaskFields"), "", mask, &columns);
    for (std::int32_t i = 1; i <= mask.Count(); ++i) {
        MaskFieldRef& f = mask.Item(i);
        // emplace keeps the first field when two definition lines carry the same tag.
        if (f && !f->FieldTag.empty()) byTag.emplace(vb::Trim(f->FieldTag), vb::UCase(f->Name()));
    }
    return byTag;
}

std::string Text(const dao::RecordsetPtr& rs, const std::string& field) {
    // An empty name means the table has no field for the tag; the slip field then stays empty
    // instead of the recordset being asked for a nameless column.
    if (field.empty()) return {};
    return vb::Trim(RsFieldValue(rs, field).ToString());
}

} // namespace

CatalogueHit SearchLocalCatalogue(DbObj& db, const std::string& queryLine) {
    CatalogueHit hit;
    const std::string prefix = "OR\tINVENTARIO\t=\t";
    if (queryLine.rfind(prefix, 0) != 0) return hit;
    std::string inventory = queryLine.substr(prefix.size());
    // The query line may still carry its line end, which would otherwise become part of the
    // compared literal and match no holding.
    while (!inventory.empty() && (inventory.back() == '\n' || inventory.back() == '\r'))
        inventory.pop_back();
    const std::string posse = db.PosseName(), main = db.MainTableName();
    if (inventory.empty() || posse.empty() || main.empty()) return hit;

    const auto holdingTags = FieldsByTag(db, posse);
    auto tagged = [](const std::map<std::string, std::string>& tags, const char* tag,
                     const std::string& fallback) {
        auto at = tags.find(tag);
        return at == tags.end() ? fallback : at->second;
    };
    const std::string invField = tagged(holdingTags, "2", "INV");
    const std::string shelfField = tagged(holdingTags, "3", "COLLOCAZIONE");
    const std::string link = db.FieldExist(posse, "MAINUNK") ? "MAINUNK" : "UNKLNK";

    RecordsetHolder holdings(db.WorkDb()->OpenRecordset("SELECT * FROM " + posse + " WHERE " +
                                                            invField + " = " +
                                                            SqlLiteral(inventory, dao::dbText),
                                                        dao::dbOpenSnapshot));
    for (; !holdings.Get()->Eof(); holdings.Get()->MoveNext())
        ++hit.Count;
    // With several copies the count goes back without fields, since no single record can be
    // chosen.
    if (hit.Count != 1) return hit;
    // The counting loop has left the recordset at its end, so it must return to the first row
    // before a field is read.
    holdings.Get()->MoveFirst();
    hit.Fields["COLL"] = Text(holdings.Get(), shelfField);
    if (db.FieldExist(posse, "CONSERV")) hit.Fields["CONSERV"] = Text(holdings.Get(), "CONSERV");
    const std::string owner = Text(holdings.Get(), link);
    // COLL, and perhaps CONSERV, are already set at this point, so the zero Count is what marks
    // the miss.
    if (owner.empty() || vb::Val(owner) == 0) {
        // A holding of no title is not a catalogued work.
        hit.Count = 0;
        return hit;
    }

    const auto recordTags = FieldsByTag(db, main);
    // The key goes through a whole number because std::to_string of the double from Val would
    // write 12 as 12.000000.
    RecordsetHolder record(db.WorkDb()->OpenRecordset(
        "SELECT * FROM " + main +
            " WHERE UNK = " + std::to_string(static_cast<long long>(vb::Val(owner))),
        dao::dbOpenSnapshot));
    if (record.Get()->Eof()) {
        hit.Count = 0;
        return hit;
    }
    hit.Fields["BID"] = owner;
    hit.Fields["NAT"] = "M";
    hit.Fields["TIT"] = Text(record.Get(), tagged(recordTags, "200", {}));
    hit.Fields["AUT"] = Text(record.Get(), tagged(recordTags, "700", {}));
    hit.Fields["EDIT"] = Text(record.Get(), tagged(recordTags, "210", {}));
    hit.Fields["ANNO"] = Text(record.Get(), tagged(recordTags, "212", {}));
    hit.Fields["DEW"] = Text(record.Get(), tagged(recordTags, "676", {}));
    return hit;
}

} // namespace kora::desk
