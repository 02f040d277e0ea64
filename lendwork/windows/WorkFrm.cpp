/*
 * Lays out a small fixed-size progress window and keeps the count of showing component windows in
 * step with it. Loading scales and centres the window, clears the stop flag and reports it as
 * shown; unloading reports it gone. The Stop button only sets a flag, so the work in progress has
 * to poll StopRequested to end.
 */
#include "lendwork/windows/WorkFrm.h"

#include "common/windows/ScreenScaling.h"
#include "common/windows/WindowPlacement.h"
#include "lendwork/windows/ComponentWindows.h"
#include "platform/forms/Font.h"

namespace kora::lendwork {

namespace {

forms::Font BoldSans() {
    forms::Font f;
    f.name = "MS Sans Serif";
    f.size = 8.25;
    f.bold = true;
    return f;
}

} // namespace

WorkFrm::WorkFrm() : forms::Form("WorkFrm") {
    SetCaption("Elaborazione in corso...");
    SetBorderStyle(forms::BorderFixedSingle);
    SetMinButton(false);
    SetMaxButton(false);
    Move(2580, 2670, 4080, 1725);
    Status.Move(0, 390, 4125, 315);
    Status.SetAlignment(2);
    Status.SetFont(BoldSans());
    StopButt.Move(1440, 1110, 1215, 375);
    StopButt.SetCaption("&Stop");
    StopButt.SetFont(BoldSans());
    StopButt.SetCancel(true);
    StopButt.OnClick = [this] { m_stop = true; };
}

void WorkFrm::Form_Load() {
    ScaleFontsToScreen(*this);
    ScaleFormToScreen(*this);
    CenterForm(*this);
    m_stop = false;
    NoteComponentWindow(true);
    m_counted = true;
}

void WorkFrm::Form_Activate() {
    SetTopMost(*this, true);
}

void WorkFrm::Form_Unload(int& cancel) {
    (void)cancel;
    SetTopMost(*this, false);
    if (m_counted) NoteComponentWindow(false);
    m_counted = false;
}

WorkFrm::~WorkFrm() {
    // Covers a window destroyed without an unload. Form_Unload clears m_counted, so the count
    // never drops twice.
    if (m_counted) NoteComponentWindow(false);
}

void WorkFrm::SetStatus(const std::string& text) {
    Status.SetCaption(text);
    Status.Refresh();
}

} // namespace kora::lendwork
