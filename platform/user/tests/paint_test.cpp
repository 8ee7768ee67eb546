// Update regions, WM_PAINT and drawing on the top-level window's surface.
#include <gdi/gdi.h>
#include <gtest/gtest.h>

#include "support.h"

#include <vector>

namespace {

using user_test::RecordingClass;

using user_test::SurfacePixel;

// Fills the whole client area of the DC's window.
void Fill(HWND window, HDC dc, COLORREF color) {
  // The rectangle and the DC both use client coordinates, so this works with a DC from GetDC and
  // one from BeginPaint alike. What reaches the surface is then limited by the DC's clip.
  RECT client;
  GetClientRect(window, &client);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

// Looks at the queue once, and dispatches what it took.
UINT Next() {
  // WM_NULL stands for an empty queue, so a posted WM_NULL would end the loops that run until
  // Next() returns it.
  MSG m;
  if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) return WM_NULL;
  DispatchMessageW(&m);
  return m.message;
}

// Gives each test a visible 100 by 80 popup and a visible 30 by 20 child at (10, 10) in it, with
// no paint pending and an empty log. Child pixel (x, y) is therefore pixel (x + 10, y + 10) on the
// surface of `top_`.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{100, 100, 200, 180});
    child_ = recording_.Create(WS_CHILD | WS_VISIBLE, top_, 1, RECT{10, 10, 40, 30});
    // Takes the paints that creating visible windows leaves behind. No handler is set yet, so the
    // default procedure validates each window and the loop can end.
    while (Next() != WM_NULL) {
    }
    recording_.ClearLog();
  }
  // Destroying the parent takes the child with it, and this happens before `recording_` goes and
  // unregisters the class.
  void TearDown() override { DestroyWindow(top_); }

  RecordingClass recording_;
  HWND top_ = 0;
  HWND child_ = 0;
};

TEST_F(PaintTest, PaintComesAfterPostedMessagesAndStaysUntilValidated) {
  recording_.On(WM_PAINT, [](HWND, WPARAM, LPARAM) { return LRESULT{0}; });  // validates nothing
  RECT part{0, 0, 5, 5};
  InvalidateRect(child_, &part, FALSE);
  PostMessageW(top_, WM_USER, 0, 0);
  // The invalidation came first, yet the posted message is taken first: a paint is made from the
  // update region only when nothing posted is left.
  EXPECT_EQ(Next(), WM_USER);
  EXPECT_EQ(Next(), WM_PAINT);
  // The handler left the update region as it was, so the next look makes another WM_PAINT.
  EXPECT_EQ(Next(), WM_PAINT);
  ValidateRect(child_, nullptr);
  EXPECT_EQ(Next(), WM_NULL);
}

