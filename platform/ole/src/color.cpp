// OLE colour translation over the fixed system colour table.
#include <ole/color.h>

#include <array>

namespace {

// The top byte of an OLE colour says what its low 24 bits are.
constexpr uint32_t kRgb = 0x00;
constexpr uint32_t kPaletteIndex = 0x01;
constexpr uint32_t kPaletteRgb = 0x02;
constexpr uint32_t kSystemColor = 0x80;
constexpr uint32_t kLow24Bits = 0x00FFFFFF;

// COLORREF keeps red in the low byte, so the order is swapped: Hex(0x0078D7) gives 0x00D77800.
constexpr COLORREF Hex(uint32_t rrggbb) {
  return RGB(static_cast<BYTE>(rrggbb >> 16), static_cast<BYTE>(rrggbb >> 8), static_cast<BYTE>(rrggbb));
}

// Indexed by the COLOR_ constants, so the order of entries matters.
constexpr std::array<COLORREF, COLOR_MENUBAR + 1> kSystemColors = {
    Hex(0xC8C8C8), Hex(0x000000), Hex(0x99B4D1), Hex(0xBFCDDB), Hex(0xF0F0F0), Hex(0xFFFFFF), Hex(0x646464),
    Hex(0x000000), Hex(0x000000), Hex(0x000000), Hex(0xB4B4B4), Hex(0xF4F7FC), Hex(0xABABAB), Hex(0x0078D7),
    Hex(0xFFFFFF), Hex(0xF0F0F0), Hex(0xA0A0A0), Hex(0x6D6D6D), Hex(0x000000), Hex(0x000000), Hex(0xFFFFFF),
    Hex(0x696969), Hex(0xE3E3E3), Hex(0x000000), Hex(0xFFFFE1), Hex(0x000000), Hex(0x0066CC), Hex(0xB9D1EA),
    Hex(0xD7E4F2), Hex(0x3399FF), Hex(0xF0F0F0)};

}  // namespace

// A null result only checks the colour; on failure the result is left untouched. For example,
// 0x8000000D selects system entry 13 and gives 0x00D77800.
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result) {
  COLORREF translated = 0;
  switch (color >> 24) {
    case kRgb: translated = color; break;
    case kPaletteIndex:
      // An index means nothing without a palette. With one, the colour passes through with its top
      // byte, and the index is not checked against the palette.
      if (!palette) return E_INVALIDARG;
      translated = color;
      break;
    // Without a palette the marker byte is dropped, leaving a plain RGB value: 0x02123456 becomes
    // 0x00123456.
    case kPaletteRgb: translated = palette ? color : (color & kLow24Bits); break;
    case kSystemColor: {
      uint32_t index = color & kLow24Bits;
      if (index >= kSystemColors.size()) return E_INVALIDARG;
      translated = kSystemColors[index];
      break;
    }
    default: return E_INVALIDARG;
  }
  if (result) *result = translated;
  return S_OK;
}
