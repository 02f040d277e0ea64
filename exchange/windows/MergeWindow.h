#pragma once
// The merge window's run: one merge session per window over the record
// editor's set, the comparison view, and the messages between the window
// and the record editor. The window waits hidden while the editor holds a
// confirmed candidate and is shown again when the editor hands back.

#include "exchange/ProcedureDialogs.h"

namespace kora {

// Installs the merge run, the editor's copy of a confirmed candidate and
// the editor's way back to the window.
void RegisterMergeRun();
// "&Merge automatico": the merge window over the request's set, modally.
int RunMergeWindow(const ProcedureDialogRequest& request);
class MergeFoundView;
// The comparison view of the merge window open, null when none.
MergeFoundView* CurrentMergeView();
class MergeProgressPanel;
// The progress bar of the merge window open, null when none.
MergeProgressPanel* CurrentMergeProgress();

} // namespace kora
