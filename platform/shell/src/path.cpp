#include <shell/path.h>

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

}  // namespace shell
