#pragma once
// The main window: hosts the child windows (forms with MdiChild set) in its
// client area, with picture boxes docked at its top and bottom.

#include "platform/forms/Form.h"

class QMdiArea;
class QVBoxLayout;

namespace forms {

class PictureBox;

class MdiForm : public Form {
public:
    explicit MdiForm(std::string name = "MDIForm1");
    ~MdiForm() override;

    // The one main window of the program, or nullptr.
    static MdiForm* Instance();

    // The active child window, or nullptr.
    Form* ActiveForm() const;
    std::vector<Form*> Children() const;
    // 0 cascade, 1 tile horizontally, 2 tile vertically.
    void Arrange(int arrangement);

    QMdiArea* Area() const { return m_area; }
    // Docks a picture box at the top (1) or bottom (2) of the window.
    void Dock(PictureBox& box, int align);

private:
    QMdiArea* m_area;
    QVBoxLayout* m_clientLayout;
};

} // namespace forms
