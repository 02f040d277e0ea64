/*
 * Fits forms to the width of the screen and lays out rows of command buttons at the bottom of a
 * form. Geometry is multiplied by the screen width over 640, while fonts get the step
 * FontIncrement picks, so the two can change independently. Form scaling walks the form's controls
 * with a handler around each one, so a control that refuses a change does not stop the rest.
 * Scaling starts from the current sizes and keeps no record of having run, so a second call scales
 * again.
 */
#include "common/windows/ScreenScaling.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/SystemInfo.h"
#include "common/windows/TextMeasuring.h"

#include <algorithm>
#include <cmath>

namespace kora {

// Widths up to 1024 must match exactly, while anything above gets 8. So 1280 gives 8, but 720
// gives nullopt, which leaves fonts alone. The 0 for 640 is a real step.
std::optional<int> FontIncrement(int screenPixels) {
    if (screenPixels == 640) return 0;
    if (screenPixels == 800) return 2;
    if (screenPixels == 1024) return 4;
    if (screenPixels > 1024) return 8;
    return std::nullopt;
}

void ScaleFormToScreen(forms::Form& form) {
    // At 1024 pixels the factor is 1.6, so a control at 100 moves to 160.
    double factor = ScreenPixelsX() / 640.0;
    // A factor of 0, from a screen width read as 0, would collapse the form.
    if (factor == 1 || factor == 0) return;
    try {
        form.Move(form.Left() * factor, form.Top() * factor, form.Width() * factor,
                  form.Height() * factor);
    } catch (...) {
    }
    for (forms::Control* c : form.Controls()) {
        if (!c->HasGeometry()) continue;
        try {
            c->Move(c->Left() * factor, c->Top() * factor, c->Width() * factor,
                    c->Height() * factor);
        } catch (...) {
        }
    }
}

void ScaleFontsToScreen(forms::Form& form) {
    std::optional<int> increment = FontIncrement(ScreenPixelsX());
    if (!increment || *increment == 0) return;
    try {
        form.SetFontSize(form.FontSize() + *increment);
    } catch (...) {
    }
    for (forms::Control* c : form.Controls()) {
        if (!c->HasFont()) continue;
        try {
            double start = c->FontSize();
            bool changed = false;
            // The size is read back after each try because the control may settle on its old size.
            // With a step of 2 the tries run from start + 2 to start + 9 and stop at the first
            // real change.
            for (int k = *increment; k <= 9 && !changed; ++k) {
                c->SetFontSize(start + k);
                changed = c->FontSize() != start;
            }
            if (!changed) c->SetFontSize(start);
        } catch (...) {
        }
    }
}

// Without a step for this width the font is left untouched and 0 is returned. Otherwise the font
// holds the realized size, which is also the result.
double ScaleFontSize(forms::Font& font) {
    std::optional<int> increment = FontIncrement(ScreenPixelsX());
    if (!increment) return 0;
    font.size = forms::RealizedSize(font.size + *increment);
    return font.size;
}

// The sign of steps gives the direction. Each step tries up to ten points away from the current
// size until the size read back differs, and never asks for zero or less.
void StepFontSize(forms::Control& control, int steps) {
    if (steps == 0) return;
    int direction = steps > 0 ? 1 : -1;
    for (int s = 0; s < std::abs(steps); ++s) {
        try {
            double remembered = control.FontSize();
            for (int t = 1; t <= 10; ++t) {
                double size = remembered + direction * t;
                if (size <= 0) break;
                control.SetFontSize(size);
                if (control.FontSize() != remembered) break;
            }
        } catch (...) {
            continue;
        }
    }
}

bool AllineButts(forms::PictureBox& box, forms::CommandButton* closeButton, double bottomOffset) {
    forms::Form& form = box.Parent();
    double formUnit = form.ScaleUnitTwips();
    box.SetWidth(form.ScaleWidth());
    // A Left of -32000 is the mark set below while the box is laid out; a call that finds it
    // leaves the buttons alone.
    if (box.Left() == -32000) return false;
    bool wasVisible = box.Visible();
    box.SetLeft(-32000);
    box.SetVisible(true);

    struct Entry {
        forms::CommandButton* button;
        int tab;
    };
    std::vector<Entry> buttons;
    double widest = 0; // twips
    for (forms::Control* c : form.Controls()) {
        try {
            if (c->Container() != &box || c->Kind() != forms::ControlKind::CommandButton) continue;
            auto* b = static_cast<forms::CommandButton*>(c);
            if (!b->Visible() || b->Caption().empty() || b == closeButton) continue;
            buttons.push_back({b, b->TabIndex()});
            widest = std::max(widest,
                              static_cast<double>(TextWidthOf(*b, StripAmpersand(b->Caption()))));
        } catch (...) {
        }
    }
    try {
        // Stable sorting keeps buttons with equal tab indexes in the order the form lists them.
        std::stable_sort(buttons.begin(), buttons.end(),
                         [](const Entry& a, const Entry& b) { return a.tab < b.tab; });
        for (auto& e : buttons)
            e.button->SetVisible(false);
        bool hasClose = closeButton && closeButton->Visible();
        if (buttons.empty() && !hasClose) {
            box.SetVisible(false);
            return false;
        }
        bool pixels = box.ScaleMode() == forms::ScalePixels;
        // A box that is not in pixels is taken to be in twips, here and in the height below.
        auto toBox = [&](double twips) {
            return pixels ? std::floor(twips / forms::TwipsPerPixel + 0.5) : twips;
        };
        std::vector<forms::CommandButton*> order;
        for (auto& e : buttons)
            order.push_back(e.button);
        double closeWidth = 0;
        if (hasClose) {
            closeButton->SetVisible(false);
            closeWidth = toBox(TextWidthOf(*closeButton, StripAmpersand(closeButton->Caption())) +
                               10.0 * forms::TwipsPerPixel);
            order.push_back(closeButton);
        }
        bool bold = order.front()->FontBold();
        double width = toBox(widest + (bold ? 8.0 : 10.0) * forms::TwipsPerPixel);
        double boxWidth = box.ScaleWidth();
        double rowHeight = order.front()->Height();
        double frame = box.BorderStyle() ? box.PixelsToUnits(4) : 0;
        double halfFrame = std::floor(frame / 2);
        // A button wider than the box stays alone on its row.
        int row = 1;
        double x = 0;
        std::vector<std::pair<double, int>> places;
        for (forms::CommandButton* b : order) {
            double w = b == closeButton ? closeWidth : width;
            // In a box 300 wide, buttons of 100 start at 0, 100 and 200, and the fourth opens row
            // 2. An exact fit stays on the row.
            if (x > 0 && x + w > boxWidth) {
                ++row;
                x = 0;
            }
            places.push_back({x, row});
            x += w;
        }
        for (size_t i = 0; i < order.size(); ++i) {
            forms::CommandButton* b = order[i];
            double w = b == closeButton ? closeWidth : width;
            // The close button is set against the right edge, on the row the flow gave it.
            double left = b == closeButton ? boxWidth - w : places[i].first;
            int r = places[i].second;
            // With rows of 25 and a half frame of 2, row 2 starts at 27.
            double top = r == 1 ? 0 : halfFrame + (r - 1) * rowHeight;
            b->Move(left, top, w, b->Height());
            b->SetTabIndex(static_cast<int>(i) + 1);
            b->SetVisible(true);
        }
        // The box's outer height: its rows and half its frame.
        double heightUnits = row * rowHeight + halfFrame;
        // Box units become twips first, then units of the form, which may use another scale.
        double boxHeight = heightUnits * (pixels ? forms::TwipsPerPixel : 1.0) / formUnit;
        box.Move(0, form.ScaleHeight() - boxHeight - bottomOffset, box.Width(), boxHeight);
        box.SetVisible(wasVisible);
        return true;
    } catch (...) {
        ErrSaveCurrent("AllineButts");
        ErrRaise();
    }
    return false;
}

} // namespace kora
