#pragma once
// Printing on the record layer: the ISBD composition and the record
// templates take display texts, the ISBD definition and tags from the open
// database object, and list printing goes to its ListPrint.

#include "data/access/DbObj.h"
#include "printing/IsbdComposition.h"
#include "printing/ListPrinting.h"
#include "printing/TemplatePrinting.h"

namespace kora {

class DbObjIsbdServices : public IsbdServices {
public:
    explicit DbObjIsbdServices(DbObj& db) : m_db(db) {}
    std::string IsbdDefinition() override;
    std::string Display(MaskField& field, const std::string& value) override;
    std::int16_t Tag2Index(MaskCollection& fields, const std::string& tag) override;

private:
    DbObj& m_db;
};

// Installs the hooks for this database object for the guard's life and
// then puts back what was installed before, so a print inside another
// (a record printed from a window that prints lists) leaves the outer one
// working.
class RecordLayerPrinting {
public:
    explicit RecordLayerPrinting(DbObj& db);
    ~RecordLayerPrinting();
    RecordLayerPrinting(const RecordLayerPrinting&) = delete;
    RecordLayerPrinting& operator=(const RecordLayerPrinting&) = delete;

private:
    DbObjIsbdServices m_services;
    Hook<IsbdServices&()>::Function m_previousServices;
    Hook<std::string(MaskCollection&, MaskField&)>::Function m_previousDisplay;
    Hook<void(const std::string&, const std::optional<std::string>&, const std::string&)>::Function
        m_previousListPrint;
};

} // namespace kora
