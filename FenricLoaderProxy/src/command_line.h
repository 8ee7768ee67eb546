// What the loader program is asked to do by its command line.
#pragma once

#include <string>
#include <string_view>

namespace fenric_loader {

enum class ProgramAction { kServe, kRegister, kUnregister };

// The whole command line: the arguments, program path first, joined with
// single spaces.
std::string JoinCommandLine(int argc, const char* const* argv);

// At every '-' or '/', the rest of the line is compared, case-insensitively
// and to its end, with "UnregServer" and "RegServer"; anything else (the
// local-server switch "-Embedding" among it) is skipped. Serving is the
// default.
ProgramAction ScanCommandLine(std::string_view line);

}  // namespace fenric_loader
