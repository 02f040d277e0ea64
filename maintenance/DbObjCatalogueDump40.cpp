#include "maintenance/DbObjCatalogueDump40.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/CardLayout.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"

namespace kora {

namespace {

constexpr const char* OwnerField = "MAINUNK";

// The card's lines joined by ESC "l" as the 4.0 layout keeps them.
std::string CardText(const std::string& lines) {
    return vb::Replace(lines, "\r\n", "\x1bl");
}

} // namespace

DbObjCatalogueDump40::DbObjCatalogueDump40(DbObj& db, Dump40Procedure procedure,
                                           const std::string& formId)
    : m_db(db), m_printing(db), m_procedure(std::move(procedure)) {
    const std::string main = vb::UCase(db.MainTableName());
    m_sets.push_back({db.OpenRecordset(formId, main, 1, "PRIMARY", true), nullptr, 0});
    m_plan.push_back({main, vb::Left(main, 3), false, 0, 0, 0});
    const std::string holdings = vb::UCase(db.PosseName());
    if (!holdings.empty() && db.FieldExist(holdings, OwnerField)) {
        // Walked by owner: the index on MAINUNK.
        m_sets.push_back({db.OpenRecordset(formId, holdings, 1, OwnerField, true), nullptr, 0});
        m_plan.push_back({holdings, vb::Left(holdings, 3), true, 0, 0, 0});
        m_plan[0].SubCount = 1;
        m_plan[0].FirstSub = 1;
        m_plan[0].HoldingsEntry = 1;
    }
    for (OpenEntry& entry : m_sets)
        entry.fields = db.MFIELDS(entry.set);
}

DbObjCatalogueDump40::~DbObjCatalogueDump40() {
    for (OpenEntry& entry : m_sets)
        m_db.CloseRecordset(entry.set);
}

std::int32_t DbObjCatalogueDump40::Number(int entry, const std::string& field) {
    vb::Variant value = m_db.FieldValue(At(entry).set, field);
    return value.IsNull() || value.IsEmpty() ? 0
                                             : static_cast<std::int32_t>(vb::Val(value.ToString()));
}

std::int64_t DbObjCatalogueDump40::RowCount() {
    return m_db.RecordCount(At(0).set);
}

void DbObjCatalogueDump40::FirstRow() {
    m_db.MoveFirst(At(0).set);
    At(0).atEnd = m_db.TbEmpty(At(0).set);
}

bool DbObjCatalogueDump40::SeekRowAtLeast(std::int32_t unk) {
    At(0).atEnd = m_db.RsSeek(At(0).set, {std::to_string(unk)}, ">=");
    return !At(0).atEnd;
}

bool DbObjCatalogueDump40::RowsAtEnd() {
    return At(0).atEnd;
}

void DbObjCatalogueDump40::NextRow() {
    At(0).atEnd = m_db.MoveNext(At(0).set);
}

std::int32_t DbObjCatalogueDump40::RowUnk() {
    return Number(0, "UNK");
}

bool DbObjCatalogueDump40::QueryBelow(int entry, int parentEntry) {
    At(entry).owner = Number(parentEntry, "UNK");
    FirstRecord(entry);
    return !AtEnd(entry);
}

void DbObjCatalogueDump40::FirstRecord(int entry) {
    if (entry == 0) {
        FirstRow();
        return;
    }
    At(entry).atEnd = m_db.RsSeek(At(entry).set, {std::to_string(At(entry).owner)}, ">=");
}

bool DbObjCatalogueDump40::AtEnd(int entry) {
    if (At(entry).atEnd) return true;
    return entry != 0 && Number(entry, OwnerField) != At(entry).owner;
}

void DbObjCatalogueDump40::MoveNext(int entry) {
    At(entry).atEnd = m_db.MoveNext(At(entry).set);
}

std::int32_t DbObjCatalogueDump40::Unk(int entry) {
    return Number(entry, "UNK");
}

std::vector<Dump40Value> DbObjCatalogueDump40::LoadValues(int entry, bool display) {
    OpenEntry& open = At(entry);
    m_db.LoadRecord(open.set, *open.fields, 0);
    std::vector<Dump40Value> values;
    for (std::int32_t i = 1; i <= open.fields->Count(); ++i) {
        MaskField* field = open.fields->Item(i).get();
        if (!field) continue;
        const vb::Variant& value = field->FieldValue;
        if (value.IsNull() || value.IsEmpty() || value.ToString().empty()) continue;
        values.push_back({field, display ? m_db.GetDisplay(*field, value) : value.ToString()});
    }
    return values;
}

bool DbObjCatalogueDump40::Compose(int entry, bool isbdOrDisplay) {
    return BuildIsbd(*At(entry).fields, nullptr, isbdOrDisplay) == 0;
}

std::string DbObjCatalogueDump40::FieldByTag(int entry, const std::string& fieldTag) {
    OpenEntry& open = At(entry);
    for (std::int32_t i = 1; i <= open.fields->Count(); ++i) {
        MaskField* field = open.fields->Item(i).get();
        if (field && vb::Val(field->FieldTag) == vb::Val(fieldTag))
            return m_db.FieldValue(open.set, field->Fieldname).ToString();
    }
    return {};
}

bool DbObjCatalogueDump40::HasFieldTag(int entry, const std::string& fieldTag) {
    OpenEntry& open = At(entry);
    for (std::int32_t i = 1; i <= open.fields->Count(); ++i) {
        MaskField* field = open.fields->Item(i).get();
        if (field && vb::Val(field->FieldTag) == vb::Val(fieldTag)) return true;
    }
    return false;
}

std::string DbObjCatalogueDump40::LayoutCard(int) {
    std::string text;
    kora::LayoutCard(nullptr, &text);
    return CardText(text);
}

std::string DbObjCatalogueDump40::PosseLine(int holdingsEntry) {
    if (LoadTagsByFieldTag(*At(holdingsEntry).fields, false)) return {};
    return kora::PosseLine();
}

std::string DbObjCatalogueDump40::HoldingsText(const std::string& posseLines) {
    std::string lines = posseLines.empty() ? posseLines : posseLines + "\xff";
    FormatPosseText(lines);
    std::string text;
    if (PrintBlock(nullptr, lines, &text) != 0) return {};
    return CardText(text);
}

} // namespace kora
