// The disk cache object: the cache store of one folder behind one recursive
// lock, its size limits and warnings, and the events it fires to advised
// sinks. Every event goes out with the lock released: warnings and errors
// when a method is done, progress questions in the middle of long ones.
#pragma once

#include "cache_store.h"
#include "space_watch.h"

#include <FenricCacheCtrl/FenricCacheCtrl.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <kernel/critical_section.h>
#include <memblock/blocks.h>

#include <optional>
#include <string>

namespace fenric_cache {

class CacheAccessCtrl : public com::Object<ICacheAccessCtrl, com::ConnectionPointContainerImpl> {
 public:
  // `free_space` answers the free disk space of a folder (tests inject one).
  explicit CacheAccessCtrl(cache::FreeSpaceFunction free_space = cache::FreeDiskSpace);

  HRESULT Write(BSTR bstrURL, IMemoryBlockObject* lpHeader, IMemoryBlockObject* lpBody) override;
  HRESULT Read(BSTR bstrURL, IMemoryBlockObject** lpHeader, IMemoryBlockObject** lpBody) override;
  HRESULT Delete(BSTR bstrURL) override;
  HRESULT GetInfo(BSTR bstrURL, CacheEntryInfo* lpInfo) override;
  HRESULT PutInfo(BSTR bstrURL, CacheEntryInfo* lpInfo) override;
  HRESULT Clear(tagCLEARTYPE Condition, DATE dtFrom, DATE dtTo) override;
  HRESULT ClearAll() override;
  HRESULT ContinueCaching() override;
  HRESULT Optimize() override;
  HRESULT get_CacheFolder(BSTR* pVal) override;
  HRESULT put_CacheFolder(BSTR newVal) override;
  HRESULT get_CacheSize(LONG* pVal) override;
  HRESULT put_CacheSize(LONG newVal) override;
  HRESULT get_StockDiskSize(LONG* pVal) override;
  HRESULT put_StockDiskSize(LONG newVal) override;
  HRESULT get_DataSize(LONG* pVal) override;
  HRESULT Reduce(LONG lDataSize, VARIANT_BOOL bOptimize, LONG* pVal) override;

 protected:
  ~CacheAccessCtrl() override;

 private:
  // Events a method fires once it has released the lock, in this order.
  struct Pending {
    std::optional<LONG> error;
    bool last_chance = false;
    bool before_overflow = false;
  };
  // Runs `body(pending)` under the lock, guarded like every method, then fires
  // what it left pending.
  template <class Body>
  HRESULT Run(Body&& body);
  void FirePending(const Pending& pending);
  // Asks every sink whether to go on, with the lock released; false as soon
  // as one answers no, or when the folder changed meanwhile.
  bool AskProgress();

  bool enabled() const { return store_.is_open(); }
  // The key of the URL; the last one is kept, as one request of the loader
  // asks for the same URL several times.
  const std::optional<cache::CacheKey>& KeyOf(BSTR url);
  // Opens the cache in an existing directory; false leaves it disabled.
  bool OpenFolder(const std::u16string& folder);
  HRESULT GetMegabytes(int64_t cache::CacheStore::Sizes::*size, LONG (*convert)(int64_t), LONG* out);
  HRESULT WriteLocked(BSTR url, IMemoryBlockObject* header, IMemoryBlockObject* body, Pending& pending);
  // Finds the oldest access date of all entries; false when stopped.
  bool FindOldestAccess(DATE* oldest);
  // Removes the least recently used entries down to `limit` bytes; false when
  // a sink stopped it.
  bool ReduceTo(int64_t limit);
  // Compacts the cache files; false when a sink stopped it.
  bool RunOptimize();

  CRITICAL_SECTION lock_;
  std::u16string folder_;
  uint64_t folder_changes_ = 0;  // counts folder assignments
  cache::FreeSpaceFunction free_space_;
  cache::CacheStore store_;
  SpaceWatch watch_;
  std::u16string key_url_;
  std::optional<cache::CacheKey> key_;
  bool key_known_ = false;
  memblock::BlockMaker blocks_;
  com::ConnectionPoint<ICacheAccessCtrlEvents> events_{GetUnknown()};
};

}  // namespace fenric_cache
