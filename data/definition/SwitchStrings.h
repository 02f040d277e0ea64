#pragma once
// Switch strings ("/NAME" flags and "/NAME=value" switches) and the stored
// definition texts they live in.

#include <string>
#include <string_view>

namespace kora {

// What GetSwitch answers: a flag for "/NAME", a text for "/NAME=".
struct SwitchValue {
    bool Flag = false;
    std::string Text;

    explicit operator bool() const { return Flag; }
    operator std::string() const { return Text; }
    bool operator==(std::string_view other) const { return Text == other; }
};

// Reads the switch Name ("/NAME" or "/NAME=") from Text. Only the first place
// where the name occurs is examined: stored definitions rely on that, so
// "/NOEMPTYVALUES=1/NOEMPTY" holds no "/NOEMPTY" flag.
SwitchValue GetSwitch(std::string_view text, std::string_view name);
// As above; with remove the switch is also cut out of text.
SwitchValue GetSwitch(std::string& text, std::string_view name, bool remove);

// A database option ("/QLOG=", "/LOCKHOURS=") read from the option text the
// GENERAL lines make. The one reader for creation, opening and the record
// layer: the text counts as starting with "/" whether or not its first line
// was written with one, and the name may be given with or without its "/".
// Values come back upper-cased, as the options are read.
SwitchValue DatabaseOption(std::string_view general, std::string_view name);

// Cuts the first occurrence of the switch Name, with its value as written.
void RemoveSwitch(std::string& text, std::string_view name);

// A separator option ("/FIELDSEP=", "/AREASEP="): its value, or the default
// when it is empty; "CHR(n)" stands for the character with code n (error 5
// outside 0 to 255).
std::string SwitchSeparator(std::string_view text, std::string_view name,
                            const std::string& defaultSeparator);

} // namespace kora
