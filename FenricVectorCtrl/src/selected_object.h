// A pen, brush or font that a renderer made and selected into a DC, with the
// object it replaced there, so that dropping it puts the DC back as it was.
#pragma once

#include <gdi/gdi.h>
#include <gdi/scoped.h>

namespace fenric_vector {

class SelectedObject {
 public:
  // Selects `object` (which this now owns) into `dc`; drop the previous one first.
  void Select(HDC dc, HGDIOBJ object) {
    object_.reset(object);
    replaced_ = SelectObject(dc, object);
  }
  // Selects back what the object replaced in `dc` and deletes it.
  void Drop(HDC dc) {
    if (!object_) return;
    SelectObject(dc, replaced_);
    object_.reset();
  }
  // Lets go of the object without touching it: it stays selected in a DC
  // that may be gone already.
  void Forget() { object_.release(); }
  explicit operator bool() const { return static_cast<bool>(object_); }

 private:
  gdi::ScopedObject object_;
  HGDIOBJ replaced_ = 0;
};

}  // namespace fenric_vector
