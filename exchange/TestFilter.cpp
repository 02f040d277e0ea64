#include "exchange/TestFilter.h"

#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

MaskField* FieldAt(MaskCollection& fields, std::int16_t index) {
    for (const MaskFieldRef& f : fields)
        if (f && f->Index == index) return f.get();
    return nullptr;
}

// The value's occurrences, upper case: areas, then the values of each area.
std::vector<std::string> Occurrences(const MaskField* field) {
    std::string value;
    if (field && !field->FieldValue.IsNull() && !field->FieldValue.IsEmpty())
        value = field->FieldValue.ToString();
    std::vector<std::string> out;
    for (const std::string& area : vb::Split(vb::UCase(value), AreaSep()))
        for (const std::string& v : vb::Split(area, FieldSep()))
            out.push_back(v);
    if (out.empty()) out.emplace_back();
    return out;
}

bool Holds(std::int16_t compare, int order) {
    switch (compare) {
    case CompareLess:
        return order < 0;
    case CompareLessEqual:
        return order <= 0;
    case CompareEqual:
        return order == 0;
    case CompareGreaterEqual:
        return order >= 0;
    case CompareGreater:
        return order > 0;
    case CompareDifferent:
        return order != 0;
    default:
        return false;
    }
}

bool Compares(const MaskField& field, std::int16_t compare, std::string x, std::string y) {
    if (!y.empty() && y.back() == '*') {
        y.pop_back();
        if (x.size() > y.size()) x.resize(y.size());
    }
    int order = 0;
    if (IsNumericType(field.OriginalType)) {
        const double a = vb::Val(x);
        const double b = vb::Val(y);
        order = a < b ? -1 : a > b ? 1 : 0;
    } else if (field.OriginalType == 8) {
        const int c = CompareDates(vb::Variant(x), vb::Variant(y));
        order = c == 0 ? 0 : c == 1 ? 1 : -1;
    } else {
        order = x < y ? -1 : x > y ? 1 : 0;
    }
    return Holds(compare, order);
}

bool RowPasses(const ProcFilter& row, MaskCollection& fields, int first, int last,
               MaskCollection* other) {
    for (int slot = first; slot <= last; ++slot) {
        const std::int16_t index = row.FieldIdx[static_cast<std::size_t>(slot - 1)];
        if (index == 0) continue;
        MaskField* field = FieldAt(fields, index);
        if (!field) continue;
        std::vector<std::string> right =
            other ? Occurrences(FieldAt(*other, index)) : vb::Split(vb::UCase(row.Value), "#");
        // An empty value asks for an empty field, as an empty field is one empty occurrence.
        if (right.empty()) right.emplace_back();
        for (const std::string& x : Occurrences(field))
            for (const std::string& y : right)
                if (Compares(*field, row.Compare, x, y)) return true;
    }
    return false;
}

} // namespace

bool TestFilter(const ProcParms& procedure, MaskCollection& fields, int first, int last,
                MaskCollection* other) {
    try {
        if (procedure.NoFilter) return true;
        first = std::max(first, 1);
        last = std::min(last, 6);
        for (const ProcFilter& row : procedure.Filters) {
            if ((row.CfrFlag != 0) != (other != nullptr)) continue;
            bool used = false;
            for (int slot = first; slot <= last; ++slot)
                used = used || row.FieldIdx[static_cast<std::size_t>(slot - 1)] > 0;
            if (!used) continue;
            if (!RowPasses(row, fields, first, last, other)) return false;
        }
        return true;
    } catch (...) {
        ErrSaveCurrent("TestFilter");
        ErrRaise();
        throw;
    }
}

} // namespace kora
