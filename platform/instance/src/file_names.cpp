/*
 * Escapes '%' too, so different names stay different: a/b becomes a%2Fb, and a%2Fb becomes
 * a%252Fb.
 */
#include "file_names.h"

namespace instance {

std::string FileNameFor(std::string_view prefix, std::string_view name) {
  std::string file(prefix);
  for (char c : name) {
    if (c == '/')
      file += "%2F";
    else if (c == '%')
      file += "%25";
    else
      file += c;
  }
  return file;
}

}  // namespace instance
