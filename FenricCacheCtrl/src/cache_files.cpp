/*
 * Stores cache blocks on disk in pairs of files, an index of fixed size that is mapped into memory
 * and a data file reached by positioned reads and writes, with one small mapped property file for
 * the totals. A pair is opened or created under an exclusive lock, then its records and blocks are
 * used through the object, and closing it gives both files their read-only mode back. The object
 * remembers the data file's length, and the bounds checks and growth figures rest on that number.
 * Functions that take a folder work from file names and need no open pair.
 */
#include "cache_files.h"

#include <kernel/regular_file.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace cache {
namespace {

// Partition 3, file 12 with the stem "Idxs" gives "Idxs03012.dat": 4 + 2 + 3 + 4 = 13 characters,
// the length and layout that IsPairFileName tests and ListPairFiles takes apart by position.
std::string PairFileName(const char* stem, int partition, int file) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d%03d.dat", stem, partition, file);
  return name;
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Cache files carry the read-only mode while closed and are writable while open.
constexpr mode_t kClosedMode = 0444;
constexpr mode_t kOpenMode = 0644;

// Opens `path` without following a symlink and without waiting on a FIFO,
// and keeps it only when it is a regular file of this user. ENOENT always
// means that nothing is there.
kernel::UniqueFd OpenOwnRegular(const std::string& path, int flags) {
  kernel::UniqueFd fd = kernel::OpenRegularFile(path.c_str(), flags, kOpenMode);
  struct stat st;
  // The owner is read from the open descriptor, so the answer belongs to the very file that is
  // used, even if the name is given to another one meanwhile.
  if (fd && (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())) {
    fd.reset();
    // Set after the close, which may change errno itself. It must differ from ENOENT, or
    // OpenExclusive would take a foreign file for a missing one and try to create it.
    errno = EPERM;
  }
  return fd;
}

// Opens a cache file for reading and writing, held exclusively for as long
// as it is open, as the files of a cache folder are never shared; with
// `create` a missing one is made. A closed file is read-only, so it is opened
// for reading, made writable through that descriptor, and opened again
// through the descriptor, never again by its name.
kernel::UniqueFd OpenExclusive(const std::string& path, bool create) {
  kernel::UniqueFd fd;
  kernel::UniqueFd reader = OpenOwnRegular(path, O_RDONLY);
  if (reader) {
    if (::fchmod(reader.get(), kOpenMode) == 0)
      fd.reset(::open(("/proc/self/fd/" + std::to_string(reader.get())).c_str(), O_RDWR | O_CLOEXEC));
  } else if (create && errno == ENOENT) {
    // O_EXCL makes this fail if something has appeared under the name since the first attempt,
    // instead of opening it unchecked.
    fd = OpenOwnRegular(path, O_RDWR | O_CREAT | O_EXCL);
  }
  // The lock belongs to this open of the file, so a second open fails here at once, even within
  // the same process. Closing the descriptor releases it.
  if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
  return fd;
}

// Gives an open cache file the closed mode, then closes it.
void CloseReadOnly(kernel::UniqueFd& fd) {
  // The mode has to change while the descriptor is still open; the file is not looked up by name
  // again.
  if (fd) ::fchmod(fd.get(), kClosedMode);
  fd.reset();
}

bool IsRegularFile(const std::string& path, int64_t* size = nullptr) {
  struct stat st;
  // lstat does not follow links, so a symlink counts as no regular file, even when its target is
  // one. `size` is left untouched on false.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

// The pair files of a folder with their partition and file numbers.
struct PairFile {
  std::string path;
  int partition;
  int file;
  bool index;
};
std::vector<PairFile> ListPairFiles(const std::string& folder, bool* complete = nullptr) {
  std::vector<PairFile> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsPairFileName(name)) continue;
    // The name check above guarantees digits at these places: "Raws03012.dat" gives partition 3,
    // file 12 and index false. The numbers are not held against the partition and file limits
    // here.
    files.push_back({entry.path().string(), (name[4] - '0') * 10 + (name[5] - '0'),
                     (name[6] - '0') * 100 + (name[7] - '0') * 10 + (name[8] - '0'), name[0] == 'I'});
  }
  if (complete) *complete = !ec;
  return files;
}

