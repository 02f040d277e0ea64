// INI texts: reading every section and key back, and the edits, which must
// keep the text readable and find what they wrote.

#include "FuzzSupport.h"
#include "platform/win/IniText.h"

#include <cstdio>

namespace {

// Aborting turns a broken promise into a crash, which the fuzzer records together with the input.
// The message goes out first to tell which check failed.
[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ini = win::ini;
    using namespace kora::fuzz;
    // Text, section, key and value, in that order. Missing parts are empty, and the value takes
    // the rest, even further separators.
    const std::vector<std::string> parts = Parts(Text(data, size), 4);
    const std::string& text = parts[0];
    const std::string& section = parts[1];
    const std::string& key = parts[2];
    const std::string& value = parts[3];

    for (const std::string& s : ini::SectionNames(text)) {
        (void)ini::HasSection(text, s);
        for (const std::string& k : ini::KeyNames(text, s))
            (void)ini::FindValue(text, s, k);
        (void)ini::SectionLines(text, s);
    }
    (void)ini::FindValue(text, section, key);

    // The promise that a written value is found again holds just for names and values the format
    // can carry, so others end here.
    if (!ini::ValidSectionName(section) || !ini::ValidKeyName(key) || !ini::ValidValue(value))
        return 0;
    const std::string written = ini::SetValue(text, section, key, value);
    const std::optional<std::string> back = ini::FindValue(written, section, key);
    if (!back) Fault("a value written is not found again");
    // Deleting starts from the written text, where the section and key are known to exist.
    const std::string removed = ini::DeleteKey(written, section, key);
    (void)ini::FindValue(removed, section, key);
    (void)ini::DeleteSection(written, section);
    return 0;
}
