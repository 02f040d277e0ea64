#pragma once
// One field of a record mask: how one column is shown, checked and stored,
// and its occurrence state in the record currently loaded.

#include "platform/vb/Collection.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kora {

class DbDefinition;

class MaskField : public vb::Object {
public:
    MaskField() { Reset(); }

    std::string TbName;
    std::string TbHandle;
    std::string Fieldname;
    std::int16_t FieldLen = 0;
    std::int16_t Index = 0;
    std::int16_t NoInMask = 0;
    std::string FieldLabel;
    std::string FieldHelp;
    std::string ValidValues;
    std::string FieldTag;
    std::string QTag;
    std::string QPTag;
    std::string Export330Tag;
    std::string BeginAreaTag;
    std::string EndAreaField;
    std::string Table;
    std::string TableIndex;
    std::string TableField;
    std::string TableSeek;
    std::string TableDisplay;
    std::string TablePrefix;
    std::string OtherField;
    std::string ValidField;
    std::int16_t Direct = 0;
    std::int16_t Replicable = 0;
    std::int16_t Verify = 0;
    std::int16_t NoEmpty = 0;
    std::string NoEmptyValues;
    std::int16_t NoEditable = 0;
    std::int16_t NoModify = 0;
    std::int16_t NoCopy = 0;
    std::int16_t NoImport = 0;
    std::int16_t UseTable = 0;
    std::string AutoincrField;
    std::string TestExist;
    std::string QueryNavo;
    std::int16_t GetDbg = 0;
    std::string CopyField;
    std::string SourceField;
    std::int16_t Sort = 0;
    std::int16_t StopArt = 0;
    std::int16_t Level = 0;
    std::string Rinvio;
    std::int16_t FieldFormat = 0;
    std::string MaskFormat;
    std::int16_t CopyFather = 0;
    std::string FatherField;
    std::string VisibleValues;
    std::string VerifyTables;
    std::string Alias;
    std::string SetDate;
    std::string GetDate;
    std::string Handle;
    vb::Variant FieldValue;
    std::int16_t LocalNoVisible = 0;
    std::int16_t VisibleLinks = 0;
    std::int16_t NoWrite = 0;
    std::int16_t ForceNoWrite = 0;
    std::int16_t MainField = 0;
    std::int16_t FldType = 0;
    std::int16_t FldSize = 0;
    std::int16_t OriginalType = 0;
    // Not owning: the mask must not keep its data service alive.
    std::weak_ptr<DbDefinition> MyFather;
    std::int16_t Father = 0;
    std::int16_t IsInAreaRep = 0;
    std::int16_t AreaOccs = 0;

    std::string Name() const { return Fieldname; }

    std::int16_t GridRow(std::int16_t areaOcc);
    void GridRow(std::int16_t areaOcc, std::int16_t value);
    std::int16_t FieldOccs(std::int16_t areaOcc);
    void FieldOccs(std::int16_t areaOcc, std::int16_t value);
    // Flags of one field occurrence; 0 outside the lists.
    std::int16_t BadValidate(std::int16_t areaOcc, std::int16_t fieldOcc) const;
    std::int16_t DataChanged(std::int16_t areaOcc, std::int16_t fieldOcc) const;
    // The area occurrence must exist already (error 9 otherwise).
    void BadValidate(std::int16_t areaOcc, std::int16_t fieldOcc, std::int16_t value);
    void DataChanged(std::int16_t areaOcc, std::int16_t fieldOcc, std::int16_t value);
    std::int16_t FathersOcc(std::int16_t areaOcc);
    void FathersOcc(std::int16_t areaOcc, std::int16_t value);

    // Back to one empty occurrence; the public members stay as they are.
    void Reset();

    // The default expression evaluated through MyFather; never fails.
    std::string Default() const;
    void Default(const std::string& expression) { m_default = expression; }
    const std::string& DefaultExpression() const { return m_default; }

    std::int16_t NoVisible() const { return (m_noVisible || LocalNoVisible) ? -1 : 0; }
    void NoVisible(std::int16_t value) { m_noVisible = value; }

    vb::Variant FValue(std::int32_t r) const;
    void FValue(std::int32_t r, const vb::Variant& value);
    vb::Variant AValue(std::int32_t r) const;
    void AValue(std::int32_t r, const vb::Variant& value);
    std::int32_t FValueOccs() const { return static_cast<std::int32_t>(m_fValues.size()) - 1; }
    void FValueOccs(std::int32_t n);
    std::int32_t AValueOccs() const { return static_cast<std::int32_t>(m_aValues.size()) - 1; }
    void AValueOccs(std::int32_t n);

private:
    struct AreaOccurrence {
        std::int16_t fieldOccs = 0;
        // Slot 0 upward: BadValidate, DataChanged.
        std::vector<std::pair<std::int16_t, std::int16_t>> flags{{0, 0}};
    };

    std::string m_default;
    std::int16_t m_noVisible = 0;
    // The 1-based lists keep an unused slot 0.
    std::vector<std::int16_t> m_gridRows;
    std::vector<AreaOccurrence> m_areas;
    std::vector<std::int16_t> m_fathersOcc;
    std::vector<vb::Variant> m_fValues;
    std::vector<vb::Variant> m_aValues;
};

using MaskFieldRef = std::shared_ptr<MaskField>;
// A mask: fields keyed by Fieldname, in Index order.
using MaskCollection = vb::BasicCollection<MaskFieldRef>;

// One item of the ISBD composition.
class IsbdItem : public vb::Object {
public:
    std::string Name;
    std::int16_t Index = 0;
    vb::Variant Value;
    std::string FieldTag;
    std::string IsbdTag;
    std::string AreaSep;
    std::string FieldSep;
};

} // namespace kora
