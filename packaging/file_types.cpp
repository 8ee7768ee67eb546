// Prints the desktop entry or the MIME package of the installed system, the
// same texts the main program writes for the user, for `cmake --install`:
//   zn_file_types desktop <launcher path>
//   zn_file_types mime
#include "file_types.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string text;
  if (argc == 3 && std::strcmp(argv[1], "desktop") == 0) {
    const auto entry = zennet::DesktopEntry(argv[2]);
    if (!entry) {
      std::fprintf(stderr, "zn_file_types: %s cannot be a desktop entry's program\n", argv[2]);
      return 1;
    }
    // Installed, the program has its icon among the desktop's icons.
    text = *entry + "Icon=zendranet\n";
  } else if (argc == 2 && std::strcmp(argv[1], "mime") == 0) {
    text = zennet::MimePackage();
  } else {
    std::fprintf(stderr, "usage: zn_file_types desktop <program> | mime\n");
    return 2;
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
