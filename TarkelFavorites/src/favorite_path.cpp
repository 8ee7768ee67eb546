/*
 * Converts between favorite titles and shortcut file paths. FindFavoriteFile starts from the
 * lower-case path FavoritePath builds, so both refuse the same titles and folders; only
 * FindFavoriteFile looks at the disk.
 */
#include "favorite_path.h"

#include <kernel/codepage.h>
#include <kernel/file.h>

#include <cctype>

namespace tarkel_favorites {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsPlainFileName(std::u16string_view title) {
  // The explicit length 4 keeps the zero character in the searched set; without it the literal
  // would end before it.
  return !title.empty() && title.find_first_of(std::u16string_view(u"\\/:\0", 4)) == std::u16string_view::npos;
}

}  // namespace

std::optional<std::string> FavoritesFolder(std::u16string_view folder) {
  if (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  // A folder of just "/" is empty by now and is refused too.
  if (folder.empty()) return std::nullopt;
  return kernel::Utf16ToUtf8(folder);
}

std::optional<std::string> FavoritePath(std::u16string_view folder, std::u16string_view title) {
  if (!IsPlainFileName(title)) return std::nullopt;
  std::optional<std::string> base = FavoritesFolder(folder);
  std::optional<std::string> name = kernel::Utf16ToUtf8(std::u16string(title) + std::u16string(kShortcutExtension));
  if (!base || !name) return std::nullopt;
  std::string path = *base + "/" + *name;
  if (path.size() >= MAX_PATH) return std::nullopt;
  return path;
}

std::optional<std::string> FindFavoriteFile(std::u16string_view folder, std::u16string_view title) {
  std::optional<std::string> path = FavoritePath(folder, title);
  if (!path) return std::nullopt;
  // Each bit of `upper` raises one letter of the extension.
  const size_t letters = path->size() - (kShortcutExtension.size() - 1);
  // Bit 0 raises the first letter, so 0 tries "llx", 1 "Llx", 5 "LlX" and 7 "LLX".
  for (unsigned upper = 0; upper < 8; ++upper) {
    for (size_t i = 0; i < 3; ++i) {
      char& c = (*path)[letters + i];
      c = (upper >> i & 1) ? static_cast<char>(std::toupper(c)) : static_cast<char>(std::tolower(c));
    }
    // A directory of that name matches too, so callers must check the file type before changing
    // it.
    if (GetFileAttributes(path->c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return std::nullopt;
}

std::optional<std::u16string> FavoriteTitle(std::string_view file_name) {
  // "a.b.llx" gives "a.b", ".llx" an empty title, and a name without a dot is kept whole because
  // rfind returns npos.
  size_t dot = file_name.rfind('.');
  return kernel::Utf8ToUtf16(file_name.substr(0, dot));
}

}  // namespace tarkel_favorites
