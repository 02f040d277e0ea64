#pragma once
// The members that ShowChild and CloseForm call on a record window (record
// editor, list windows, record card, loans desk). A record window is a form
// that also derives from ChildWindow; Form_KeyDown and Form_QueryUnload are
// the form's own events.

#include "platform/forms/Form.h"

#include <string>

namespace kora {

class ChildWindow {
public:
    virtual ~ChildWindow() = default;
    // While set the window's own layout does nothing.
    virtual bool NoResize() const = 0;
    virtual void SetNoResize(bool on) = 0;
    // The window's message bus; "HIDEOBJECTS" hides its content until the
    // layout shows it again. Unknown verbs are ignored.
    virtual void LinkLabel(const std::string& verb) = 0;
    // Lays the window out.
    virtual void DoResize() = 0;
    // While set the window ignores its own events.
    virtual void SetNoEvents(bool on) = 0;
    // Activates the window: ends the wait and brings it to the top.
    virtual void DoActivate() = 0;
    // A key the opener wants handled once the window is up; 0 for none.
    virtual int KeyDown() const = 0;
    virtual void SetKeyDown(int keyCode) = 0;
    // The owner window and the window's mode (record card and its owners).
    virtual forms::Form* FatherForm() const { return nullptr; }
    virtual void SetFatherForm(forms::Form* form) { (void)form; }
    virtual int Mode() const { return 0; }
    virtual void SetMode(int mode) { (void)mode; }
};

} // namespace kora
