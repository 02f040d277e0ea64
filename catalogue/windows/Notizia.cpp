/*
 * Lays out one catalogue record as a card, on a scrollable picture or as lines in an open text
 * file. RecordDisplay is the common entry: file 0 goes to DrawCard, another number to WriteCard,
 * and both add the same blocks in the same order after the card text. The record's text is not
 * held by the window, so a mode 4 card first asks its owner to load it. Holdings, contained
 * records and links are filled in by the opener before showing. ShowDispo replaces the holdings by
 * the loan service's answer and draws again.
 */
#include "catalogue/windows/Notizia.h"

#include "catalogue/windows/EditorParts.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/FileNumberHolder.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/TaggedStrings.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/ScreenScaling.h"
#include "platform/forms/Keys.h"
#include "platform/vb/Strings.h"
#include "printing/CardLayout.h"
#include "printing/RecordTagBuffer.h"
#include "printing/windows/PictureCardDevice.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kora::lists {

namespace {

constexpr int DispoKey = 115; // F4
constexpr int KeypadPlus = 107;
constexpr int KeypadMinus = 109;
constexpr int ScrollBarWidth = 17;

// A failure that ends the drawing where it is; the routine has shown it.
struct DrawingStopped {};

// The loan service answers its entries one per CR LF line; the holdings
// block takes them separated by character 255.
std::string EntriesOf(const std::string& lines) {
    // Each entry gets its separator behind it, the last one too, and empty lines are dropped:
    // "A\r\n\r\nB\r\n" becomes A, 255, B, 255.
    std::string entries;
    for (const std::string& line : vb::Split(lines, "\r\n"))
        if (!line.empty()) entries += line + "\xFF";
    return entries;
}

std::vector<std::string> LinesOf(const std::string& text) {
    return vb::Split(text, "\r\n");
}

} // namespace

Hook<Loans*()>& NotiziaLoansHook() {
    // The hook is a function-local static, made at the first call, so it can be installed from any
    // start-up code without depending on the order in which globals are built.
    static Hook<Loans*()> hook([] { return CurrentLoans(); });
    return hook;
}

Notizia::Notizia() : forms::Form("Notizia") {
    SetCaption(" ");
    SetTag("NOTIZIA");
    SetMinButton(false);
    SetKeyPreview(true);
    SetScaleMode(forms::ScalePixels);
    Move(0, 0, 9600, 7200);
    Picture1.SetBorderStyle(0);
    Picture1.SetScaleMode(forms::ScalePixels);
    Picture1.SetAutoRedraw(true);
    Picture1.SetFontName("Arial");
    Picture1.SetFontSize(9);
    Picture1.SetFontBold(true);
    // The areas tested on a click are in the picture's own coordinates, so the scroll position
    // needs no correction.
    Picture1.OnMouseDown = [this](int, int, double x, double y) { Picture1_MouseDown(x, y); };
    VScroll1.SetVisible(false);
    VScroll1.Move(0, 0, ScrollBarWidth, 100);
    // The tag is a flag for DrawCard: "1" while the card is drawn a second time beside the scroll
    // bar, "0" otherwise.
    VScroll1.SetTag("0");
    // The whole card is drawn once on a tall picture and scrolling just moves that picture: a
    // value of 200 puts its top at -200. Dragging the thumb runs the same handler, so the card
    // follows it.
    VScroll1.OnChange = [this] { Picture1.SetTop(-VScroll1.Value()); };
    VScroll1.OnScroll = VScroll1.OnChange;
    PicButts.SetBorderStyle(0);
    PicButts.SetScaleMode(forms::ScalePixels);
    PicButts.SetVisible(false);
    ActionButt(0).SetVisible(false);
    ActionButt(0).SetHeight(26);
    ActionButt.Wire([this](forms::CommandButton& b) {
        const int index = b.Index();
        // The index is copied into the handler; the click then finds its command through the
        // button's tag.
        b.OnClick = [this, index] { ActionButt_Click(index); };
    });
    MnuEsci.SetCaption("&Esci");
    MnuEsci.OnClick = [this] {
        // The menu entry takes the same way out as the Escape key, including the check for blocked
        // events.
        int key = forms::vk::Escape;
        Form_KeyDown(key, 0);
    };
    MnuScarica.SetCaption("&Scarica");
    MnuScarica.OnClick = [this] { MnuScarica_Click(); };
    ChildReset();
}

