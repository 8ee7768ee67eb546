// Runs reference.py (Python's datetime, repr and decimal) and splits its
// output into lines of blank-separated fields.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// Runs the script through a shell pipe, collects its whole standard output and splits it into one
// row per line. An empty result also stands for a failed start or exit, so callers check the row
// count before they loop.
inline std::vector<std::vector<std::string>> RunReference(const std::string& kind, int count, int seed) {
  const std::string command = std::string("'") + ZN_PYTHON + "' '" + ZN_AUTOMATION_REFERENCE + "' " + kind + " " +
                              std::to_string(count) + " " + std::to_string(seed);
  std::vector<std::vector<std::string>> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  std::string output;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
  // Output of a failed run is dropped whole, so a partial list cannot pass for a complete one.
  if (pclose(pipe) != 0) return {};
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    rows.push_back(std::move(row));
  }
  return rows;
}
