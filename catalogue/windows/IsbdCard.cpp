/*
 * Shows a record's description above its holdings in two locked text boxes. SetTexts fills both,
 * and Form_Resize divides the height by whether the holdings box is empty at that moment, so the
 * layout follows the texts set before the resize.
 */
#include "catalogue/windows/IsbdCard.h"

#include <algorithm>

namespace kora::editor {

IsbdCard::IsbdCard() : forms::Form("IsbdCard") {
    SetCaption("Visualizzazione Isbd");
    Move(0, 0, 9000, 6600);
    forms::Font f;
    f.name = "Courier New";
    f.size = 9.75;
    for (forms::TextBox* box : {&txtIsbd, &txtPosse}) {
        box->SetMultiLine(true);
        box->SetScrollBars(2);
        box->SetLocked(true);
        box->SetFont(f);
    }
    cmdClose.SetCaption("&Chiudi");
    cmdClose.SetCancel(true);
    cmdClose.OnClick = [this] { Unload(); };
}

void IsbdCard::Form_Resize() {
    if (WindowState() == 1) return;
    const double w = std::max<double>(ScaleWidth(), 2000),
                 h = std::max<double>(ScaleHeight(), 2000);
    // With h at 6420 the holdings take 2000 and the description 3880; with no holdings text the
    // description takes 5880 and the lower box is hidden.
    const double buttons = 420, posse = txtPosse.Text().empty() ? 0 : (h - buttons) / 3;
    txtIsbd.Move(60, 60, w - 120, h - buttons - posse - 120);
    txtPosse.SetVisible(posse > 0);
    if (posse > 0) txtPosse.Move(60, h - buttons - posse, w - 120, posse - 60);
    cmdClose.Move((w - 1500) / 2, h - buttons + 30, 1500, buttons - 60);
}

void IsbdCard::SetTexts(const RecordCardTexts& texts) {
    std::string card = texts.Isbd;
    // An empty list adds no heading. posse is matched to cards by index and may be shorter, or
    // null for lists without holdings.
    auto section = [&](const char* heading, const std::vector<std::string>& cards,
                       const std::vector<std::string>* posse) {
        if (cards.empty()) return;
        card += std::string("\r\n\r\n") + heading;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            card += "\r\n" + cards[i];
            if (posse && i < posse->size() && !(*posse)[i].empty()) card += "\r\n" + (*posse)[i];
        }
    };
    section("Legami:", texts.Children, &texts.ChildrenPosse);
    section("Collegato da:", texts.Linked, nullptr);
    section("Vedi anche:", texts.SeeAlso, nullptr);
    txtIsbd.SetText(card);
    // The holdings text ends each line with character 255.
    std::string posseText;
    for (char c : texts.Posse)
        posseText += c == '\xFF' ? std::string("\r\n") : std::string(1, c);
    // Without this, a text of line ends alone would not be empty and Form_Resize would show a
    // blank box.
    while (posseText.ends_with("\r\n"))
        posseText.resize(posseText.size() - 2);
    txtPosse.SetText(posseText);
}

} // namespace kora::editor
