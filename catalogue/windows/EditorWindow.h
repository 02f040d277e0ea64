#pragma once
// The record window as the parts kept apart from it (EditorParts) see it:
// the record and rows they check, the state they read and the calls back
// into the window. The window implements it, so that the parts' own file
// needs nothing more of the window than this.

#include "catalogue/editor/GridRows.h"
#include "data/definition/MaskField.h"

#include <memory>
#include <string>

namespace kora {
class DbObj;
}

namespace forms {
class CommandButton;
class Form;
class Menu;
} // namespace forms

namespace kora::editor {

class RecGrid;
class ValidationHost;

class EditorWindow {
public:
    // The window itself, as the hooks and the parts' other files take it.
    virtual RecGrid& Self() = 0;
    // The form that holds the parts' buttons and menus.
    virtual forms::Form& EditorForm() = 0;
    // The window as the field checks see it.
    virtual std::unique_ptr<ValidationHost> MakeChecksHost() = 0;
    virtual forms::CommandButton& IsbdButton() = 0;
    virtual forms::Menu& PrintMenu() = 0;
    // The record window this one was opened from (null when none).
    virtual EditorWindow* FatherEditor() const = 0;
    // The window opened from this one (empty when none).
    virtual std::shared_ptr<forms::Form> OpenChild() const = 0;

    virtual DbObj* Database() const = 0;
    virtual const std::string& RecordSet() const = 0;
    virtual const std::string& TableName() const = 0;
    // The window's mask (null before its set is given).
    virtual MaskCollection* EditedMask() = 0;
    virtual GridRows& EditedRows() = 0;
    virtual int CurrentRow() const = 0;
    // Puts the row cursor on row without moving the grid to it.
    virtual void KeepRow(int row) = 0;
    virtual int Mode() const = 0;
    virtual bool Editing() const = 0;
    virtual bool ShowAll() const = 0;
    // The option's rule that no record of the window may be edited.
    virtual bool RecordNoEditable() const = 0;
    // True until the window has shown its first record.
    virtual bool FirstInit() const = 0;
    virtual bool LinkState() const = 0;
    virtual void SetLinkState(bool on) = 0;
    // The record shown again as it is stored: no new record, no edit, nothing changed.
    virtual void EndEditing() = 0;
    virtual void RecordUnchanged() = 0;
    virtual void SetStatusCaption(const std::string& text) = 0;
    virtual void SetText() = 0;
    virtual void DisplayRefresh() = 0;
    virtual void EnabledButtons() = 0;

protected:
    ~EditorWindow() = default;
};

} // namespace kora::editor
