/*
 * Runs MulDiv and OleTranslateColor through tables of inputs and expected results. Each row stands
 * alone, and a failure prints its input, so a new case needs no more than a new row.
 */
#include <ole/color.h>
#include <ole/muldiv.h>

#include <gtest/gtest.h>

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatCannotBeComputed) {
  struct Case {
    INT number, numerator, denominator, expected;
  };
  // 320 * 2540 / 96 is 8466.67 and gives 8467; 3 / -2 is -1.5 and gives -2. A zero divisor or a
  // result beyond 32 bits gives -1, while a product that is too wide is fine if the quotient fits.
  const Case cases[] = {
      {320, 2540, 96, 8467}, {240, 2540, 96, 6350},  {-320, 2540, 96, -8467},
      {1, 1, 2, 1},          {-1, 1, 2, -1},         {3, 1, -2, -2},
      {5, 1, 0, -1},         {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {8467, 96, 2540, 320},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(OleTranslateColor, TranslatesEachKindOfColour) {
  struct Case {
    OLE_COLOR color;
    HPALETTE palette;
    HRESULT hr;
    COLORREF expected;
  };
  // A palette index (top byte 1) needs a palette, and a palette colour (top byte 2) loses its top
  // byte without one.
  const Case cases[] = {
      {RGB(1, 2, 3), 0, S_OK, RGB(1, 2, 3)},
      {0x80000000u | COLOR_WINDOW, 0, S_OK, RGB(255, 255, 255)},
      {0x80000000u | COLOR_WINDOWTEXT, 0, S_OK, RGB(0, 0, 0)},
      {0x80000000u | COLOR_BTNFACE, 0, S_OK, RGB(0xF0, 0xF0, 0xF0)},
      {0x80000000u | COLOR_HIGHLIGHT, 0, S_OK, RGB(0x00, 0x78, 0xD7)},
      {0x80000000u | COLOR_MENUBAR, 0, S_OK, RGB(0xF0, 0xF0, 0xF0)},
      {0x80000000u | (COLOR_MENUBAR + 1), 0, E_INVALIDARG, 0},
      {0x80000100u, 0, E_INVALIDARG, 0},
      {0x01000005u, 0, E_INVALIDARG, 0},
      {0x01000005u, 7, S_OK, 0x01000005u},
      {0x02010203u, 0, S_OK, 0x00010203u},
      {0x02010203u, 7, S_OK, 0x02010203u},
      {0x40000000u, 0, E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    // A marker value shows that a failed call leaves the output alone.
    COLORREF out = 0xDEADBEEF;
    EXPECT_EQ(OleTranslateColor(c.color, c.palette, &out), c.hr) << std::hex << c.color;
    EXPECT_EQ(out, c.hr == S_OK ? c.expected : 0xDEADBEEF) << std::hex << c.color;
    // The output is optional: null must not change the result code.
    EXPECT_EQ(OleTranslateColor(c.color, c.palette, nullptr), c.hr);
  }
}

}  // namespace
