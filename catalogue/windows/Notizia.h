#pragma once
// The record card window: one catalogue record drawn as its card, with its
// holdings (or the live availability of the copies when the loan service
// runs), the records it contains, refers to and is referred by; it appends
// the card to an ISBD text file, and writes it to an open file for the list
// downloads without being shown.

#include "common/Hook.h"
#include "common/windows/ChildWindow.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora {
class Loans;
}

namespace kora::lists {

// The program's loan service, nullptr when the open database runs no loans.
// The default answers the loan service the program made last.
Hook<Loans*()>& NotiziaLoansHook();

class Notizia : public forms::Form, public kora::ChildWindow {
public:
    Notizia();
    ~Notizia() override;

    // What the opener fills in before showing.
    std::string PosseBuf;
    const std::string& GestBuffer() const { return m_gestBuffer; }
    // A new holdings buffer makes the availability asked before stale.
    void SetGestBuffer(const std::string& buffer);
    void ChildReset();
    void ChildBuf(const std::string& line) { m_children.push_back(line); }
    void ChildPBuf(const std::string& text) { m_childrenPosse.push_back(text); }
    void LinksBuf(const std::string& line) { m_links.push_back(line); }
    void LinkedBuf(const std::string& line) { m_linked.push_back(line); }
    // Draws the card (file 0) or writes it to the open text file number
    // file; 0 when done, -1 when a failure stopped it.
    std::int16_t RecordDisplay(std::int16_t file = 0, bool withAbstract = false);

    // "Disponibilità": the loan service's answer for the holdings buffer.
    void ShowDispo();
    // "&Scarica": appends the card to an ISBD text file.
    void MnuScarica_Click();
    void ActionButt_Click(int index);
    const std::string& Availability() const { return m_availability; }

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_Unload(int& cancel) override;

    // ChildWindow
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override { (void)verb; }
    void DoResize() override { Form_Resize(); }
    void SetNoEvents(bool on) override { m_noEvents = on; }
    void DoActivate() override { Form_Activate(); }
    int KeyDown() const override { return m_keyDown; }
    void SetKeyDown(int keyCode) override { m_keyDown = keyCode; }
    forms::Form* FatherForm() const override { return m_father; }
    void SetFatherForm(forms::Form* form) override { m_father = form; }
    int Mode() const override { return m_mode; }
    void SetMode(int mode) override { m_mode = mode; }

    forms::PictureBox Picture1{*this, "Picture1"};
    forms::VScrollBar VScroll1{*this, "VScroll1"};
    forms::PictureBox PicButts{*this, "PicButts"};
    forms::ControlArray<forms::CommandButton> ActionButt{*this, "ActionButt", &PicButts};
    forms::Menu MnuEsci{*this, "MnuEsci"};
    forms::Menu MnuScarica{*this, "MnuScarica"};

private:
    void BuildButtons();
    std::int16_t DrawCard(bool withAbstract);
    void WriteCard(std::int16_t file, bool withAbstract);
    void Scroll(int delta);
    void Picture1_MouseDown(double x, double y);
    // The holdings shown: the availability when asked, else the holdings text.
    std::string Holdings() const;

    std::vector<std::string> m_children, m_childrenPosse, m_links, m_linked;
    std::string m_gestBuffer;
    std::string m_availability;
    std::string m_handle;
    forms::Form* m_father = nullptr;
    forms::CommandButton* m_closeButton = nullptr;
    int m_mode = 0;
    int m_keyDown = 0;
    bool m_firstActivate = true;
    bool m_firstResize = true;
    bool m_noResize = false;
    bool m_noEvents = false;
};

// The ISBD text file of a card or a list download: the last one chosen
// proposed, the choice kept for the next time, and for a file that exists
// the question whether to rewrite it (append false) or add to it. False when
// the operator chose none.
bool ChooseIsbdFile(std::string& path, bool& append);

// The record editor's ISBD display and the lists' "&Mostra" open this window.
void InstallNotizia();

} // namespace kora::lists
