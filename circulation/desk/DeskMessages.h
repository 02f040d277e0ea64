#pragma once
// The message area's store: messages by key, each remembering the step at
// which it was written, so that going back to an earlier step drops what
// later steps had said. Keys keep the place where they were first added.

#include <cstdint>
#include <string>
#include <vector>

namespace kora::desk {

struct DeskMessage {
    std::string Name;  // the key, upper case
    std::string Label; // upper case, without a final ":"; empty for a headline
    std::string Text;  // upper case
    std::int16_t Index = 0;
    bool Headline() const { return Label.empty(); }
    // Label, TAB, text: the stored form.
    std::string Stringa() const { return Label + "\t" + Text; }
};

class DeskMessages {
public:
    // With no key: purge only. With a key and a text: store it at the step.
    // With a key and no text: remove it. A key and empty text that are not
    // there change nothing, not even a purge.
    void DoMessage(std::int16_t actStep, const std::string& text = {}, const std::string& name = {},
                   const std::string& label = {});
    // Drops every message written at a later step than actStep.
    void Purge(std::int16_t actStep);
    bool Has(const std::string& name) const;
    const DeskMessage* Find(const std::string& name) const;
    // In collection order.
    const std::vector<DeskMessage>& All() const { return m_items; }
    // In the order the area shows them: headlines first, then labelled rows,
    // each group in collection order.
    std::vector<DeskMessage> Rows() const;
    // The longest label, in characters.
    std::size_t LongestLabel() const;
    void Clear() { m_items.clear(); }
    bool Empty() const { return m_items.empty(); }

private:
    std::vector<DeskMessage> m_items;
};

// The area laid out in the message font's fixed-pitch characters: each
// row's lines (a headline over the whole width, a labelled text beside the
// label column) and how many lines show before the area scrolls.
struct MessageRowLayout {
    std::string Caption; // the label, or the headline's text
    bool Headline = false;
    std::vector<std::string> Lines; // a labelled row's text lines; a headline's own
};
struct MessageAreaLayout {
    std::vector<MessageRowLayout> Rows;
    int LabelChars = 0; // width of the label column: the longest label and one more
    int TotalLines = 0;
    int VisibleLines = 0; // all of them, or the rows placed before the one past the limit
    bool Scrolls = false;
};
// widthChars: the area's width; barChars: what a scroll bar takes of it.
MessageAreaLayout LayoutMessages(const DeskMessages& messages, int lineLimit, int widthChars,
                                 int barChars = 2);
// A text broken into lines of at most width characters, at blanks where
// it can; a word longer than a line is cut. At least one line.
std::vector<std::string> WrapText(const std::string& text, int width);

// Lines the area shows before it scrolls: 10 at step 1 and always for an
// outside client; 5 while the request slip shows a serial; else 7.
int MessageLineLimit(std::int16_t actStep, bool outsideHost, bool slipShowsSerial);

} // namespace kora::desk
