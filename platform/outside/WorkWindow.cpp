/*
 * Puts up a small fixed dialog with a title, a status line and a stop button, and offers it to
 * callers through named dispatch members. The form is built on first need by Window(), while the
 * caption is kept apart so that it can be set before there is a form. Stopping is cooperative: the
 * button and the close box set a flag, and the calling loop has to read it through StopEvent and
 * end by itself.
 */
#include "platform/outside/WorkWindow.h"

#include "platform/forms/Application.h"
#include "platform/vb/Ansi.h"

#include <QCoreApplication>

namespace outside {

WorkForm::WorkForm() : forms::Form("Work") {
    SetBorderStyle(forms::BorderFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    forms::Font font;
    font.bold = true;
    SetFont(font);
    Move(0, 0, 5190, 2100);
    Title.Move(240, 210, 4590, 300);
    Title.SetFont(font);
    StatusText.Move(240, 600, 4590, 300);
    StatusText.SetFont(font);
    StatusText.SetBackColor(forms::White);
    StatusText.SetBorderStyle(1);
    StatusText.SetAlignment(2);
    Stop.SetCaption("&Interrompi");
    Stop.Move(1950, 1110, 1275, 435);
    Stop.SetCancel(true);
    Stop.OnClick = [this] {
        stopped = true;
        StatusText.SetCaption(vb::Ansi("Interruzione richiesta..."));
    };
}

// The close box asks to stop as the button does; the loop closes the window.
void WorkForm::Form_QueryUnload(int& cancel, int unloadMode) {
    if (unloadMode == forms::UnloadFromControlMenu) {
        stopped = true;
        cancel = 1;
    }
}

Work::Work() {
    // One handler serves both directions: an empty argument list is a read, otherwise the last
    // argument is the new value. Null is taken as empty text.
    Define("Caption", com::PropertyGet | com::PropertyLet, [this](std::vector<vb::Variant*>& args) {
        if (args.empty()) return vb::Variant(m_caption);
        m_caption = args.back()->IsNull() ? std::string() : args.back()->ToString();
        if (m_form) {
            m_form->SetCaption(m_caption);
            m_form->Title.SetCaption(m_caption);
        }
        return vb::Variant();
    });
    Define("Status", com::PropertyLet | com::PropertyGet, [this](std::vector<vb::Variant*>& args) {
        // A read does not create the form and gives empty text without one; a write goes through
        // Window() and creates it.
        if (args.empty()) return vb::Variant(m_form ? m_form->StatusText.Caption() : std::string());
        std::string text = args.back()->IsNull() || args.back()->IsEmpty()
                               ? std::string()
                               : args.back()->ToString();
        Window().StatusText.SetCaption(text);
        // The loop runs on the window's thread: let the window show the news.
        forms::DoEvents();
        return vb::Variant();
    });
    Define("StopEvent", com::PropertyGet, [this](std::vector<vb::Variant*>&) {
        // Pending events are handled first, so a click still waiting in the queue counts in this
        // answer. True is -1, as in VB, and without a form the answer is 0.
        forms::DoEvents();
        return vb::Variant(static_cast<std::int16_t>(m_form && m_form->stopped ? -1 : 0));
    });
    Define("Show", com::Method, [this](std::vector<vb::Variant*>&) {
        WorkForm& w = Window();
        w.Show();
        forms::DoEvents();
        return vb::Variant();
    });
    Define("FormUnload", com::Method, [this](std::vector<vb::Variant*>&) {
        if (m_form) {
            m_form->ForceUnload();
            // The stop flag and the status go with the form, so the next use starts unstopped;
            // m_caption survives and is applied again.
            m_form.reset();
        }
        return vb::Variant();
    });
}

Work::~Work() {
    if (m_form) m_form->ForceUnload();
}

WorkForm& Work::Window() {
    // Qt cannot create a widget without an application object, so the caller gets an automation
    // error instead.
    if (!QCoreApplication::instance())
        com::RaiseAutomationError(com::ErrCannotCreate, "RevaZor.Work");
    if (!m_form) {
        m_form = std::make_unique<WorkForm>();
        m_form->SetCaption(m_caption);
        m_form->Title.SetCaption(m_caption);
        // Centres the form: 5190 wide on a screen of 15360, its left edge lands at 5085.
        m_form->Move((forms::Screen::Width() - m_form->Width()) / 2,
                     (forms::Screen::Height() - m_form->Height()) / 2);
    }
    return *m_form;
}

} // namespace outside
