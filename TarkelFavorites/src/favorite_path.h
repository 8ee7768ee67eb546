// Where a favorite's shortcut file lives: the favorites folder, "/", the
// title, ".llx". Titles are checked and paths built on the Unicode text (so
// a character is never mistaken for a separator by one of its bytes), and a
// path is refused, never cut short, when it does not fit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarkel_favorites {

inline constexpr std::u16string_view kShortcutExtension = u".llx";

// The favorites folder as a file-system path, one trailing separator
// removed; nullopt when it is empty or not valid text.
std::optional<std::string> FavoritesFolder(std::u16string_view folder);

// The path of the title's shortcut file in `folder`. nullopt when the title
// is not a plain file name (empty, or holding "\", "/", ":" or a zero
// character, or not valid text), when the folder is refused, or when the
// path would not fit in MAX_PATH bytes with its terminating zero.
std::optional<std::string> FavoritePath(std::u16string_view folder, std::u16string_view title);

// The title's existing shortcut file, found as the folder listing finds it:
// the extension in any letter case ("Home.LLX" copied from another system
// names the title Home), the lower-case one first. nullopt when FavoritePath
// refuses the title or no such file exists.
std::optional<std::string> FindFavoriteFile(std::u16string_view folder, std::u16string_view title);

// The title of a shortcut file named `file_name`: the name up to its last
// "."; nullopt when the name is not valid UTF-8.
std::optional<std::u16string> FavoriteTitle(std::string_view file_name);

}  // namespace tarkel_favorites
