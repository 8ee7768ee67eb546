// What a DC holds: its surface (the selected bitmap), its drawing state and
// the stack SaveDC fills, and for a recording DC the log of calls. Every call
// works on a DC through a DcLock, which holds the DC's lock for the call.
// Text drawing takes the same path: under a DcLock it records its call (with
// the text), then paints glyph spans with PaintSpan on TargetOf(dc), so the
// clip, the surface's colour mapping and the raster operation apply as for
// any shape. Fonts are objects of type OBJ_FONT that SelectObject keeps in
// the state; a new DC holds the stock SYSTEM_FONT, so selecting a font always
// gives back a font that can be selected again.
#pragma once

#include <gdi/dc.h>
#include <gdi/recording.h>

#include "objects_impl.h"

#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>

namespace gdi {

struct DcState {
  std::shared_ptr<Pen> pen;
  HPEN pen_handle = 0;
  std::shared_ptr<Brush> brush;
  HBRUSH brush_handle = 0;
  std::shared_ptr<Object> font;
  HFONT font_handle = 0;
  UINT text_align = 0;  // TA_LEFT | TA_TOP
  int bk_mode = 0;
  COLORREF bk_color = 0;
  COLORREF text_color = 0;
  int rop2 = 0;
  int poly_fill_mode = 0;
  int stretch_mode = 0;
  POINT viewport_org{0, 0};
  POINT window_org{0, 0};
  POINT brush_org{0, 0};
  POINT position{0, 0};
  std::optional<RectList> clip;  // device coordinates, set by the caller
};

struct Dc : Object {
  static constexpr DWORD kType = OBJ_MEMDC;
  Dc();
  std::mutex lock;
  DcState state;
  std::vector<DcState> saved;
  std::shared_ptr<Bitmap> bitmap;  // not part of the saved state
  HBITMAP bitmap_handle = 0;
  bool shares_surface = false;  // made by CreateSurfaceDC
  // Set by the DC's maker, never by drawing calls nor SaveDC/RestoreDC: where
  // device (0, 0) lies on the surface, and the part of the surface the DC may
  // touch whatever its clip region (surface coordinates; none = all of it).
  POINT device_origin{0, 0};
  std::optional<RectList> system_clip;
  HDC handle = 0;
  std::unique_ptr<std::vector<RecordedCall>> log;  // recording DCs only
  // Printer pages: the capabilities they answer, the bitmap they own, and
  // what runs when they are deleted.
  std::optional<PrinterPage> printer_page;
  std::function<void()> on_delete;
  std::function<void(const PrintedText&)> on_text;

  // Logical to device coordinates, which are the DC's own (clip regions are
  // kept in them).
  int64_t LogicalToDeviceX(int64_t x) const { return x - state.window_org.x + state.viewport_org.x; }
  int64_t LogicalToDeviceY(int64_t y) const { return y - state.window_org.y + state.viewport_org.y; }
  // Logical coordinates to pixels of the surface, where drawing happens.
  int64_t ToDeviceX(int64_t x) const { return LogicalToDeviceX(x) + device_origin.x; }
  int64_t ToDeviceY(int64_t y) const { return LogicalToDeviceY(y) + device_origin.y; }
  // The surface pixels drawing may touch: the clip region and the system clip
  // cut to the surface.
  RectList EffectiveClip() const;
  void Record(const char* function, std::initializer_list<int32_t> args, const POINT* points = nullptr,
              size_t point_count = 0, std::u16string text = {});
};

// Holds a DC's lock while a call works on it.
class DcLock {
 public:
  explicit DcLock(HDC handle);
  explicit operator bool() const { return dc_ != nullptr; }
  Dc* operator->() const { return dc_.get(); }
  Dc& operator*() const { return *dc_; }

 private:
  std::shared_ptr<Dc> dc_;
  std::unique_lock<std::mutex> guard_;
};

}  // namespace gdi
