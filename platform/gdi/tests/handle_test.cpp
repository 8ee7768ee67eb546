// Handles of drawing objects: 32-bit ids in one process-wide table that
// notices deleted handles and works across threads.
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace gdi_test;

TEST(Handles, DeletedHandleIsRefusedEverywhereAndNotReusedSoon) {
  std::set<HGDIOBJ> seen;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  ASSERT_NE(pen, 0u);
  ASSERT_TRUE(DeleteObject(pen));
  // Each call that takes a handle reports a dead one in its own way: type 0, size 0, FALSE, or no
  // previous object.
  EXPECT_EQ(GetObjectType(pen), 0u);
  LOGPEN log;
  EXPECT_EQ(GetObject(pen, sizeof(log), &log), 0);
  EXPECT_FALSE(DeleteObject(pen));
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(SelectObject(dc, pen), 0u);
  DeleteDC(dc);
  // The slot comes back with another generation: the old value stays dead.
  seen.insert(pen);
  // Each brush is deleted before the next is made, so its slot becomes free again every time. Pens
  // and brushes share one set because their handles come from the same table.
  for (int i = 0; i < 1000; ++i) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    EXPECT_TRUE(seen.insert(brush).second) << "handle reused: " << brush;
    DeleteObject(brush);
  }
  EXPECT_EQ(GetObjectType(pen), 0u);
}

TEST(Handles, NullAndMadeUpHandlesAreRefused) {
  EXPECT_EQ(GetObjectType(0), 0u);
  EXPECT_EQ(GetObjectType(0xFFFFFFFFu), 0u);
  EXPECT_FALSE(DeleteObject(0x12345678u));
  EXPECT_FALSE(DeleteDC(0));
}

TEST(Handles, KindsAreReported) {
  HDC dc = CreateCompatibleDC(0);
  const gdi::ScopedObject rgn(CreateRectRgn(0, 0, 1, 1));
  const Dib dib = MakeDib(4, 4, 24);
  const gdi::ScopedObject bitmap(dib.bitmap);
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), OBJ_BRUSH);
  // A DC created from handle 0 is a memory DC, so its type is not the one a screen DC would have.
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(rgn.get()), OBJ_REGION);
  EXPECT_EQ(GetObjectType(dib.bitmap), OBJ_BITMAP);
  // The refusal leaves the DC alive, so DeleteDC below is still needed to release it.
  EXPECT_FALSE(DeleteObject(dc)) << "a DC goes through DeleteDC";
  DeleteDC(dc);
}

TEST(Handles, StockObjectsSurviveDeleteObject) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but does nothing, so code may delete a brush without
  // knowing whether it is a stock one.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
  LOGBRUSH log{};
  ASSERT_EQ(GetObject(GetStockObject(BLACK_BRUSH), sizeof(log), &log), static_cast<int>(sizeof(LOGBRUSH)));
  EXPECT_EQ(log.lbStyle, BS_SOLID);
  EXPECT_EQ(log.lbColor, RGB(0, 0, 0));
  LOGPEN pen{};
  ASSERT_EQ(GetObject(GetStockObject(NULL_PEN), sizeof(pen), &pen), static_cast<int>(sizeof(LOGPEN)));
  EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_NULL));
}

TEST(Handles, PenAndBrushDescriptions) {
  const gdi::ScopedObject pen(CreatePen(PS_SOLID, 3, RGB(10, 20, 30)));
  LOGPEN log{};
  // Without a buffer the call returns the size needed.
  EXPECT_EQ(GetObject(pen.get(), 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
  // A buffer one byte too small gets 0, not a partial copy.
  EXPECT_EQ(GetObject(pen.get(), sizeof(log) - 1, &log), 0);
  ASSERT_EQ(GetObject(pen.get(), sizeof(log), &log), static_cast<int>(sizeof(LOGPEN)));
  EXPECT_EQ(log.lopnWidth.x, 3);
  EXPECT_EQ(log.lopnColor, RGB(10, 20, 30));
  const gdi::ScopedObject hatch(CreateHatchBrush(HS_CROSS, RGB(1, 1, 1)));
  LOGBRUSH brush{};
  ASSERT_EQ(GetObject(hatch.get(), sizeof(brush), &brush), static_cast<int>(sizeof(LOGBRUSH)));
  EXPECT_EQ(brush.lbStyle, BS_HATCHED);
  EXPECT_EQ(brush.lbHatch, static_cast<uint64_t>(HS_CROSS));
  EXPECT_EQ(CreateHatchBrush(99, 0), 0u);
  // PS_INSIDEFRAME is 6, so 7 is the first value refused.
  EXPECT_EQ(CreatePen(7, 1, 0), 0u) << "no styles past PS_INSIDEFRAME";
  EXPECT_EQ(CreatePen(-1, 1, 0), 0u);
}

TEST(Handles, BitmapMadeOnWorkerIsUsedOnAnotherThread) {
  HBITMAP made = 0;
  std::thread worker([&] {
    // A Dib does not delete its bitmap when it goes out of scope, so the handle passed out below
    // outlives the worker.
    Dib dib = MakeDib(8, 8, 24);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, dib.bitmap);
    RECT all{0, 0, 8, 8};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The bitmap is taken out of the DC before the DC goes, which leaves it free to be selected
    // elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    made = dib.bitmap;
  });
  // Joining first makes the worker's write to the plain variable visible here; no lock or atomic
  // is needed.
  worker.join();
  BITMAP bm{};
  ASSERT_EQ(GetObject(made, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 8);
  HDC dc = CreateCompatibleDC(0);
  EXPECT_NE(SelectObject(dc, made), 0u);
  // The bitmap is still selected, so the DC goes first and the bitmap after it.
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(made));
}

TEST(Handles, ManyThreadsMakeAndDeleteConcurrently) {
  // The threads only count failures, and the check is made once after all have joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads are
    // running.
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 2000; ++i) {
        // Red holds the thread number, so reading back another thread's brush shows as a wrong
        // colour.
        const COLORREF color = RGB(t, i & 255, 0);
        HBRUSH brush = CreateSolidBrush(color);
        LOGBRUSH log{};
        if (GetObject(brush, sizeof(log), &log) != static_cast<int>(sizeof(log)) || log.lbColor != color) ++failures;
        // Other threads may take the freed slot at once, so the old handle must stay dead even
        // when its slot is in use again.
        if (!DeleteObject(brush) || GetObjectType(brush) != 0) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}
