#include "platform/vb/Format.h"

#include "platform/vb/Conversion.h"

namespace vb {

namespace {
RegionalSettings& Settings() {
    static RegionalSettings settings;
    return settings;
}
} // namespace

const RegionalSettings& Regional() { return Settings(); }
void SetRegional(const RegionalSettings& settings) { Settings() = settings; }

std::string Format(const Variant& value, std::string_view pattern) {
    if (value.IsNull() || value.IsEmpty()) return {};
    (void)pattern;
    return value.ToString();
}

} // namespace vb
