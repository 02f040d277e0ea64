#pragma once
// "WaitObj.Wait": the please-wait window of programs that have no wait window
// of their own. Its members are Wait (Msg, Interval, MP), WaitForm and
// Caption. It keeps a window of its own and touches nothing of the calling
// program's windows; its one process-wide effect is the hourglass, set
// through the program's own pointer state, which every window shares.

#include "platform/com/Com.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"

#include <memory>
#include <optional>
#include <string>

namespace outside {

class WaitForm : public forms::Form {
public:
    WaitForm();
    // Shows the message, the window fitted round it in the middle of the screen.
    void ShowMessage(const std::string& msg);

    forms::Label Message{*this, "Message"};
};

class Wait : public com::DispatchObject {
public:
    Wait();
    ~Wait() override;
    // A message shows the window (for interval seconds when interval > 0,
    // then it goes); an empty one takes it down.
    void ShowWait(const std::string& msg, int interval);
    bool HasWindow() const { return m_form != nullptr; }
    std::optional<std::string> Caption() const;
    void SetCaption(const std::string& caption);
    WaitForm* Window() const { return m_form.get(); }

private:
    void Close();
    void SetHourglass(bool on);
    std::unique_ptr<WaitForm> m_form;
    bool m_hourglass = false;
    int m_previousPointer = 0;
};

} // namespace outside
