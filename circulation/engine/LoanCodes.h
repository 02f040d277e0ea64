#pragma once
// The code tables of the circulation: desk operations and their captions,
// movement codes and their names, the letters of the movement flag bits,
// the labels of serial issues by periodicity and the ranking of answers.

#include <cstdint>
#include <string>

namespace kora {

// Caption of a desk operation ("LOAN1".."LOAN17"); "" for any other code.
std::string LoanOptionCaption(const std::string& code);
// The loan options of the menu kind "LOAN": operations 1 to 13.
std::string LoanMenuList();
// Name of a movement code by its leading number; "?" for any other.
std::string MovementStatusName(const std::string& code);
// "N" and one letter per set bit (A B C D E F G H W for 1 .. 256).
std::string FlagsToLetters(std::int32_t flags);
std::int32_t LettersToFlags(const std::string& text);
// Strength of a check answer: OK 0 .. STOP 5.
int ActionRank(const std::string& action);
// Label of a serial issue: "2° Semestre 2024", "N°3 - 2024", ...
std::string PeriodLabel(const std::string& period, const std::string& part = {},
                        const std::string& year = {});
// Series part of a composed inventory number, "NOSERIE" with fewer than three
// key parts. The parts come from the loan service (see Loans::PartsInv).
std::string InvSeriesPart(const std::string& inv);

} // namespace kora
