#pragma once
// Takes back what the list windows install for the shell and the record
// window, so that the next test starts without them. Only for suites that
// link the list windows.

#include "catalogue/lists/ArchiveLookup.h"
#include "catalogue/windows/EditorParts.h"
#include "catalogue/windows/RecGrid.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "exchange/import/ArchiveLookup.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "platform/forms/Form.h"

namespace kora::test {

inline void UnregisterListWindows() {
    for (const char* kind : {shell::KindTList, shell::KindQuery, shell::KindSegna})
        shell::RegisterOptionWindow(kind, nullptr);
    editor::PickListHook().Reset();
    editor::ValidListHook().Reset();
    editor::CheckListHook().Reset();
    editor::MaskConfigHook().Reset();
    editor::TableStructureHook().Reset();
    editor::RecordCardHook().Reset();
    NotiziaFactoryHook().Reset();
    lists::ArchiveLookupHook().Reset();
    ArchiveListHook().Reset();
    ServerFieldHook().Reset();
    forms::ClearModalHooks();
}

} // namespace kora::test
