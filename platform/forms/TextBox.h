#pragma once
// A text box: one line, or many that wrap, with the edit control's line queries.

#include "platform/forms/Control.h"

#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QTextEdit;

namespace forms {

class TextBox : public Control {
public:
    TextBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::TextBox; }
    // With soft line breaks on, the text holds CR CR LF where a line wraps.
    std::string Text() const;
    // The text as typed, without soft line breaks.
    std::string UnformattedText() const;
    void SetText(const std::string& text);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length); // 0: no limit
    bool Locked() const { return m_locked; }
    void SetLocked(bool on);
    char PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char c); // 0: none
    // A multi-line box wraps its text; set before the window shows.
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool on);
    int ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(int bars); // 0 none, 1 horizontal, 2 vertical, 3 both
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SetSelText(const std::string& text);

    // What the edit-control messages answer.
    int LineCount() const;
    int LineFromChar(int charIndex) const; // -1: the caret's line
    int LineIndex(int line) const;         // -1 when there is no such line
    int LineLength(int charIndex) const;
    std::string Line(int line) const;
    bool CanUndo() const;
    void Undo();
    // Wrap width in pixels (0: the box's own width).
    void SetFormatWidthPixels(int pixels);
    int FormatWidthPixels() const { return m_formatWidth; }
    void SetTabStopPixels(int pixels);
    bool FormatLines() const { return m_formatLines; }
    void SetFormatLines(bool on) { m_formatLines = on; }

    std::unique_ptr<TextBox> CreateSibling(int index) const;
    std::function<void()> OnChange;

    QLineEdit* LineEdit() const { return m_line; }
    QTextEdit* TextEdit() const { return m_edit; }

protected:
    void ApplyColours() override;

private:
    void BuildWidget();
    void ApplyWrap();
    QLineEdit* m_line = nullptr;
    QTextEdit* m_edit = nullptr;
    int m_maxLength = 0;
    bool m_locked = false;
    char m_passwordChar = 0;
    bool m_multiLine = false;
    int m_scrollBars = 0;
    int m_borderStyle = 1;
    int m_formatWidth = 0;
    bool m_formatLines = false;
    bool m_trimming = false;
};

} // namespace forms