TEST_F(PaintTest, AWindowFilterTakesOnlyPaintsOfThatWindowAndItsChildren) {
  const HWND other = recording_.Create(WS_POPUP | WS_VISIBLE, 0, 0, RECT{300, 100, 340, 140});
  // The new window is visible and brings paints of its own, which would spoil the first look
  // below.
  while (Next() != WM_NULL) {
  }
  InvalidateRect(other, nullptr, FALSE);
  MSG m;
  // Only `other` has an update region now, and it is neither `top_` nor a child of it.
  EXPECT_FALSE(PeekMessageW(&m, top_, 0, 0, PM_NOREMOVE));
  InvalidateRect(child_, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, top_, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  EXPECT_EQ(m.hwnd, child_);
  // PM_NOREMOVE and the lack of a dispatch leave both update regions in place, so the other filter
  // still finds its own window.
  ASSERT_TRUE(PeekMessageW(&m, other, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, other);
  ValidateRect(child_, nullptr);
  ValidateRect(other, nullptr);
  DestroyWindow(other);
}

TEST_F(PaintTest, BeginPaintErasesOnlyWhenAsked) {
  struct Case {
    BOOL erase;
    std::vector<UINT> expected;
  };
  // BeginPaint sends WM_ERASEBKGND from inside the WM_PAINT handler, which is why it is logged
  // after WM_PAINT.
  const Case cases[] = {{FALSE, {WM_PAINT}}, {TRUE, {WM_PAINT, WM_ERASEBKGND}}};
  for (const Case& c : cases) {
    recording_.ClearLog();
    RECT a{1, 1, 3, 3}, b{5, 2, 8, 4};
    InvalidateRect(child_, &a, FALSE);
    // Only the second call may ask for erasing; one such request is enough for the whole combined
    // region.
    InvalidateRect(child_, &b, c.erase);
    RECT painted{};
    // Set again on each turn, because the handler writes to this turn's `painted`.
    recording_.On(WM_PAINT, [&](HWND window, WPARAM, LPARAM) {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      painted = paint.rcPaint;
      EndPaint(window, &paint);
      return LRESULT{0};
    });
    while (Next() != WM_NULL) {
    }
    EXPECT_EQ(recording_.MessagesOf(child_, {WM_PAINT, WM_ERASEBKGND}), c.expected);
    // rcPaint is the box around both rectangles: left min(1, 5), top min(1, 2), right max(3, 8),
    // bottom max(3, 4), which gives (1, 1, 8, 4).
    EXPECT_EQ(painted.left, 1);
    EXPECT_EQ(painted.top, 1);
    EXPECT_EQ(painted.right, 8);
    EXPECT_EQ(painted.bottom, 4);
  }
}

TEST_F(PaintTest, InvalidationReachesChildrenUnlessClipped) {
  struct Case {
    DWORD parent_style;
    bool child_shown;
    std::vector<HWND> painted;
  };
  const Case cases[] = {
      {0, true, {top_, child_}},
      {WS_CLIPCHILDREN, true, {top_}},
      {0, false, {top_}},
  };
  for (const Case& c : cases) {
    // GWL_STYLE replaces the whole style, so WS_POPUP and WS_VISIBLE must be given again beside
    // the style under test.
    SetWindowLongW(top_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | c.parent_style));
    // The SWP_NO flags make the zero position, size and order count for nothing; only the
    // visibility changes.
    SetWindowPos(child_, 0, 0, 0, 0, 0,
                 (c.child_shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    // Changing the child's visibility can invalidate areas, so those paints are taken before the
    // log is cleared.
    while (Next() != WM_NULL) {
    }
    recording_.ClearLog();
    InvalidateRect(top_, nullptr, FALSE);
    UpdateWindow(top_);  // paints at once, parents first
    std::vector<HWND> painted;
    for (const auto& r : recording_.Log())
      if (r.message == WM_PAINT) painted.push_back(r.window);
    EXPECT_EQ(painted, c.painted);
    // Nothing is left over: a child that the invalidation reached was painted by UpdateWindow too,
    // and a clipped or hidden one gives no paint.
    EXPECT_EQ(Next(), WM_NULL);
  }
}

// A child painted ahead of its parent (its own UpdateWindow) is painted again
// after a parent without WS_CLIPCHILDREN painted over it, so it stays on top.
TEST_F(PaintTest, AChildPaintedBeforeItsParentIsPaintedAgainAfterIt) {
  struct Case {
    DWORD parent_style;
    std::vector<HWND> painted;
  };
  // UpdateWindow(child_) paints the child first and the loop then paints the parent. Without
  // WS_CLIPCHILDREN the parent's blue covers the child, so a second child paint must follow; with
  // it the child's pixels are untouched and one paint is enough.
  const Case cases[] = {
      {0, {child_, top_, child_}},
      {WS_CLIPCHILDREN, {child_, top_}},
  };
  recording_.On(WM_PAINT, [&](HWND window, WPARAM, LPARAM) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    Fill(window, dc, window == child_ ? RGB(255, 0, 0) : RGB(0, 0, 255));
    EndPaint(window, &paint);
    return LRESULT{0};
  });
  for (const Case& c : cases) {
    SetWindowLongW(top_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | c.parent_style));
    InvalidateRect(top_, nullptr, FALSE);
    // Invalidated on its own as well, since with WS_CLIPCHILDREN the parent's invalidation does
    // not reach the child.
    InvalidateRect(child_, nullptr, FALSE);
    recording_.ClearLog();
    UpdateWindow(child_);
    while (Next() != WM_NULL) {
    }
    std::vector<HWND> painted;
    for (const auto& r : recording_.Log())
      if (r.message == WM_PAINT) painted.push_back(r.window);
    EXPECT_EQ(painted, c.painted);
    // (15, 15) lies in the child, which covers (10, 10) to (40, 30), and must end red whatever the
    // order of paints. (5, 5) belongs to the parent alone.
    EXPECT_EQ(SurfacePixel(top_, 15, 15), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(top_, 5, 5), 0x0000FFu);
  }
}

TEST_F(PaintTest, ChildrenDrawOnTheTopLevelSurfaceWithinTheirClip) {
  HDC dc = GetDC(child_);
  Fill(child_, dc, RGB(255, 0, 0));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT outside{-5, -5, 100, 100};  // reaches past the child: clipped
  // Replaces all of the red: the clip cuts the rectangle to the child's 30 by 20 client area.
  FillRect(dc, &outside, green);
  ReleaseDC(child_, dc);

  // The parent paints only its invalid corner; with WS_CLIPCHILDREN it leaves
  // the child alone.
  SetWindowLongW(top_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
  RECT corner{0, 0, 20, 20};
  InvalidateRect(top_, &corner, FALSE);
  // Leaves the child nothing to paint, because the handler below serves both windows and would
  // fill the child blue as well.
  ValidateRect(child_, nullptr);
  recording_.On(WM_PAINT, [&](HWND window, WPARAM, LPARAM) {
    PAINTSTRUCT paint;
    HDC paint_dc = BeginPaint(window, &paint);
    Fill(window, paint_dc, RGB(0, 0, 255));
    EndPaint(window, &paint);
    return LRESULT{0};
  });
  while (Next() != WM_NULL) {
  }
  struct Case {
    int x, y;
    uint32_t color;
  };
  // (39, 29) is the child's last pixel and (40, 10) the first column past it. (19, 9) is in the
  // corner just above the child, so it turns blue, while (10, 10) is in the corner too but stays
  // green under WS_CLIPCHILDREN. Zero marks pixels nobody drew.
  const Case cases[] = {
      {10, 10, 0x00FF00}, {39, 29, 0x00FF00}, {5, 5, 0x0000FF},   {19, 9, 0x0000FF},
      {40, 10, 0x000000}, {25, 25, 0x00FF00}, {50, 50, 0x000000},
  };
  for (const Case& c : cases) EXPECT_EQ(SurfacePixel(top_, c.x, c.y), c.color) << c.x << "," << c.y;
  DeleteObject(green);
}

// A window DC's clip region is the application's, in client coordinates: it
// narrows the visible part of the window and never widens it, and SaveDC and
// RestoreDC keep it as they keep any state.
TEST_F(PaintTest, ClipRegionOfAWindowDcIsInClientCoordinatesWithinTheWindow) {
  HDC dc = GetDC(child_);
  // Starts away from zero, so the zeros expected below must have been written by the call.
  POINT origin{7, 7};
  GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  HRGN region = CreateRectRgn(20, 5, 100, 100);  // reaches past the child's right and bottom
  SelectClipRgn(dc, region);
  const auto clip_box = [&] {
    RECT box{};
    GetClipBox(dc, &box);
    return std::vector<LONG>{box.left, box.top, box.right, box.bottom};
  };
  // The region (20, 5, 100, 100) cut to the client area (0, 0, 30, 20).
  EXPECT_EQ(clip_box(), (std::vector<LONG>{20, 5, 30, 20}));
  // SaveDC answers the number of the saved state, and the first one is 1.
  EXPECT_EQ(SaveDC(dc), 1);
  IntersectClipRect(dc, 0, 0, 25, 10);
  EXPECT_EQ(clip_box(), (std::vector<LONG>{20, 5, 25, 10}));
  // -1 names the state saved last, which brings back the clip from before IntersectClipRect.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(clip_box(), (std::vector<LONG>{20, 5, 30, 20}));
  // Only client (20, 5) to (30, 20) is filled, which is (30, 15) to (40, 30) on the surface.
  Fill(child_, dc, RGB(0, 255, 0));
  SelectClipRgn(dc, 0);
  EXPECT_EQ(clip_box(), (std::vector<LONG>{0, 0, 30, 20})) << "without a region the window's own clip remains";
  ReleaseDC(child_, dc);

  // BeginPaint's DC: the clip region narrows the update region in the same way.
  RECT update{0, 0, 12, 12};
  InvalidateRect(child_, &update, FALSE);
  recording_.On(WM_PAINT, [&](HWND window, WPARAM, LPARAM) {
    PAINTSTRUCT paint;
    HDC paint_dc = BeginPaint(window, &paint);
    HRGN left = CreateRectRgn(0, 0, 10, 100);
    SelectClipRgn(paint_dc, left);
    // SelectClipRgn works with a copy, so the region can be deleted while the DC still clips to
    // it.
    DeleteObject(left);
    Fill(window, paint_dc, RGB(0, 0, 255));
    EndPaint(window, &paint);
    return LRESULT{0};
  });
  while (Next() != WM_NULL) {
  }
  DeleteObject(region);
  struct Case {
    int x, y;  // on the top-level surface; the child's client area starts at 10, 10
    uint32_t color;
  };
  // The second fill is limited to the update region cut by the clip region, (0, 0, 10, 12), or
  // (10, 10) to (20, 22) on the surface. So (19, 21) is its last pixel, (20, 10) is in the update
  // region but clipped away, and (10, 22) is below both.
  const Case cases[] = {
      {30, 15, 0x00FF00}, {39, 29, 0x00FF00}, {29, 15, 0x000000}, {30, 14, 0x000000}, {40, 20, 0x000000},
      {35, 30, 0x000000}, {10, 10, 0x0000FF}, {19, 21, 0x0000FF}, {20, 10, 0x000000}, {10, 22, 0x000000},
  };
  for (const Case& c : cases) EXPECT_EQ(SurfacePixel(top_, c.x, c.y), c.color) << c.x << "," << c.y;
}

}  // namespace
