#pragma once
// A batch run's progress in a window's label; questions and pauses go to
// the message box.

#include "platform/forms/Forms.h"
#include "printing/LabelBatches.h"

namespace kora {

class WindowProgress : public BatchProgress {
public:
    explicit WindowProgress(forms::Label& label) : m_label(label) {}
    void Status(const std::string& text) override;

private:
    forms::Label& m_label;
};

} // namespace kora
