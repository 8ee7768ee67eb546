// The main map's answers to the disk cache's events: warnings when the disk
// or the cache fills up, the offer to delete rarely used map data, and that
// deletion itself, run on a thread of its own while a progress dialog with a
// Cancel button is shown and the main thread keeps serving messages and
// incoming calls.
//
// Every method runs on the main thread, except OnProgress, which the cache
// fires from whatever thread runs its deletion (marshalled onto the main
// thread when the cache lives in another process).
#pragma once

#include <cache_space/cache_space_host.h>

#include <com/git.h>
#include <com/ptr.h>

#include <atomic>
#include <memory>
#include <optional>

namespace cache_space {

class CacheProgressDialog;

// The cache's events answered by the main map.
inline constexpr LONG kCacheParameterError = 1;
inline constexpr LONG kCacheNoRoom = 6;
// How much a deletion removes, in MB: Reduce is asked for the data size less
// this (never below 0).
inline constexpr LONG kDeletionMegabytes = 20;
// Above this share of its set size (in percent) the cache itself, not the
// disk, is what fills up.
inline constexpr LONG kCacheNearlyFullPercent = 90;

class CacheSpace {
 public:
  explicit CacheSpace(CacheSpaceHost* host);
  ~CacheSpace();
  CacheSpace(const CacheSpace&) = delete;
  CacheSpace& operator=(const CacheSpace&) = delete;

  // Registers the cache in the process-wide interface table, from which the
  // deletion thread takes it; a failure is shown in an error box.
  void RegisterCache(ICacheAccessCtrl* cache);
  // At teardown: revokes the registration and lets the progress dialog go.
  void Shutdown();

  // ICacheAccessCtrlEvents, as the component forwards them.
  HRESULT OnBeforeOverflow();
  HRESULT OnError(LONG status);
  HRESULT OnLastChance();
  HRESULT OnProgress(VARIANT_BOOL* keep_going);

  bool deleting() const { return deleting_; }
  bool disk_full() const { return disk_full_; }

 private:
  // Shows a message through the message box component; its answer (0 when
  // no box could be shown). Nothing, and no box, while a box of ours is up:
  // the cache goes on warning while one is shown (on every write until the
  // warning is answered), and one box says it.
  std::optional<LONG> Ask(const char16_t* text, LONG flags);
  // Deletes about kDeletionMegabytes of the least recently used data; returns
  // when the deletion thread has ended.
  void RunDeletion();
  static DWORD DeletionThread(void* self);
  // The registered cache for the calling thread; null (after an error box)
  // when the table does not give it.
  com::ComPtr<ICacheAccessCtrl> RegisteredCache() const;

  CacheSpaceHost* host_;
  com::ComPtr<IGlobalInterfaceTable> table_;
  DWORD cookie_ = 0;
  com::ComPtr<CacheProgressDialog> dialog_;
  bool disk_full_ = false;
  bool deleting_ = false;
  bool asking_ = false;
  std::atomic<bool> cancelled_{false};
};

}  // namespace cache_space
