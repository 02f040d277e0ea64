#pragma once
// What the Loan window's source files share and nothing else includes: the
// desk's measures and slip colours, internal to each file that includes them,
// and the guard every desk action runs in.

#include "circulation/windows/Loan.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/forms/Application.h"
#include "platform/forms/TextBox.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdint>

namespace kora {

namespace {

constexpr int Margin = 6;
constexpr int RowHeight = 24;
constexpr int ButtonWidth = 130;

constexpr std::int32_t SlipGrey = 0xC0C0C0;

inline void SelectWhole(forms::TextBox& box) {
    if (!box.Enabled() || box.Locked()) return;
    if (QLineEdit* line = box.LineEdit()) line->selectAll();
}
constexpr std::int32_t SlipWhite = 0xFFFFFF;

} // namespace

template <class F> void Loan::Guarded(F&& action) {
    if (m_noEvents || m_closing) return;
    ++m_busy;
    try {
        action();
    } catch (...) {
        ErrSaveCurrent("Loan");
        ShowError();
    }
    --m_busy;
    // The desk answered and waits for the operator: no hourglass is left
    // over the window or the program.
    if (m_busy == 0 && !m_closing && forms::Screen::MousePointer() == 11)
        IgnoreErrors([] { EndWait(); });
    // A panel shown while the wait held the window gets its keys now.
    if (m_busy == 0 && !m_closing) {
        FocusFirstBox();
        ShowMenus();
    }
    if (m_busy == 0 && !m_pending.empty() && !m_replayScheduled) {
        m_replayScheduled = true;
        QTimer::singleShot(0, Window(), [this] { ReplayPending(); });
    }
}

} // namespace kora
