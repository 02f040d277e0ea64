#pragma once
// "RevaZor.Work": the progress window of long loops. Caption and Status are
// shown; the operator's Stop sets StopEvent; Show and FormUnload open and
// close the window.

#include "platform/com/Com.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <memory>
#include <string>

namespace outside {

class WorkForm : public forms::Form {
public:
    WorkForm();
    void Form_QueryUnload(int& cancel, int unloadMode) override;

    forms::Label Title{*this, "Title"};
    forms::Label StatusText{*this, "StatusText"};
    forms::CommandButton Stop{*this, "Stop"};
    bool stopped = false;
};

class Work : public com::DispatchObject {
public:
    Work();
    ~Work() override;

private:
    WorkForm& Window();
    std::unique_ptr<WorkForm> m_form;
    std::string m_caption;
};

} // namespace outside
