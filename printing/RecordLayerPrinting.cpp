/*
 * Connects the printing hooks to one open database object while a guard lives. The constructor
 * keeps the functions it finds, then installs its own, and the destructor puts the old ones back;
 * nested guards therefore have to end in reverse order.
 */
#include "printing/RecordLayerPrinting.h"

#include "common/StringUtilities.h"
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
    // The lookup needs a handle, which is taken from the first field; an empty mask has none and
    // gives 0.
    if (fields.Count() == 0) return 0;
    return m_db.Tag2Index(fields.Item(vb::Variant(1))->Handle, tag);
}

RecordLayerPrinting::RecordLayerPrinting(DbObj& db)
    : m_services(db), m_previousServices(IsbdServicesHook().Installed()),
      m_previousDisplay(RecordFieldDisplayHook().Installed()),
      m_previousListPrint(MainListPrintHook().Installed()) {
    // The hook gets a pointer to a member and the lambdas hold a reference to db, so db has to
    // outlive the guard.
    SetIsbdServices(&m_services);
    // A title keeps the marks of its article: the print shows it as the grid does.
    SetFieldDisplayHook(
        [&db](MaskCollection&, MaskField& field) { return DisplayPart(db.GetDisplay(field)); });
    SetListPrintHook([&db](const std::string& workSet, const std::optional<std::string>& title,
                           const std::string& printFile) {
        db.ListPrint(workSet, title.value_or(""), printFile);
    });
}

RecordLayerPrinting::~RecordLayerPrinting() {
    IsbdServicesHook().Install(std::move(m_previousServices));
    RecordFieldDisplayHook().Install(std::move(m_previousDisplay));
    MainListPrintHook().Install(std::move(m_previousListPrint));
}

} // namespace kora