Notizia::~Notizia() = default;

void Notizia::ChildReset() {
    m_children.clear();
    m_childrenPosse.clear();
    m_links.clear();
    m_linked.clear();
}

void Notizia::SetGestBuffer(const std::string& buffer) {
    m_gestBuffer = buffer;
    // Holdings() prefers the availability whenever it is not empty, so an answer left from the
    // former buffer would hide the new holdings.
    m_availability.clear();
}

void Notizia::Form_Load() {
    try {
        // The hit areas are shared by the program and not held by this window, so those of an
        // earlier card must go before this one takes clicks.
        PosseHitAreas().clear();
        m_firstActivate = true;
        // Maximizing and rescaling the fonts can raise resize events. The flag makes Form_Resize
        // ignore them, and both ways out of this method clear it, or the card would never be
        // drawn.
        m_noResize = true;
        SetWindowState(forms::StateMaximized);
        SetKeyPreview(true);
        EndWait();
        ScaleFontsToScreen(*this);
        m_noResize = false;
    } catch (...) {
        m_noResize = false;
        ErrSaveCurrent("Load");
        ShowError(true);
    }
}

void Notizia::BuildButtons() {
    // Without a loan service no button is loaded and the bar stays hidden. Form_KeyDown handles
    // Escape on its own for that case.
    if (!NotiziaLoansHook()()) return;
    if (forms::Form* main = MainWindow()) SetCaption(main->Caption());
    ActionButt(0).SetVisible(false);
    // Element 0 is the hidden template the others are loaded from, so the loop stops above it. It
    // runs downwards because the upper bound can shrink as elements go.
    for (int i = ActionButt.UBound(); i > 0; --i)
        if (ActionButt.Exists(i)) ActionButt.Unload(i);
    const std::pair<const char*, int> buttons[] = {{"Disponibilit\xE0", DispoKey},
                                                   {"Chiudi", forms::vk::Escape}};
    int index = 0;
    for (const auto& [text, key] : buttons) {
        forms::CommandButton& b = ActionButt.Load(++index);
        // The tag holds the key code as text, "115" or "27". Form_KeyDown looks a pressed key up
        // by it and ActionButt_Click picks the command by it, so one tag serves both the key and
        // the click.
        b.SetTag(std::to_string(key));
        b.SetTabIndex(index);
        b.SetCaption(std::string(text) + " " + KeyName(key));
        b.SetEnabled(true);
        b.SetVisible(true);
        if (key == forms::vk::Escape) m_closeButton = &b;
    }
}

void Notizia::Form_Resize() {
    if (m_noResize || WindowState() == forms::StateMinimized) return;
    try {
        VScroll1.SetVisible(false);
        // The buttons are built once, at the first resize that is let through, and before the
        // bar's height is taken from the space for the card.
        if (m_firstResize) {
            m_firstResize = false;
            BuildButtons();
        }
        double barHeight = 0;
        // A count of 1 is the template alone, which means that there is no bar to lay out.
        if (ActionButt.Count() > 1 && AllineButts(PicButts, m_closeButton)) {
            PicButts.SetVisible(true);
            barHeight = PicButts.Height();
        }
        Picture1.Move(0, 0);
        if (ScaleWidth() > 0) Picture1.SetWidth(ScaleWidth());
        if (ScaleHeight() - barHeight > 0) Picture1.SetHeight(ScaleHeight() - barHeight);
        // The line breaks depend on the width, so a new size needs a new drawing and not just a
        // moved picture.
        RecordDisplay(0, true);
    } catch (...) {
        ErrSaveCurrent("Resize");
        ShowError(true);
    }
}