int64_t FileLength(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

bool WriteAll(int fd, const void* data, size_t size, off_t offset) {
  // A short write counts as a failure, as the callers need the whole piece in place.
  return ::pwrite(fd, data, size, offset) == static_cast<ssize_t>(size);
}

// The size a new file pair needs could not be had: ENOSPC or EDQUOT.
bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

std::string IndexFileName(int partition, int file) { return PairFileName("Idxs", partition, file); }
std::string DataFileName(int partition, int file) { return PairFileName("Raws", partition, file); }

bool IsPairFileName(const std::string& name) {
  if (name.size() != 13) return false;
  if (name.compare(0, 4, "Idxs") != 0 && name.compare(0, 4, "Raws") != 0) return false;
  for (int i = 4; i < 9; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return name.compare(9, 4, ".dat") == 0;
}

bool PairExists(const std::string& folder, int partition, int file) {
  int64_t size = 0;
  // The size test leaves out an index whose creation was cut short. The data file is not looked
  // at, so a true answer does not promise that the pair can be opened.
  return IsRegularFile(Join(folder, IndexFileName(partition, file)), &size) && size == kIndexFileSize;
}

bool DataFileExists(const std::string& folder, int partition, int file) {
  return IsRegularFile(Join(folder, DataFileName(partition, file)));
}

bool IndexWithoutData(const std::string& folder) {
  for (const PairFile& file : ListPairFiles(folder))
    if (file.index && !DataFileExists(folder, file.partition, file.file)) return true;
  return false;
}

void RestoreClosedModes(const std::string& folder) {
  for (const PairFile& file : ListPairFiles(folder)) {
    const kernel::UniqueFd fd = OpenOwnRegular(file.path, O_RDONLY);
    // Changing the mode takes ownership of the file, not write access, so a read-only descriptor
    // is enough.
    if (fd) ::fchmod(fd.get(), kClosedMode);
  }
}

namespace {

// Deletes the pair's index file, then its data file: a data file without its
// index is a pair that does not exist, while an index without its data file
// would be one that cannot be opened.
void DeletePairFiles(const std::string& folder, int partition, int file) {
  ::unlink(Join(folder, IndexFileName(partition, file)).c_str());
  ::unlink(Join(folder, DataFileName(partition, file)).c_str());
}

}  // namespace

int64_t FreeDiskSpace(const std::string& folder) {
  std::string path = folder;
  // A folder that does not exist yet is answered by its nearest existing parent: for "/a/b/c" with
  // only "/a" present, the third attempt succeeds. Without any answer the result is 0, which reads
  // as no room.
  while (!path.empty()) {
    struct statvfs fs;
    if (::statvfs(path.c_str(), &fs) == 0) return static_cast<int64_t>(fs.f_bavail) * fs.f_frsize;
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) break;
    path.resize(cut);
  }
  return 0;
}

PairTotals MeasurePairs(const std::string& folder) {
  PairTotals totals;
  for (const PairFile& file : ListPairFiles(folder)) {
    const kernel::UniqueFd fd = OpenOwnRegular(file.path, O_RDONLY);
    if (!fd) continue;
    const int64_t length = FileLength(fd.get());
    if (length > 0) totals.disk += length;
    // An index of any other length still counts towards the disk size, but adds nothing to the
    // used size. A full one with three used blocks adds kPairFixedSize + 3 * kBlockSize.
    if (file.index && length == kIndexFileSize) {
      std::vector<uint8_t> records(int64_t{kBlockCount} * 8);
      if (::pread(fd.get(), records.data(), records.size(), kIndexHeaderSize) == static_cast<ssize_t>(records.size())) {
        totals.used += kPairFixedSize;
        for (uint32_t n = 0; n < kBlockCount; ++n)
          if (LoadLE16(&records[8 * n]) != 0 || LoadLE16(&records[8 * n + 2]) != 0) totals.used += kBlockSize;
      }
    }
  }
  return totals;
}

bool DeletePairsFrom(const std::string& folder, int partition, int first) {
  bool all = true;
  std::vector<PairFile> doomed = ListPairFiles(folder, &all);
  std::erase_if(doomed, [&](const PairFile& file) {
    // A negative partition keeps nothing back, so every pair file of the folder goes and `first`
    // is ignored. Otherwise files below `first` and other partitions are spared.
    return partition >= 0 && (file.partition != partition || file.file < first);
  });
  // Highest file first, and index before data within a pair: 002 index, 002 data, 001 index, 001
  // data. Pairs are looked for upwards from 0 until one is missing, so a run cut short must not
  // leave a gap below a remaining pair.
  std::sort(doomed.begin(), doomed.end(), [](const PairFile& a, const PairFile& b) {
    return std::tuple(a.partition, -a.file, !a.index) < std::tuple(b.partition, -b.file, !b.index);
  });
  // One failed deletion does not end the loop; the rest are still tried and the result turns
  // false.
  for (const auto& file : doomed)
    if (::unlink(file.path.c_str()) != 0) all = false;
  return all;
}

// ---- Property file -----------------------------------------------------------

std::unique_ptr<PropertyFile> PropertyFile::Open(const std::string& folder, State* state) {
  kernel::UniqueFd fd = OpenExclusive(Join(folder, kPropertyFileName), true);
  if (!fd) return nullptr;
  // The file's length records how the last use ended: it has the held length while open and is cut
  // to the plain length on an orderly close. Finding the held length therefore means that the
  // close never happened.
  const int64_t length = FileLength(fd.get());
  *state = length == kPropertyFileSize ? State::kClean : length == kPropertyHeldSize ? State::kUnclean : State::kFresh;
  const bool fresh = *state == State::kFresh;
  void* view = MAP_FAILED;
  // Fresh contents are dropped first, so the record starts from zeros. Allocating the held length
  // both sets the mark for an open file and reserves the space behind the mapping.
  if ((!fresh || ::ftruncate(fd.get(), 0) == 0) && ::posix_fallocate(fd.get(), 0, kPropertyHeldSize) == 0)
    view = ::mmap(nullptr, kPropertyFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) {
    // Puts the old length back, so that a failed open does not make a cleanly closed file look
    // unclean next time.
    if (!fresh) ::ftruncate(fd.get(), length);
    CloseReadOnly(fd);
    return nullptr;
  }
  auto file = std::unique_ptr<PropertyFile>(new PropertyFile(std::move(fd), static_cast<uint8_t*>(view)));
  if (fresh) file->Store({});
  return file;
}

PropertyFile::~PropertyFile() {
  ::munmap(view_, kPropertyFileSize);
  ::ftruncate(fd_.get(), kPropertyFileSize);
  CloseReadOnly(fd_);
}

PropertyFile::Record PropertyFile::Load() const {
  // Four little-endian 64-bit values at offsets 0, 8, 16 and 24; Store must keep the same order.
  return {static_cast<int64_t>(LoadLE64(view_)), static_cast<int64_t>(LoadLE64(view_ + 8)),
          static_cast<int64_t>(LoadLE64(view_ + 16)), static_cast<int64_t>(LoadLE64(view_ + 24))};
}

void PropertyFile::Store(const Record& r) {
  StoreLE64(view_, static_cast<uint64_t>(r.used));
  StoreLE64(view_ + 8, static_cast<uint64_t>(r.cache));
  StoreLE64(view_ + 16, static_cast<uint64_t>(r.disk));
  StoreLE64(view_ + 24, static_cast<uint64_t>(r.stock));
}

// ---- File pair -----------------------------------------------------------------

FilePair::OpenStatus FilePair::Open(const std::string& folder, int partition, int file, bool create,
                                    const std::function<bool()>& room_for_new_pair, std::unique_ptr<FilePair>* out,
                                    bool* created) {
  *created = false;
  if (partition < 0 || partition >= kPartitionCount || file < 0 || file >= kFilesPerPartition)
    return OpenStatus::kFailed;
  const std::string index_path = Join(folder, IndexFileName(partition, file));
  const std::string data_path = Join(folder, DataFileName(partition, file));
  // The index file reaches its full size only after its header is written, so
  // a shorter one is a creation that never finished and holds nothing.
  const bool complete = PairExists(folder, partition, file);
  if (!complete && !create) return OpenStatus::kMissing;
  // Asked before either file is touched, so a refusal leaves the folder as it was.
  if (!complete && !room_for_new_pair()) return OpenStatus::kNoRoom;

  kernel::UniqueFd index_fd;
  kernel::UniqueFd data_fd;
  void* view = MAP_FAILED;
  OpenStatus failure = OpenStatus::kFailed;
  if (complete) {
    index_fd = OpenExclusive(index_path, false);
    data_fd = OpenExclusive(data_path, false);
    if (index_fd && data_fd)
      view = ::mmap(nullptr, kIndexFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, index_fd.get(), 0);
  } else {
    // The data file first, then the index file: its header before its length,
    // and the length allocated, never sparse, so writing the mapping cannot
    // fault on a full disk.
    static const uint8_t kZeroBlock[kBlockSize] = {};
    uint8_t header[kIndexHeaderSize];
    std::memset(header, 0xFF, sizeof header);
    // Even offsets get 0xFE and odd ones stay 0xFF, so each 16-bit little-endian value in the
    // header reads 0xFFFE.
    for (uint32_t i = 0; i < kIndexHeaderSize; i += 2) header[i] = 0xFE;
    data_fd = OpenExclusive(data_path, true);
    index_fd = OpenExclusive(index_path, true);
    int error = 0;
    // Remains of an unfinished creation are emptied first. The index then grows from its header
    // with zeros, which are the records of free blocks.
    if (!data_fd || !index_fd || ::ftruncate(data_fd.get(), 0) != 0 || ::ftruncate(index_fd.get(), 0) != 0)
      error = EIO;
    else if (!WriteAll(data_fd.get(), kZeroBlock, kBlockSize, 0) || !WriteAll(index_fd.get(), header, sizeof header, 0))
      error = errno;
    else
      error = ::posix_fallocate(index_fd.get(), 0, kIndexFileSize);
    if (error == 0)
      view = ::mmap(nullptr, kIndexFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, index_fd.get(), 0);
    else if (IsOutOfRoom(error))
      failure = OpenStatus::kNoRoom;
  }
  if (view == MAP_FAILED) {
    // Only files this call opened are deleted: never what another user put
    // under a cache file's name.
    if (!complete) {
      if (index_fd) ::unlink(index_path.c_str());
      if (data_fd) ::unlink(data_path.c_str());
    }
    CloseReadOnly(index_fd);
    CloseReadOnly(data_fd);
    return failure;
  }
  const int64_t data_length = std::max<int64_t>(FileLength(data_fd.get()), 0);
  out->reset(new FilePair(folder, partition, file, std::move(index_fd), std::move(data_fd), static_cast<uint8_t*>(view),
                          data_length));
  *created = !complete;
  return OpenStatus::kOk;
}

bool FilePair::BlocksWithinData() const {
  // Looking at the highest used block is enough, as lower ones end earlier. A leading block
  // precedes block 0 in the data file, so block 4 needs a length of 6 blocks.
  for (uint32_t n = kBlockCount; n-- > 0;)
    if (!Record(n).free()) return (int64_t{n} + 2) * kBlockSize <= data_length_;
  return true;
}

void FilePair::CloseFiles() {
  if (index_) ::munmap(index_, kIndexFileSize);
  // Null marks the pair as closed, which keeps the destructor from unmapping a second time after
  // Delete.
  index_ = nullptr;
  CloseReadOnly(index_fd_);
  CloseReadOnly(data_fd_);
}

FilePair::~FilePair() {
  if (index_) CloseFiles();
}

int64_t FilePair::Delete() {
  // Taken before the files go, for the caller to subtract from its disk total. Afterwards the
  // object has no mapping left, so its records must not be used.
  const int64_t length = data_length_ + kIndexFileSize;
  CloseFiles();
  DeletePairFiles(folder_, partition_, file_);
  return length;
}

BlockRecord FilePair::Record(uint32_t block) const {
  // Each record takes 8 bytes: entry link, block link, then hash, so block 5 starts 40 bytes
  // behind the header. The block number is not checked here; callers must keep it below
  // kBlockCount.
  const uint8_t* p = index_ + kIndexHeaderSize + 8 * block;
  return {LoadLE16(p), LoadLE16(p + 2), LoadLE32(p + 4)};
}

void FilePair::SetRecord(uint32_t block, const BlockRecord& r) {
  uint8_t* p = index_ + kIndexHeaderSize + 8 * block;
  StoreLE16(p, r.next_entry);
  StoreLE16(p + 2, r.next_block);
  StoreLE32(p + 4, r.hash);
}

int64_t FilePair::GrowthFor(uint32_t block) const {
  // With a data length of 3 blocks, block 1 ends at 3 and costs nothing, while block 3 ends at 5
  // and costs 2 blocks. Ask before writing, since a write moves the remembered length.
  const int64_t end = (int64_t{block} + 2) * kBlockSize;
  return end > data_length_ ? end - data_length_ : 0;
}

bool FilePair::InData(uint32_t block, uint32_t count) const {
  // The zero test comes first because `block + count - 1` would otherwise name the block before,
  // or wrap round at block 0.
  return count > 0 && IsBlock(block) && IsBlock(block + count - 1) &&
         (int64_t{block} + count + 1) * kBlockSize <= data_length_;
}

bool FilePair::ReadBlockStart(uint32_t block, uint8_t* out, uint32_t size) const {
  const iovec piece{out, size};
  return ReadBlocks(block, 1, 0, &piece, 1);
}

bool FilePair::ReadBlocks(uint32_t block, uint32_t count, uint32_t skip, const iovec* pieces, int piece_count) const {
  size_t wanted = 0;
  for (int i = 0; i < piece_count; ++i) wanted += pieces[i].iov_len;
  // `skip` bytes are passed over at the start of the first block, and the pieces may end before
  // the last block does, but not beyond it.
  if (!InData(block, count) || skip + wanted > size_t{count} * kBlockSize) return false;
  const int64_t offset = (int64_t{block} + 1) * kBlockSize + skip;
  return ::preadv(data_fd_.get(), pieces, piece_count, offset) == static_cast<ssize_t>(wanted);
}

bool FilePair::WriteBlocks(uint32_t block, uint32_t count, const iovec* pieces, int piece_count) {
  size_t size = 0;
  for (int i = 0; i < piece_count; ++i) size += pieces[i].iov_len;
  // Only whole blocks are written, yet they may lie beyond the present end of the data file, which
  // then grows.
  if (count == 0 || !IsBlock(block) || !IsBlock(block + count - 1) || size != size_t{count} * kBlockSize) return false;
  const int64_t offset = (int64_t{block} + 1) * kBlockSize;
  if (::pwritev(data_fd_.get(), pieces, piece_count, offset) != static_cast<ssize_t>(size)) return false;
  data_length_ = std::max<int64_t>(data_length_, offset + static_cast<int64_t>(size));
  return true;
}

bool FilePair::WriteBlockStart(uint32_t block, const uint8_t* data, uint32_t size) {
  // Unlike WriteBlocks this never lengthens the file: the block must already lie within the data,
  // and its bytes behind `size` stay as they are.
  return InData(block, 1) && size <= kBlockSize &&
         WriteAll(data_fd_.get(), data, size, (int64_t{block} + 1) * kBlockSize);
}

int64_t FilePair::CutTo(uint32_t blocks) {
  // `blocks` is a count, not a block number: cutting a file of 10 blocks to 4 keeps 5 with the
  // leading one and returns 5 * kBlockSize. Records are not touched, so used blocks must have been
  // moved below the cut before.
  const int64_t length = (int64_t{blocks} + 1) * kBlockSize;
  if (data_length_ <= length || ::ftruncate(data_fd_.get(), length) != 0) return 0;
  const int64_t cut = data_length_ - length;
  data_length_ = length;
  return cut;
}

}  // namespace cache
