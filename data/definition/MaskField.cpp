#include "data/definition/MaskField.h"

#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"

namespace kora {

namespace {

// A position below the lists' first slot is out of range, as in any array.
void CheckIndex(std::int32_t index) {
    if (index < 0) vb::Raise(9);
}

// Grows a 1-based list so that index exists, new entries 0.
void Grow(std::vector<std::int16_t>& list, std::int16_t index) {
    CheckIndex(index);
    if (static_cast<std::int32_t>(list.size()) <= index)
        list.resize(static_cast<std::size_t>(index) + 1, 0);
}

} // namespace

void MaskField::Reset() {
    m_fValues.assign(1, vb::Variant());
    m_aValues.assign(1, vb::Variant());
    m_gridRows.assign(2, 0);
    m_fathersOcc.assign(2, 0);
    m_areas.assign(2, AreaOccurrence{});
}

std::int16_t MaskField::GridRow(std::int16_t areaOcc) {
    Grow(m_gridRows, areaOcc);
    return m_gridRows[static_cast<std::size_t>(areaOcc)];
}

void MaskField::GridRow(std::int16_t areaOcc, std::int16_t value) {
    CheckIndex(areaOcc);
    m_gridRows.resize(static_cast<std::size_t>(areaOcc) + 1, 0);
    m_gridRows[static_cast<std::size_t>(areaOcc)] = value;
}

std::int16_t MaskField::FathersOcc(std::int16_t areaOcc) {
    Grow(m_fathersOcc, areaOcc);
    return m_fathersOcc[static_cast<std::size_t>(areaOcc)];
}

void MaskField::FathersOcc(std::int16_t areaOcc, std::int16_t value) {
    CheckIndex(areaOcc);
    m_fathersOcc.resize(static_cast<std::size_t>(areaOcc) + 1, 0);
    m_fathersOcc[static_cast<std::size_t>(areaOcc)] = value;
}

std::int16_t MaskField::FieldOccs(std::int16_t areaOcc) {
    CheckIndex(areaOcc);
    if (static_cast<std::int32_t>(m_areas.size()) <= areaOcc)
        m_areas.resize(static_cast<std::size_t>(areaOcc) + 1);
    return m_areas[static_cast<std::size_t>(areaOcc)].fieldOccs;
}

void MaskField::FieldOccs(std::int16_t areaOcc, std::int16_t value) {
    FieldOccs(areaOcc);
    m_areas[static_cast<std::size_t>(areaOcc)].fieldOccs = value;
}

std::int16_t MaskField::BadValidate(std::int16_t areaOcc, std::int16_t fieldOcc) const {
    if (areaOcc < 1 || areaOcc >= static_cast<std::int32_t>(m_areas.size()) || fieldOcc < 0)
        return 0;
    const auto& flags = m_areas[static_cast<std::size_t>(areaOcc)].flags;
    return fieldOcc < static_cast<std::int32_t>(flags.size())
               ? flags[static_cast<std::size_t>(fieldOcc)].first
               : 0;
}

std::int16_t MaskField::DataChanged(std::int16_t areaOcc, std::int16_t fieldOcc) const {
    if (areaOcc < 1 || areaOcc >= static_cast<std::int32_t>(m_areas.size()) || fieldOcc < 0)
        return 0;
    const auto& flags = m_areas[static_cast<std::size_t>(areaOcc)].flags;
    return fieldOcc < static_cast<std::int32_t>(flags.size())
               ? flags[static_cast<std::size_t>(fieldOcc)].second
               : 0;
}

void MaskField::BadValidate(std::int16_t areaOcc, std::int16_t fieldOcc, std::int16_t value) {
    if (areaOcc < 1 || areaOcc >= static_cast<std::int32_t>(m_areas.size()) || fieldOcc < 0)
        vb::Raise(9);
    auto& flags = m_areas[static_cast<std::size_t>(areaOcc)].flags;
    if (static_cast<std::int32_t>(flags.size()) <= fieldOcc)
        flags.resize(static_cast<std::size_t>(fieldOcc) + 1, {0, 0});
    flags[static_cast<std::size_t>(fieldOcc)].first = value;
}

void MaskField::DataChanged(std::int16_t areaOcc, std::int16_t fieldOcc, std::int16_t value) {
    if (areaOcc < 1 || areaOcc >= static_cast<std::int32_t>(m_areas.size()) || fieldOcc < 0)
        vb::Raise(9);
    auto& flags = m_areas[static_cast<std::size_t>(areaOcc)].flags;
    if (static_cast<std::int32_t>(flags.size()) <= fieldOcc)
        flags.resize(static_cast<std::size_t>(fieldOcc) + 1, {0, 0});
    flags[static_cast<std::size_t>(fieldOcc)].second = value;
}

std::string MaskField::Default() const {
    std::string text;
    // A broken default must never stop a record from loading: the error
    // routines stay silent and the error is dropped.
    ErrLockGuard silence;
    try {
        if (auto father = MyFather.lock()) {
            text = father->GetValue(m_default).ToString();
        } else {
            text = m_default;
        }
        if (FldType == 8 || OriginalType == 8) text = NormDate(text);
    } catch (...) {
        vb::Err().Clear();
    }
    return text;
}

vb::Variant MaskField::FValue(std::int32_t r) const {
    return r >= 0 && r < static_cast<std::int32_t>(m_fValues.size())
               ? m_fValues[static_cast<std::size_t>(r)]
               : vb::Variant();
}

vb::Variant MaskField::AValue(std::int32_t r) const {
    return r >= 0 && r < static_cast<std::int32_t>(m_aValues.size())
               ? m_aValues[static_cast<std::size_t>(r)]
               : vb::Variant();
}

void MaskField::FValue(std::int32_t r, const vb::Variant& value) {
    CheckIndex(r);
    if (static_cast<std::int32_t>(m_fValues.size()) <= r)
        m_fValues.resize(static_cast<std::size_t>(r) + 1);
    m_fValues[static_cast<std::size_t>(r)] = value;
}

void MaskField::AValue(std::int32_t r, const vb::Variant& value) {
    CheckIndex(r);
    if (static_cast<std::int32_t>(m_aValues.size()) <= r)
        m_aValues.resize(static_cast<std::size_t>(r) + 1);
    m_aValues[static_cast<std::size_t>(r)] = value;
}

void MaskField::FValueOccs(std::int32_t n) {
    CheckIndex(n);
    if (n == 0)
        m_fValues.assign(1, vb::Variant());
    else
        m_fValues.resize(static_cast<std::size_t>(n) + 1);
}

void MaskField::AValueOccs(std::int32_t n) {
    CheckIndex(n);
    if (n == 0)
        m_aValues.assign(1, vb::Variant());
    else
        m_aValues.resize(static_cast<std::size_t>(n) + 1);
}

} // namespace kora