void Notizia::Form_Activate() {
    if (m_noEvents) return;
    try {
        if (!m_firstActivate && MousePointer() == PointerHourglass) return;
        BringToFront(*this);
        m_firstActivate = false;
    } catch (...) {
        // Read before the error calls. A window that fails at its first activation is closed,
        // while a later failure is shown and the card stays open.
        const bool first = m_firstActivate;
        ErrSaveCurrent("Activate");
        ShowError(true);
        if (first) Unload();
    }
}

std::string Notizia::Holdings() const {
    return m_availability.empty() ? PosseBuf : EntriesOf(m_availability);
}

std::int16_t Notizia::RecordDisplay(std::int16_t file, bool withAbstract) {
    if (file != 0) {
        // Writing to a file changes neither the wait pointer nor the scroll bar, so a card that
        // was never shown can be written. DrawingStopped is not reported again, since its message
        // has already appeared; other errors are shown here.
        try {
            WriteCard(file, withAbstract);
            return 0;
        } catch (const DrawingStopped&) {
            return -1;
        } catch (...) {
            ErrSaveCurrent("RecordDisplay");
            ShowError(true);
            return -1;
        }
    }
    BeginWait();
    std::int16_t status = -1;
    try {
        status = DrawCard(withAbstract);
    } catch (const DrawingStopped&) {
    } catch (...) {
        ErrSaveCurrent("RecordDisplay");
        ShowError(true);
    }
    EndWait();
    // Set again here because a failure in the second drawing leaves DrawCard with the tag still
    // "1", and the next drawing would then take itself for a second pass.
    VScroll1.SetTag("0");
    if (VScroll1.Visible()) {
        VScroll1.ZOrder(0);
        VScroll1.SetFocus();
    }
    return status;
}

// Draws in one pass if the card fits the picture. Otherwise it makes the picture as tall as the
// first pass turned out, sets the flag on the scroll bar and calls itself once more for the
// narrower width. The inner call returns before the scroll bar is set up, so the recursion is one
// level deep.
std::int16_t Notizia::DrawCard(bool withAbstract) {
    const bool secondPass = VScroll1.Tag() == "1";
    Picture1.SetAutoRedraw(true);
    if (m_mode == 4 && m_father)
        if (auto* owner = dynamic_cast<ChildWindow*>(m_father)) owner->LinkLabel("LOADDBR");
    const double width = ScaleWidth() - (secondPass ? VScroll1.Width() : 0);
    if (width > 0) Picture1.SetWidth(width);
    const double available = ScaleHeight() - (PicButts.Visible() ? PicButts.Height() : 0);
    // The wrapping width leaves about one "M" free at each side: a width of 800 with an "M" of 12
    // gives 800 - 24 + 2 = 778. A very narrow window could make it zero or negative, hence the
    // floor of 1 in the device.
    const int wrap = static_cast<int>(width - 2 * Picture1.TextWidth("M") + 2);
    PictureCardDevice device(Picture1, std::max(wrap, 1));
    Picture1.Cls();
    Picture1.Print("");
    if (LayoutCard(&device, nullptr, false, withAbstract) != 0) return -1;
    if (m_mode != 4) {
        auto line = [&](const std::string& text, bool bold = false) {
            // Each part is wrapped by itself, so line breaks inside a text are kept. A non-zero
            // answer ends the whole drawing through DrawingStopped.
            for (const std::string& part : LinesOf(text))
                if (WrapTextToBox(&device, part, nullptr, false, bold) != 0) throw DrawingStopped{};
        };
        auto block = [&](const std::string& text, bool interactive, int steps) {
            if (PrintBlock(&device, text, nullptr, interactive, false, steps) != 0)
                throw DrawingStopped{};
        };
        const std::string holdings = Holdings();
        if (!holdings.empty()) {
            line("");
            line("Materiale posseduto:");
            line("");
            // The block is interactive just when it shows the loan service's answer; the opener's
            // plain holdings text is not.
            block(holdings, !m_availability.empty(), 0);
        }
        if (!m_children.empty()) {
            line("");
            line("Contiene:");
            for (std::size_t i = 0; i < m_children.size(); ++i) {
                line("");
                line(m_children[i], true);
                // The two vectors run side by side by index. The second may be shorter or hold an
                // empty text, and the contained record then stands without holdings.
                if (i < m_childrenPosse.size() && !m_childrenPosse[i].empty()) {
                    line("");
                    block(m_childrenPosse[i], false, -2);
                }
            }
        }
        for (const auto& [heading, items] :
             {std::pair<const char*, const std::vector<std::string>*>{"Vedi anche:", &m_links},
              {"Legame di:", &m_linked}}) {
            if (items->empty()) continue;
            line("");
            line(heading);
            for (const std::string& item : *items) {
                line("");
                line(item);
            }
        }
    }
    if (secondPass) return 0;
    // CurrentY is where the first pass ended, so it tells both that the card is too long and how
    // tall the picture must be. One more text line is added as a bottom margin.
    if (Picture1.CurrentY() > Picture1.ScaleHeight()) {
        Picture1.Move(0, 0, ScaleWidth() - VScroll1.Width(),
                      Picture1.CurrentY() + Picture1.TextHeight("M"));
        VScroll1.SetTag("1");
        DrawCard(withAbstract);
        VScroll1.SetTag("0");
        VScroll1.Move(Picture1.Width(), 0, VScroll1.Width(), ScaleHeight());
        // The range is the hidden part of the card: a picture of 1500 with 600 available gives
        // 900, a large step of 600 and a small step of 100. With just 50 hidden, both steps are
        // 50.
        const int max = std::max(0, static_cast<int>(Picture1.Height() - available));
        VScroll1.SetMin(0);
        VScroll1.SetMax(max);
        VScroll1.SetLargeChange(std::max(1, std::min(static_cast<int>(available), max)));
        VScroll1.SetSmallChange(std::max(1, std::min(VScroll1.LargeChange(), 100)));
        VScroll1.SetEnabled(true);
        VScroll1.SetVisible(true);
        VScroll1.SetValue(0);
        Picture1.SetTop(0);
    }
    return 0;
}

