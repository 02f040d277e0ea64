#pragma once
// Print templates: text files sent to the printer as they are, with "/*"
// "*/" comments and CR LF pairs removed and tokens "$$name$" replaced.
// PrintStp fills a record template from the fields of a record; PrintEtic a
// label or card template from a code, two free texts and the current item.

#include "common/Hook.h"
#include "common/TemplateTokens.h"
#include "data/definition/MaskField.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kora {

// The item whose label is printed: read by the label tokens AU, TI, SE, DW.
struct CurrentItemRecord {
    std::string Author;
    std::string Title;
    std::string ShelfMark;
    std::string Dewey;
};
CurrentItemRecord& CurrentItem();

// The display text of a mask field as the record shows it (lookups through
// its table included). The definition layer's display value unless the
// record layer installs its own; nullptr puts the default back.
using FieldDisplayHook = std::function<std::string(MaskCollection& mask, MaskField& field)>;
Hook<std::string(MaskCollection& mask, MaskField& field)>& RecordFieldDisplayHook();
// Shorthand: installs the hook; nullptr resets it.
void SetFieldDisplayHook(FieldDisplayHook hook);
std::string FieldDisplay(MaskCollection& mask, MaskField& field);

// Comments and CR LF pairs taken out; false for a "/*" with no "*/" after it.
bool StripTemplate(std::string& text);

// `PrintStp` (Mask, TemplatePath, Printer, Code39): Printer a role key ("" the
// text role) or a port. 32000 "Stampante non impostata" for a role with no
// output, 32000 "Errore file STP" for an unclosed comment.
void PrintStp(MaskCollection& mask, const std::string& templatePath, const std::string& printer,
              std::int32_t code39 = 0);
// `PrintEtic` (TemplatePath, Port, Code, Copies, Text1, Text2): true when the
// label or card was sent; false, and nothing printed, for an empty port or
// an empty template. 32009 "Impossibile stampare l'etichetta" for an
// unclosed comment.
bool PrintEtic(const std::string& templatePath, const std::string& port, const std::string& code,
               std::int32_t copies = 1, const std::string& text1 = {},
               const std::string& text2 = {});

} // namespace kora
