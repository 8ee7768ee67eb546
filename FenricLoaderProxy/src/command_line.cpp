/*
 * Joins the arguments into one line and chooses the program's action by testing the text after
 * each dash or slash.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>

namespace fenric_loader {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  return line;
}

ProgramAction ScanCommandLine(std::string_view line) {
  // In "a-b /RegServer" the dash leaves "b /RegServer", which fails, then the slash leaves
  // "RegServer", which registers. With " x" added at the end, neither matches and the program
  // serves.
  for (size_t i = line.find_first_of("-/"); i != std::string_view::npos; i = line.find_first_of("-/", i + 1)) {
    const std::string_view rest = line.substr(i + 1);
    if (EqualsIgnoringCase(rest, "UnregServer")) return ProgramAction::kUnregister;
    if (EqualsIgnoringCase(rest, "RegServer")) return ProgramAction::kRegister;
  }
  return ProgramAction::kServe;
}

}  // namespace fenric_loader
