/*
 * Builds the main window around a QMdiArea and keeps a global pointer to it for Instance(). A
 * vertical layout stacks the docked boxes above and below the area, which takes the remaining
 * height. When a child window is activated, the signal is translated back to its Form and passed
 * on as a window event.
 */
#include "platform/forms/MdiForm.h"

#include "platform/forms/Controls.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace forms {

namespace {
MdiForm* g_instance = nullptr;
}

MdiForm::MdiForm(std::string name) : Form(std::move(name)) {
    m_clientLayout = new QVBoxLayout(Client());
    m_clientLayout->setContentsMargins(0, 0, 0, 0);
    m_clientLayout->setSpacing(0);
    m_area = new QMdiArea(Client());
    m_area->setBackground(QBrush(QColor(128, 128, 128)));
    m_clientLayout->addWidget(m_area, 1);
    QObject::connect(m_area, &QMdiArea::subWindowActivated, m_area, [](QMdiSubWindow* sub) {
        // Qt also emits this signal with null, when no child window is active any more.
        if (!sub) return;
        if (Form* f = Form::FromWidget(sub->widget())) {
            f->KeepAskedState();
            f->WindowEvent(QEvent::WindowActivate);
        }
    });
    SetWindowState(StateMaximized);
    g_instance = this;
}

MdiForm::~MdiForm() {
    // A later main window may have taken the pointer over, and then it must stay.
    if (g_instance == this) g_instance = nullptr;
}

MdiForm* MdiForm::Instance() {
    return g_instance;
}

Form* MdiForm::ActiveForm() const {
    QMdiSubWindow* sub = m_area->activeSubWindow();
    // While the program is in the background no child counts as active, so the current one is used
    // instead.
    if (!sub) sub = m_area->currentSubWindow();
    if (!sub || !sub->isVisible()) return nullptr;
    return Form::FromWidget(sub->widget());
}

std::vector<Form*> MdiForm::Children() const {
    std::vector<Form*> result;
    for (Form* f : LoadedForms())
        if (f->MdiChild() && f != this) result.push_back(f);
    return result;
}

void MdiForm::Arrange(int arrangement) {
    if (arrangement == 0)
        m_area->cascadeSubWindows();
    else
        m_area->tileSubWindows();
}

void MdiForm::Dock(PictureBox& box, int align) {
    QWidget* w = box.Widget();
    if (!w) return;
    // Removed first so that docking again moves the box. The newest box goes outermost: docking b
    // at the top of a, area gives b, a, area.
    m_clientLayout->removeWidget(w);
    w->setFixedHeight(TwipsToPixels(box.Height()));
    if (align == 1)
        m_clientLayout->insertWidget(0, w);
    else if (align == 2)
        m_clientLayout->addWidget(w);
    else
        w->setMinimumHeight(0), w->setMaximumHeight(QWIDGETSIZE_MAX);
}

} // namespace forms
