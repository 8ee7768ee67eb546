// The files of a cache folder: names, the read-only mode they carry while
// closed, free disk space, the mapped property file and the file pairs (a
// mapped index file and a data file of 2048-byte blocks). Only regular files
// of this user are opened, never through a symlink, and modes change only
// through descriptors this code opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/uio.h>

#include <kernel/unique_fd.h>

#include "cache_layout.h"

namespace cache {

std::string IndexFileName(int partition, int file);  // "Idxs%02d%03d.dat"
std::string DataFileName(int partition, int file);   // "Raws%02d%03d.dat"
inline constexpr const char kPropertyFileName[] = "CacheProp.dat";

// True for exactly "Idxs" or "Raws", five digits, ".dat".
bool IsPairFileName(const std::string& name);

// Bytes free to the caller on the folder's file system; when the folder cannot
// be asked, its parent folders are, in turn; no answer counts as 0.
int64_t FreeDiskSpace(const std::string& folder);
using FreeSpaceFunction = std::function<int64_t(const std::string& folder)>;

// True when the pair's index file exists at its full size.
bool PairExists(const std::string& folder, int partition, int file);
// True when the pair's data file exists.
bool DataFileExists(const std::string& folder, int partition, int file);
// True when an index file of the folder has no data file beside it.
bool IndexWithoutData(const std::string& folder);

// Gives every pair file of the folder the mode of a closed file, as a holder
// that was killed leaves its files writable.
void RestoreClosedModes(const std::string& folder);

// Sizes as the files on disk give them: every pair file's length, and 520,316
// per complete index file plus 2048 per block it marks in use.
struct PairTotals {
  int64_t used = 0;
  int64_t disk = 0;
};
PairTotals MeasurePairs(const std::string& folder);

// Deletes the pair files of the partition numbered `first` and above, or
// every pair file of the folder for partition -1: each partition's last file
// first and each index before its data file, so that a run cut short leaves
// the first files of each partition whole. False when one could not be
// deleted.
bool DeletePairsFrom(const std::string& folder, int partition, int first);
inline bool DeleteAllPairs(const std::string& folder) { return DeletePairsFrom(folder, -1, 0); }

// The 32-byte property record, mapped while open. While a store holds the
// folder the file is longer than the record by a mark that closing removes,
// so a holder that ended without closing is known by the next one.
class PropertyFile {
 public:
  struct Record {
    int64_t used = 0;
    int64_t cache = 0;
    int64_t disk = 0;
    int64_t stock = 0;
  };
  enum class State {
    kFresh,    // missing or of another size (a write cut short): made anew and zeroed
    kClean,    // closed by its last holder
    kUnclean,  // its last holder ended without closing it
  };
  // Opens the folder's property file and marks it held.
  static std::unique_ptr<PropertyFile> Open(const std::string& folder, State* state);
  // Removes the held mark.
  ~PropertyFile();

  Record Load() const;
  void Store(const Record& record);

 private:
  PropertyFile(kernel::UniqueFd fd, uint8_t* view) : fd_(std::move(fd)), view_(view) {}
  kernel::UniqueFd fd_;
  uint8_t* view_;
};

// An index file mapped whole and its data file, both held exclusively.
class FilePair {
 public:
  enum class OpenStatus { kOk, kMissing, kNoRoom, kFailed };
  // Opens pair (partition, file). With `create`, a missing pair (or one whose
  // index file was never completed) is created after `room_for_new_pair`
  // agrees; `created` tells the caller to count its size. The pair's records
  // are taken as they are (see BlocksWithinData).
  static OpenStatus Open(const std::string& folder, int partition, int file, bool create,
                         const std::function<bool()>& room_for_new_pair, std::unique_ptr<FilePair>* out, bool* created);
  ~FilePair();

  // Closes both files and deletes them; the length both had together.
  int64_t Delete();

  // False when a block in use lies beyond the end of the data file: growing
  // the file would give such a block zeros in place of its bytes.
  bool BlocksWithinData() const;
  // Whether blocks `block` to `block + count - 1` lie within the data file.
  bool InData(uint32_t block, uint32_t count) const;

  int file() const { return file_; }
  uint16_t Head(int bucket) const { return LoadLE16(index_ + 2 + 2 * bucket); }
  void SetHead(int bucket, uint16_t link) { StoreLE16(index_ + 2 + 2 * bucket, link); }
  BlockRecord Record(uint32_t block) const;
  void SetRecord(uint32_t block, const BlockRecord& record);
  bool InUse(uint32_t link) const { return IsBlock(link) && !Record(link).free(); }

  int64_t data_length() const { return data_length_; }
  // How much writing this block would grow the data file.
  int64_t GrowthFor(uint32_t block) const;
  bool ReadBlock(uint32_t block, uint8_t* out) const { return ReadBlockStart(block, out, kBlockSize); }
  // Reads the first `size` bytes of a block that lies within the data file.
  bool ReadBlockStart(uint32_t block, uint8_t* out, uint32_t size) const;
  // Reads from `skip` bytes into `count` consecutive blocks into `pieces`, in
  // one read; every block must lie within the data file.
  bool ReadBlocks(uint32_t block, uint32_t count, uint32_t skip, const iovec* pieces, int piece_count) const;
  bool WriteBlock(uint32_t block, const uint8_t* data) {
    const iovec piece{const_cast<uint8_t*>(data), kBlockSize};
    return WriteBlocks(block, 1, &piece, 1);
  }
  // Writes `count` consecutive blocks from `pieces`, which hold exactly their
  // bytes, in one write.
  bool WriteBlocks(uint32_t block, uint32_t count, const iovec* pieces, int piece_count);
  // Overwrites the first `size` bytes of a block that lies within the data file.
  bool WriteBlockStart(uint32_t block, const uint8_t* data, uint32_t size);
  // Cuts the data file to `blocks` blocks; the bytes it shrank by.
  int64_t CutTo(uint32_t blocks);

 private:
  FilePair(std::string folder, int partition, int file, kernel::UniqueFd index_fd, kernel::UniqueFd data_fd,
           uint8_t* index, int64_t data_length)
      : folder_(std::move(folder)),
        partition_(partition),
        file_(file),
        index_fd_(std::move(index_fd)),
        data_fd_(std::move(data_fd)),
        index_(index),
        data_length_(data_length) {}
  void CloseFiles();

  std::string folder_;
  int partition_;
  int file_;
  kernel::UniqueFd index_fd_;
  kernel::UniqueFd data_fd_;
  uint8_t* index_;
  int64_t data_length_;
};

}  // namespace cache
