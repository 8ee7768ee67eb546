// Fonts and text. A font is a LOGFONT matched through fontconfig (with our
// aliases for the system's Japanese face names) and drawn by FreeType as
// monochrome glyphs, so text is aliased on every surface and only the text
// colour's pixel value lands in the bits. Height: negative = em height,
// positive = cell height (ascent + descent), 0 = 12 pixels em (9 points at 96
// dots per inch). Width: the average character width (its absolute value), 0
// = the face's own proportions. A weight of FW_SEMIBOLD or more on a face
// without a bold style, and italic on a face without an italic style, are
// simulated. Escapement (tenths of a degree, counter-clockwise) turns the
// baseline and the glyphs with it.
//
// Text comes in UTF-16 (the W forms) or as code page 932 bytes (the A forms),
// which are converted first; bytes that are not valid code page 932 fail the
// call. The unsuffixed names are overloads for both.
#pragma once

#include <gdi/types.h>

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;

inline constexpr int LF_FACESIZE = 32;

// A font's description; the face name in UTF-16 (LOGFONTW) or in code page
// 932 bytes (LOGFONTA).
template <class Char>
struct LogFont {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  Char lfFaceName[LF_FACESIZE];
};
using LOGFONTW = LogFont<char16_t>;
using LOGFONTA = LogFont<char>;
using LOGFONT = LOGFONTW;

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char16_t tmFirstChar;
  char16_t tmLastChar;
  char16_t tmDefaultChar;
  char16_t tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICW;

// SetTextAlign: where TextOut's reference point sits on the text.
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ExtTextOut options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontIndirectA(const LOGFONTA* font);
inline HFONT CreateFontIndirect(const LOGFONTW* font) { return CreateFontIndirectW(font); }
inline HFONT CreateFontIndirect(const LOGFONTA* font) { return CreateFontIndirectA(font); }
// GetObject on a font gives its LOGFONTW.

// Metrics of the font selected into `dc` (the default font when none is).
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICW* metrics) { return GetTextMetricsW(dc, metrics); }

UINT SetTextAlign(HDC dc, UINT align);  // the previous alignment, GDI_ERROR on failure
UINT GetTextAlign(HDC dc);

// `count` characters (UTF-16 units or bytes). The extent's cy is the font's height.
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
inline BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size) {
  return GetTextExtentPoint32W(dc, text, count, size);
}
inline BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size) {
  return GetTextExtentPoint32A(dc, text, count, size);
}

// Draws in the text colour; with an OPAQUE background mode the text's cell
// box is filled with the background colour first.
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count);
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
inline BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count) { return TextOutW(dc, x, y, text, count); }
inline BOOL TextOut(HDC dc, int x, int y, const char* text, int count) { return TextOutA(dc, x, y, text, count); }

// ETO_OPAQUE fills `rect` with the background colour, ETO_CLIPPED keeps the
// text inside it; `dx` (optional) gives the advance of each character, and
// is refused for text with characters of more than one unit or byte.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count, const INT* dx);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx);
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                       const INT* dx) {
  return ExtTextOutW(dc, x, y, options, rect, text, count, dx);
}
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                       const INT* dx) {
  return ExtTextOutA(dc, x, y, options, rect, text, count, dx);
}

// Formats text in `rect`: lines split at CR, LF and CR LF unless DT_SINGLELINE;
// DT_WORDBREAK breaks lines that do not fit after a space or next to a
// full-width character; "&x" underlines x and "&&" is "&" unless
// DT_NOPREFIX; DT_VCENTER and DT_BOTTOM apply with DT_SINGLELINE; the text is
// clipped to `rect` unless DT_NOCLIP. DT_CALCRECT draws nothing and sets
// rect's right and bottom to the text's extent. `count` -1: up to a 0.
// Returns the text's height (with DT_VCENTER or DT_BOTTOM, the offset from
// rect's top to the bottom of the text), 0 on failure.
int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);
inline int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
  return DrawTextW(dc, text, count, rect, format);
}
inline int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  return DrawTextA(dc, text, count, rect, format);
}
