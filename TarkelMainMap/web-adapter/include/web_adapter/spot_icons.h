// The icons of the spots on the main map, loaded once per image file.
//
// Spot image files are named by pages, so only a local file given by its
// absolute path is read (no URL, no relative path), through the drawing
// layer's bounds-checked icon reader, which picks the file's image nearest to
// 32 pixels wide. A file that does not load gives the null icon, and that
// answer is kept like any other. At most kCapacity files are kept: when the
// cache is full, an icon no spot shows any more makes room, and when every
// kept icon is still shown the new file gets the null icon.
#pragma once

#include <ole/picture.h>

#include <com/ptr.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace web_adapter {

class SpotIcons {
 public:
  static constexpr size_t kCapacity = 64;
  static constexpr int kIconSize = 32;

  // Whether a spot still shows the icon.
  using InUse = std::function<bool(HICON)>;

  // The icon for the image file `path` (UTF-16, as pages give it); it stays
  // valid until the cache lets it go, which it does only for icons not in use.
  HICON Get(std::u16string_view path, const InUse& in_use);

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::u16string path;
    com::ComPtr<IPicture> picture;  // owns the icon; null when the file did not load
    HICON icon = 0;
  };
  bool MakeRoom(const InUse& in_use);

  std::vector<Entry> entries_;
};

}  // namespace web_adapter
