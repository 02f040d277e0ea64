#pragma once
// The request-slip buffer: the one text in which the desk and the loan
// service hand each other a request's descriptive data. Line 1 is a run of
// "#TAG#value" fields in a fixed order, then one line per serial issue
// ("year TAB note TAB number"), every line ended by CR LF.
//
// Values travel without escapes, so the desk refuses a value holding "#",
// CR or LF (and TAB in an issue field) before it writes a buffer, and reads
// a buffer field after field in their order: a value runs up to the next
// tag that may follow it in that order, so a title holding "#INV#x" is not
// read as the inventory.

#include "circulation/desk/LoanVars.h"

#include <array>
#include <functional>
#include <map>
#include <string>

namespace kora::desk {

// The tags of the request line in the writers' order ("BIB" is the loan
// service's only).
const std::array<const char*, 19>& SlipTags();

// The tags' values of a request line, read in order; a missing tag is absent.
std::map<std::string, std::string> ReadRequestLine(const std::string& line);

// Raises 32000 naming the field when a value holds a character the buffer
// cannot carry.
void CheckSlipValue(const std::string& value, const std::string& fieldName,
                    bool issueField = false);

// The buffer of a context: the request line from its state (trimmed values,
// the inventory in upper case, the days as a number) and three issue lines
// with the notes as the slip shows them.
std::string MakeBuf(const LoanVars& vars, const std::array<std::string, 3>& issueNotes);

// Reads a buffer into a context's state. The card number and the inventory
// go through the given setters (the desk's own, which keep the override and
// the enquiry menus in step); the issue labels are made by label(period,
// number, year) after the caller has set the period, so the caller runs
// readIssues once the service's flags are read.
struct SlipReading {
    std::map<std::string, std::string> Fields;
    std::array<std::array<std::string, 3>, 4> Issues{}; // year, note, number
};
SlipReading ParseBuf(const std::string& buffer, int maxSer = 3);
void ApplyRequestFields(LoanVars& vars, const SlipReading& reading,
                        const std::function<void(const std::string&)>& setCod,
                        const std::function<void(const std::string&)>& setInv);
void ApplyIssues(LoanVars& vars, const SlipReading& reading);

} // namespace kora::desk
