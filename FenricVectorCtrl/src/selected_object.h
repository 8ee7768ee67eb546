// A pen, brush or font that a renderer made and selected into a DC, with the
// object it replaced there, so that dropping it puts the DC back as it was.
#pragma once

#include <gdi/gdi.h>

namespace fenric_vector {

class SelectedObject {
 public:
  // Selects `object` (which this now owns) into `dc`; drop the previous one first.
  void Select(HDC dc, HGDIOBJ object) {
    object_ = object;
    replaced_ = SelectObject(dc, object);
  }
  // Selects back what the object replaced in `dc` and deletes it.
  void Drop(HDC dc) {
    if (!object_) return;
    SelectObject(dc, replaced_);
    DeleteObject(object_);
    object_ = 0;
  }
  // Lets go of the object without touching it.
  void Forget() { object_ = 0; }
  explicit operator bool() const { return object_ != 0; }

 private:
  HGDIOBJ object_ = 0;
  HGDIOBJ replaced_ = 0;
};

}  // namespace fenric_vector
