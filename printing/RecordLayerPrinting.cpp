#include "printing/RecordLayerPrinting.h"

#include "printing/ListPrinting.h"
#include "printing/TemplatePrinting.h"

namespace kora {

std::string DbObjIsbdServices::IsbdDefinition() {
    return m_db.Isbd();
}

std::string DbObjIsbdServices::Display(MaskField& field, const std::string& value) {
    return m_db.GetDisplay(field, vb::Variant(value));
}

std::int16_t DbObjIsbdServices::Tag2Index(MaskCollection& fields, const std::string& tag) {
    if (fields.Count() == 0) return 0;
    return m_db.Tag2Index(fields.Item(vb::Variant(1))->Handle, tag);
}

RecordLayerPrinting::RecordLayerPrinting(DbObj& db) : m_services(db) {
    SetIsbdServices(&m_services);
    SetFieldDisplayHook([&db](MaskCollection&, MaskField& field) { return db.GetDisplay(field); });
    SetListPrintHook([&db](const std::string& workSet, const std::optional<std::string>& title,
                           const std::string& printFile) {
        db.ListPrint(workSet, title.value_or(""), printFile);
    });
}

RecordLayerPrinting::~RecordLayerPrinting() {
    SetIsbdServices(nullptr);
    SetFieldDisplayHook(nullptr);
    SetListPrintHook(nullptr);
}

} // namespace kora
