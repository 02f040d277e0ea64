/*
 * Walks the table of inserted books through one recordset and one field mask, both opened in the
 * constructor. The caller positions the set with MoveFirst, SeekAtLeast or MoveNext, tests AtEnd,
 * and calls LoadRecord before asking for query values, holdings lines or composed text, because
 * those work on the mask and not on the set. Unk alone reads the current row directly.
 */
#include "maintenance/DbObjBooksDump.h"

#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"

namespace kora {

DbObjBooksDump::DbObjBooksDump(DbObj& db, BooksDumpServer server, const std::string& formId)
    : m_db(db), m_printing(db), m_server(std::move(server)), m_table(vb::UCase(db.LibriName())) {
    // Without a books table the set stays closed and the mask null: BooksTable() then answers "",
    // and the record methods must not be called.
    if (m_table.empty()) return;
    m_set = db.OpenRecordset(formId, m_table, 1, "PRIMARY", true);
    m_fields = db.MFIELDS(m_set);
}

DbObjBooksDump::~DbObjBooksDump() {
    if (!m_set.empty()) m_db.CloseRecordset(m_set);
}

std::int64_t DbObjBooksDump::RecordCount() {
    return m_db.RecordCount(m_set);
}

void DbObjBooksDump::MoveFirst() {
    m_db.MoveFirst(m_set);
    m_atEnd = m_db.TbEmpty(m_set);
}

bool DbObjBooksDump::SeekAtLeast(std::int32_t unk) {
    // RsSeek answers true when nothing was found, so its result is the end flag itself.
    m_atEnd = m_db.RsSeek(m_set, {std::to_string(unk)}, ">=");
    return !m_atEnd;
}

bool DbObjBooksDump::AtEnd() {
    return m_atEnd;
}

void DbObjBooksDump::MoveNext() {
    m_atEnd = m_db.MoveNext(m_set);
}

std::int32_t DbObjBooksDump::Unk() {
    vb::Variant value = m_db.FieldValue(m_set, "UNK");
    return value.IsNull() || value.IsEmpty() ? 0
                                             : static_cast<std::int32_t>(vb::Val(value.ToString()));
}

std::string DbObjBooksDump::LoadRecord() {
    return m_db.LoadRecord(m_set, *m_fields, 0);
}

MaskField* DbObjBooksDump::QueryFieldOfMask() {
    for (std::int32_t i = 1; i <= m_fields->Count(); ++i) {
        MaskField* field = m_fields->Item(i).get();
        if (field && vb::UCase(field->Fieldname) == vb::UCase(m_server.QueryField)) return field;
    }
    return nullptr;
}

// Answers an empty list, not nullopt, when the mask lacks the query field or its value is null.
std::optional<std::vector<std::string>> DbObjBooksDump::QueryValues() {
    MaskField* field = QueryFieldOfMask();
    if (!field) return std::vector<std::string>{};
    const vb::Variant& value = field->FieldValue;
    if (value.IsNull() || value.IsEmpty()) return std::vector<std::string>{};
    return std::vector<std::string>{vb::Trim(value.ToString())};
}

// Only the first value is written back; an empty list leaves the field as it was.
void DbObjBooksDump::SetQueryValues(const std::vector<std::string>& values) {
    MaskField* field = QueryFieldOfMask();
    if (field && !values.empty()) field->FieldValue = vb::Variant(values.front());
}

bool DbObjBooksDump::HoldingsLine(const std::string& recordId, std::string& line) {
    // The books table carries its holdings tags as QPTAG.
    return !DoGestBuffer(*m_fields, line, recordId, true, LibCode());
}

// The composing service answers 0 for success.
bool DbObjBooksDump::BuildIsbd(const std::string& recordId) {
    return kora::BuildIsbd(*m_fields, nullptr, false, recordId) == 0;
}

} // namespace kora