void Notizia::WriteCard(std::int16_t file, bool withAbstract) {
    std::string card;
    if (LayoutCard(nullptr, &card, false, withAbstract) != 0) throw DrawingStopped{};
    auto print = [file](const std::string& line) {
        // A failed write becomes an error here, which RecordDisplay shows and turns into -1, so
        // that a truncated card is not taken for a complete one.
        if (!FilePrintLine(file, line))
            vb::Raise(ErrGeneral, "RecordDisplay", "Scrittura non riuscita");
    };
    print(card);
    if (m_mode == 4) return;
    auto block = [&](const std::string& text) {
        std::string lines;
        if (PrintBlock(nullptr, text, &lines) != 0) throw DrawingStopped{};
        if (!FileWrite(file, lines))
            vb::Raise(ErrGeneral, "RecordDisplay", "Scrittura non riuscita");
    };
    const std::string holdings = Holdings();
    if (!holdings.empty()) {
        print("");
        print("Materiale posseduto:");
        print("");
        block(holdings);
    }
    if (!m_children.empty()) {
        print("");
        print("Contiene:");
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            print("");
            print(m_children[i]);
            if (i < m_childrenPosse.size() && !m_childrenPosse[i].empty()) {
                print("");
                block(m_childrenPosse[i]);
            }
        }
    }
    for (const auto& [heading, items] :
         {std::pair<const char*, const std::vector<std::string>*>{"Vedi anche:", &m_links},
          {"Legame di:", &m_linked}}) {
        if (items->empty()) continue;
        print("");
        print(heading);
        for (const std::string& item : *items) {
            print("");
            print(item);
        }
    }
}

