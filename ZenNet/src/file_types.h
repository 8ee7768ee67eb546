// The map shortcut (".llx") and palette (".plx") file types as the desktop
// knows them: a desktop entry for the program, which opens both types, in
// <data folder>/applications, and a MIME package declaring the types in
// <data folder>/mime/packages (the data folder being $XDG_DATA_HOME).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zennet {

inline constexpr char kDesktopEntryName[] = "zendranet.desktop";
inline constexpr char kMimePackageName[] = "zendranet.xml";
inline constexpr char kShortcutType[] = "application/x-zendranet-map-shortcut";
inline constexpr char kPaletteType[] = "application/x-zendranet-palette";

// The desktop entry that runs `program` with the file opened; nothing when
// the path cannot be written into one (it holds a line break or is not
// absolute).
std::optional<std::string> DesktopEntry(const std::filesystem::path& program);
std::string MimePackage();

enum class FileTypeChange {
  kRegister,    // write the entry and the package, and rebuild the MIME database
  kRefresh,     // write the entry only: the program may have moved
  kUnregister,  // remove both, and rebuild the MIME database
};

// Applies `change` in `data_folder`; false when a file could not be written
// or removed. Files are replaced whole.
bool ChangeFileTypes(FileTypeChange change, const std::filesystem::path& data_folder,
                     const std::filesystem::path& program);

}  // namespace zennet
