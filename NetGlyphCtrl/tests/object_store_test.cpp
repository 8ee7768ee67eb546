// The object stores: handle numbering and reuse, the drawing order with its
// order codes, the labels' order beside the objects', and what deleting an
// icon does to the icon it was given.
#include "object_store.h"

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <zn_testing/gdi_handles.h>

#include <gtest/gtest.h>

namespace net_glyph {
namespace {

OverlayLabelRecord Label(const char16_t* text) {
  OverlayLabelRecord label;
  label.flags = FlagsFor(1);
  label.text = text;
  return label;
}

OverlayHandle AddShape(ShapeStore& store, int code = kTail, OverlayHandle target = kNoTarget,
                       const char16_t* label = u"") {
  OverlayShapeRecord shape;
  shape.flags = FlagsFor(1);
  shape.points = {{1, 2}};
  return store.Add(shape, Label(label), code, target);
}

// The handles from the bottom of the order to the top.
template <class Record>
std::vector<OverlayHandle> Order(OverlayList<Record>& list) {
  std::vector<OverlayHandle> order;
  list.ForEachUp([&](OverlayHandle h, Record&) { order.push_back(h); });
  return order;
}

constexpr OverlayHandle S(int index) { return 0x01000000 | index; }
constexpr OverlayHandle L(int index) { return 0x01000000 | index; }  // shape labels share the top byte

TEST(OverlayStore, HandlesCountUpAndReuseTheOldestFreedFirst) {
  ShapeStore store;
  EXPECT_EQ(AddShape(store), S(0));
  EXPECT_EQ(AddShape(store), S(1));
  EXPECT_EQ(AddShape(store), S(2));
  EXPECT_EQ(Order(store.objects()), (std::vector<OverlayHandle>{S(0), S(1), S(2)}));
  EXPECT_TRUE(store.Delete(S(1)));
  EXPECT_FALSE(store.Delete(S(1)));
  EXPECT_TRUE(store.Delete(S(0)));
  EXPECT_EQ(AddShape(store), S(1));
  EXPECT_EQ(AddShape(store), S(0));
  EXPECT_EQ(AddShape(store), S(3));
  store.Clear();
  EXPECT_EQ(AddShape(store), S(0));

  IconStore icons;
  EXPECT_EQ(icons.Add(OverlayIconRecord{}, Label(u""), kTail, kNoTarget), 0x02000000);
}

TEST(OverlayStore, AFullStoreRefusesTheAddAndKeepsNothing) {
  OverlayList<int> list(kShapeTag, 2);
  EXPECT_EQ(list.Insert(1, kTail, kNoTarget), S(0));
  EXPECT_EQ(list.Insert(2, kTail, kNoTarget), S(1));
  EXPECT_EQ(list.Insert(3, kTail, kNoTarget), 0);
  EXPECT_EQ(list.size(), 2u);
}

TEST(OverlayStore, OrderCodesPlaceObjects) {
  // Starting from the order 0, 1, 2 (bottom to top).
  struct Case {
    int code;
    OverlayHandle target;
    std::vector<OverlayHandle> order;
  } cases[] = {
      {kBelow, S(1), {S(0), S(3), S(1), S(2)}},     {kAbove, S(1), {S(0), S(1), S(3), S(2)}},
      {kAbove, S(2), {S(0), S(1), S(2), S(3)}},  // above the top: the new top
      {kBelow, S(0), {S(3), S(0), S(1), S(2)}},  // below the bottom: the new bottom
      {kHead, kNoTarget, {S(3), S(0), S(1), S(2)}}, {kTail, kNoTarget, {S(0), S(1), S(2), S(3)}},
  };
  for (const Case& c : cases) {
    ShapeStore store;
    for (int i = 0; i < 3; ++i) AddShape(store);
    EXPECT_EQ(AddShape(store, c.code, c.target), S(3));
    EXPECT_EQ(Order(store.objects()), c.order) << c.code << " " << c.target;
  }
  ShapeStore store;
  AddShape(store);
  EXPECT_EQ(AddShape(store, kAbove, S(7)), -1);  // a target not in the store
  EXPECT_EQ(store.objects().size(), 1u);
}

TEST(OverlayStore, MovingKeepsLabelsInTheObjectsOrder) {
  ShapeStore store;
  AddShape(store, kTail, kNoTarget, u"a");  // S0, L0
  AddShape(store, kTail, kNoTarget, u"b");  // S1, L1
  AddShape(store, kTail, kNoTarget, u"c");  // S2, L2
  EXPECT_TRUE(store.Move(S(2), kBelow, S(0)));
  EXPECT_EQ(Order(store.objects()), (std::vector<OverlayHandle>{S(2), S(0), S(1)}));
  EXPECT_EQ(Order(store.labels()), (std::vector<OverlayHandle>{L(2), L(0), L(1)}));
  EXPECT_TRUE(store.Move(S(0), kAbove, S(0)));  // relative to itself: nothing changes
  EXPECT_EQ(Order(store.objects()), (std::vector<OverlayHandle>{S(2), S(0), S(1)}));
  EXPECT_FALSE(store.Move(S(9), kTail, kNoTarget));
  EXPECT_FALSE(store.Move(S(0), kAbove, S(9)));
}

TEST(OverlayStore, ANewLabelGoesBesideTheLabelOfTheNearestLabelledObject) {
  ShapeStore store;
  AddShape(store, kTail, kNoTarget, u"a");  // S0 with L0
  AddShape(store, kTail, kNoTarget, u"");   // S1 without label
  AddShape(store, kTail, kNoTarget, u"c");  // S2 with L1
  // Above S1: the walk goes down to S0, so the label goes above L0.
  EXPECT_EQ(AddShape(store, kAbove, S(1), u"d"), S(3));
  EXPECT_EQ(Order(store.labels()), (std::vector<OverlayHandle>{L(0), L(2), L(1)}));
  // Below S1: the walk goes up to S3, so the label goes below S3's.
  EXPECT_EQ(AddShape(store, kBelow, S(1), u"e"), S(4));
  EXPECT_EQ(Order(store.labels()), (std::vector<OverlayHandle>{L(0), L(3), L(2), L(1)}));
  EXPECT_EQ(store.LabelOf(S(4))->owner, S(4));
  EXPECT_EQ(store.LabelOf(S(1)), nullptr);
}

TEST(OverlayStore, ShowingSetsTheObjectAndItsLabel) {
  ShapeStore store;
  AddShape(store, kTail, kNoTarget, u"a");
  AddShape(store, kTail, kNoTarget, u"b");
  EXPECT_TRUE(store.Show(S(0), false));
  EXPECT_FALSE(store.Find(S(0))->flags & kVisibleFlag);
  EXPECT_FALSE(store.LabelOf(S(0))->flags & kVisibleFlag);
  EXPECT_TRUE(store.Find(S(1))->flags & kVisibleFlag);
  store.ShowAll(false);
  EXPECT_FALSE(store.LabelOf(S(1))->flags & kVisibleFlag);
  store.ShowAll(true);
  EXPECT_TRUE(store.LabelOf(S(0))->flags & kVisibleFlag);
  EXPECT_FALSE(store.Show(S(5), true));
}

HICON MakeIcon() {
  gdi::ScopedObject mask(CreateBitmap(16, 16, 1, 1, nullptr));
  gdi::ScopedObject color(zn_testing::MakeRgbSection(16, 16));
  ICONINFO info{TRUE, 8, 8, static_cast<HBITMAP>(mask.get()), static_cast<HBITMAP>(color.get())};
  return CreateIconIndirect(&info);
}

TEST(OverlayStore, IconsFlaggedForItAreDestroyedOnceWithTheirObject) {
  HICON deleted = MakeIcon(), cleared = MakeIcon(), destructed = MakeIcon(), kept = MakeIcon();
  {
    IconStore store;
    auto add = [&](HICON icon, bool destroy) {
      OverlayIconRecord record;
      record.icon = icon;
      record.flags = FlagsFor(1) | (destroy ? kDestroyIconFlag : 0);
      return store.Add(record, Label(u"x"), kTail, kNoTarget);
    };
    const OverlayHandle first = add(deleted, true);
    add(cleared, true);
    add(kept, false);
    EXPECT_TRUE(store.Delete(first));
    EXPECT_FALSE(zn_testing::IconAlive(deleted));
    store.Clear();
    EXPECT_FALSE(zn_testing::IconAlive(cleared));
    add(destructed, true);
    add(deleted, true);  // already destroyed: a stale handle is ignored
  }
  EXPECT_FALSE(zn_testing::IconAlive(destructed));
  EXPECT_TRUE(zn_testing::IconAlive(kept));
  DestroyIcon(kept);
}

}  // namespace
}  // namespace net_glyph
