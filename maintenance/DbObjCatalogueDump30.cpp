/*
 * Serves the catalogue dump from the sets of the table plan, addressed by an entry number in which
 * 0 is the main table. m_tables, m_plan and m_sets run parallel, so one number picks the open set,
 * the description given to the dump and the link and end state. The caller positions an entry,
 * checks AtEnd, reads its keys from the row and then calls LoadRecord; filters, composition, and
 * holdings lines work on the mask that call is given.
 */
#include "maintenance/DbObjCatalogueDump30.h"

#include "exchange/TestFilter.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"

namespace kora {

namespace {

// Mask items count from 1. The match ignores case and gives null when no field has the name.
MaskField* FieldNamed(MaskCollection& fields, const std::string& name) {
    for (std::int32_t i = 1; i <= fields.Count(); ++i) {
        MaskFieldRef& field = fields.Item(i);
        if (field && vb::UCase(field->Name()) == vb::UCase(name)) return field.get();
    }
    return nullptr;
}

} // namespace

DbObjCatalogueDump30::DbObjCatalogueDump30(DbObj& db, ProcParms procedure,
                                           const std::string& formId)
    : m_db(db), m_printing(db), m_procedure(std::move(procedure)) {
    const std::string main = db.MainTableName();
    lists::OpenMainTablePlan(formId, db, m_tables, true);
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const lists::PlanEntry& entry = m_tables[i];
        const std::string table = vb::UCase(entry.TableName);
        // The link column is settled once per table: UNKLNK where it exists, else MAINUNK for
        // holdings, else "", which Number reads as 0, meaning no owner.
        OpenEntry open;
        // Holdings right below the main table may carry their owner in MAINUNK only.
        open.linkField = db.FieldExist(table, "UNKLNK")                      ? "UNKLNK"
                         : entry.Holdings && db.FieldExist(table, "MAINUNK") ? "MAINUNK"
                                                                             : std::string();
        const lists::PlanEntry& top = m_tables.front();
        // The main entry's children are consecutive: with FirstChild 1 and ChildCount 2, entries 1
        // and 2 lie right below it and entry 3 does not.
        const bool belowMain = i > 0 && static_cast<int>(i) >= top.FirstChild &&
                               static_cast<int>(i) < top.FirstChild + top.ChildCount;
        open.mainUnkToo = entry.Holdings && belowMain && open.linkField == "UNKLNK" &&
                          db.FieldExist(table, "MAINUNK");
        m_sets.push_back(std::move(open));
        m_plan.push_back({table, vb::Left(i == 0 ? main : table, 3), entry.Holdings,
                          entry.ChildCount, entry.FirstChild});
    }
}

// Closes the plan's sets only; the database stays open for the caller.
DbObjCatalogueDump30::~DbObjCatalogueDump30() {
    lists::CloseMainTablePlan(m_db, m_tables);
}

// An absent column name, a null and an empty value all give 0.
std::int32_t DbObjCatalogueDump30::Number(int entry, const std::string& field) {
    if (field.empty()) return 0;
    vb::Variant value = m_db.FieldValue(Set(entry), field);
    return value.IsNull() || value.IsEmpty() ? 0
                                             : static_cast<std::int32_t>(vb::Val(value.ToString()));
}

std::int64_t DbObjCatalogueDump30::RecordCount(int entry) {
    return m_db.RecordCount(Set(entry));
}

void DbObjCatalogueDump30::MoveFirst(int entry) {
    m_db.MoveFirst(Set(entry));
    At(entry).atEnd = m_db.TbEmpty(Set(entry));
}

bool DbObjCatalogueDump30::SeekAtLeast(int entry, std::int32_t unk) {
    // A true answer means no key at or above unk, so it is kept as the end flag and returned
    // inverted.
    At(entry).atEnd = m_db.RsSeek(Set(entry), {std::to_string(unk)}, ">=");
    return !At(entry).atEnd;
}

bool DbObjCatalogueDump30::AtEnd(int entry) {
    return At(entry).atEnd;
}

void DbObjCatalogueDump30::MoveNext(int entry) {
    At(entry).atEnd = m_db.MoveNext(Set(entry));
}

std::int32_t DbObjCatalogueDump30::Unk(int entry) {
    return Number(entry, "UNK");
}

// With UNKLNK 0 and MAINUNK 57 the owner is 57; a filled UNKLNK wins over MAINUNK.
std::int32_t DbObjCatalogueDump30::UnkLnk(int entry) {
    const std::int32_t owner = Number(entry, At(entry).linkField);
    if (owner == 0 && At(entry).mainUnkToo) return Number(entry, "MAINUNK");
    return owner;
}

std::string DbObjCatalogueDump30::TableLnk(int entry) {
    // The column is read only if the table's mask has it; other tables answer "".
    if (!FieldNamed(Fields(entry), "TABLELNK")) return {};
    return vb::Trim(m_db.FieldValue(Set(entry), "TABLELNK").ToString());
}

std::string DbObjCatalogueDump30::LoadRecord(int entry) {
    return m_db.LoadRecord(Set(entry), Fields(entry), 0);
}

bool DbObjCatalogueDump30::PassesFilters(int entry) {
    // Export rows test record fields in slots 1 to 4, holdings fields in 5 and 6.
    const bool holdings = m_plan.at(static_cast<std::size_t>(entry)).Holdings;
    // Nothing is loaded here, so LoadRecord must have run for this row, or the test sees the
    // values of an earlier one.
    return TestFilter(m_procedure, Fields(entry), holdings ? 5 : 1, holdings ? 6 : 4);
}

bool DbObjCatalogueDump30::BuildIsbd(int entry, const std::string& recordId) {
    return kora::BuildIsbd(Fields(entry), nullptr, false, recordId) == 0;
}

bool DbObjCatalogueDump30::HoldingsLine(int entry, const std::string& ownerId, std::string& line) {
    // Cleared first so that no text of the previous holdings is left in the caller's string.
    line.clear();
    return !DoGestBuffer(Fields(entry), line, ownerId);
}

std::string DbObjCatalogueDump30::FieldDefault(int entry, const std::string& fieldName) {
    MaskField* field = FieldNamed(Fields(entry), fieldName);
    return field ? field->Default() : std::string();
}

} // namespace kora
