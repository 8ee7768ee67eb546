/*
 * Joins and normalizes paths as text alone, without asking the file system, so links are not
 * followed. Both slashes separate on input, while the separators added are '/'. An empty result
 * from QualifyPath means the path did not start with a separator.
 */
#include <shell/path.h>

#include <vector>

namespace shell {

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string PathAppend(std::string_view base, std::string_view more) {
  if (more.empty()) return std::string(base);
  if (base.empty()) return std::string(more);
  while (!base.empty() && IsSeparator(base.back())) base.remove_suffix(1);
  while (!more.empty() && IsSeparator(more.front())) more.remove_prefix(1);
  std::string joined(base);
  joined += '/';
  joined += more;
  return joined;
}

std::string QualifyPath(std::string_view path) {
  if (path.empty() || !IsSeparator(path.front())) return {};
  std::vector<std::string_view> names;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view name = path.substr(start, end - start);
    // At the root ".." drops nothing, so "/../../a" gives "/a".
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string qualified;
  for (std::string_view name : names) {
    qualified += '/';
    qualified += name;
  }
  // Turns "/a/..", which leaves no names, into "/", and keeps one trailing separator.
  if (qualified.empty() || IsSeparator(path.back())) qualified += '/';
  return qualified;
}

}  // namespace shell
