#include "catalogue/lists/KeyTableFilter.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::lists {

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \r") - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) return parts;
        at = next + 1;
    }
}

} // namespace

KeyTableFilter KeyTableFilter::Build(const std::string& otherFields,
                                     const std::vector<RecordValue>& records) {
    KeyTableFilter filter;
    for (const std::string& rawLine : Split(otherFields, '\n')) {
        const std::string line = Trimmed(rawLine);
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        const std::string table =
            tab == std::string::npos ? "@" : vb::UCase(Trimmed(line.substr(0, tab)));
        const std::string pairs = tab == std::string::npos ? line : line.substr(tab + 1);
        for (const std::string& pair : Split(pairs, ';')) {
            const std::size_t dash = pair.find('-');
            if (dash == std::string::npos) continue;
            const std::string x = vb::UCase(Trimmed(pair.substr(0, dash)));
            const std::string y = Trimmed(pair.substr(dash + 1));
            if (x.empty() || y.empty()) continue;
            auto& values = filter.m_entries[table][x];
            for (const RecordValue& record : records) {
                const std::string value = record(y);
                if (!value.empty()) values.insert(vb::UCase(value));
            }
        }
    }
    return filter;
}

KeyTableFilter KeyTableFilter::FromFilterText(const std::string& text) {
    KeyTableFilter filter;
    for (const std::string& rawLine : Split(text, '\n')) {
        std::vector<std::string> fields = Split(Trimmed(rawLine), '\t');
        std::string table = "@";
        std::string pair = fields[0];
        if (pair.find('-') == std::string::npos && fields.size() > 1) {
            table = vb::UCase(Trimmed(pair));
            pair = fields[1];
        }
        const std::size_t dash = pair.find('-');
        if (dash == std::string::npos) continue;
        const std::string x = vb::UCase(Trimmed(pair.substr(0, dash)));
        if (x.empty()) continue;
        auto& values = filter.m_entries[table][x];
        for (const std::string& value : Split(pair.substr(dash + 1), '\xFF'))
            if (!Trimmed(value).empty()) values.insert(vb::UCase(Trimmed(value)));
    }
    return filter;
}

bool KeyTableFilter::Passes(const std::string& linkTable, const RecordValue& linkingValue) const {
    for (const std::string& table : {std::string("@"), vb::UCase(linkTable)}) {
        auto entry = m_entries.find(table);
        if (entry == m_entries.end()) continue;
        for (const auto& [field, values] : entry->second) {
            // With no value to match, only an empty field matches.
            const std::string value = vb::UCase(linkingValue(field));
            if (values.empty() ? !value.empty() : values.count(value) == 0) return false;
        }
    }
    return true;
}

} // namespace kora::lists
