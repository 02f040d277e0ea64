#pragma once
// The comparison view of the merge window: the catalogue record ("Record
// originale") beside an archive record ("Trovati"), seven rows of the merge
// field table at a time under two scroll bars that move together. An
// interactive merge lets the operator pick one of the candidates found; the
// validation of found records goes through the candidates stored earlier.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/definition/MaskField.h"
#include "exchange/merge/MergeValidation.h"
#include "maintenance/formats/BitIndexCalls.h"
#include "platform/forms/Forms.h"

namespace kora {

class MergeFoundView {
public:
    static constexpr int Rows = 7;
    // The buttons by their index; -1 none chosen.
    enum Button {
        PreviousCandidate = 0,
        NextCandidate = 1,
        Confirm = 2,
        Discard = 3,
        PreviousRecord = 4,
        NextRecord = 5,
    };

    // The view's controls on form, over the place of tabs (hidden while
    // the view shows).
    MergeFoundView(forms::Form& form, forms::Control& tabs);

    // The rows the view can show: label and mask index, in mask order.
    void SetFieldTable(std::vector<std::pair<std::string, std::int16_t>> rows);
    void SetRecords(MaskCollection* record, MaskCollection* archive);
    // The run's state: a mode of 0 ends a wait (the run was stopped).
    void SetMode(std::function<int()> mode) { m_mode = std::move(mode); }
    // Lets pending events run while the view waits for a button.
    void SetDoEvents(std::function<void()> doEvents) { m_doEvents = std::move(doEvents); }

    // `ShowFound`: 1 confirm (chosen the candidate on show, loaded), 2
    // discard, 3 and 4 the catalogue-record buttons, 0 the run stopped, -1
    // a failure. load reads an archive record into the archive record.
    int ShowFound(bitidx::HeldSet& candidates, std::int32_t count, std::int32_t& chosen,
                  const std::function<void(std::int32_t record)>& load);
    // The validation's wait for the next button over the candidate on show.
    ValidationChoice Choose(std::size_t candidates, bool records);
    // `FoundVScr_Change`: fills the rows of both frames from the bar moved.
    void ScrollChange(int index);
    void Open(const std::string& foundCaption);
    void Close();
    bool Visible() const { return InteractivePic.Visible(); }
    int Choice() const { return m_choice; }

    forms::PictureBox InteractivePic;
    forms::Frame DbFrame;
    forms::Frame FoundFrame;
    forms::ControlArray<forms::Label> DbLab;
    forms::ControlArray<forms::TextBox> DbTxt;
    forms::ControlArray<forms::Label> FoundLab;
    forms::ControlArray<forms::TextBox> FoundTxt;
    // `FoundVScr`(0) beside the candidates, (1) beside the record.
    forms::VScrollBar FoundVScr0;
    forms::VScrollBar FoundVScr1;
    forms::ScrollBar& FoundVScr(int index) { return index == 0 ? FoundVScr0 : FoundVScr1; }
    forms::ControlArray<forms::CommandButton> DbButt;

private:
    void SetButtons(bool candidates, bool records, bool confirm);
    std::string Occurrence(MaskCollection* mask, std::int16_t index, int occurrence) const;

    forms::Form& m_form;
    forms::Control& m_tabs;
    std::vector<std::pair<std::string, std::int16_t>> m_rows;
    MaskCollection* m_record = nullptr;
    MaskCollection* m_archive = nullptr;
    std::function<int()> m_mode;
    std::function<void()> m_doEvents;
    int m_choice = -1;
    bool m_filling = false;
};

// `ProcStatusPan` of the merge window: the run's progress, a bar filled to
// its percent along the bottom of the window, hidden while no run goes.
class MergeProgressPanel {
public:
    explicit MergeProgressPanel(forms::Form& form);
    void Show(bool visible, int percent);
    bool Visible() const { return ProcStatusPan.Visible(); }
    int Percent() const { return m_percent; }

    forms::Panel3D ProcStatusPan;
    forms::Label ProgressFill;
    forms::Label ProgressText; // the percent, over the bar

private:
    int m_percent = 0;
};

} // namespace kora
