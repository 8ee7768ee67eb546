// The disk cache of one folder: the property record with its sizes, eleven
// partitions of file pairs, and the entry operations (search, read, write,
// delete, walk, clear, compaction). Not thread-safe: the cache object calls it
// under its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cache_files.h"
#include "cache_key_coder.h"
#include "cache_layout.h"
#include "cache_recent_entries.h"

namespace cache {

inline constexpr int64_t kMinLimitSize = 10485760;      // 10 MB
inline constexpr int64_t kDefaultCacheSize = 52428800;  // 50 MB
inline constexpr int64_t kDefaultStockSize = 20971520;  // 20 MB
// The largest size the cache object can set: 2^31 - 1 megabytes.
inline constexpr int64_t kMaxLimitSize = int64_t{0x7FFFFFFF} * 1048576;

// How far a read lets an entry's access date lag behind now, in days: five
// minutes. The date only sorts entries into the six-hour windows in which
// reduction removes the least recently used, so the lag can only move an entry
// read within five minutes of a window's edge into the window before, while
// rewriting the date on every read would cost a file write per cached
// request. Dates further off, also ones in the future, are rewritten.
inline constexpr DATE kAccessDateTolerance = 5.0 / (24 * 60);

// Returns false to stop a long operation.
using ProgressFunction = std::function<bool()>;

class CacheStore {
 public:
  using Sizes = PropertyFile::Record;

  explicit CacheStore(FreeSpaceFunction free_space = FreeDiskSpace);
  ~CacheStore();
  CacheStore(const CacheStore&) = delete;
  CacheStore& operator=(const CacheStore&) = delete;

  // Closes the current folder, then opens (or creates) the property file of
  // `folder`; false leaves the store closed. Every pair file gets the mode of
  // a closed file. A folder whose last holder did not close it, whose
  // property file is new, whose recorded sizes are out of range or that
  // holds an index file without its data file is recovered (see Recover). Cache and stock sizes out of range load as
  // the defaults.
  bool Open(const std::string& folder);
  void Close();
  bool is_open() const { return property_ != nullptr; }
  const std::string& folder() const { return folder_; }

  // Byte counts; cache and stock sizes keep their values while closed and go
  // into the next property file created.
  const Sizes& sizes() const { return sizes_; }
  void SetCacheSize(int64_t bytes);
  void SetStockSize(int64_t bytes);

  enum class WriteStatus {
    kOk,
    kNoRoom,      // too large for a file, cache size reached, no free block, no room for a new pair
    kOpenFailed,  // the partition's first file pair could not be opened or created
    kFailed,      // a damaged pair or a failed block write
  };
  struct WriteResult {
    WriteStatus status = WriteStatus::kFailed;
    bool nearly_full = false;  // disk size reached 90 % of the cache size
  };
  // Stores the entry as the key's only one: an older entry of the key goes
  // once the new one is written, so a write that fails keeps it. A pair the
  // failed write created is deleted again.
  WriteResult Write(const CacheKey& key, std::span<const uint8_t> header, std::span<const uint8_t> body);

  struct Entry {
    std::vector<uint8_t> header;
    std::vector<uint8_t> body;
  };
  // The entry's bytes; its access date becomes now (see kAccessDateTolerance).
  std::optional<Entry> Read(const CacheKey& key);
  // Where Read puts an entry's reply header and body: storage of the sizes
  // asked for, or nothing to give up.
  struct EntryStorage {
    uint8_t* header;
    uint8_t* body;
  };
  using StorageFunction = std::function<std::optional<EntryStorage>(uint32_t header_size, uint32_t body_size)>;
  // Reads the entry's bytes straight into the storage `allocate` gives; its
  // access date becomes now (see kAccessDateTolerance). False when the entry is absent or damaged or no
  // storage was given.
  bool Read(const CacheKey& key, const StorageFunction& allocate);
  std::optional<EntryDates> GetInfo(const CacheKey& key);
  bool PutInfo(const CacheKey& key, const EntryDates& dates);
  // Removes every entry of the key; false when there was none.
  bool Delete(const CacheKey& key);

  enum class Visit { kKeep, kDelete };
  // Visits every entry (partitions in order, files in order, buckets in
  // order, chains newest first); `after_file` runs after each file and stops
  // the walk with false, and may let other calls use the store meanwhile.
  // False when stopped.
  bool Walk(const std::function<Visit(const EntryDates&)>& visit, const ProgressFunction& after_file);

