#pragma once
// What the component's windows install before its first object: the
// application object when the client has none, the message boxes that
// need a showing window, the desk window that stands on top and owns the
// dialogs shown over it, the outside wait object for the wait routines,
// and the raw output without a serial port.

namespace kora::lendwork {

void EnsureComponentWindows();
// The component's windows showing now; a window of the component other
// than the desk tells its load (true) and its unload (false).
int OpenComponentWindows();
void NoteComponentWindow(bool shown);

} // namespace kora::lendwork
