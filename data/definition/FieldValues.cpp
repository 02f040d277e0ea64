// Field values and SQL literals.

#include "data/definition/FieldValues.h"

#include "common/DateTexts.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/definition/KeyedCollections.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <cctype>

namespace kora {

namespace {

// A number typed at an Italian station has the decimal comma and may group
// its thousands with "."; the program's own texts carry the "." decimal
// point. A text with a comma is read the station's way.
vb::Variant NumberText(const std::string& text) {
    if (text.find(',') == std::string::npos) return vb::Variant(text);
    std::string plain;
    for (char c : text)
        if (c != '.') plain += c == ',' ? '.' : c;
    return vb::Variant(plain);
}

vb::Variant EmptyOf(int type) {
    if (IsNumericType(type)) return vb::Variant(0);
    return vb::Variant(std::string());
}

dao::FieldPtr FieldOf(const dao::RecordsetPtr& rs, const std::string& field, bool& missing) {
    missing = false;
    if (IsNumberText(field)) return rs->Fields(static_cast<int>(vb::CLng(vb::Variant(field))));
    if (KeyMissing(rs->Fields(), field)) {
        missing = true;
        return nullptr;
    }
    return rs->Fields(field);
}

vb::Variant MemoText(const dao::FieldPtr& field) {
    vb::Variant whole = field->Value();
    if (whole.IsNull()) return vb::Variant(std::string());
    return field->GetChunk(0, static_cast<long>(whole.ToString().size()));
}

} // namespace

bool IsNumericType(int fieldType) {
    return fieldType >= dao::dbBoolean && fieldType <= dao::dbDouble;
}

vb::Variant RsFieldValue(const dao::RecordsetPtr& rs, const std::string& field) {
    int type = 0;
    try {
        bool missing = false;
        dao::FieldPtr f = FieldOf(rs, field, missing);
        if (missing) return vb::Variant();
        type = f->Type();
        vb::Variant value = f->Value();
        if (value.IsNull()) return EmptyOf(type);
        if (type == dao::dbMemo) return MemoText(f);
        if (type == dao::dbText) return vb::Variant(vb::RTrim(value.ToString()));
        return value;
    } catch (...) {
        vb::Err().Clear();
        return type == 0 ? vb::Variant(0) : EmptyOf(type);
    }
}

vb::Variant FieldValueOf(const dao::FieldPtr& field, int size) {
    vb::Variant value = field->Value();
    int type = field->Type();
    if (value.IsNull()) return EmptyOf(type);
    if (type == dao::dbMemo) return MemoText(field);
    if (type == dao::dbText && size > 0) return vb::Variant(vb::Left(value.ToString(), size));
    return value;
}

vb::Variant FieldPadded(const dao::FieldPtr& field, int size) {
    if (field->Type() != dao::dbText) return FieldValueOf(field);
    if (size == 0) size = field->Size();
    vb::Variant value = field->Value();
    if (value.IsNull()) return vb::Variant(vb::Space(size));
    return vb::Variant(FitLeft(FieldValueOf(field).ToString(), size));
}

bool IsEmptyFieldValue(const dao::RecordsetPtr& rs, const std::string& field) {
    try {
        bool missing = false;
        dao::FieldPtr f = FieldOf(rs, field, missing);
        if (missing) return false;
        int type = f->Type();
        vb::Variant raw = f->Value();
        if (raw.IsNull()) return true;
        vb::Variant value = RsFieldValue(rs, field);
        if (IsNumericType(type)) return value.ToDouble() == 0;
        if (type == dao::dbDate) return false;
        return value.ToString().empty();
    } catch (...) {
        vb::Err().Clear();
        return false;
    }
}

void SetFieldValue(const dao::FieldPtr& field, const vb::Variant& value) {
    if ((field->Attributes() & dao::dbUpdatableField) == 0) return;
    std::string text =
        value.IsNull() || value.IsEmpty() ? std::string() : vb::RTrim(vb::CStr(value));
    if (text.empty()) {
        if (field->Attributes() & dao::dbAutoIncrField) return;
        field->SetValue(vb::Variant::Null());
        return;
    }
    vb::Variant t(text);
    const vb::Variant number = IsNumericType(field->Type()) ? NumberText(text) : t;
    switch (field->Type()) {
    case dao::dbBoolean:
        field->SetValue(vb::Variant(vb::CBool(t)));
        break;
    case dao::dbByte:
        field->SetValue(vb::Variant(vb::CByte(number)));
        break;
    case dao::dbInteger:
        field->SetValue(vb::Variant(vb::CInt(number)));
        break;
    case dao::dbLong:
        field->SetValue(vb::Variant(vb::CLng(number)));
        break;
    case dao::dbCurrency:
        field->SetValue(vb::Variant(vb::CCur(number)));
        break;
    case dao::dbSingle:
        field->SetValue(vb::Variant(vb::CSng(number)));
        break;
    case dao::dbDouble:
        field->SetValue(vb::Variant(vb::CDbl(number)));
        break;
    case dao::dbDate:
        field->SetValue(vb::Variant(vb::Date{vb::CDate(t)}));
        break;
    case dao::dbText:
        field->SetValue(vb::Variant(vb::Left(text, field->Size())));
        break;
    case dao::dbLongBinary:
    case dao::dbMemo:
        field->SetValue(vb::Variant::Null());
        field->AppendChunk(t);
        break;
    default:
        break;
    }
}

namespace {

double LeadingNumber(const std::string& text) {
    return vb::Val(text);
}

} // namespace

vb::Variant TextToValue(const std::string& text, int fieldType) {
    try {
        if (fieldType == dao::dbText) return vb::Variant(text);
        if (fieldType == dao::dbDate) {
            double date = 0;
            if (!vb::ParseDate(text, date)) return vb::Variant::Null();
            return vb::Variant(vb::Date{date});
        }
        if (IsNumericType(fieldType)) return vb::Variant(LeadingNumber(text));
        return vb::Variant(text);
    } catch (...) {
        vb::Err().Clear();
        return vb::Variant::Null();
    }
}

vb::Variant TextToKeyValue(const std::string& text, int fieldType) {
    try {
        if (fieldType == dao::dbText) {
            std::string t = vb::RTrim(text);
            return t.empty() ? vb::Variant::Null() : vb::Variant(t);
        }
        if (fieldType == dao::dbDate) {
            std::string canonical = FormatDate(text);
            return canonical.empty() ? vb::Variant::Null() : vb::Variant(canonical);
        }
        if (IsNumericType(fieldType)) return vb::Variant(LeadingNumber(text));
        return vb::Variant(text);
    } catch (...) {
        vb::Err().Clear();
        return vb::Variant::Null();
    }
}

namespace {

// A number as Jet reads it in SQL: sign, digits, one point, an exponent.
bool IsSqlNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

} // namespace

std::string SqlLiteral(const std::string& text, int fieldType) {
    try {
        // Memo and the other non-numeric types are quoted like texts: a
        // value typed by the operator must never become SQL of its own.
        if (fieldType == dao::dbText || (!IsNumericType(fieldType) && fieldType != dao::dbDate)) {
            // Every apostrophe doubled, runs included: "''" becomes "''''".
            std::string doubled;
            for (char c : text) {
                doubled += c;
                if (c == '\'') doubled += '\'';
            }
            if (doubled.empty()) return "NULL";
            return "'" + doubled + "'";
        }
        if (fieldType == dao::dbDate) {
            std::string canonical = FormatDate(text);
            if (canonical.empty()) return "NULL";
            if (IsTimeOnly(vb::Variant(canonical))) return "#" + canonical + "#";
            double date = 0;
            if (!vb::ParseDate(canonical, date)) return {};
            return "#" + std::to_string(vb::Month(date)) + "-" + std::to_string(vb::Day(date)) +
                   "-" + std::to_string(vb::Year(date)) + "#";
        }
        if (text.empty()) return "NULL";
        // A numeric column takes a number and nothing else; anything else
        // answers the empty text, so the statement fails rather than runs.
        if (fieldType == dao::dbBoolean &&
            (SameTextTrimmed(text, "True") || SameTextTrimmed(text, "False")))
            return text;
        const std::string number = vb::Trim(text);
        return IsSqlNumber(number) ? number : std::string();
    } catch (...) {
        vb::Err().Clear();
        return {};
    }
}

std::int16_t FieldDisplayLen(const dao::FieldPtr& field, int fieldType) {
    int type = fieldType < 0 ? field->Type() : fieldType;
    switch (type) {
    case dao::dbBoolean:
    case dao::dbByte:
        return 1;
    case dao::dbInteger:
        return 6;
    case dao::dbLong:
        return 11;
    case dao::dbCurrency:
    case dao::dbDouble:
        return 22;
    case dao::dbSingle:
        return 13;
    case dao::dbDate:
        return 19;
    case dao::dbText:
        return static_cast<std::int16_t>(field->Size());
    default:
        return 255;
    }
}

std::int16_t FieldTypeBytes(int fieldType) {
    switch (fieldType) {
    case dao::dbBoolean:
    case dao::dbByte:
        return 1;
    case dao::dbInteger:
        return 2;
    case dao::dbLong:
    case dao::dbSingle:
        return 4;
    case dao::dbCurrency:
    case dao::dbDouble:
    case dao::dbDate:
        return 8;
    default:
        return 0;
    }
}

std::string FieldTypeBytesText(int fieldType) {
    if ((fieldType >= dao::dbBoolean && fieldType <= dao::dbDate) ||
        (fieldType >= dao::dbText && fieldType <= dao::dbMemo))
        return std::to_string(FieldTypeBytes(fieldType));
    return {};
}

std::string FieldTypeName(int fieldType) {
    switch (fieldType) {
    case dao::dbBoolean:
        return "LOGIC";
    case dao::dbByte:
        return "BYTE";
    case dao::dbInteger:
        return "INTEGER";
    case dao::dbLong:
        return "LONG";
    case dao::dbCurrency:
        return "CURRENCY";
    case dao::dbSingle:
        return "SINGLE";
    case dao::dbDouble:
        return "DOUBLE";
    case dao::dbDate:
        return "DATE-TIME";
    case dao::dbText:
        return "TEXT";
    case dao::dbLongBinary:
        return "OLE";
    case dao::dbMemo:
        return "MEMO";
    default:
        return {};
    }
}

std::string IndexByFields(const dao::TableDefPtr& tdf, const std::string& fieldList,
                          bool uniqueOnly) {
    try {
        std::vector<std::string> items;
        std::string rest = fieldList;
        while (!rest.empty()) {
            std::int16_t n = 1;
            items.push_back(GetToken(rest, ",", n, true));
        }
        if (items.empty()) items.push_back({});
        for (const dao::IndexPtr& index : tdf->Indexes()) {
            auto& fields = index->Fields();
            if (fields.Count() == 0) return {};
            bool same = true;
            for (std::size_t i = 0; i < items.size() && static_cast<int>(i) < fields.Count(); ++i)
                if (!SameTextTrimmed(items[i], fields(static_cast<int>(i))->Name())) {
                    same = false;
                    break;
                }
            if (same && (!uniqueOnly || index->Unique())) return index->Name();
        }
    } catch (...) {
        vb::Err().Clear();
    }
    return {};
}

bool IsLockError(std::int32_t number) {
    return dao::IsBusyError(number);
}

std::string VarText(const vb::Variant& value) {
    return vb::CStr(value);
}

} // namespace kora
