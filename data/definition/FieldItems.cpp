/*
 * Finds, reads, replaces and removes entries in a field list whose entries read
 * NAME/switches#length#. FindFieldEntry does the search and reports 1-based positions, with start
 * 0 for an absent name; the other public functions turn these into 0-based offsets. EntryTail adds
 * the step past the length where an entry must go as a whole.
 */
#include "data/definition/FieldItems.h"

#include "platform/vb/Strings.h"

namespace kora {

// end is the place of the "#" after the switches, or one past the list. In "A/T=1#10#B#5#", A
// gives 1 and 6, B gives 10 and 11. Case is ignored.
void FindFieldEntry(std::string_view list, std::string_view name, int& start, int& end) {
    start = 0;
    end = 0;
    const std::string upper = vb::UCase(list);
    const std::string key = vb::UCase(name);
    std::size_t pos;
    // The leading "#" keeps "CA/" from answering for "A".
    if ((pos = upper.find("#" + key + "/")) != std::string::npos) {
        start = static_cast<int>(pos) + 2;
        const std::size_t hash = upper.find('#', pos + 1 + key.size());
        end = hash == std::string::npos ? static_cast<int>(upper.size()) + 1
                                        : static_cast<int>(hash) + 1;
    } else if ((pos = upper.find("#" + key + "#")) != std::string::npos) {
        start = static_cast<int>(pos) + 2;
        end = static_cast<int>(pos + 1 + key.size()) + 1;
    } else if (upper.starts_with(key + "/")) {
        // The first entry has no "#" before it, so it needs its own test.
        start = 1;
        const std::size_t hash = upper.find('#', key.size());
        end = hash == std::string::npos ? static_cast<int>(upper.size()) + 1
                                        : static_cast<int>(hash) + 1;
    } else if (upper.starts_with(key + "#")) {
        start = 1;
        end = static_cast<int>(key.size()) + 1;
    }
}

std::string FieldEntryText(std::string_view list, std::string_view name) {
    int start, end;
    FindFieldEntry(list, name, start, end);
    if (start == 0) return {};
    // The text runs to the "#" and up to three characters beyond: "A/T=1#10#" for A in the list
    // above. A found entry means the list is not empty, so size() - 1 cannot wrap.
    const std::size_t from = static_cast<std::size_t>(start - 1);
    const std::size_t last =
        std::min<std::size_t>(static_cast<std::size_t>(end - 1) + 3, list.size() - 1);
    return std::string(list.substr(from, last - from + 1));
}

namespace {

// 0-based position just past the "#" that closes the length of an entry
// whose switches end at the 1-based position end.
std::size_t EntryTail(std::string_view list, int end) {
    const std::size_t first = static_cast<std::size_t>(end - 1);
    if (first >= list.size()) return list.size();
    const std::size_t second = list.find('#', first + 1);
    return second == std::string_view::npos ? list.size() : second + 1;
}

} // namespace

void ReplaceFieldEntry(std::string& list, std::string_view name, std::string_view newText) {
    int start, end;
    FindFieldEntry(list, name, start, end);
    if (start == 0) return;
    // The replaced span includes the "#" after the length, so newText must bring its own.
    const std::size_t from = static_cast<std::size_t>(start - 1);
    list.replace(from, EntryTail(list, end) - from, newText);
}

// Popping A from "A/T=1#10#B#5#" returns "/T=1" and leaves "B#5#". An entry without switches
// returns an empty text, as an absent one does.
std::string PopHashField(std::string& list, std::string_view name) {
    int start, end;
    FindFieldEntry(list, name, start, end);
    if (start == 0) return {};
    const std::size_t from = static_cast<std::size_t>(start - 1);
    const std::size_t optionsFrom = from + name.size();
    const std::size_t optionsEnd =
        std::min<std::size_t>(static_cast<std::size_t>(end - 1), list.size());
    std::string options = list.substr(optionsFrom, optionsEnd - optionsFrom);
    list.erase(from, EntryTail(list, end) - from);
    return options;
}

} // namespace kora
