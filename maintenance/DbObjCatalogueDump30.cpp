#include "maintenance/DbObjCatalogueDump30.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"

namespace kora {

namespace {

MaskField* FieldNamed(MaskCollection& fields, const std::string& name) {
    for (std::int32_t i = 1; i <= fields.Count(); ++i) {
        MaskFieldRef& field = fields.Item(i);
        if (field && vb::UCase(field->Name()) == vb::UCase(name)) return field.get();
    }
    return nullptr;
}

} // namespace

DbObjCatalogueDump30::DbObjCatalogueDump30(DbObj& db, std::string procedureKey,
                                           std::string archiveFile, const std::string& formId)
    : m_db(db), m_printing(db), m_procedureKey(std::move(procedureKey)),
      m_archiveFile(std::move(archiveFile)) {
    const std::string main = db.MainTableName();
    const std::string holdings = vb::UCase(db.PosseName());
    auto open = [&](const std::string& table, bool isHoldings) {
        OpenEntry entry;
        entry.set = db.OpenRecordset(formId, table, 1, "PRIMARY", true);
        entry.fields = db.MFIELDS(entry.set);
        entry.linkField = db.FieldExist(table, "UNKLNK")                  ? "UNKLNK"
                          : isHoldings && db.FieldExist(table, "MAINUNK") ? "MAINUNK"
                                                                          : std::string();
        m_sets.push_back(std::move(entry));
        m_plan.push_back({vb::UCase(table), vb::Left(vb::UCase(table), 3), isHoldings, 0, 0});
    };
    open(main, false);
    if (!holdings.empty()) {
        open(holdings, true);
        m_plan[0].SubCount = 1;
        m_plan[0].FirstSub = 1;
    }
}

DbObjCatalogueDump30::~DbObjCatalogueDump30() {
    for (OpenEntry& entry : m_sets)
        m_db.CloseRecordset(entry.set);
}

std::int32_t DbObjCatalogueDump30::Number(int entry, const std::string& field) {
    if (field.empty()) return 0;
    vb::Variant value = m_db.FieldValue(At(entry).set, field);
    return value.IsNull() || value.IsEmpty() ? 0
                                             : static_cast<std::int32_t>(vb::Val(value.ToString()));
}

std::int64_t DbObjCatalogueDump30::RecordCount(int entry) {
    return m_db.RecordCount(At(entry).set);
}

void DbObjCatalogueDump30::MoveFirst(int entry) {
    m_db.MoveFirst(At(entry).set);
    At(entry).atEnd = m_db.TbEmpty(At(entry).set);
}

bool DbObjCatalogueDump30::SeekAtLeast(int entry, std::int32_t unk) {
    At(entry).atEnd = m_db.RsSeek(At(entry).set, {std::to_string(unk)}, ">=");
    return !At(entry).atEnd;
}

bool DbObjCatalogueDump30::AtEnd(int entry) {
    return At(entry).atEnd;
}

void DbObjCatalogueDump30::MoveNext(int entry) {
    At(entry).atEnd = m_db.MoveNext(At(entry).set);
}

std::int32_t DbObjCatalogueDump30::Unk(int entry) {
    return Number(entry, "UNK");
}

std::int32_t DbObjCatalogueDump30::UnkLnk(int entry) {
    return Number(entry, At(entry).linkField);
}

std::string DbObjCatalogueDump30::TableLnk(int entry) {
    OpenEntry& open = At(entry);
    if (!open.fields || !FieldNamed(*open.fields, "TABLELNK")) return {};
    return vb::Trim(m_db.FieldValue(open.set, "TABLELNK").ToString());
}

std::string DbObjCatalogueDump30::LoadRecord(int entry) {
    OpenEntry& open = At(entry);
    return m_db.LoadRecord(open.set, *open.fields, 0);
}

bool DbObjCatalogueDump30::PassesFilters(int) {
    return true;
}

bool DbObjCatalogueDump30::BuildIsbd(int entry, const std::string& recordId) {
    return kora::BuildIsbd(*At(entry).fields, nullptr, false, recordId) == 0;
}

bool DbObjCatalogueDump30::HoldingsLine(int entry, const std::string& ownerId, std::string& line) {
    line.clear();
    return !DoGestBuffer(*At(entry).fields, line, ownerId);
}

std::string DbObjCatalogueDump30::FieldDefault(int entry, const std::string& fieldName) {
    OpenEntry& open = At(entry);
    MaskField* field = open.fields ? FieldNamed(*open.fields, fieldName) : nullptr;
    return field ? field->Default() : std::string();
}

} // namespace kora
