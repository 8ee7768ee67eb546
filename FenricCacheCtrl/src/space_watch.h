// The cache object's size rules: megabyte conversions of its byte counts, the
// free-disk check every 100 writes with its warning bands, and the nearly-full
// warning with the threshold that ContinueCaching raises.
#pragma once

#include <base/types.h>

#include <cstdint>
#include <optional>

namespace fenric_cache {

inline constexpr int64_t kMegabyte = 1048576;

// Whole megabytes, truncated.
LONG WholeMegabytes(int64_t bytes);
// Megabytes to the nearest whole one (half a megabyte rounds up).
LONG NearestMegabytes(int64_t bytes);
// Bytes of `megabytes`, computed in 64 bits; nothing for a negative count.
std::optional<int64_t> MegabytesToBytes(LONG megabytes);

class SpaceWatch {
 public:
  // The first write after a reset checks the free space.
  void Reset();

  // Counts a write; true when this one must check the free disk space.
  bool CountWrite();

  enum class FreeSpace {
    kBelowStock,      // refuse the write; the next write checks again
    kLastChance,      // less than 1 MB above the stock
    kBeforeOverflow,  // within 10 MB of the stock and 1 MB below the last warning
    kEnough,
  };
  // Classifies free space `free` against the stock disk size `stock`.
  FreeSpace CheckFreeSpace(int64_t free, int64_t stock);

  // After a write that left the disk size at 90 % of the cache size or more:
  // true when the warning is due (the threshold then drops to 0).
  bool NearlyFullWarning(int64_t disk, int64_t cache);
  // Keeps the warning quiet up to the next whole percent of the current filling.
  void ContinueCaching(int64_t disk, int64_t cache);

  double threshold() const { return threshold_; }

 private:
  static constexpr int kCheckInterval = 100;
  int write_counter_ = kCheckInterval;
  double threshold_ = 0;
  int64_t free_space_mark_ = 0;
};

}  // namespace fenric_cache
