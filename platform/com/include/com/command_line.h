// A program's command line as one text, as programs of the component model
// read it, and the registration switches found in it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace com {

// The arguments joined with single blanks. An argument that is empty or
// holds a blank, a tab or a double quote is put in double quotes, with a
// quote inside written \" and the backslashes before a quote doubled, so
// that the usual command-line splitting gives the same arguments back.
std::string JoinCommandLine(std::span<const char* const> arguments);

enum class RegistrationSwitch { kNone, kRegister, kUnregister };

// At every '-' or '/', the rest of the line is compared, case-insensitively
// and to its end, with "UnregServer" and then "RegServer"; the first mark
// where one matches decides. kNone when none does (also for a switch followed
// by any more text).
RegistrationSwitch FindRegistrationSwitch(std::string_view line);

}  // namespace com
