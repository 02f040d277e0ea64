/*
 * Writes batch status to a label, pumping events so it repaints.
 */
#include "printing/windows/WindowProgress.h"

namespace kora {

void WindowProgress::Status(const std::string& text) {
    m_label.SetCaption(text);
    forms::DoEvents();
}

} // namespace kora
