/*
 * Makes a label font from a slot's LOGFONT and keeps it while the records' choice stays the same.
 */
#include "note_fonts.h"

#include <gdi/gdi.h>

namespace fenric_vector {

namespace {
constexpr uint8_t kFontSlotMask = 0x0F;
}

void NoteFonts::SetSlot(size_t slot, const LOGFONT* font) {
  if (slot >= slots_.size()) return;
  slots_[slot] = font ? std::optional<LOGFONT>(*font) : std::nullopt;
}

void NoteFonts::Select(HDC dc, const LabelTextRecord& record) {
  const Choice choice{record.char_size, record.vertical, static_cast<uint8_t>(record.code & kFontSlotMask)};
  if (choice_ == choice) return;
  // Stored before the slot lookup, so a choice with no font to make is remembered too; the old
  // font is dropped either way.
  choice_ = choice;
  font_.Drop(dc);
  const std::optional<LOGFONT>& slot = slots_[choice.slot] ? slots_[choice.slot] : slots_[0];
  if (!slot) return;
  LOGFONT font = *slot;
  font.lfHeight = record.char_size;
  font_.Select(dc, CreateFontIndirect(&font));
}

}  // namespace fenric_vector
