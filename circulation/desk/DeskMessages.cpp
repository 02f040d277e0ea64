#include "circulation/desk/DeskMessages.h"

#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::desk {

namespace {

std::string Key(const std::string& name) {
    return vb::UCase(name);
}

} // namespace

void DeskMessages::DoMessage(std::int16_t actStep, const std::string& text, const std::string& name,
                             const std::string& label) {
    if (!name.empty() && text.empty() && !Has(name)) return;
    Purge(actStep);
    if (name.empty()) return;
    const std::string key = Key(name);
    auto at = std::find_if(m_items.begin(), m_items.end(),
                           [&](const DeskMessage& m) { return m.Name == key; });
    if (text.empty()) {
        if (at != m_items.end()) m_items.erase(at);
        return;
    }
    std::string shownLabel = vb::UCase(vb::Trim(label));
    if (!shownLabel.empty() && shownLabel.back() == ':') shownLabel.pop_back();
    DeskMessage message{key, vb::Trim(shownLabel), vb::UCase(vb::Trim(text)), actStep};
    if (at != m_items.end())
        *at = message;
    else
        m_items.push_back(message);
}

void DeskMessages::Purge(std::int16_t actStep) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const DeskMessage& m) { return m.Index > actStep; }),
                  m_items.end());
}

bool DeskMessages::Has(const std::string& name) const {
    return Find(name) != nullptr;
}

const DeskMessage* DeskMessages::Find(const std::string& name) const {
    const std::string key = Key(name);
    for (const DeskMessage& m : m_items)
        if (m.Name == key) return &m;
    return nullptr;
}

std::vector<DeskMessage> DeskMessages::Rows() const {
    std::vector<DeskMessage> rows;
    for (const DeskMessage& m : m_items)
        if (m.Headline()) rows.push_back(m);
    for (const DeskMessage& m : m_items)
        if (!m.Headline()) rows.push_back(m);
    return rows;
}

std::size_t DeskMessages::LongestLabel() const {
    std::size_t longest = 0;
    for (const DeskMessage& m : m_items)
        longest = std::max(longest, m.Label.size());
    return longest;
}

int MessageLineLimit(std::int16_t actStep, bool outsideHost, bool slipShowsSerial) {
    if (actStep == 1 || outsideHost) return 10;
    return slipShowsSerial ? 5 : 7;
}

} // namespace kora::desk
