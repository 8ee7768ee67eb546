/*
 * Turns a folder into a repeatable list of package paths, pairing each name with a lower-case copy
 * so that matching and sorting ignore case while the returned paths keep the real spelling.
 */
#include "folder_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace krt {
namespace {

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> ListPackages(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return {};
  std::vector<std::pair<std::string, std::string>> names;  // (lower-case name, name)
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string lower = Lower(name);
    // The length test drops a file named just ".krt", and matching the lower-case copy lets
    // "A.KRT" through.
    if (lower.size() > 4 && lower.ends_with(".krt") && !it->is_directory(error)) names.push_back({lower, name});
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const auto& [lower, name] : names) paths.push_back((fs::path(folder) / name).string());
  return paths;
}

}  // namespace krt
