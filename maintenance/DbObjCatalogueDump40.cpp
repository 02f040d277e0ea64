/*
 * Feeds the layout 4.0 dump from two possible walks: over the main set itself, or over the list of
 * changes, whose rows lead to main records by their UNK. An empty m_changes marks the first kind,
 * and the row methods branch on it. For each row the caller uses MainOnRow to place the main set,
 * then QueryBelow to fill the sets of children and holdings for the record their parent stands on.
 * Values, filters, cards and holdings text are drawn from each entry's mask, while keys and tagged
 * fields come from the current row.
 */
#include "maintenance/DbObjCatalogueDump40.h"

#include "catalogue/lists/QueryTemplate.h"
#include "common/ErrorNumbers.h"
#include "common/TaggedStrings.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/TagMaps.h"
#include "exchange/TestFilter.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/CardLayout.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"

namespace kora {

namespace {

// Each row names a main record by UNK and carries in MOTIVO the reason for its change.
constexpr const char* ChangesTable = "TBEXPORT";

// Two characters, the escape character and the letter l; HoldingsText relies on that length when
// it cuts the mark.
constexpr const char* ExportBreak = "\x1bl";

// Null and empty become "", which Number in turn reads as 0.
std::string Text(const vb::Variant& value) {
    return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

} // namespace

DbObjCatalogueDump40::DbObjCatalogueDump40(DbObj& db, ProcParms procedure,
                                           const std::string& formId)
    : m_db(db), m_printing(db), m_procedure(std::move(procedure)), m_formId(formId) {
    const std::string main = db.MainTableName();
    lists::OpenMainTablePlan(formId, db, m_tables, true);
    try {
        // The list is opened only when the dump is not full; from here on m_changes being empty
        // stands for the full walk.
        if (!Full()) m_changes = db.OpenRecordset(formId, ChangesTable, 1, "PRIMARY", true);
    } catch (...) {
        // The destructor does not run for a half-made adapter.
        lists::CloseMainTablePlan(db, m_tables);
        throw;
    }
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const lists::PlanEntry& e = m_tables[i];
        const std::string table = vb::UCase(e.TableName);
        // A HoldingsEntry of zero or less is given out as 0, so the dump has one value for no
        // holdings.
        m_plan.push_back({table, vb::Left(i == 0 ? main : table, 3), e.Holdings, e.ChildCount,
                          e.FirstChild, e.HoldingsEntry > 0 ? e.HoldingsEntry : 0});
    }
    // The main table's own records may hang from one another.
    if (dao::TableDefPtr definition = db.TableDefs(main)) {
        // Childs is a list separated by tabs; the main table counts as its own child when its name
        // is in it.
        std::string childs = GetDbProperty(definition, "Childs");
        m_mainIsOwnChild = InList(childs, main, "\t");
    }
    // Every set counts as ended and not loaded until it is positioned.
    m_atEnd.assign(m_tables.size(), 1);
    m_loaded.assign(m_tables.size(), 0);
}

DbObjCatalogueDump40::~DbObjCatalogueDump40() {
    if (!m_changes.empty()) m_db.CloseRecordset(m_changes);
    lists::CloseMainTablePlan(m_db, m_tables);
}

std::int32_t DbObjCatalogueDump40::Number(const std::string& set, const std::string& field) {
    return static_cast<std::int32_t>(vb::Val(Text(m_db.FieldValue(set, field))));
}

// The walked rows: the main set itself, or the list of changes.

std::int64_t DbObjCatalogueDump40::RowCount() {
    return m_db.RecordCount(m_changes.empty() ? Set(0) : m_changes);
}

void DbObjCatalogueDump40::FirstRow() {
    const std::string& rows = m_changes.empty() ? Set(0) : m_changes;
    m_db.MoveFirst(rows);
    Moved(0);
    m_rowsAtEnd = m_db.TbEmpty(rows);
    // In the full walk rows and main records are the same set, so both end flags must agree. With
    // a list of changes the main set has not moved, and its flag waits for MainOnRow.
    if (m_changes.empty()) EndOf(0) = m_rowsAtEnd;
}

// Finds the first row from unk upwards: asked for 100 where 100 is missing and 103 follows, it
// stops on 103.
bool DbObjCatalogueDump40::SeekRowAtLeast(std::int32_t unk) {
    Moved(0);
    m_rowsAtEnd = m_db.RsSeek(m_changes.empty() ? Set(0) : m_changes, {std::to_string(unk)}, ">=");
    if (m_changes.empty()) EndOf(0) = m_rowsAtEnd;
    return !m_rowsAtEnd;
}

bool DbObjCatalogueDump40::RowsAtEnd() {
    return m_rowsAtEnd;
}

void DbObjCatalogueDump40::NextRow() {
    Moved(0);
    m_rowsAtEnd = m_db.MoveNext(m_changes.empty() ? Set(0) : m_changes);
    if (m_changes.empty()) EndOf(0) = m_rowsAtEnd;
}

std::int32_t DbObjCatalogueDump40::RowUnk() {
    return Number(m_changes.empty() ? Set(0) : m_changes, "UNK");
}

// Only a list of changes can report a deletion; the full walk always answers false.
bool DbObjCatalogueDump40::RowDeleted() {
    return !m_changes.empty() &&
           vb::UCase(vb::Trim(Text(m_db.FieldValue(m_changes, "MOTIVO")))) == "D";
}

bool DbObjCatalogueDump40::MainOnRow() {
    if (m_changes.empty()) return !m_rowsAtEnd;
    // Row moves shift the list alone, so this exact seek must follow each of them before entry 0
    // is read. It answers false when the main table has no record with the row's UNK.
    Moved(0);
    EndOf(0) = m_db.RsSeek(Set(0), {std::to_string(RowUnk())}, "=");
    return !EndOf(0);
}

void DbObjCatalogueDump40::PurgeChanges() {
    // A database without the list of changes has nothing to empty.
    if (m_db.TableDefs(ChangesTable)) m_db.TbPurge(m_formId, ChangesTable);
}

// The sets below a record: queried through their links for its values.

bool DbObjCatalogueDump40::QueryBelow(int entry, int parentEntry) {
    // The parent's set must stand on the wanted record, since the query takes its link values from
    // there.
    const lists::PlanEntry& e = m_tables.at(static_cast<std::size_t>(entry));
    const std::string sql = lists::SetQuery(m_db, Set(parentEntry), e.SQL);
    // An empty query means the link could not be resolved; it raises an error instead of passing
    // for a record without children.
    if (sql.empty())
        vb::Raise(ErrGeneral, "DbScarica330",
                  e.Holdings ? "Errore caricamento posseduto" : "Errore caricamento figli");
    Moved(entry);
    // The new rows replace the old ones under the same set name, so the walk below one parent must
    // be finished before the next parent is queried.
    m_db.RefreshRecordset(e.Set, sql, false, false, 4, true);
    FirstRecord(entry);
    return !AtEnd(entry);
}

void DbObjCatalogueDump40::FirstRecord(int entry) {
    m_db.MoveFirst(Set(entry));
    Moved(entry);
    // An empty set is at its end at once, so a loop testing AtEnd never reads a row from it.
    EndOf(entry) = m_db.TbEmpty(Set(entry));
}

bool DbObjCatalogueDump40::AtEnd(int entry) {
    return EndOf(entry) != 0;
}

void DbObjCatalogueDump40::MoveNext(int entry) {
    Moved(entry);
    EndOf(entry) = m_db.MoveNext(Set(entry));
}

std::int32_t DbObjCatalogueDump40::Unk(int entry) {
    return Number(Set(entry), "UNK");
}

// UNKLNK is read only when the main table lists itself among its children. The main set must stand
// on the record, so in a walk over changes MainOnRow comes first.
bool DbObjCatalogueDump40::IsChildOfMainRecord() {
    return m_mainIsOwnChild && Number(Set(0), "UNKLNK") > 0;
}

bool DbObjCatalogueDump40::PassesFilters(int entry) {
    // Export rows test record fields in slots 1 to 4, holdings fields in 5 and 6.
    const bool holdings = m_plan.at(static_cast<std::size_t>(entry)).Holdings;
    // The record is loaded before its test, once for its block too.
    m_db.LoadRecord(Set(entry), Fields(entry), 0);
    // Spares LoadValues a second load of the record just tested.
    m_loaded.at(static_cast<std::size_t>(entry)) = 1;
    return TestFilter(m_procedure, Fields(entry), holdings ? 5 : 1, holdings ? 6 : 4);
}

std::vector<Dump40Value> DbObjCatalogueDump40::LoadValues(int entry, bool display) {
    MaskCollection& fields = Fields(entry);
    if (!m_loaded.at(static_cast<std::size_t>(entry))) m_db.LoadRecord(Set(entry), fields, 0);
    Moved(entry);
    // One entry per value, in mask order area occurrence by area occurrence,
    // empty values included: an empty head field still holds its area's marker.
    StringsCollection tags;
    LoadTags(fields, tags, true);
    std::vector<Dump40Value> values;
    values.reserve(static_cast<std::size_t>(tags.Count()));
    for (const StringsRef& tag : tags) {
        const std::string& key = tag->Name;
        // The field name lies between the two marks: in "#NAME#AUTHOR#TAG#" they stand at 0 and
        // 12, so 6 characters from position 6 give "AUTHOR". Keys without both marks in that order
        // are skipped.
        const std::size_t from = key.find("#NAME#");
        const std::size_t to = key.find("#TAG#");
        if (from == std::string::npos || to == std::string::npos || to < from + 6) continue;
        MaskFieldRef* found = fields.Find(key.substr(from + 6, to - from - 6));
        if (!found || !*found) continue;
        MaskField* field = found->get();
        const std::string& value = tag->Stringa;
        // Display text is looked up only for values that hold something; an empty one goes out
        // unchanged.
        values.push_back({field, display && !value.empty()
                                     ? m_db.GetDisplay(*field, vb::Variant(value))
                                     : value});
    }
    return values;
}

bool DbObjCatalogueDump40::Compose(int entry, bool isbdOrDisplay) {
    return BuildIsbd(Fields(entry), nullptr, isbdOrDisplay) == 0;
}

// Tags compare as numbers, so "005" matches "5", and the first matching field wins. The value
// comes from the current row of the set, not from the mask.
std::string DbObjCatalogueDump40::ValueByTag(const std::string& set, MaskCollection& fields,
                                             const std::string& fieldTag) {
    for (std::int32_t i = 1; i <= fields.Count(); ++i) {
        MaskField* field = fields.Item(i).get();
        if (field && vb::Val(field->FieldTag) == vb::Val(fieldTag))
            return Text(m_db.FieldValue(set, field->Fieldname));
    }
    return {};
}

std::string DbObjCatalogueDump40::FieldByTag(int entry, const std::string& fieldTag) {
    return ValueByTag(Set(entry), Fields(entry), fieldTag);
}

// Tells a missing field apart from an empty one, as FieldByTag answers "" for both.
bool DbObjCatalogueDump40::HasFieldTag(int entry, const std::string& fieldTag) {
    MaskCollection& fields = Fields(entry);
    for (std::int32_t i = 1; i <= fields.Count(); ++i) {
        MaskField* field = fields.Item(i).get();
        if (field && vb::Val(field->FieldTag) == vb::Val(fieldTag)) return true;
    }
    return false;
}

std::vector<Dump40Related> DbObjCatalogueDump40::Related(int entry) {
    const lists::PlanEntry& e = m_tables.at(static_cast<std::size_t>(entry));
    // LinksLink has precedence: if it is 0, LinkedLink is used and the results are marked Linked,
    // so 0 and 3 take link 3. When both are 0 there is nothing related.
    const bool linked = e.LinksLink == 0;
    const int index = linked ? e.LinkedLink : e.LinksLink;
    if (index == 0 || !e.Links) return {};
    const LinkedTbl& link = *e.Links->Item(index);
    const std::string sql = lists::SetQuery(m_db, e.Set, link.SQL);
    if (sql.empty())
        vb::Raise(ErrGeneral, "DbScarica330",
                  linked ? "Errore caricamento linked" : "Errore caricamento links");
    // A temporary set of this call alone, closed on both the normal and the failing way out.
    std::string set = m_db.OpenRecordset(m_formId, sql, 4, {}, true, link.TableName);
    std::vector<Dump40Related> related;
    try {
        std::shared_ptr<MaskCollection> fields = m_db.MFIELDS(set);
        // Decided once from the mask, since all rows of the set share it: a field tagged 500 means
        // there is a heading.
        const bool heading = [&] {
            for (const MaskFieldRef& f : *fields)
                if (f && vb::Val(f->FieldTag) == 500) return true;
            return false;
        }();
        for (bool end = m_db.TbEmpty(set); !end; end = m_db.MoveNext(set)) {
            m_db.LoadRecord(set, *fields, 0);
            // Related records must pass the same procedure's record filters, or they are left out.
            if (!TestFilter(m_procedure, *fields, 1, 4)) continue;
            Dump40Related r;
            r.Linked = linked;
            r.Prefix = vb::Left(link.TableName, 3);
            r.Unk = Number(set, "UNK");
            r.Title = ValueByTag(set, *fields, "5");
            r.HasHeading = heading;
            // The three parts come from tags 500, 501 and 502.
            if (heading)
                for (int k = 0; k < 3; ++k)
                    r.Heading[k] = ValueByTag(set, *fields, std::to_string(500 + k));
            related.push_back(std::move(r));
        }
    } catch (...) {
        m_db.CloseRecordset(set);
        throw;
    }
    m_db.CloseRecordset(set);
    return related;
}

std::string DbObjCatalogueDump40::LayoutCard(int entry) {
    std::string text;
    // The prefix is needed because this method hides the printing function of the same name. Any
    // result but 0 gives "".
    if (kora::LayoutCard(nullptr, &text, false, true, false, &Fields(entry)) != 0) return {};
    return text;
}

std::string DbObjCatalogueDump40::PosseLine(int holdingsEntry) {
    // A true answer is a failure. The call after it takes no arguments and works on the tags
    // loaded here, so nothing may come between the two.
    if (LoadTagsByFieldTag(Fields(holdingsEntry), false)) return {};
    return kora::PosseLine();
}

std::string DbObjCatalogueDump40::HoldingsText(const std::string& posseLines) {
    // Text that is not empty gets a closing \xff before it is formatted; empty text stays empty.
    std::string lines = posseLines.empty() ? posseLines : posseLines + "\xff";
    FormatPosseText(lines);
    std::string text;
    if (PrintBlock(nullptr, lines, &text, false, true) != 0) return {};
    // The block's first line break: the card's own lines join with one already.
    return text.rfind(ExportBreak, 0) == 0 ? text.substr(2) : text;
}

} // namespace kora
