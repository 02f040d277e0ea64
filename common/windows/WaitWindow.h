#pragma once
// The hourglass and the wait window: BeginWait and EndWait, the wait
// message shown through the shared wait object, and the class Wait with its
// window WaitFrm.

#include "common/windows/ChildWindow.h"
#include "platform/com/Com.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <memory>
#include <optional>
#include <string>

namespace kora {

class WaitFrm : public forms::Form {
public:
    WaitFrm();
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_Unload(int& cancel) override;

    bool NoResize() const { return m_noResize; }
    void SetNoResize(bool on) { m_noResize = on; }
    void DoActivate();
    void DoResize();
    static double Max(double x, double y) { return x > y ? x : y; }

    forms::TextBox Label1{*this, "Label1"};
    forms::Label LabelFont{*this, "LabelFont"};

private:
    bool m_noResize = false;
    bool m_loading = false;
    double m_lineHeight = 0;
    double m_charWidth = 0;
};

// The shared please-wait object; its late-bound members are Wait (Msg,
// Interval, MP), WaitForm and Caption. (In its own namespace: the wait
// routine of the dialogs is also called Wait.)
namespace waitobj {
class Wait : public com::DispatchObject {
public:
    Wait();
    ~Wait() override;
    // mousePointer: in and out; nullptr when not given.
    void ShowWait(const std::string& msg, int interval, int* mousePointer);
    bool WaitForm() const { return m_form != nullptr; }
    std::optional<std::string> Caption() const;
    void SetCaption(const std::string& caption);
    WaitFrm* Window() const { return static_cast<WaitFrm*>(m_form.get()); }

private:
    std::shared_ptr<forms::Form> m_form;
};
} // namespace waitobj

// The shared wait object of the run (nullptr before start-up and after shutdown).
std::shared_ptr<vb::Object>& SharedWaitObject();

// The routines with the windows, as the dialog backend runs them.
int BeginWaitWindow(const std::optional<bool>& enabled, bool keepState);
void EndWaitWindow(int mousePointer);
void ShowWaitMessageWindow(const std::optional<std::string>& msg, int interval, bool keepPointer);
// The pointer remembered when the wait message last appeared.
int RememberedPointer();

} // namespace kora
