// The order in which the units of a view are asked for after the view moved
// far or changed: units without a picture first, then those nearest the
// centre lines of the view, then the most visible ones.
#pragma once

#include "unit_grid.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace fenric_map {

// No more units than this enter the queue at one time.
inline constexpr size_t kMaxQueuedUnits = 256;

// The first 256 units of the grid, in grid order (rows south to north, each
// row west to east), sorted by
//   1. cache rank: 0 for a unit `has_picture` says no to, 1 otherwise;
//   2. offset key: |ex * ey|, the product of the horizontal and vertical
//      pixel distances of the unit's centre from the view's centre, so every
//      unit on the centre row or column has key 0;
//   3. visible area: the pixels of the unit inside the view, largest first.
// Ties keep grid order. `has_picture` is asked once per unit, in grid order.
std::vector<UnitAddress> RequestOrder(const UnitGrid& grid, const std::function<bool(const UnitAddress&)>& has_picture);

}  // namespace fenric_map
