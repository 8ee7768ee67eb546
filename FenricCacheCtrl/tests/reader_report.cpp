// Runs the independent reader over a folder and parses its records.
#include <zn_testing/oracle.h>

#include <sstream>
#include <stdexcept>

#include "cache_test_support.h"

namespace cache_test {
namespace {

// An empty field between two tabs is kept, but an empty field at the very end is dropped: "a\t\tb"
// gives three fields, "a\t" gives one and an empty line gives none. The field counts that
// ReadFolder tests depend on this.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte, so "4a4b" gives "JK". An odd digit at the end is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

const ReaderEntry* ReaderReport::Find(const std::string& url) const {
  for (const auto& e : entries)
    if (e.url == url) return &e;
  return nullptr;
}

int ReaderReport::Count(const std::string& url) const {
  int n = 0;
  // The comparison counts as 1 or 0. A result above 1 means the same URL is stored more than once,
  // which Find would hide by returning the first match.
  for (const auto& e : entries) n += e.url == url;
  return n;
}

int ReaderReport::ChainEnd(int partition, int file, int bucket) const {
  const auto it = chain_ends.find({partition, file, bucket});
  return it == chain_ends.end() ? 0xFFFE : it->second;
}

ReaderReport ReadFolder(const std::filesystem::path& folder, bool with_entries) {
  // The quotes keep a folder path with spaces together as one argument.
  const std::string output = zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + CACHE_READER +
                                                    (with_entries ? " '" : " --no-entries '") + folder.string() + "'");
  ReaderReport report;
  for (const std::string& line : zn_testing::SplitLines(output)) {
    const auto f = Fields(line);
    if (f.empty()) continue;
    // Each branch tests the tag and the field count together, so the indexes below stay in range.
    // A known tag with a wrong count falls through to the throw.
    if (f[0] == "property" && f.size() == 5) {
      for (int i = 0; i < 4; ++i) report.property[i] = std::stoll(f[i + 1]);
    } else if (f[0] == "measured" && f.size() == 3) {
      report.measured_used = std::stoll(f[1]);
      report.measured_disk = std::stoll(f[2]);
    } else if (f[0] == "pair" && f.size() == 6) {
      report.pairs[{std::stoi(f[1]), std::stoi(f[2])}] = {std::stoi(f[3]), std::stoi(f[4]), std::stoll(f[5])};
    } else if (f[0] == "end" && f.size() == 5) {
      report.chain_ends[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] = std::stoi(f[4]);
    } else if (f[0] == "entry" && f.size() == 12) {
      ReaderEntry e;
      e.partition = std::stoi(f[1]);
      e.file = std::stoi(f[2]);
      e.bucket = std::stoi(f[3]);
      // The block list is one field with commas inside: "3,7,9" gives three numbers, an empty
      // field none.
      std::stringstream blocks(f[4]);
      for (std::string b; std::getline(blocks, b, ',');) e.blocks.push_back(std::stoi(b));
      e.url = f[5];
      e.header = FromHex(f[6]);
      e.body = FromHex(f[7]);
      for (int i = 0; i < 4; ++i) e.dates[i] = std::stod(f[8 + i]);
      report.entries.push_back(e);
    } else if (f[0] == "problem" && f.size() >= 2) {
      report.problems.push_back(f[1]);
    } else {
      // Stopping here keeps a test from passing on a report that was only partly understood.
      throw std::runtime_error("reader said: " + line);
    }
  }
  return report;
}

}  // namespace cache_test
