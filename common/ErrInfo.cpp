/*
 * Fills one process-wide record from the runtime's pending error, lays the caller's arguments over
 * it, and later reads it out, raises it again or shows it in a box. Capturing copies the values,
 * so the record outlives a clearing of the pending error. Number 0 means that no error is held.
 * Raising or showing leaves the record as it was, so it stays until it is overwritten or cleared.
 */
#include "common/ErrInfo.h"

#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"

namespace kora {

namespace {

ErrInfoRecord g_info;

} // namespace

ErrInfoRecord& ErrInfo() {
    return g_info;
}

void ErrCapture(const std::optional<std::int32_t>& number, const std::optional<std::string>& source,
                const std::optional<std::string>& description,
                const std::optional<std::string>& helpFile,
                const std::optional<std::int32_t>& helpContext,
                const std::optional<std::int32_t>& lastDllError) {
    const vb::ErrObject& pending = vb::Err();
    g_info.Description = pending.Description();
    // The pending error's help values are not read: unless passed as arguments they end up 0 and
    // empty, so nothing from an earlier capture survives.
    g_info.HelpContext = 0;
    g_info.HelpFile.clear();
    g_info.LastDllError = pending.LastDllError();
    g_info.Number = pending.Number();
    g_info.Source = pending.Source();
    if (number) g_info.Number = *number;
    if (source) g_info.Source = *source;
    if (helpFile) g_info.HelpFile = *helpFile;
    if (helpContext) g_info.HelpContext = *helpContext;
    if (lastDllError) g_info.LastDllError = *lastDllError;
    if (description) {
        // Goes by the number after the override above. With pending error 53 "File not found" and
        // the description "Load failed", both texts are kept on two lines, "Load failed" first; if
        // number 20001 is passed as well, just "Load failed" remains.
        if (g_info.Number >= 20000 && g_info.Number <= 29999) {
            g_info.Description = *description;
        } else {
            std::string captured = g_info.Description;
            g_info.Description = *description;
            if (!captured.empty()) g_info.Description += "\r\n" + captured;
        }
    }
}

void GetErrInfo(std::int32_t* number, std::string* source, std::string* description,
                std::string* helpFile, std::int32_t* helpContext, std::int32_t* lastDllError) {
    if (number) *number = g_info.Number;
    if (source) *source = g_info.Source;
    if (description) *description = g_info.Description;
    if (helpFile) *helpFile = g_info.HelpFile;
    if (helpContext) *helpContext = g_info.HelpContext;
    if (lastDllError) *lastDllError = g_info.LastDllError;
}

void ClearErrInfo() {
    g_info = ErrInfoRecord();
}

void RaiseErrInfo() {
    vb::Err().Raise(g_info.Number, g_info.Source, g_info.Description);
}

std::int32_t ErrInfoNumber() {
    return g_info.Number;
}

bool HasErrInfo() {
    return g_info.Number != 0;
}

bool IsUserErrInfo() {
    return g_info.Number >= 20000 && g_info.Number <= 29999;
}

int ShowErrInfo(const std::optional<std::string>& text, const std::optional<int>& flags) {
    int boxFlags = flags.value_or(0);
    std::string prompt;
    if (g_info.Number != 0) {
        if (!g_info.Description.empty()) prompt += g_info.Description + "\r\n";
        if (text && !text->empty()) prompt += *text + "\r\n";
        // Number 20001 with source Import gives [#4E21 - Import]: the number is printed in
        // hexadecimal.
        prompt += "[#" + vb::Hex(g_info.Number) + " - " + g_info.Source + "]";
        boxFlags |= 16;
    } else {
        prompt = text.value_or(std::string());
        boxFlags |= 48;
    }
    if (g_info.LastDllError != 0) {
        if (!prompt.empty()) prompt += "\r\n";
        prompt += "Errore di chiamata a una DLL [" + std::to_string(g_info.LastDllError) + "]";
    }
    // Ends the wait first, so that the box does not come up under an hourglass.
    EndWait();
    return SystemMessage(prompt, boxFlags, AppTitle());
}

} // namespace kora
