#pragma once
// Reminder letters on the text printer role's printer: the engine pages the
// letter, this measures and prints it on the program's printer object.

#include "circulation/engine/ReminderLetter.h"

namespace kora {

class TextRolePrinter : public ReminderPrinter {
public:
    bool Select() override;
    void UseRoleFont() override;
    void RestoreFont() override;
    int CountLines(const std::string& text) override;
    int LinesPerPage() override;
    void Print(const std::string& text) override;
    void NewPage() override;
    void EndDoc() override;

private:
    std::string m_fontName;
    double m_fontSize = 0;
    bool m_fontBold = false;
    bool m_kept = false;
};

// Makes the text printer role's printer the one reminder letters go to.
void InstallReminderPrinting();

} // namespace kora