void Notizia::Scroll(int delta) {
    if (!VScroll1.Visible()) return;
    // The step is cut at the ends of the range: from 850 a step of 600 with a maximum of 900 stops
    // at 900.
    VScroll1.SetValue(std::clamp(VScroll1.Value() + delta, VScroll1.Min(), VScroll1.Max()));
    Picture1.SetTop(-VScroll1.Value());
}

void Notizia::Form_KeyDown(int& keyCode, int shift) {
    (void)shift;
    if (m_noEvents || keyCode == 0) return;
    // Key preview is off while a key is handled, so that further keys do not come to the form in
    // the middle of a command. Each way out after this point turns it on again.
    SetKeyPreview(false);
    try {
        const int key = keyCode;
        int pressed = -1;
        // A button's key wins over the fixed keys below, so with buttons present Escape runs the
        // close button's command.
        for (int i = ActionButt.LBound(); i <= ActionButt.UBound(); ++i)
            if (ActionButt.Exists(i) && ActionButt(i).Tag() == std::to_string(key)) pressed = i;
        if (pressed >= 0) {
            keyCode = 0;
            ActionButt_Click(pressed);
        } else if (key == forms::vk::Escape) {
            keyCode = 0;
            SetKeyPreview(true);
            Unload();
            return;
        } else if (key == forms::vk::Prior || key == forms::vk::Next) {
            keyCode = 0;
            Scroll(key == forms::vk::Prior ? -VScroll1.LargeChange() : VScroll1.LargeChange());
        } else if (key == forms::vk::Up || key == forms::vk::Down) {
            keyCode = 0;
            Scroll(key == forms::vk::Up ? -VScroll1.SmallChange() : VScroll1.SmallChange());
        } else if ((key == KeypadPlus || key == KeypadMinus) && m_mode == 4 && m_father) {
            keyCode = 0;
            // "40" and "38" are the key codes of Down and Up, which the owning list takes as moves
            // of its current row. The resize then redraws the card, asking the owner for the new
            // record, and the card comes to the front again because the list may have come
            // forward.
            if (auto* owner = dynamic_cast<ChildWindow*>(m_father))
                owner->LinkLabel(key == KeypadPlus ? "40" : "38");
            Form_Resize();
            BringToFront(*this);
        }
    } catch (...) {
        ErrSaveCurrent("Form_KeyDown");
        ShowError(true);
    }
    SetKeyPreview(true);
}

void Notizia::ActionButt_Click(int index) {
    SetKeyPreview(false);
    try {
        const std::string tag = ActionButt(index).Tag();
        if (tag == std::to_string(DispoKey)) {
            ShowDispo();
        } else if (tag == std::to_string(forms::vk::Escape)) {
            SetKeyPreview(true);
            Unload();
            return;
        }
    } catch (...) {
        ErrSaveCurrent("ActionButt_Click");
        ShowError(true);
    }
    SetKeyPreview(true);
}

void Notizia::ShowDispo() {
    try {
        if (m_gestBuffer.empty()) {
            Beep();
            ShowMessage("INFORMAZIONI SUL POSSEDUTO NON DISPONIBILI", mb::Critical);
            return;
        }
        Loans* loans = NotiziaLoansHook()();
        if (!loans) return;
        // One context serves every request of this window.
        if (m_handle.empty()) m_handle = loans->InitLoans();
        // The identifier is read from the shared tag buffer, so the buffer must still hold the
        // record that this card shows.
        const std::string bid = GetTag(1, 1);
        m_availability = loans->VisNre(m_handle, bid, m_gestBuffer);
        // Holdings() now answers the availability, so a plain redraw puts it in place of the
        // holdings text. The abstract is left out of this drawing.
        RecordDisplay(0, false);
    } catch (...) {
        ErrSaveCurrent("ShowDispo");
        // Passed on after saving, so that the button handler that called it does the reporting.
        ErrRaise();
    }
}

