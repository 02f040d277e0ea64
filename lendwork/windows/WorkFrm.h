#pragma once
// "Elaborazione in corso...": the component's small work window with its
// status text and a Stop button (also Esc). Stop sets the window's own stop
// flag, which the work that showed the window reads; a message box that the
// work shows meanwhile cannot overwrite it.

#include "platform/forms/CommandButton.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>

namespace kora::lendwork {

class WorkFrm : public forms::Form {
public:
    WorkFrm();
    ~WorkFrm() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& cancel) override;

    // The operator asked to stop since the window loaded.
    bool StopRequested() const { return m_stop; }
    void SetStatus(const std::string& text);

    forms::Label Status{*this, "Status"};
    forms::CommandButton StopButt{*this, "StopButt"};

private:
    bool m_stop = false;
    // Counted among the component's showing windows: its work has an operator.
    bool m_counted = false;
};

} // namespace kora::lendwork
