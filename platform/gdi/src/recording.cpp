/*
 * Logs the drawing calls of a DC that carries a log, storing with each call a snapshot of the
 * drawing state, and lets callers create such a DC and read or clear its log.
 */
#include <gdi/dc.h>
#include <gdi/recording.h>

#include "dc_impl.h"

namespace gdi {

void Dc::Record(const char* function, std::initializer_list<int32_t> args, const POINT* points, size_t point_count,
                std::u16string text) {
  if (!log) return;
  RecordedState s{};
  // Pen and brush are copied by value, so an entry outlives them; the font is kept only as a
  // handle.
  if (state.pen) s.pen = state.pen->log;
  if (state.brush) s.brush = state.brush->log;
  s.font = state.font_handle;
  s.bk_mode = state.bk_mode;
  s.bk_color = state.bk_color;
  s.text_color = state.text_color;
  s.rop2 = state.rop2;
  s.poly_fill_mode = state.poly_fill_mode;
  s.viewport_org = state.viewport_org;
  s.window_org = state.window_org;
  s.clipped = state.clip.has_value();
  if (state.clip) s.clip = *state.clip;
  log->push_back(
      RecordedCall{function, args, std::vector<POINT>(points, points + point_count), std::move(text), std::move(s)});
}

}  // namespace gdi

using namespace gdi;

HDC CreateRecordingDC() {
  const HDC dc = CreateCompatibleDC(0);
  DcLock lock(dc);
  if (lock) lock->log = std::make_unique<std::vector<RecordedCall>>();
  return dc;
}

std::vector<RecordedCall> GetRecordedCalls(HDC dc) {
  DcLock lock(dc);
  if (!lock || !lock->log) return {};
  // The caller gets a copy, unaffected by later recording or clearing.
  return *lock->log;
}

void ClearRecordedCalls(HDC dc) {
  DcLock lock(dc);
  if (lock && lock->log) lock->log->clear();
}
