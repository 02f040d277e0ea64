#include "printing/RecordTagBuffer.h"

#include "platform/vb/Strings.h"

#include <vector>

namespace kora {
namespace {

// Index 0 is tag 0.
std::vector<std::vector<std::string>>& Buffer() {
    static std::vector<std::vector<std::string>> tags(99);
    return tags;
}

int Slot(int tag) {
    return tag == 32000 ? 0 : tag;
}

bool IsPlaceholder(int tag, const std::string& text) {
    const std::string plain = vb::UCase(vb::Replace(vb::Replace(vb::Trim(text), "[", ""), "]", ""));
    return (tag == 3 && plain == "S.D.") || (tag == 111 && plain == "S.L.") ||
           (tag == 112 && (plain == "S.N." || plain == "S.E."));
}

} // namespace

void ResetTagBuffer() {
    Buffer().assign(99, {});
}

void SetTag(int tag, const std::string& value, int occurrence) {
    if (tag == 0 || tag < 0 || occurrence < 0) return;
    const int slot = Slot(tag);
    auto& buffer = Buffer();
    if (static_cast<int>(buffer.size()) <= slot) {
        if (occurrence == 0 && value.empty()) return;
        buffer.resize(static_cast<std::size_t>(slot) + 1);
    }
    auto& occurrences = buffer[static_cast<std::size_t>(slot)];
    if (occurrence == 0) {
        if (!value.empty()) occurrences.push_back(value);
        return;
    }
    if (static_cast<int>(occurrences.size()) < occurrence) {
        if (value.empty()) return;
        occurrences.resize(static_cast<std::size_t>(occurrence));
    }
    occurrences[static_cast<std::size_t>(occurrence) - 1] = value;
}

std::string StoredTag(int tag, int occurrence) {
    const int slot = Slot(tag);
    const auto& buffer = Buffer();
    if (slot < 0 || slot >= static_cast<int>(buffer.size()) || occurrence < 1) return {};
    const auto& occurrences = buffer[static_cast<std::size_t>(slot)];
    return occurrence <= static_cast<int>(occurrences.size())
               ? occurrences[static_cast<std::size_t>(occurrence) - 1]
               : std::string();
}

void GetTag(int tag, std::string& text, int& occurrence) {
    text.clear();
    static const struct {
        int qualifier;
        int base;
    } qualifiers[] = {{18, 17}, {20, 19}, {22, 21}, {66, 64}, {70, 68}, {74, 72}};
    for (const auto& q : qualifiers) {
        if (tag != q.qualifier) continue;
        if (occurrence < 1 || occurrence > TagOccurrences(q.base)) {
            occurrence = 0;
            return;
        }
        if (vb::Trim(StoredTag(q.base, occurrence)).empty()) return;
        text = vb::Trim(StoredTag(tag, occurrence));
        if (text.empty()) text.assign(1, tag == 18 ? '1' : '2');
        return;
    }
    if (occurrence < 1 || occurrence > TagOccurrences(tag)) {
        occurrence = 0;
        return;
    }
    text = vb::Trim(StoredTag(tag, occurrence));
    if (IsPlaceholder(tag, text)) text.clear();
}

std::string GetTag(int tag, int occurrence) {
    std::string text;
    GetTag(tag, text, occurrence);
    return text;
}

int TagOccurrences(int tag) {
    const int slot = Slot(tag);
    const auto& buffer = Buffer();
    return slot >= 0 && slot < static_cast<int>(buffer.size())
               ? static_cast<int>(buffer[static_cast<std::size_t>(slot)].size())
               : 0;
}

int TagCount() {
    return static_cast<int>(Buffer().size()) - 1;
}

} // namespace kora
