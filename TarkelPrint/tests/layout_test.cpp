// The page layout in device pixels and the fitted map rectangle.
#include "print_layout.h"

#include <ole/muldiv.h>

#include <gtest/gtest.h>

#include <utility>

namespace tarkel_print {
namespace {

// A4 at 300 dpi with a 5 mm unprintable edge on every side.
PrinterCaps A4WithEdge() {
  PrinterCaps caps;
  caps.horz_size = 200;
  caps.vert_size = 287;
  caps.horz_res = 2362;  // 200 mm
  caps.vert_res = 3390;  // 287 mm
  caps.offset_x = 59;    // 5 mm
  caps.offset_y = 59;
  caps.log_pixels_y = 300;
  return caps;
}

TEST(LayoutTest, MarginsAreMeasuredFromThePaperEdge) {
  const PrintLayout layout = LayOutPage(A4WithEdge(), Margins{3000, 1000, 2500, 2500});
  // 30 mm from the paper edge is 25 mm from the printable area's edge.
  EXPECT_EQ(layout.origin.x, MulDiv(3000, 2362, 20000) - 59);
  EXPECT_NEAR(layout.origin.x, 295, 1);
  EXPECT_EQ(layout.printable.left, 0);
  EXPECT_EQ(layout.printable.right, 2362 + 59 - MulDiv(3000, 2362, 20000) - MulDiv(1000, 2362, 20000));
}

TEST(LayoutTest, MarginsWiderThanThePageLeaveAnEmptyArea) {
  const PrintLayout layout = LayOutPage(A4WithEdge(), Margins{15000, 15000, 20000, 20000});
  EXPECT_EQ(layout.printable.right, 0);
  EXPECT_EQ(layout.printable.bottom, 0);
}

TEST(LayoutTest, TheMapFillsOneDirectionKeepingTheViewsShape) {
  const RECT printable{0, 0, 2000, 3000};
  const auto wide = FitMapRect(printable, 640, 320);  // twice as wide as high on a portrait page
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->right, 2000);
  EXPECT_EQ(wide->bottom, 1000);
  const auto tall = FitMapRect(printable, 100, 300);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->right, 1000);
  EXPECT_EQ(tall->bottom, 3000);
  for (const auto& [w, h] : {std::pair{0, 300}, std::pair{640, 0}, std::pair{-5, 10}})
    EXPECT_FALSE(FitMapRect(printable, w, h)) << w << "x" << h;
}

}  // namespace
}  // namespace tarkel_print
