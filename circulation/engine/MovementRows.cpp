#include "circulation/engine/MovementRows.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/User.h"
#include "common/DatabaseLog.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

namespace kora {

RowWriter::RowWriter(dao::RecordsetPtr rs) : m_rs(std::move(rs)) {
    for (int i = 0; i < m_rs->Fields().Count(); ++i)
        m_columns.insert(vb::UCase(m_rs->Fields(i)->Name()));
}

void RowWriter::Set(const std::string& name, const vb::Variant& value) {
    if (!Has(name)) return;
    m_rs->SetValue(name,
                   value.IsString() && value.ToString().empty() ? vb::Variant::Null() : value);
}

void StampRow(RowWriter& row, bool created) {
    const vb::Variant now(vb::Date{vb::Now()});
    const vb::Variant station(ComputerName());
    if (created) {
        row.Set("DATECREATION", now);
        row.Set("IDCREATOR", station);
    }
    row.Set("DATELASTUPDATE", now);
    row.Set("IDLASTUPDATE", station);
}

vb::Variant DateOf(double day) {
    return vb::Variant(vb::Date{day});
}

std::int32_t AsLong(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? 0 : static_cast<std::int32_t>(v.ToLong());
}

void UpDateTotals(dao::Database& db, const std::string& codBib, const std::string& cod,
                  const std::string& code, User& user) {
    if (code != "3" && code != "4") return;
    const bool reading = code == "3";
    const std::string users = LoanSet("USERS").Table;
    if (!users.empty()) {
        dao::RecordsetPtr rs = db.OpenRecordset(users, dao::dbOpenTable);
        rs->SetIndex("CODICE");
        rs->Seek("=", {vb::Variant(cod)});
        if (!rs->NoMatch()) {
            const std::string field = reading ? "U_TOTLET" : "U_TOTPRE";
            const std::int32_t total = AsLong(rs->Value(field)) + 1;
            rs->Edit();
            rs->SetValue(field, vb::Variant(total));
            rs->Update();
            (reading ? user.UteTotLet : user.UteTotPre) = total;
        }
        rs->Close();
    }
    const std::string counters = LoanSet("COUNTERS").Table;
    if (counters.empty()) return;
    const auto year = static_cast<std::int16_t>(vb::Year(vb::Today()));
    const std::string field = reading ? "TOTLET" : "TOTPRE";
    dao::RecordsetPtr rs = db.OpenRecordset(counters, dao::dbOpenTable);
    rs->SetIndex("CODBIB");
    rs->Seek("=", {vb::Variant(year), vb::Variant(codBib)});
    if (rs->NoMatch()) {
        rs->AddNew();
        rs->SetValue("ANNO", vb::Variant(year));
        rs->SetValue("CODBIB", vb::Variant(codBib));
        rs->SetValue("TOTLET", vb::Variant(0));
        rs->SetValue("TOTPRE", vb::Variant(0));
    } else {
        rs->Edit();
    }
    rs->SetValue(field, vb::Variant(AsLong(rs->Value(field)) + 1));
    rs->Update();
    rs->Close();
}

} // namespace kora
