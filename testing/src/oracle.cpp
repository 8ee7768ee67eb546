/*
 * Puts questions to a shell command by way of a temporary input file and cuts its output into
 * lines.
 */
#include <zn_testing/oracle.h>

#include <zn_testing/temp_root.h>

#include <cstdio>
#include <fstream>

namespace zn_testing {

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // A pipe that cannot be opened gives the same empty string as a command that prints nothing.
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // Text after the last newline still counts as a line, but a closing newline adds none: "a\n\nb"
  // gives "a", "" and "b", and "a\n" just "a".
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> AskOracle(const std::string& command, const std::vector<std::string>& lines) {
  TempDir dir;
  const std::string input = (dir.path() / "input").string();
  {
    // The inner block closes the stream, so the lines are flushed before the command reads the
    // file.
    std::ofstream out(input, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
  }
  return SplitLines(RunCommand(command + " < '" + input + "'"));
}

}  // namespace zn_testing
