/*
 * Keeps the desk's messages by name, each with the step that wrote it, and lays them out as
 * wrapped rows. DoMessage is the way in: it drops messages of later steps, then adds, replaces or
 * removes one. LayoutMessages reads them through Rows and WrapText and decides whether the area
 * must scroll.
 */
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
    // Removing a message that is not there changes nothing, not even the messages of later steps.
    if (!name.empty() && text.empty() && !Has(name)) return;
    // Must come before the search below, since erasing would invalidate the iterator. An empty
    // name asks for this purge alone.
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
    // Trimmed again because a blank may have stood before the colon: "Utente :" ends as "UTENTE".
    // A replaced message keeps its position in the list.
    DeskMessage message{key, vb::Trim(shownLabel), vb::UCase(vb::Trim(text)), actStep};
    if (at != m_items.end())
        *at = message;
    else
        m_items.push_back(message);
}

// Going back to step 2 removes messages of step 3 and above and keeps those of step 2.
void DeskMessages::Purge(std::int16_t actStep) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const DeskMessage& m) { return m.Index > actStep; }),
                  m_items.end());
}

bool DeskMessages::Has(const std::string& name) const {
    return Find(name) != nullptr;
}

// Names match whatever their case. The pointer leads into m_items, so use it before the next
// DoMessage or Purge; null means not found.
const DeskMessage* DeskMessages::Find(const std::string& name) const {
    const std::string key = Key(name);
    for (const DeskMessage& m : m_items)
        if (m.Name == key) return &m;
    return nullptr;
}

// Headlines come first, and within each group the stored order holds.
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

std::vector<std::string> WrapText(const std::string& text, int width) {
    // At least 1, so that every cut removes something and the loop ends.
    width = std::max(width, 1);
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::string> lines;
    for (const std::string& paragraph : vb::Split(text, "\n")) {
        std::string rest = paragraph;
        if (!rest.empty() && rest.back() == '\r') rest.pop_back();
        while (rest.size() > w) {
            // The search includes position w, so a word that exactly fills the line stays whole:
            // "hello world" at width 5 gives "hello" and "world". Without a usable space the word
            // is cut at the width.
            std::size_t cut = rest.rfind(' ', w);
            if (cut == std::string::npos || cut == 0) cut = w;
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
            while (!rest.empty() && rest.front() == ' ')
                rest.erase(0, 1);
        }
        lines.push_back(rest);
    }
    // Empty text still takes one line, so a row has a height.
    if (lines.empty()) lines.emplace_back();
    return lines;
}

MessageAreaLayout LayoutMessages(const DeskMessages& messages, int lineLimit, int widthChars,
                                 int barChars) {
    MessageAreaLayout area;
    area.LabelChars = static_cast<int>(messages.LongestLabel()) + 1;
    // A first pass without the scroll bar; past the limit, again with it.
    for (int pass = 0; pass < 2; ++pass) {
        const bool scrolling = pass == 1;
        const int width = std::max(1, widthChars - (scrolling ? barChars : 0));
        area.Rows.clear();
        area.TotalLines = 0;
        area.VisibleLines = 0;
        bool past = false;
        for (const DeskMessage& m : messages.Rows()) {
            MessageRowLayout row;
            row.Headline = m.Headline();
            row.Caption = row.Headline ? m.Text : m.Label;
            // Long labels can push this width to 0 or below; WrapText raises it to 1.
            row.Lines = WrapText(m.Text, row.Headline ? width : width - area.LabelChars);
            const int n = static_cast<int>(row.Lines.size());
            // Only whole rows count as visible: with limit 5 and two rows of 3 lines, VisibleLines
            // is 3 and TotalLines 6. Later rows are still laid out for scrolling.
            if (!past && area.TotalLines + n > lineLimit) {
                past = true;
                area.VisibleLines = area.TotalLines;
            }
            area.TotalLines += n;
            area.Rows.push_back(std::move(row));
        }
        if (!past) {
            area.VisibleLines = area.TotalLines;
            area.Scrolls = false;
            return area;
        }
        area.Scrolls = true;
    }
    // A first row already past the limit still shows, clipped to it.
    if (area.VisibleLines == 0) area.VisibleLines = std::min(area.TotalLines, lineLimit);
    return area;
}

// The first step and an outside host get 10 lines; later steps get 7, or 5 when the slip also
// shows the serial.
int MessageLineLimit(std::int16_t actStep, bool outsideHost, bool slipShowsSerial) {
    if (actStep == 1 || outsideHost) return 10;
    return slipShowsSerial ? 5 : 7;
}

} // namespace kora::desk
