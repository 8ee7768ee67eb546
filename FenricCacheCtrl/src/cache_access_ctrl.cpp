/*
 * Gives COM callers a disk cache of header and body pairs found by URL, leaving the files to a
 * single CacheStore. The operations do their work through Run, which holds one lock during the
 * work and fires the events collected on the way after letting it go. Until a folder has been
 * opened, reading, writing and clearing fail and the sizes read as 0. Optimising and reducing can
 * take long, so they ask the event sinks now and then whether to go on, and let go of the lock
 * while they ask. Other callers may change the cache at those points, and a counter of folder
 * changes tells the operation when it must stop.
 */
#include "cache_access_ctrl.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/guarded.h>
#include <com/taskmem.h>
#include <http_date.h>
#include <kernel/codepage.h>
#include <memblock/blocks.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <span>

namespace fenric_cache {
namespace {

// OnError codes.
constexpr LONG kErrorDateRange = 1;
// Sinks receive these numbers as they stand, so changing one changes what a client sees.
constexpr LONG kErrorNoEntry = 3;
constexpr LONG kErrorBlockBytes = 4;
constexpr LONG kErrorNoRoom = 6;
constexpr LONG kErrorCacheSize = 7;
constexpr LONG kErrorOpenFailed = 9;
constexpr LONG kErrorStockSize = 10;

// The entry date each Clear condition compares, indexed by tagCLEARTYPE.
constexpr DATE cache::EntryDates::*kClearDates[] = {&cache::EntryDates::expire, &cache::EntryDates::check,
                                                    &cache::EntryDates::access, &cache::EntryDates::modified};

constexpr DATE kReduceWindow = 0.25;  // days: entries accessed within 6 hours of the oldest go together
// Later than any real date, so it serves as the start value of a minimum and stays in place when
// no entry was seen.
constexpr DATE kNoDate = std::numeric_limits<DATE>::infinity();

// The dates are filled in by position and share one type, so a changed order in either struct
// would still compile and mix them up. InfoOf depends on the same order.
cache::EntryDates DatesOf(const CacheEntryInfo& info) {
  return {info.ExpireDate, info.CheckDate, info.AccessDate, info.ModifiedDate};
}

CacheEntryInfo InfoOf(const cache::EntryDates& dates) {
  return {dates.expire, dates.check, dates.access, dates.modified};
}

// Leaves a critical section entered once for the life of the object.
class LockReleased {
 public:
  // A critical section counts its entries. A thread that had entered twice would still own it
  // after this one leave, and the sinks would run with the lock held.
  explicit LockReleased(CRITICAL_SECTION& section) : section_(section) { LeaveCriticalSection(&section_); }
  ~LockReleased() { EnterCriticalSection(&section_); }
  LockReleased(const LockReleased&) = delete;
  LockReleased& operator=(const LockReleased&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

// Only for a write that failed: any status but kOpenFailed, even kOk, comes out as kErrorNoRoom.
LONG ErrorOf(cache::CacheStore::WriteStatus status) {
  return status == cache::CacheStore::WriteStatus::kOpenFailed ? kErrorOpenFailed : kErrorNoRoom;
}

}  // namespace

// free_space_ copies the function before store_ takes the original by move. Members are
// initialised in the order of their declaration in the class, so free_space_ has to stay declared
// first.
CacheAccessCtrl::CacheAccessCtrl(cache::FreeSpaceFunction free_space)
    : free_space_(free_space), store_(std::move(free_space)) {
  InitializeCriticalSection(&lock_);
  AddConnectionPoint(&events_);
}

CacheAccessCtrl::~CacheAccessCtrl() {
  store_.Close();
  DeleteCriticalSection(&lock_);
}

// Remembers the key of the last URL, so repeated calls for one entry work it out once; a URL that
// yields no key is remembered as well. The lock must be held, and the reference is good only until
// the next call, which may overwrite key_.
const std::optional<cache::CacheKey>& CacheAccessCtrl::KeyOf(BSTR url) {
  const std::u16string_view text = automation::BstrView(url);
  if (!key_known_ || text != key_url_) {
    // Cleared until both the key and its URL are stored. If an exception came between the two
    // steps, the new key would otherwise be taken for that of the old URL.
    key_known_ = false;
    key_ = cache::CacheKeyCoder::FromUrl(text);
    key_url_.assign(text);
    key_known_ = true;
  }
  return key_;
}

template <class Body>
HRESULT CacheAccessCtrl::Run(Body&& body) {
  // Belongs to this call alone, so the events of two threads cannot mix.
  Pending pending;
  HRESULT hr;
  {
    kernel::CriticalSectionLock lock(lock_);
    hr = com::Guarded([&] { return body(pending); });
  }
  // Outside the scope of the lock, so a sink may call back into the cache. It runs after failures
  // too, since an error event usually goes with a failed result.
  FirePending(pending);
  return hr;
}

// One call reports either an error or warnings, because WriteLocked sets the warnings only on
// success. Both warnings can come from one write: the free space gives the first and the fill
// level the second.
void CacheAccessCtrl::FirePending(const Pending& pending) {
  if (pending.error) events_.Fire([&](ICacheAccessCtrlEvents* sink) { sink->OnError(*pending.error); });
  if (pending.last_chance) events_.Fire([](ICacheAccessCtrlEvents* sink) { sink->OnLastChance(); });
  if (pending.before_overflow) events_.Fire([](ICacheAccessCtrlEvents* sink) { sink->OnBeforeOverflow(); });
}

// The sinks answer with the lock released, so a sink that is slow to answer
// (or never does) keeps no other caller out of the cache, and a sink may
// call the cache itself. The operation that asks trusts nothing it found
// before; a folder changed meanwhile stops it.
bool CacheAccessCtrl::AskProgress() {
  // Taken before the lock is let go. If it was 3 and a sink sets the folder, it becomes 4 and the
  // operation stops, whatever the sinks answered and even if the folder is the same.
  const uint64_t folder_changes = folder_changes_;
  bool go_on = true;
  {
    LockReleased unlocked(lock_);
    events_.Fire([&](ICacheAccessCtrlEvents* sink) {
      // One refusal is final: the remaining sinks are not asked, so none can overrule it.
      if (!go_on) return;
      // A sink that leaves the answer untouched agrees to go on.
      VARIANT_BOOL answer = VARIANT_TRUE;
      sink->OnProgress(&answer);
      go_on = answer != VARIANT_FALSE;
    });
  }
  // The lock is held again here, so the counter can be read.
  return go_on && folder_changes == folder_changes_;
}

// ---- Entries -------------------------------------------------------------------------

HRESULT CacheAccessCtrl::Write(BSTR bstrURL, IMemoryBlockObject* lpHeader, IMemoryBlockObject* lpBody) {
  return Run([&](Pending& pending) { return WriteLocked(bstrURL, lpHeader, lpBody, pending); });
}

// Needs the lock. The checks run from the disk to the blocks to the URL, and the store is touched
// only when all have passed.
HRESULT CacheAccessCtrl::WriteLocked(BSTR url, IMemoryBlockObject* header, IMemoryBlockObject* body, Pending& pending) {
  if (!enabled()) return E_FAIL;
  if (!header || !body) return E_POINTER;
  // Held back in locals until the write has succeeded, so a failed write reports its error alone.
  bool last_chance = false;
  bool before_overflow = false;
  // The free space is measured only for the writes that CountWrite picks; the rest go straight on.
  if (watch_.CountWrite()) {
    switch (watch_.CheckFreeSpace(free_space_(store_.folder()), store_.sizes().stock)) {
      case SpaceWatch::FreeSpace::kBelowStock:
        // Refused for the disk's sake; the event is the only signal.
        pending.error = kErrorNoRoom;
        return S_OK;
      case SpaceWatch::FreeSpace::kLastChance: last_chance = true; break;
      case SpaceWatch::FreeSpace::kBeforeOverflow: before_overflow = true; break;
      case SpaceWatch::FreeSpace::kEnough: break;
    }
  }
  // The store writes the bytes from where the blocks hand them out.
  const memblock::BlockBytes header_bytes(header);
  // Both objects must live until store_.Write returns, as it is given pointers into them and not
  // copies.
  const memblock::BlockBytes body_bytes(body);
  if (!header_bytes.ok() || !body_bytes.ok()) {
    pending.error = kErrorBlockBytes;
    return E_FAIL;
  }
  const auto& key = KeyOf(url);
  if (!key) return E_FAIL;
  const auto result =
      store_.Write(*key, {header_bytes.data(), header_bytes.size()}, {body_bytes.data(), body_bytes.size()});
  if (result.status != cache::CacheStore::WriteStatus::kOk) {
    pending.error = ErrorOf(result.status);
    return E_FAIL;
  }
  // The sizes are read after the write, so the new entry counts towards the warning.
  if (watch_.NearlyFullWarning(store_.sizes().disk, store_.sizes().cache)) before_overflow = true;
  pending.last_chance = last_chance;
  pending.before_overflow = before_overflow;
  return S_OK;
}

HRESULT CacheAccessCtrl::Read(BSTR bstrURL, IMemoryBlockObject** lpHeader, IMemoryBlockObject** lpBody) {
  if (!lpHeader || !lpBody) return E_POINTER;
  *lpHeader = nullptr;
  *lpBody = nullptr;
  return Run([&](Pending&) -> HRESULT {
    if (!enabled()) return E_FAIL;
    const auto& key = KeyOf(bstrURL);
    // The blocks handed out are made first and the entry read into them.
    com::ComPtr<IMemoryBlockObject> header, body;
    // The store calls this with the two sizes and fills the memory it gets back. If the second
    // block cannot be made, the ComPtr releases the first, and the caller's pointers stay null
    // because they are set only after a full read.
    const auto into_blocks = [&](uint32_t header_size,
                                 uint32_t body_size) -> std::optional<cache::CacheStore::EntryStorage> {
      BYTE* header_bytes = nullptr;
      BYTE* body_bytes = nullptr;
      if (FAILED(blocks_.Make(header_size, &header, &header_bytes)) ||
          FAILED(blocks_.Make(body_size, &body, &body_bytes)))
        return std::nullopt;
      return cache::CacheStore::EntryStorage{header_bytes, body_bytes};
    };
    if (!key || !store_.Read(*key, into_blocks)) return E_FAIL;
    *lpHeader = header.Detach();
    *lpBody = body.Detach();
    return S_OK;
  });
}

HRESULT CacheAccessCtrl::Delete(BSTR bstrURL) {
  return Run([&](Pending& pending) -> HRESULT {
    if (!enabled()) return E_FAIL;
    const auto& key = KeyOf(bstrURL);
    if (key && store_.Delete(*key)) return S_OK;
    // A URL that yields no key and an entry that is not there look the same to the caller.
    pending.error = kErrorNoEntry;
    return E_FAIL;
  });
}

HRESULT CacheAccessCtrl::GetInfo(BSTR bstrURL, CacheEntryInfo* lpInfo) {
  if (!lpInfo) return E_POINTER;
  return Run([&](Pending&) -> HRESULT {
    if (!enabled()) return E_FAIL;
    const auto& key = KeyOf(bstrURL);
    const auto dates = key ? store_.GetInfo(*key) : std::nullopt;
    // On failure lpInfo is left as it was, and no event is fired.
    if (!dates) return E_FAIL;
    *lpInfo = InfoOf(*dates);
    return S_OK;
  });
}

HRESULT CacheAccessCtrl::PutInfo(BSTR bstrURL, CacheEntryInfo* lpInfo) {
  if (!lpInfo) return E_POINTER;
  return Run([&](Pending&) -> HRESULT {
    if (!enabled()) return E_FAIL;
    const auto& key = KeyOf(bstrURL);
    // All four dates are replaced together, so a caller that wants to change one must fill in the
    // others, for instance from GetInfo.
    return key && store_.PutInfo(*key, DatesOf(*lpInfo)) ? S_OK : E_FAIL;
  });
}

// ---- Clearing and compaction ------------------------------------------------------------

HRESULT CacheAccessCtrl::Clear(tagCLEARTYPE Condition, DATE dtFrom, DATE dtTo) {
  return Run([&](Pending& pending) -> HRESULT {
    if (!enabled()) return E_FAIL;
    // Must come before the lookup in kClearDates, which does no bounds check of its own.
    if (Condition < ExpireDate || Condition > ModifiedDate) return E_INVALIDARG;
    if (dtFrom > dtTo) {
      pending.error = kErrorDateRange;
      return E_FAIL;
    }
    const auto date = kClearDates[Condition];
    store_.Walk(
        [&](const cache::EntryDates& dates) {
          const DATE d = dates.*date;
          // Both ends belong to the range: with 10 to 12, entries dated 10.0 and 12.0 go and one
          // dated 12.5 stays. Equal ends select that exact date.
          return dtFrom <= d && d <= dtTo ? cache::CacheStore::Visit::kDelete : cache::CacheStore::Visit::kKeep;
        },
        [] { return true; });
    return S_OK;
  });
}

HRESULT CacheAccessCtrl::ClearAll() {
  return Run([&](Pending&) -> HRESULT {
    if (!enabled()) return E_FAIL;
    return store_.ClearAll() ? S_OK : E_FAIL;
  });
}

HRESULT CacheAccessCtrl::ContinueCaching() {
  return Run([&](Pending&) -> HRESULT {
    if (!enabled()) return E_FAIL;
    watch_.ContinueCaching(store_.sizes().disk, store_.sizes().cache);
    return S_OK;
  });
}

bool CacheAccessCtrl::RunOptimize() {
  // Asks once before any work, so a refusal at the start leaves the store untouched.
  return AskProgress() && store_.Optimize([this] { return AskProgress(); });
}

HRESULT CacheAccessCtrl::Optimize() {
  return Run([&](Pending&) -> HRESULT {
    if (!enabled()) return E_FAIL;
    // Being stopped by a sink is no failure, so the result is not looked at.
    RunOptimize();
    return S_OK;
  });
}

bool CacheAccessCtrl::FindOldestAccess(DATE* oldest) {
  *oldest = kNoDate;
  // False when the walk was stopped; the date found by then covers only part of the entries and
  // must not be used. With no entries it remains kNoDate.
  return store_.Walk(
      [&](const cache::EntryDates& dates) {
        *oldest = std::min(*oldest, dates.access);
        return cache::CacheStore::Visit::kKeep;
      },
      [this] { return AskProgress(); });
}

// Each window's deleting walk also finds the oldest access among the entries
// it keeps, which is what a fresh walk would find next (unless another caller
// changed access dates while the sinks were asked). So one walk per window
// gives the same removals as a finding walk and a deleting walk.
bool CacheAccessCtrl::ReduceTo(int64_t limit) {
  // False means that a sink or a folder change stopped the work. True means it ran to its end,
  // which includes giving up above the limit when nothing more can be removed.
  if (!AskProgress()) return false;
  if (store_.sizes().used <= limit) return true;
  DATE oldest;
  if (!FindOldestAccess(&oldest)) return false;
  while (store_.sizes().used > limit) {
    // Also ends the loop when no entry is left, because kNoDate is not before now.
    if (!(oldest < GetGmtNowDate())) break;  // nothing older than now
    if (!AskProgress()) return false;
    // With accesses at 100.0, 100.2 and 100.5 the window ends at 100.25, so the first two go and
    // 100.5 starts the next one. A window is emptied whole, even if fewer removals would have met
    // the limit.
    const DATE last = oldest + kReduceWindow;
    DATE next = kNoDate;
    const int64_t used_before = store_.sizes().used;
    const bool walked = store_.Walk(
        [&](const cache::EntryDates& dates) {
          if (oldest <= dates.access && dates.access <= last) return cache::CacheStore::Visit::kDelete;
          next = std::min(next, dates.access);
          return cache::CacheStore::Visit::kKeep;
        },
        [this] { return AskProgress(); });
    if (!walked || !AskProgress()) return false;
    // An entry that could not be removed (a damaged pair) would be found
    // again and again; a window emptied by another caller is passed over.
    if (store_.sizes().used >= used_before && !(next > last)) break;
    // Gathered only from entries that were kept, so it normally lies past the window and each pass
    // moves forward.
    oldest = next;
  }
  return true;
}

HRESULT CacheAccessCtrl::Reduce(LONG lDataSize, VARIANT_BOOL bOptimize, LONG* pVal) {
  if (!pVal) return E_POINTER;
  return Run([&](Pending&) -> HRESULT {
    const auto limit = MegabytesToBytes(lDataSize);
    if (!enabled() || !limit) return E_FAIL;
    // Only VARIANT_TRUE itself asks for optimising, and a stopped reduction skips it. The size
    // reached is reported in either case.
    if (ReduceTo(*limit) && bOptimize == VARIANT_TRUE) RunOptimize();
    *pVal = NearestMegabytes(store_.sizes().used);
    return S_OK;
  });
}

// ---- Folder and sizes ---------------------------------------------------------------------

HRESULT CacheAccessCtrl::get_CacheFolder(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return Run([&](Pending&) -> HRESULT {
    *pVal = SysAllocStringLen(folder_.data(), static_cast<UINT>(folder_.size()));
    // An empty folder gives an empty string and not null, so null can only mean that the
    // allocation failed.
    return *pVal ? S_OK : E_OUTOFMEMORY;
  });
}

bool CacheAccessCtrl::OpenFolder(const std::u16string& folder) {
  const auto path = kernel::Utf16ToUtf8(folder);
  // With an error code, is_directory answers false for a path it cannot examine instead of
  // throwing.
  std::error_code error;
  if (!path || !std::filesystem::is_directory(*path, error) || !store_.Open(*path)) return false;
  // Set last, so folder_ names only a folder that the store has opened.
  folder_ = folder;
  return true;
}

HRESULT CacheAccessCtrl::put_CacheFolder(BSTR newVal) {
  return Run([&](Pending&) -> HRESULT {
    // A copy, because folder_ is cleared below and the old name may be needed to go back.
    const std::u16string previous = folder_;
    const bool was_enabled = enabled();
    // Counted even if the change fails later: the store is closed in any case, and an operation
    // waiting for its sinks must not carry on.
    ++folder_changes_;
    store_.Close();
    folder_.clear();
    const std::u16string requested(automation::BstrView(newVal));
    // An empty name closes the cache and counts as success.
    if (requested.empty()) return S_OK;
    HRESULT hr = S_OK;
    if (!OpenFolder(requested)) {
      // A failed change keeps the folder in use, if there was one.
      if (!was_enabled || !OpenFolder(previous)) return E_FAIL;
      // The old folder is open again, but the caller still learns that the new one was refused.
      hr = E_FAIL;
    }
    watch_.Reset();
    return hr;
  });
}

// The member pointer picks the size and convert decides the rounding. Without an open folder the
// answer is 0 and S_OK, not an error.
HRESULT CacheAccessCtrl::GetMegabytes(int64_t cache::CacheStore::Sizes::*size, LONG (*convert)(int64_t), LONG* out) {
  if (!out) return E_POINTER;
  return Run([&](Pending&) -> HRESULT {
    *out = enabled() ? convert(store_.sizes().*size) : 0;
    return S_OK;
  });
}

HRESULT CacheAccessCtrl::get_CacheSize(LONG* pVal) {
  return GetMegabytes(&cache::CacheStore::Sizes::cache, WholeMegabytes, pVal);
}

HRESULT CacheAccessCtrl::get_StockDiskSize(LONG* pVal) {
  return GetMegabytes(&cache::CacheStore::Sizes::stock, WholeMegabytes, pVal);
}

HRESULT CacheAccessCtrl::get_DataSize(LONG* pVal) {
  return GetMegabytes(&cache::CacheStore::Sizes::used, NearestMegabytes, pVal);
}

HRESULT CacheAccessCtrl::put_CacheSize(LONG newVal) {
  return Run([&](Pending& pending) -> HRESULT {
    if (!enabled()) return E_FAIL;
    const auto bytes = MegabytesToBytes(newVal);
    // A limit below what is already on disk is refused; nothing is removed to fit it. The first
    // test also protects the reads of *bytes after it.
    if (!bytes || *bytes < cache::kMinLimitSize || *bytes < store_.sizes().disk) {
      pending.error = kErrorCacheSize;
      return E_FAIL;
    }
    store_.SetCacheSize(*bytes);
    return S_OK;
  });
}

HRESULT CacheAccessCtrl::put_StockDiskSize(LONG newVal) {
  return Run([&](Pending& pending) -> HRESULT {
    if (!enabled()) return E_FAIL;
    const auto bytes = MegabytesToBytes(newVal);
    if (!bytes || *bytes < cache::kMinLimitSize) {
      pending.error = kErrorStockSize;
      return E_FAIL;
    }
    // This is the amount that WriteLocked compares the free disk space with, so unlike the cache
    // size it is not checked against the data on disk.
    store_.SetStockSize(*bytes);
    return S_OK;
  });
}

}  // namespace fenric_cache
