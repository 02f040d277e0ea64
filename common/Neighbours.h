#pragma once
// What the common services need of later subsystems (the shell, the record
// access layer, the loan engine). Each is a small default behind a hook that
// the owning subsystem replaces at start or when it opens a database.

#include "common/Hook.h"

#include <string>

namespace kora {

// The application title the message boxes use when given none (the shell
// sets it to the product's display name and version). Default: the program
// file's name without extension.
std::string AppTitle();
void SetAppTitle(const std::string& title);

// The running program's name (file name without extension) and version, as
// the database log writes them: "[Kora62 1.1.62]".
struct ProgramIdentity {
    std::string name;
    int major = 1;
    int minor = 1;
    int revision = 62;
};
ProgramIdentity Program();
void SetProgram(const ProgramIdentity& identity);
// The program file's name without extension (from /proc/self/exe).
std::string ProgramFileName();

// The path of the database opened last (`DbPath` of the database options);
// empty until a database is open. The database open sets it.
std::string DbPath();
void SetDbPath(const std::string& path);
// Its folder (`DbFolder`), ending with "\" ; empty while no database is open.
std::string DbFolder();

// `ShowLoanMessage` (Text, Flags, Title) of the loan engine: the default shows
// the text upper-cased with "|" as line breaks through ShowMessage, empties
// the caller's text and returns the button; an empty text shows nothing and
// returns 0. The loan engine installs its own (which titles the box with the
// library's name).
int ShowLoanMessage(std::string& text, int flags = 64, const std::string& title = {});
Hook<int(std::string& text, int flags, const std::string& title)>& LoanMessageHook();
int DefaultShowLoanMessage(std::string& text, int flags, const std::string& title);

// Beeps of the message box icons go to the Windows layer's MessageBeep
// unless the windows install their own.
Hook<void()>& BeepHook();
void Beep();

} // namespace kora
