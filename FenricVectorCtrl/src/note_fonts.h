// The 16 note-font slots of a renderer and the label font made from them: a
// text record is drawn in its slot's font (slot 0's when the slot is empty)
// with lfHeight set to the record's character size. The font is made anew
// only when the slot, the size or the vertical flag differ from the previous
// text record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <gdi/text.h>
#include <gdi/types.h>

#include "selected_object.h"
#include "unit_display_list.h"

namespace fenric_vector {

class NoteFonts {
 public:
  static constexpr size_t kSlots = 16;

  // Null leaves the slot empty; a slot past 15 is ignored.
  void SetSlot(size_t slot, const LOGFONT* font);
  const std::optional<LOGFONT>& Slot(size_t slot) const { return slots_[slot]; }

  // The next text record makes its font whatever the previous one was.
  void Restart() { choice_.reset(); }
  // Selects the font of `record` into `dc`, making it when the choice changed.
  void Select(HDC dc, const LabelTextRecord& record);
  // Selects back what the label font replaced in `dc` and deletes it.
  void Drop(HDC dc) { font_.Drop(dc); }
  // Lets go of the label font without touching it (a new unit on a new DC).
  void Forget() {
    font_.Forget();
    choice_.reset();
  }

 private:
  struct Choice {
    uint8_t char_size;
    uint8_t vertical;
    uint8_t slot;
    bool operator==(const Choice&) const = default;
  };

  std::array<std::optional<LOGFONT>, kSlots> slots_;
  SelectedObject font_;
  std::optional<Choice> choice_;
};

}  // namespace fenric_vector
