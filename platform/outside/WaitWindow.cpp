#include "platform/outside/WaitWindow.h"

#include "platform/forms/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <thread>

namespace outside {

namespace {
const char* const kWaitCaption = "Attendere prego...";
} // namespace

WaitForm::WaitForm() : forms::Form("WaitForm") {
    SetBorderStyle(forms::BorderFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    forms::Font font;
    font.size = 12;
    font.bold = true;
    SetFont(font);
    Message.SetFont(font);
    Message.SetAlignment(2);
    Message.SetAutoSize(true);
    Message.SetTabStop(false);
}

void WaitForm::ShowMessage(const std::string& msg) {
    Message.SetCaption(msg);
    // Qt lays the lines out with their leading, which the fitted height leaves out.
    Message.SetHeight(std::max(Message.Height(), Message.Widget()->sizeHint().height() *
                                                     double(forms::TwipsPerPixel)));
    // A margin of a line above and below, four letters either side.
    const double lineHeight =
        forms::TextHeightPixels(Message.GetFont(), "Ag") * double(forms::TwipsPerPixel);
    const double margin =
        4 * forms::TextWidthPixels(Message.GetFont(), "W") * double(forms::TwipsPerPixel);
    const double frameWidth = Width() - ScaleWidth();
    const double frameHeight = Height() - ScaleHeight();
    const double width =
        std::min(Message.Width() + 2 * margin + frameWidth, forms::Screen::Width());
    const double height =
        std::min(Message.Height() + 2 * lineHeight + frameHeight, forms::Screen::Height());
    Move((forms::Screen::Width() - width) / 2, (forms::Screen::Height() - height) / 2, width,
         height);
    Message.Move(std::max(0.0, (ScaleWidth() - Message.Width()) / 2),
                 std::max(0.0, (ScaleHeight() - Message.Height()) / 2));
    Show();
    forms::DoEvents();
}

Wait::Wait() {
    Define("Wait", com::Method, [this](std::vector<vb::Variant*>& args) {
        std::string msg = args.size() > 0 && !args[0]->IsMissing() && !args[0]->IsNull()
                              ? args[0]->ToString()
                              : std::string();
        int interval = args.size() > 1 && !args[1]->IsMissing() ? args[1]->ToLong() : 0;
        // MP, the caller's pointer to go back to, is the caller's own business:
        // the window's hourglass comes and goes with the window.
        ShowWait(msg, interval);
        return vb::Variant();
    });
    Define("WaitForm", com::PropertyGet,
           [this](std::vector<vb::Variant*>&) { return vb::Variant(HasWindow()); });
    Define("Caption", com::PropertyGet | com::PropertyLet, [this](std::vector<vb::Variant*>& args) {
        if (!args.empty()) {
            SetCaption(args.back()->IsNull() ? std::string() : args.back()->ToString());
            return vb::Variant();
        }
        std::optional<std::string> c = Caption();
        return c ? vb::Variant(*c) : vb::Variant();
    });
}

Wait::~Wait() {
    Close();
}

std::optional<std::string> Wait::Caption() const {
    if (!m_form) return std::nullopt;
    return m_form->Caption();
}

// Without a window there is nothing to caption.
void Wait::SetCaption(const std::string& caption) {
    if (m_form) m_form->SetCaption(caption);
}

void Wait::ShowWait(const std::string& msg, int interval) {
    if (msg.empty()) {
        Close();
        return;
    }
    if (!QCoreApplication::instance())
        com::RaiseAutomationError(com::ErrCannotCreate, "WaitObj.Wait");
    if (!m_form) m_form = std::make_unique<WaitForm>();
    // A timed message has no caption; one that stays says to wait.
    m_form->SetCaption(interval > 0 ? std::string() : std::string(kWaitCaption));
    SetHourglass(true);
    m_form->ShowMessage(msg);
    if (interval > 0) {
        // A timed message blocks the thread; no event is handled meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(interval));
        Close();
    }
}

void Wait::Close() {
    if (m_form) {
        m_form->ForceUnload();
        m_form.reset();
    }
    SetHourglass(false);
}

// The hourglass is the program's own pointer state, shared with its
// BeginWait and EndWait: while the window is up the program sees the
// hourglass, and afterwards the pointer it had before comes back.
void Wait::SetHourglass(bool on) {
    if (on == m_hourglass || !QCoreApplication::instance()) return;
    m_hourglass = on;
    if (on) {
        m_previousPointer = forms::Screen::MousePointer();
        forms::Screen::SetMousePointer(11);
    } else {
        forms::Screen::SetMousePointer(m_previousPointer);
    }
}

} // namespace outside
