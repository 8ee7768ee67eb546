// The recording DC: every call with its arguments and the state it met,
// while the pixels still land on the selected bitmap.
#include "support.h"

#include <gdi/recording.h>

#include <gtest/gtest.h>

using namespace gdi_test;

// Calls made on a recording DC are read back as a list of entries, each with the function name,
// integer arguments, points and a snapshot of the DC state. Calls that only change state are
// logged like those that draw, so the tests find entries by position, and a call added before
// Polygon would shift calls[5]. The second test checks the pixels as well and sets a plain DC
// beside the recording one.
TEST(RecordingDc, LogsCallsArgumentsAndState) {
  const gdi::ScopedObject pen(CreatePen(PS_SOLID, 2, RGB(192, 0, 0)));
  const gdi::ScopedObject brush(CreateHatchBrush(HS_CROSS, RGB(0, 0, 255)));
  const gdi::ScopedDC owned_dc(CreateRecordingDC());
  const HDC dc = owned_dc.get();
  ASSERT_NE(dc, 0u);
  SetViewportOrgEx(dc, 5, 6, nullptr);
  SelectObject(dc, pen.get());
  SelectObject(dc, brush.get());
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, 0, 0, 10, 10);
  const POINT triangle[] = {{0, 0}, {4, 0}, {0, 3}};
  Polygon(dc, triangle, 3);
  MoveToEx(dc, 1, 2, nullptr);
  LineTo(dc, 7, 8);

  const std::vector<RecordedCall> calls = GetRecordedCalls(dc);
  std::vector<std::string> names;
  for (const RecordedCall& call : calls) names.push_back(call.function);
  EXPECT_EQ(names, (std::vector<std::string>{"SetViewportOrgEx", "SelectObject", "SelectObject", "SetBkMode",
                                             "IntersectClipRect", "Polygon", "MoveToEx", "LineTo"}));
  const RecordedCall& polygon = calls[5];
  ASSERT_EQ(polygon.points.size(), 3u);
  EXPECT_EQ(polygon.points[1].x, 4);
  // The coordinates go to points; args keeps just the count.
  EXPECT_EQ(polygon.args, std::vector<int32_t>{3});
  EXPECT_EQ(polygon.state.pen.lopnColor, RGB(192, 0, 0));
  EXPECT_EQ(polygon.state.pen.lopnWidth.x, 2);
  EXPECT_EQ(polygon.state.brush.lbStyle, BS_HATCHED);
  EXPECT_EQ(polygon.state.brush.lbColor, RGB(0, 0, 255));
  EXPECT_EQ(polygon.state.bk_mode, TRANSPARENT);
  EXPECT_EQ(polygon.state.viewport_org.x, 5);
  EXPECT_EQ(polygon.state.viewport_org.y, 6);
  ASSERT_TRUE(polygon.state.clipped);
  ASSERT_EQ(polygon.state.clip.size(), 1u);
  // The clip was given as 0 to 10 in logical units, and the viewport origin of 5 set before it
  // moves the left edge to 5.
  EXPECT_EQ(polygon.state.clip[0].left, 5) << "device coordinates";
  EXPECT_EQ(calls[7].args, (std::vector<int32_t>{7, 8}));
  // The state recorded is the one the call met, before it took effect.
  EXPECT_EQ(calls[3].state.bk_mode, OPAQUE);
  EXPECT_FALSE(calls[0].state.clipped);

  ClearRecordedCalls(dc);
  EXPECT_TRUE(GetRecordedCalls(dc).empty());
}

TEST(RecordingDc, DrawsOnTheSelectedBitmapAndOnlyRecordingDcsLog) {
  const Dib dib = MakeDib(4, 4, 24);
  // Declared before the DC and so destroyed after it: the bitmap stays selected to the end, and
  // the DC has to go first for the bitmap to be freed.
  const gdi::ScopedObject bitmap(dib.bitmap);
  const gdi::ScopedDC owned_dc(CreateRecordingDC());
  const HDC dc = owned_dc.get();
  SelectObject(dc, dib.bitmap);
  RECT r{0, 0, 2, 2};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(dib.At(1, 1), Bgr(255, 255, 255));
  const std::vector<RecordedCall> calls = GetRecordedCalls(dc);
  // SelectObject is the first entry and FillRect the second.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].function, "FillRect");
  EXPECT_EQ(calls[1].args, (std::vector<int32_t>{0, 0, 2, 2}));

  const gdi::ScopedDC plain(CreateCompatibleDC(0));
  FillRect(plain.get(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(GetRecordedCalls(plain.get()).empty());
}
