/*
 * Turns disk, cache and stock sizes into decisions on when to check free space and when to warn,
 * with a write counter, a threshold and a free-space mark kept between calls until Reset.
 */
#include "space_watch.h"

#include <cmath>

namespace fenric_cache {
namespace {

constexpr double kNearlyFullPercent = 90.0;
constexpr int64_t kLastChanceMargin = kMegabyte;
constexpr int64_t kOverflowMargin = 10 * kMegabyte;

double Percent(int64_t disk, int64_t cache) { return static_cast<double>(disk) / static_cast<double>(cache) * 100.0; }

}  // namespace

LONG WholeMegabytes(int64_t bytes) { return static_cast<LONG>(bytes / kMegabyte); }

LONG NearestMegabytes(int64_t bytes) { return static_cast<LONG>((bytes + kMegabyte / 2) / kMegabyte); }

std::optional<int64_t> MegabytesToBytes(LONG megabytes) {
  if (megabytes < 0) return std::nullopt;
  return int64_t{megabytes} * kMegabyte;
}

void SpaceWatch::Reset() {
  write_counter_ = kCheckInterval;
  threshold_ = 0;
  free_space_mark_ = 0;
}

bool SpaceWatch::CountWrite() {
  if (++write_counter_ < kCheckInterval) return false;
  write_counter_ = 0;
  return true;
}

SpaceWatch::FreeSpace SpaceWatch::CheckFreeSpace(int64_t free, int64_t stock) {
  if (free < stock) {
    // A full counter makes the next CountWrite return true instead of waiting for 100 more writes.
    write_counter_ = kCheckInterval;
    return FreeSpace::kBelowStock;
  }
  if (free < stock + kLastChanceMargin) return FreeSpace::kLastChance;
  // With a 20 MB stock, 29 MB free warns and sets the mark to 28 MB; another such warning needs
  // less than that.
  if (free <= stock + kOverflowMargin && (free_space_mark_ == 0 || free < free_space_mark_)) {
    free_space_mark_ = free - kLastChanceMargin;
    return FreeSpace::kBeforeOverflow;
  }
  return FreeSpace::kEnough;
}

bool SpaceWatch::NearlyFullWarning(int64_t disk, int64_t cache) {
  if (cache <= 0) return false;
  if (Percent(disk, cache) < kNearlyFullPercent || Percent(disk, cache) <= threshold_) return false;
  threshold_ = 0;
  return true;
}

void SpaceWatch::ContinueCaching(int64_t disk, int64_t cache) {
  if (cache <= 0) return;
  const double percent = Percent(disk, cache);
  // At 92.4 % the threshold becomes 93, so the warning stays quiet until the filling exceeds 93 %.
  if (percent >= kNearlyFullPercent) threshold_ = std::floor(percent) + 1.0;
}

}  // namespace fenric_cache