  // Deletes every file pair of the folder; the sizes then count what is left.
  // False when a file could not be deleted.
  bool ClearAll();

  // Recovers the folder, then compacts every partition; `progress` runs after
  // each file and during defragmentation, and stops everything with false.
  // `progress` may let other calls use the store meanwhile: nothing found
  // before it is trusted after it. The sizes are measured from the files
  // afterwards. False when stopped.
  bool Optimize(const ProgressFunction& progress);

 private:
  struct Location {
    int file;
    uint16_t block;
    int previous;  // first block of the newer entry before it, -1 for none
  };
  using Partition = std::map<int, std::unique_ptr<FilePair>>;

  FilePair* OpenFile(int partition, int file, bool create, FilePair::OpenStatus* status = nullptr,
                     bool* created = nullptr);
  bool IsOpen(int partition, int file) const { return partitions_[partition].count(file) != 0; }
  // Keeps a partition's file 0 and `keep` open and closes the rest.
  void CloseOthers(int partition, int keep);
  void CloseAll();
  void SaveSizes();

  // Reads the first `size` bytes of an entry's first block into `data` and
  // decodes its entry header.
  bool ReadEntryStart(const FilePair& pair, uint16_t block, uint32_t size, uint8_t* data, EntryHeader* header) const;
  bool HoldsKey(const FilePair& pair, uint16_t block, const CacheKey& key, EntryHeader* header) const;
  // The key's first entry in search order, passing over the one at `skip`.
  // `use_recent` takes a remembered entry as it is, without its place in the
  // chain (`previous` is then -1).
  std::optional<Location> Find(const CacheKey& key, bool use_recent, EntryHeader* header,
                               const Location* skip = nullptr);
  // Writes the header's dates over those of the entry just found at `at`.
  bool StoreDates(int partition, const Location& at, const EntryHeader& header);
  // Removes the key's remembered entry, found on its chain; false when none
  // was removed.
  bool RemoveRemembered(const CacheKey& key);
  // Takes the entry out of its bucket's chain and frees its blocks.
  void Remove(int partition, FilePair& pair, int bucket, uint16_t first, int previous, uint32_t blocks);
  void FreeBlocks(FilePair& pair, const std::vector<uint16_t>& blocks);
  // Walks the earlier files of the partition for the bucket, turning link
  // ends `from` into `to` (see the .cpp).
  void ChangeLinkEnds(int partition, int file, int bucket, uint16_t from, uint16_t to);
  // `created` tells whether the pair found was made for this write.
  bool FindFreeBlocks(int partition, uint32_t count, FilePair** pair, std::vector<uint16_t>* blocks, bool* created,
                      WriteStatus* failure);
  // Deletes a pair this store just created, with its sizes.
  void DeletePair(int partition, FilePair& pair);

  // Recovery (cache_recovery.cpp): a partition's files after the first one
  // missing or without its data file are deleted, every pair keeps only the
  // entries its chains reach soundly and frees every other block, chains
  // that go on in a missing file end, empty pairs at a partition's end are
  // deleted, and the sizes are measured from the files.
  void Recover();
  void RecoverPartition(int partition);

  // Compaction (cache_compaction.cpp).
  enum class Outcome { kDone, kStopped, kDamaged };
  bool CompactPartition(int partition, const ProgressFunction& progress);
  // Gathers the file's used blocks at its start and cuts its data file
  // behind them; their count goes to `used_blocks`.
  Outcome Defragment(int partition, int file, const ProgressFunction& progress, uint32_t* used_blocks);
  void MoveEntries(int partition, FilePair& to, FilePair& from, uint32_t* used_blocks);
  // Whether the cache size leaves room to grow the disk size by `growth`.
  bool RoomFor(int64_t growth) const { return sizes_.cache - sizes_.disk >= growth; }
  void DeleteTrailingEmptyPairs(int partition);

  FreeSpaceFunction free_space_;
  std::string folder_;
  std::unique_ptr<PropertyFile> property_;
  Sizes sizes_{0, kDefaultCacheSize, 0, kDefaultStockSize};
  std::array<Partition, kPartitionCount> partitions_;
  RecentEntries recent_;
};

}  // namespace cache
