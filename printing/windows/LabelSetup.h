#pragma once
// What the label and card windows need of the open loan database: the
// library's sign and code, the code lengths, the inventory parts and their
// composition, the two printer roles with their templates and the file.

#include "printing/LabelBatches.h"

#include <string>

namespace kora {

struct LabelSetup {
    std::string Sign;        // prefix of patron codes (upper case)
    std::string LibraryCode; // prefix of inventories (upper case)
    int CodeLength = 0;
    int InventoryLength = 0;
    // One line per inventory key part: label TAB default TAB length TAB type.
    std::string PartsInv;
    FormatInvHook FormatInv;
    BatchTarget Labels;
    BatchTarget Cards;
    std::string DatabasePath;
};

class Loans;
class DbDefinition;

// The setup of the open loan database: the library row of the loan
// parameters, the code lengths of its circulation tables, the inventory
// parts and composition of the loan service, the label and card roles.
LabelSetup LoanLabelSetup(Loans& loans, DbDefinition& db);

} // namespace kora
