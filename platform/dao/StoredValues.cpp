/*
 * Converts values into the form a field holds, switching on the field's type and using the
 * Variant's own conversions. DefaultOf recognises a few literal forms in a field's default text
 * and passes what it finds through ToStored, so a default meets the same conversions and size
 * limits as a value assigned directly.
 */
#include "platform/dao/StoredValues.h"

#include <cmath>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Collection.h"

namespace dao {

// Null and Empty both become Null before the switch, so no conversion or size check sees them.
vb::Variant ToStored(const FieldInfo& field, const vb::Variant& value, bool checkSize) {
    if (value.IsNull() || value.IsEmpty()) return vb::Variant::Null();
    try {
        switch (field.type) {
        case dbBoolean:
            // True is held as -1, the Visual Basic value, so a 1 assigned here is stored as -1.
            return vb::Variant(value.ToBool() ? -1 : 0);
        case dbByte:
            return vb::Variant(static_cast<int>(value.ToByte()));
        case dbInteger:
            return vb::Variant(static_cast<int>(value.ToInt()));
        case dbLong:
            return vb::Variant(value.ToLong());
        case dbCurrency:
            return vb::Variant(value.ToCurrency().ToDouble());
        case dbSingle:
            return vb::Variant(static_cast<double>(value.ToSingle()));
        case dbDouble:
            return vb::Variant(value.ToDouble());
        case dbDate:
            return vb::Variant(vb::Date{value.ToDate()});
        case dbText:
        case dbMemo: {
            std::string text;
            if (value.IsArray()) {
                // An array's bytes become the text one for one, without going through ToString.
                auto bytes = value.ToBytes();
                text.assign(bytes.begin(), bytes.end());
            } else {
                text = value.ToString();
            }
            // The length is counted in bytes, and a field size of 0 means no limit. With size 50,
            // a text of 50 passes and one of 51 raises 3163; memo texts are not measured.
            if (checkSize && field.type == dbText && field.size > 0 &&
                static_cast<int>(text.size()) > field.size)
                Raise(3163, "Field", field.name);
            return vb::Variant(std::move(text));
        }
        case dbBinary:
        case dbLongBinary: {
            auto bytes = value.ToBytes();
            if (checkSize && field.type == dbBinary && field.size > 0 &&
                static_cast<int>(bytes.size()) > field.size)
                Raise(3163, "Field", field.name);
            return vb::Variant(bytes);
        }
        default:
            return value;
        }
    } catch (const dao::Error&) {
        // Lets the 3163 raised above leave with its own number instead of becoming 3421 in the
        // next handler.
        throw;
    } catch (const vb::Error&) {
        Raise(3421, "Field", field.name);
    }
}

vb::Variant DefaultOf(const FieldInfo& field) {
    if (field.defaultValue.empty()) return vb::Variant::Null();
    std::string text = field.defaultValue;
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // The default may be written as an expression: the text ="abc" loses the equals sign here and
    // its quotes below, leaving abc.
    if (!text.empty() && text.front() == '=') text.erase(0, 1);
    if (text.empty()) return vb::Variant::Null();
    try {
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
            text.back() == text.front())
            return ToStored(field, vb::Variant(text.substr(1, text.size() - 2)));
        if (SameName(text, "True") || SameName(text, "Yes"))
            return ToStored(field, vb::Variant(true));
        if (SameName(text, "False") || SameName(text, "No"))
            return ToStored(field, vb::Variant(false));
        if (SameName(text, "Now()"))
            return ToStored(field, vb::Variant(vb::Date{vb::CurrentClock().Now()}));
        // The whole part of a date is its day, so floor drops the time: 45000.75 becomes 45000.
        if (SameName(text, "Date()"))
            return ToStored(field, vb::Variant(vb::Date{std::floor(vb::CurrentClock().Now())}));
        vb::Variant v(text);
        if (v.IsNumeric()) return ToStored(field, vb::Variant(v.ToDouble()));
    } catch (const vb::Error&) {
    }
    // Reached by text of no known form, and also after a conversion error caught above, so such a
    // default leaves the field Null.
    return vb::Variant::Null();
}

} // namespace dao
