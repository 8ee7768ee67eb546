// Stored window placements: reading the profile's text, writing it back, and
// bringing a stored rectangle back onto the work area.
#include "placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tarkel_frame::ClampToWorkArea;
using tarkel_frame::FormatPlacement;
using tarkel_frame::ParsePlacement;

TEST(PlacementTest, ReadsWhatCSscanfWouldAndRefusesTheRest) {
  struct Case {
    const char16_t* text;
    const char16_t* read;  // the placement read, written back; null: unreadable
  };
  const Case cases[] = {
      {u"1,0,-1,-1,100,50,772,530", u"1,0,-1,-1,100,50,772,530"},
      // No window starts minimized; maximized stays.
      {u"2,0,-1,-1,100,50,772,530", u"5,0,-1,-1,100,50,772,530"},
      {u"3,2,-1,-1,0,0,800,600", u"3,2,-1,-1,0,0,800,600"},
      // Blanks and a sign before a number, and anything after the eighth.
      {u" 1, 0,+5,\t-1,100,50,772,530 tail", u"1,0,5,-1,100,50,772,530"},
      {u"1,0,-1,-1,-2147483648,0,2147483647,0", u"1,0,-1,-1,-2147483648,0,2147483647,0"},
      {u"", nullptr},
      {u"1,0,-1,-1,100,50,772", nullptr},
      {u"1 ,0,-1,-1,100,50,772,530", nullptr},
      {u"1,0,-1,-1,100,50,772,x", nullptr},
      {u"1,0,-1,-1,100,50,772,-", nullptr},
      {u"1;0;-1;-1;100;50;772;530", nullptr},
      {u"1,0,-1,-1,2147483648,50,772,530", nullptr},
      {u"1,0,-1,-1,-2147483649,50,772,530", nullptr},
      {u"1,0,-1,-1,99999999999999999999999,50,772,530", nullptr},
  };
  for (const Case& c : cases) {
    const auto placement = ParsePlacement(c.text);
    const std::u16string text(c.text);
    if (!c.read) {
      EXPECT_FALSE(placement) << std::string(text.begin(), text.end());
      continue;
    }
    ASSERT_TRUE(placement) << std::string(text.begin(), text.end());
    EXPECT_EQ(placement->length, 44u);
    EXPECT_EQ(placement->ptMaxPosition.x, 0);
    EXPECT_EQ(placement->ptMaxPosition.y, 0);
    EXPECT_EQ(FormatPlacement(*placement), c.read);
  }
}

TEST(PlacementTest, WritesTheFieldsInStoredOrder) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  placement.showCmd = SW_SHOWNORMAL;
  placement.ptMinPosition = {-1, -1};
  placement.ptMaxPosition = {-8, -8};  // not stored
  placement.rcNormalPosition = {100, 50, 772, 530};
  EXPECT_EQ(FormatPlacement(placement), u"1,0,-1,-1,100,50,772,530");
}

TEST(PlacementTest, StoredRectanglesComeBackOntoTheWorkArea) {
  const RECT work = {0, 0, 1024, 740};
  struct Case {
    RECT stored, restored;
  };
  const Case cases[] = {
      {{100, 50, 772, 530}, {100, 50, 772, 530}},                // inside: unchanged
      {{2000, 900, 2300, 1100}, {724, 540, 1024, 740}},          // a screen that is gone
      {{-500, -20, -100, 100}, {0, 0, 400, 120}},                // off the left and top
      {{-100, -100, 5000, 3000}, {0, 0, 1024, 740}},             // larger than the area
      {{300, 200, 100, 100}, {300, 200, 300, 200}},              // inverted: no size
      {{-2147483647 - 1, 0, 2147483647, 10}, {0, 0, 1024, 10}},  // no overflow
  };
  for (const Case& c : cases) {
    const RECT r = ClampToWorkArea(c.stored, work);
    EXPECT_EQ(r.left, c.restored.left);
    EXPECT_EQ(r.top, c.restored.top);
    EXPECT_EQ(r.right, c.restored.right);
    EXPECT_EQ(r.bottom, c.restored.bottom) << c.stored.left << "," << c.stored.top;
  }
}

}  // namespace
