// Reading and writing elements of a profile file through the XML document
// object, with the limits of a settings file (xml/client.h). Every call loads
// the whole file; every write saves it whole, and atomically, so a failed
// write leaves the file as it was.
#pragma once

#include <base/hresult.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarkel_profile {

// Element paths are absolute: "/Root/Group/Element".
struct ProfileValue {
  const char* element;
  std::u16string text;
};

// Who may read a file the writer creates: the usual mode under the umask, or
// the owner only. An owner-only file is narrowed to the owner through a
// descriptor of the writer's own before anything else is done to it, and
// must be a regular file itself: a symbolic link or anything else at its
// name is not written.
enum class FileAccess { kUsual, kOwnerOnly };

// The texts of `elements` in the file at `path` (UTF-8), each nullopt when the
// element does not exist. S_OK when the file loads; S_FALSE (all nullopt) when
// it does not; a failure when the document object cannot be created.
HRESULT ReadProfileValues(const std::string& path, std::span<const char* const> elements,
                          std::vector<std::optional<std::u16string>>* texts);
std::optional<std::u16string> ReadProfileValue(const std::string& path, const char* element);

// Sets each element's text, creating missing elements, groups and the root,
// and saves the file. A file that exists but does not load (broken, or beyond
// the limits of a settings file) is kept before the new one is written,
// renamed to the first free name of "<path>.bad", "<path>.bad.1", ... (and
// renamed back if the write fails). E_INVALIDARG for text XML cannot hold; E_FAIL when an
// element cannot be added (the file has another root) or the file cannot be
// saved.
HRESULT WriteProfileValues(const std::string& path, std::span<const ProfileValue> values,
                           FileAccess access = FileAccess::kUsual);

}  // namespace tarkel_profile
