/*
 * Shows two records side by side and waits for the operator's decision on them. The waiting is
 * done by polling: a button click only stores its index, and ShowFound and Choose let events run
 * in a loop until they find an index or a run mode of 0. ScrollChange fills the rows of both
 * frames from the field table and the two masks, reading them afresh on each call, so a mask
 * loaded with another candidate appears only once it runs again. The field table and the masks
 * therefore have to be set before the view opens.
 */
#include "exchange/windows/MergeFoundView.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/TextKeys.h"
#include "data/definition/Areas.h"
#include "exchange/import/ArchiveFill.h"

namespace kora {

namespace {

// The waits give the processor back between two looks at the buttons.
void Idle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

const char* const ButtonCaptions[] = {" Precedente", " Successivo", " Conferma",
                                      "Scarta",      " Precedente", " Successivo"};

} // namespace

MergeFoundView::MergeFoundView(forms::Form& form, forms::Control& tabs)
    : InteractivePic(form, "InteractivePic"), DbFrame(form, "DbFrame", &InteractivePic),
      FoundFrame(form, "FoundFrame", &InteractivePic), DbLab(form, "DbLab", &DbFrame),
      DbTxt(form, "DbTxt", &DbFrame), FoundLab(form, "FoundLab", &FoundFrame),
      FoundTxt(form, "FoundTxt", &FoundFrame), FoundVScr0(form, "FoundVScr", &InteractivePic, 0),
      FoundVScr1(form, "FoundVScr", &InteractivePic, 1), DbButt(form, "DbButt", &InteractivePic),
      m_form(form), m_tabs(tabs) {
    InteractivePic.Move(tabs.Left(), tabs.Top(), 9480, 6300);
    InteractivePic.SetBorderStyle(0);
    InteractivePic.SetVisible(false);
    DbFrame.SetCaption("Record originale");
    DbFrame.Move(0, 0, 4680, 6240);
    FoundFrame.SetCaption("Trovati");
    FoundFrame.Move(4800, 0, 4680, 6240);
    // Element 0 of each array is hidden further down; the visible rows are elements 1 to 7, so a
    // row number is also its element index.
    for (int j = 1; j <= Rows; ++j) {
        DbLab.Load(j).SetVisible(true);
        DbTxt.Load(j).SetVisible(true);
        FoundLab.Load(j).SetVisible(true);
        FoundTxt.Load(j).SetVisible(true);
    }
    // Rows are 720 apart: row 1 has its label at 300 and its box at 555, row 7 at 4620 and 4875.
    // The last box ends at 5190, above the buttons at 5460.
    for (forms::ControlArray<forms::Label>* labels : {&DbLab, &FoundLab})
        for (int j = 1; j <= Rows; ++j) {
            (*labels)(j).Move(120, 300 + (j - 1) * 720, 4080, 255);
            (*labels)(j).SetBorderStyle(1);
        }
    for (forms::ControlArray<forms::TextBox>* boxes : {&DbTxt, &FoundTxt})
        for (int j = 1; j <= Rows; ++j) {
            (*boxes)(j).Move(120, 555 + (j - 1) * 720, 4080, 315);
            (*boxes)(j).SetLocked(true);
        }
    DbLab(0).SetVisible(false);
    DbTxt(0).SetVisible(false);
    FoundLab(0).SetVisible(false);
    FoundTxt(0).SetVisible(false);
    // Bar 0 beside the candidates' rows, bar 1 beside the record's.
    FoundVScr(0).Move(4800 + 4260, 300, 300, 5010);
    FoundVScr(1).Move(4260, 300, 300, 5010);
    for (int i = 0; i < 2; ++i)
        FoundVScr(i).OnChange = [this, i] {
            try {
                ScrollChange(i);
            } catch (...) {
                ErrSaveCurrent(std::string("FoundVScr_Change"));
                ShowError(true);
            }
        };
    for (int i = 1; i <= 5; ++i)
        DbButt.Load(i).SetVisible(true);
    for (int i = 0; i <= 5; ++i) {
        // 4 and 5 under the record, 0 to 3 under the candidates.
        const int left = i >= 4 ? 120 + (i - 4) * 1110 : 4800 + 120 + i * 1110;
        DbButt(i).Move(left, 5460, 1050, 375);
        DbButt(i).SetCaption(ButtonCaptions[i]);
        DbButt(i).SetTabStop(false);
    }
    DbButt.Wire(
        [this](forms::CommandButton& b) { b.OnClick = [this, &b] { m_choice = b.Index(); }; });
    m_filling = true;
    for (int i = 0; i < 2; ++i) {
        FoundVScr(i).SetMin(1);
        FoundVScr(i).SetMax(1);
        FoundVScr(i).SetSmallChange(1);
        FoundVScr(i).SetLargeChange(Rows);
        FoundVScr(i).SetValue(1);
    }
    m_filling = false;
}

void MergeFoundView::SetFieldTable(std::vector<std::pair<std::string, std::int16_t>> rows) {
    m_rows = std::move(rows);
    // The last bar position is the one that still fills seven rows: ten table rows give 4, which
    // shows rows 4 to 10, while five give 1, so the bars have nowhere to move.
    const int last = std::max(1, static_cast<int>(m_rows.size()) - Rows + 1);
    m_filling = true;
    for (int i = 0; i < 2; ++i) {
        FoundVScr(i).SetMax(last);
        FoundVScr(i).SetValue(1);
    }
    m_filling = false;
}

// Both pointers are borrowed and read at each redraw, so the masks must outlive their use here; a
// null mask shows as empty boxes.
void MergeFoundView::SetRecords(MaskCollection* record, MaskCollection* archive) {
    m_record = record;
    m_archive = archive;
}

std::string MergeFoundView::Occurrence(MaskCollection* mask, std::int16_t index,
                                       int occurrence) const {
    if (!mask) return {};
    MaskField* field = MaskAt(*mask, index);
    if (!field) return {};
    std::vector<std::string> values;
    // The list counts its occurrences from 1.
    FieldValuesList(*field, values);
    // Entry 0 is not an occurrence: a list of size 3 holds occurrences 1 and 2, and asking for the
    // third gives an empty text.
    if (occurrence < 1 || occurrence >= static_cast<int>(values.size())) return {};
    return MaskDisplayText(values[static_cast<std::size_t>(occurrence)]);
}

void MergeFoundView::ScrollChange(int index) {
    // Moving the other bar below can call this handler again; the flag stops that second pass.
    if (m_filling) return;
    m_filling = true;
    const int value = FoundVScr(index).Value();
    FoundVScr(index == 0 ? 1 : 0).SetValue(value);
    m_filling = false;
    int occurrence = 0;
    std::int16_t previous = -1;
    // The occurrence count starts from the rows above the first one shown.
    for (int r = 0; r < value - 1 && r < static_cast<int>(m_rows.size()); ++r) {
        // Take mask indexes 5, 5, 5, 8 and a bar at 3: the two rows above leave the count at 2, so
        // the first row shown is occurrence 3 of field 5 and the next starts field 8 at 1. Only
        // adjacent rows with the same index are counted together.
        occurrence = m_rows[static_cast<std::size_t>(r)].second == previous ? occurrence + 1 : 1;
        previous = m_rows[static_cast<std::size_t>(r)].second;
    }
    for (int j = 1; j <= Rows; ++j) {
        const int r = value + j - 2;
        if (r >= static_cast<int>(m_rows.size())) {
            DbLab(j).SetCaption("");
            FoundLab(j).SetCaption("");
            DbTxt(j).SetText("");
            FoundTxt(j).SetText("");
            continue;
        }
        const auto& [label, maskIndex] = m_rows[static_cast<std::size_t>(r)];
        occurrence = maskIndex == previous ? occurrence + 1 : 1;
        previous = maskIndex;
        DbLab(j).SetCaption(label);
        FoundLab(j).SetCaption(label);
        DbTxt(j).SetText(Occurrence(m_record, maskIndex, occurrence));
        FoundTxt(j).SetText(Occurrence(m_archive, maskIndex, occurrence));
    }
}

void MergeFoundView::SetButtons(bool candidates, bool records, bool confirm) {
    DbButt(PreviousCandidate).SetEnabled(candidates);
    DbButt(NextCandidate).SetEnabled(candidates);
    DbButt(Confirm).SetEnabled(confirm);
    DbButt(Discard).SetEnabled(confirm);
    DbButt(PreviousRecord).SetEnabled(records);
    DbButt(NextRecord).SetEnabled(records);
}

void MergeFoundView::Open(const std::string& foundCaption) {
    m_tabs.SetVisible(false);
    InteractivePic.SetVisible(true);
    FoundFrame.SetCaption(foundCaption);
    // Both bars go to the top with their handler held back, then one explicit call fills the rows
    // whether or not a bar's value changed.
    m_filling = true;
    FoundVScr(0).SetValue(1);
    FoundVScr(1).SetValue(1);
    m_filling = false;
    ScrollChange(0);
}

void MergeFoundView::Close() {
    InteractivePic.SetVisible(false);
    m_tabs.SetVisible(true);
}

int MergeFoundView::ShowFound(bitidx::HeldSet& candidates, std::int32_t count, std::int32_t& chosen,
                              const std::function<void(std::int32_t record)>& load) {
    int outcome = -1;
    try {
        SetButtons(count >= 2, false, true);
        std::int32_t current = bitidx::Next(*candidates, 0);
        load(current);
        Open("Trovati: " + std::to_string(count));
        m_choice = -1;
        for (;;) {
            if (m_doEvents) m_doEvents();
            Idle();
            // The index is taken and reset together, so a click is handled once.
            const int choice = m_choice;
            m_choice = -1;
            if (choice == PreviousCandidate || choice == NextCandidate) {
                const std::int32_t other = choice == PreviousCandidate
                                               ? bitidx::Prev(*candidates, current)
                                               : bitidx::Next(*candidates, current);
                // Zero or below means no further candidate in that direction: the current one
                // stays loaded and the wait goes on after a beep.
                if (other <= 0) {
                    Beep();
                    continue;
                }
                current = other;
                load(current);
                ScrollChange(0);
            } else if (choice == Confirm) {
                outcome = 1;
                break;
            } else if (choice == Discard) {
                outcome = 2;
                break;
            } else if (choice == PreviousRecord || choice == NextRecord) {
                outcome = choice == PreviousRecord ? 3 : 4;
                break;
            } else if (m_mode && m_mode() == 0) {
                outcome = 0;
                break;
            }
        }
        // Written whichever button or stop ended the loop; after a failure the caller's value is
        // left alone. Close below runs in both cases, so the tabs come back.
        chosen = current;
    } catch (...) {
        ErrSaveCurrent(std::string("ShowFound"));
        ShowError(true);
        outcome = -1;
    }
    Close();
    return outcome;
}

// Unlike ShowFound, this leaves the view open on return and opens it only if hidden, so the scroll
// position is kept from one candidate to the next. The caption is set again because the count can
// differ between calls while the view stays open.
ValidationChoice MergeFoundView::Choose(std::size_t candidates, bool records) {
    SetButtons(candidates > 1, records, candidates > 0);
    if (!InteractivePic.Visible()) Open("Trovati: " + std::to_string(candidates));
    FoundFrame.SetCaption("Trovati: " + std::to_string(candidates));
    ScrollChange(0);
    m_choice = -1;
    for (;;) {
        if (m_doEvents) m_doEvents();
        Idle();
        const int choice = m_choice;
        m_choice = -1;
        if (choice >= PreviousCandidate && choice <= NextRecord) {
            if (choice == PreviousCandidate || choice == NextCandidate) ScrollChange(0);
            // The cast relies on both enums giving the same number to the same button.
            return static_cast<ValidationChoice>(choice);
        }
        if (m_mode && m_mode() == 0) return ValidationChoice::Stop;
    }
}

MergeProgressPanel::MergeProgressPanel(forms::Form& form)
    : ProcStatusPan(form, "ProcStatusPan"), ProgressFill(form, "ProgressFill", &ProcStatusPan),
      ProgressText(form, "ProgressText", &ProcStatusPan) {
    const double height = 240;
    ProcStatusPan.Move(0, form.ScaleHeight() - height, form.ScaleWidth(), height);
    ProcStatusPan.SetBevelOuter(1);
    ProcStatusPan.SetVisible(false);
    ProgressFill.SetBackStyle(1);
    ProgressFill.SetBackColor(0x00800000);
    ProgressFill.Move(0, 0, 0, height);
    ProgressText.SetBackStyle(0);
    ProgressText.SetAlignment(2);
    ProgressText.SetForeColor(0x00FFFFFF);
    ProgressText.Move(0, 0, ProcStatusPan.Width(), height);
}

// The percent is held between 0 and 100 so that the bar cannot outgrow the panel: 130 is shown as
// 100%, and 25 fills a quarter of the width. Bar and text are updated even when the panel is being
// hidden.
void MergeProgressPanel::Show(bool visible, int percent) {
    m_percent = std::clamp(percent, 0, 100);
    ProgressFill.Move(0, 0, ProcStatusPan.Width() * m_percent / 100.0, ProcStatusPan.Height());
    ProgressText.SetCaption(std::to_string(m_percent) + "%");
    ProcStatusPan.SetVisible(visible);
}

} // namespace kora
