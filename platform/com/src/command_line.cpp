/*
 * Joins arguments into one command line, quoting where needed, and looks for a registration switch
 * in such a line. The two public functions are independent and keep no state.
 */
#include <com/command_line.h>

#include <algorithm>
#include <cctype>

namespace com {
namespace {

// The unsigned char parameters matter: std::tolower is undefined for negative values other than
// EOF.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

void AppendQuoted(std::string& line, std::string_view argument) {
  line += '"';
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote (the argument's or the closing one) are
    // doubled; elsewhere they stand for themselves.
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // Doubled so the closing quote is not escaped: an argument ending in one backslash ends in two
  // before the quote.
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string JoinCommandLine(std::span<const char* const> arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    const std::string_view argument = arguments[i];
    // An empty argument must be quoted or it would vanish from the line.
    if (argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos)
      AppendQuoted(line, argument);
    else
      line += argument;
  }
  return line;
}

RegistrationSwitch FindRegistrationSwitch(std::string_view line) {
  // The switch must run to the end of the line, as the whole rest is compared. With "--RegServer"
  // the first dash fails and the second matches.
  for (size_t i = line.find_first_of("-/"); i != std::string_view::npos; i = line.find_first_of("-/", i + 1)) {
    const std::string_view rest = line.substr(i + 1);
    if (EqualsIgnoringCase(rest, "UnregServer")) return RegistrationSwitch::kUnregister;
    if (EqualsIgnoringCase(rest, "RegServer")) return RegistrationSwitch::kRegister;
  }
  return RegistrationSwitch::kNone;
}

}  // namespace com
