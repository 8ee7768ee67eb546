// Running independent programs (Python's codecs and parsers, coreutils, GNU
// date) that tests compare our results with.
#pragma once

#include <string>
#include <vector>

namespace zn_testing {

// Runs a shell command and returns what it printed on standard output.
std::string RunCommand(const std::string& command);

// Feeds `lines` to `command` on standard input, one a line, and returns the
// lines it printed.
std::vector<std::string> AskOracle(const std::string& command, const std::vector<std::string>& lines);

std::vector<std::string> SplitLines(const std::string& text);

}  // namespace zn_testing
