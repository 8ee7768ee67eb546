// Scoped owners of drawing handles (objects, DCs, icons), so that an early
// return, an exception or a failed test assertion leaves no object, DC or
// selection behind:
//
//   gdi::ScopedObject bitmap(CreateDIBSection(...));
//   gdi::ScopedDC dc(CreateCompatibleDC(0));
//   gdi::ScopedSelection selected(dc.get(), bitmap.get());
//
// Declared in that order they go in the reverse one: the DC gets its old
// bitmap back, then the DC is deleted, then the bitmap, which could not be
// deleted while selected.
#pragma once

#include <base/unique_handle.h>
#include <gdi/dc.h>
#include <gdi/icon.h>
#include <gdi/objects.h>

namespace gdi {

struct ObjectTraits {
  using Handle = HGDIOBJ;
  static constexpr HGDIOBJ kNone = 0;
  static void Free(HGDIOBJ object) { DeleteObject(object); }
};

struct DCTraits {
  using Handle = HDC;
  static constexpr HDC kNone = 0;
  static void Free(HDC dc) { DeleteDC(dc); }
};

// Owns a pen, brush, font, bitmap or region and deletes it.
using ScopedObject = base::UniqueHandle<ObjectTraits>;
struct IconTraits {
  using Handle = HICON;
  static constexpr HICON kNone = 0;
  static void Free(HICON icon) { DestroyIcon(icon); }
};

// Owns a DC made by CreateCompatibleDC or CreateDC and deletes it.
using ScopedDC = base::UniqueHandle<DCTraits>;
// Owns an icon and destroys it (DeleteObject does not take icons).
using ScopedIcon = base::UniqueHandle<IconTraits>;

// Selects a pen, brush, font or bitmap into a DC and selects back the object
// it replaced when it goes. Not for regions: selecting one sets the clip and
// returns no object to put back. It owns neither object.
class ScopedSelection {
 public:
  ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), replaced_(SelectObject(dc, object)) {}
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;
  ~ScopedSelection() {
    if (replaced_) SelectObject(dc_, replaced_);
  }

  // False when the selection was refused (a bad handle, or a bitmap
  // selected into another DC).
  explicit operator bool() const { return replaced_ != 0; }

 private:
  HDC dc_;
  HGDIOBJ replaced_;
};

}  // namespace gdi