bool ChooseIsbdFile(std::string& path, bool& append) {
    const std::string last = ReadIni("SETTINGS", "ISBDFILE", "", DbIni());
    const std::string folder =
        last.empty() ? std::string() : std::filesystem::path(last).parent_path().string();
    path = GetFileName("Scarico Isbd|*.sca", 2, last, folder, std::string("File di scarico"));
    if (path.empty()) return false;
    // The choice is kept before the question below, so it is proposed next time whatever the
    // operator answers there.
    WriteIni("SETTINGS", "ISBDFILE", vb::Variant(path), DbIni());
    append = false;
    // The question is whether to delete the old content: Yes gives append false, and No, the
    // default button, gives append true, so a hasty Enter loses nothing.
    if (std::filesystem::exists(path))
        append = ShowMessage(path + " gi\xE0 presente: elimino?",
                             mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes;
    return true;
}

void Notizia::MnuScarica_Click() {
    FileNumberHolder file;
    try {
        std::string path;
        bool append = false;
        if (!ChooseIsbdFile(path, append)) return;
        const bool withAbstract =
            ShowMessage("Scarico con Abstract?", mb::YesNo | mb::Question) == mb::IdYes;
        std::int16_t length = 0;
        // Exactly one of Append and Truncate is set, following the operator's answer.
        const int flags = fileflag::Write | fileflag::MayCreate | fileflag::Text |
                          (append ? fileflag::Append : fileflag::Truncate);
        if (File_Open(path, flags, fileshare::Default, length, file.Number()) != 0)
            vb::Raise(75, "MnuScarica", "Impossibile scrivere il file " + path);
        // The line of 50 dashes closes a card in a file that can hold several, and is written just
        // when the card went in whole.
        if (RecordDisplay(file, withAbstract) == 0)
            if (!FilePrintLine(file, std::string(50, '-')))
                vb::Raise(75, "MnuScarica", "Impossibile scrivere il file " + path);
    } catch (...) {
        ErrSaveCurrent("MnuScarica");
        ShowError(true);
    }
    file.Close();
    RecordDisplay(0, true);
}

void Notizia::Picture1_MouseDown(double x, double y) {
    // Both edges belong to an area: Left 10 and Width 20 take x from 10 to 30. The first hit ends
    // the search, so overlapping areas beep once.
    for (const HitArea& a : PosseHitAreas())
        if (x >= a.Left && x <= a.Left + a.Width && y >= a.Top && y <= a.Top + a.Height) {
            Beep();
            return;
        }
}

void Notizia::Form_Unload(int& cancel) {
    (void)cancel;
    // Neither pointer is owned here, and the owner or the button may be gone before this object
    // is, so both are dropped at unloading.
    m_father = nullptr;
    m_closeButton = nullptr;
    // The loan context is given back on closing; an error in doing so must not keep the window
    // from unloading.
    if (Loans* loans = NotiziaLoansHook()()) IgnoreErrors([&] { loans->EndLoans(m_handle); });
}

void InstallNotizia() {
    NotiziaFactoryHook().Install([] { return std::make_shared<Notizia>(); });
    editor::RecordCardHook().Install(
        [](editor::RecGrid& owner, const editor::RecordCardTexts& texts) {
            auto card = std::make_shared<Notizia>();
            card->ChildReset();
            for (std::size_t i = 0; i < texts.Children.size(); ++i) {
                card->ChildBuf(texts.Children[i]);
                // A text is added for each contained record, empty if need be, so that the two
                // vectors keep the same index for the same record.
                card->ChildPBuf(i < texts.ChildrenPosse.size() ? texts.ChildrenPosse[i] : "");
            }
            for (const std::string& line : texts.SeeAlso)
                card->LinksBuf(line);
            for (const std::string& line : texts.Linked)
                card->LinkedBuf(line);
            card->PosseBuf = texts.Posse;
            card->SetGestBuffer(texts.Gest);
            card->SetMode(2);
            card->Load();
            card->SetFatherForm(&owner);
            // The modal Show returns when the card is closed or hidden. A card that is merely
            // hidden is still loaded and is unloaded by force, since nobody else holds it.
            card->Show(1);
            if (card->IsLoaded()) card->ForceUnload();
        });
}

} // namespace kora::lists
