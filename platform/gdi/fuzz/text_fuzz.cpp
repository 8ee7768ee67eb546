// Arbitrary bytes as text drawn by DrawText and TextOut: the first bytes
// choose the format, the rectangle and the font's height and escapement, the
// rest is code page 932 text (as labels arrive from the map service).
#include <gdi/gdi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr size_t kHead = 8;

struct Canvas {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = 0;
  Canvas() {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[256];
    } info{};
    info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 48, 32, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
  }
};

}  // namespace

// fontconfig keeps parts of its configuration behind encoded offsets the leak
// checker cannot follow while the configuration lives (it is freed at exit).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Canvas canvas;
  if (size < kHead) return 0;
  const UINT format = data[0] | (data[1] & 0x0F) << 8;
  RECT rect{static_cast<int8_t>(data[2]), static_cast<int8_t>(data[3]), static_cast<int8_t>(data[2]) + data[4],
            static_cast<int8_t>(data[3]) + data[5]};
  LOGFONTW log{};
  log.lfHeight = static_cast<int8_t>(data[6]);
  log.lfEscapement = data[7] * 15;
  log.lfItalic = data[7] & 1;
  log.lfWeight = (data[7] & 2) ? FW_BOLD : FW_NORMAL;
  log.lfCharSet = SHIFTJIS_CHARSET;
  const std::u16string_view face = u"ＭＳ ゴシック";
  std::copy(face.begin(), face.end(), log.lfFaceName);
  HFONT font = CreateFontIndirect(&log);
  HGDIOBJ previous = SelectObject(canvas.dc, font);
  const char* text = reinterpret_cast<const char*>(data + kHead);
  const int count = static_cast<int>(std::min<size_t>(size - kHead, 512));
  DrawText(canvas.dc, text, count, &rect, format);
  TextOut(canvas.dc, rect.left, rect.top, text, count);
  SIZE extent;
  GetTextExtentPoint32(canvas.dc, text, count, &extent);
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
  return 0;
}
