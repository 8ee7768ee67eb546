// Scoped owners of drawing handles: what they put back and delete, and in
// which order, when they go.
#include <gdi/scoped.h>

#include "support.h"

#include <gtest/gtest.h>

using namespace gdi_test;

// Owners are opened in nested scopes, and the DC or the raw handles are examined once a scope has
// closed. The tests rest on C++ destroying locals in reverse order, so a selection must be
// declared after both its DC and its object.
TEST(Scoped, SelectionPutsBackWhatItReplaced) {
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_PEN);
  gdi::ScopedObject red(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  {
    gdi::ScopedSelection selected(dc.get(), red.get());
    ASSERT_TRUE(selected);
    // Declared before nested, so red is back in the DC by the time blue is deleted.
    gdi::ScopedObject blue(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    {
      gdi::ScopedSelection nested(dc.get(), blue.get());
      EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), blue.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), red.get());
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), original);
}

TEST(Scoped, BitmapDCAndSelectionGoInTheOrderThatFreesAll) {
  // Plain copies outlive the owners, so the dead handles can still be queried.
  HBITMAP bitmap;
  HDC dc;
  {
    gdi::ScopedObject owned_bitmap(MakeDib(4, 4, 24).bitmap);
    gdi::ScopedDC owned_dc(CreateCompatibleDC(0));
    gdi::ScopedSelection selected(owned_dc.get(), owned_bitmap.get());
    ASSERT_TRUE(selected);
    bitmap = owned_bitmap.get();
    dc = owned_dc.get();
  }
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(GetObjectType(bitmap), 0u) << "a bitmap still selected would have survived its DeleteObject";
}

TEST(Scoped, RefusedSelectionPutsNothingBack) {
  Canvas canvas(4, 4, 24);
  gdi::ScopedDC other(CreateCompatibleDC(0));
  const HGDIOBJ original = GetCurrentObject(other.get(), OBJ_BITMAP);
  {
    // With nothing replaced there is nothing to restore, so its destructor must leave both DCs as
    // they were.
    gdi::ScopedSelection selected(other.get(), canvas.dib.bitmap);
    EXPECT_FALSE(selected) << "the bitmap is selected into the canvas";
  }
  EXPECT_EQ(GetCurrentObject(other.get(), OBJ_BITMAP), original);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BITMAP), canvas.dib.bitmap);
}
