/*
 * Collects one record per unit, sorts the records by their keys and returns the bare addresses.
 * The picture test runs while collecting, so its answers stay fixed during the sort.
 */
#include "request_order.h"

#include <algorithm>
#include <cstdlib>

namespace fenric_map {

namespace {

struct Record {
  int rank;
  int64_t offset_key;
  int64_t visible_area;
  UnitAddress unit;
};

}  // namespace

std::vector<UnitAddress> RequestOrder(const UnitGrid& grid,
                                      const std::function<bool(const UnitAddress&)>& has_picture) {
  const Rect64& view = grid.view_rect();
  const int64_t centre_x = view.left + view.Width() / 2;
  const int64_t centre_y = view.top + view.Height() / 2;

  std::vector<Record> records;
  // The cap applies before sorting: in a grid of 20 columns by 15 rows, only rows 0 to 11 and 16
  // units of row 12 are ranked.
  for (int64_t row = 0; row < grid.rows() && records.size() < kMaxQueuedUnits; ++row) {
    for (int64_t column = 0; column < grid.columns() && records.size() < kMaxQueuedUnits; ++column) {
      const Rect64 rect = grid.RectAt(column, row);
      const Rect64 visible = Intersect(rect, view);
      const int64_t ex = rect.left + kUnitWidth / 2 - centre_x;
      const int64_t ey = rect.top + kUnitHeight / 2 - centre_y;
      const UnitAddress unit = grid.UnitAt(column, row);
      // With a 640 x 480 view at the origin, the unit at left 320, top 0 has ex 160 and ey -120,
      // giving key 19200.
      records.push_back({has_picture(unit) ? 1 : 0, std::abs(ex * ey), visible.Width() * visible.Height(), unit});
    }
  }
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.offset_key != b.offset_key) return a.offset_key < b.offset_key;
    return a.visible_area > b.visible_area;
  });

  std::vector<UnitAddress> order;
  order.reserve(records.size());
  for (const Record& record : records) order.push_back(record.unit);
  return order;
}

}  // namespace fenric_map
