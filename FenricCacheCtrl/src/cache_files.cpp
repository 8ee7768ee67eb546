#include "cache_files.h"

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

namespace cache {
namespace {

std::string PairFileName(const char* stem, int partition, int file) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d%03d.dat", stem, partition, file);
  return name;
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Cache files carry the read-only mode while closed.
void MakeWritable(const std::string& path) { ::chmod(path.c_str(), 0644); }
void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

// Opens a file held exclusively for as long as it is open, as the files of a
// cache folder are never shared; none when it is missing or held elsewhere.
kernel::UniqueFd OpenExclusive(const std::string& path, int flags) {
  kernel::UniqueFd fd(::open(path.c_str(), flags | O_RDWR | O_CLOEXEC, 0644));
  if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
  return fd;
}

int64_t FileLength(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

bool WriteAll(int fd, const void* data, size_t size, off_t offset) {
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
  struct stat st;
  return ::stat(Join(folder, IndexFileName(partition, file)).c_str(), &st) == 0 && st.st_size == kIndexFileSize;
}

int64_t FreeDiskSpace(const std::string& folder) {
  std::string path = folder;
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
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsPairFileName(name)) continue;
    const kernel::UniqueFd fd(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) continue;
    const int64_t length = FileLength(fd.get());
    if (length > 0) totals.disk += length;
    if (name[0] == 'I' && length == kIndexFileSize) {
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

bool DeleteAllPairs(const std::string& folder) {
  bool all = true;
  std::error_code ec;
  std::vector<std::string> doomed;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (IsPairFileName(entry.path().filename().string())) doomed.push_back(entry.path().string());
  if (ec) all = false;
  for (const auto& path : doomed) {
    MakeWritable(path);
    if (::unlink(path.c_str()) != 0) all = false;
  }
  return all;
}

// ---- Property file -----------------------------------------------------------

std::unique_ptr<PropertyFile> PropertyFile::Open(const std::string& folder, bool* fresh) {
  const std::string path = Join(folder, kPropertyFileName);
  MakeWritable(path);
  kernel::UniqueFd fd = OpenExclusive(path, O_CREAT);
  if (!fd) return nullptr;
  *fresh = FileLength(fd.get()) != kPropertyFileSize;
  void* view = MAP_FAILED;
  if (!*fresh || (::ftruncate(fd.get(), 0) == 0 && ::posix_fallocate(fd.get(), 0, kPropertyFileSize) == 0))
    view = ::mmap(nullptr, kPropertyFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) {
    fd.reset();
    MakeReadOnly(path);
    return nullptr;
  }
  auto file = std::unique_ptr<PropertyFile>(new PropertyFile(path, std::move(fd), static_cast<uint8_t*>(view)));
  if (*fresh) file->Store({});
  return file;
}

PropertyFile::~PropertyFile() {
  ::munmap(view_, kPropertyFileSize);
  fd_.reset();
  MakeReadOnly(path_);
}

PropertyFile::Record PropertyFile::Load() const {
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
  if (!complete && !room_for_new_pair()) return OpenStatus::kNoRoom;

  MakeWritable(index_path);
  MakeWritable(data_path);
  kernel::UniqueFd index_fd;
  kernel::UniqueFd data_fd;
  void* view = MAP_FAILED;
  OpenStatus failure = OpenStatus::kFailed;
  if (complete) {
    index_fd = OpenExclusive(index_path, 0);
    data_fd = OpenExclusive(data_path, 0);
    if (index_fd && data_fd)
      view = ::mmap(nullptr, kIndexFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, index_fd.get(), 0);
  } else {
    // The data file first, then the index file: its header before its length,
    // and the length allocated, never sparse, so writing the mapping cannot
    // fault on a full disk.
    static const uint8_t kZeroBlock[kBlockSize] = {};
    uint8_t header[kIndexHeaderSize];
    std::memset(header, 0xFF, sizeof header);
    for (uint32_t i = 0; i < kIndexHeaderSize; i += 2) header[i] = 0xFE;
    data_fd = OpenExclusive(data_path, O_CREAT);
    index_fd = OpenExclusive(index_path, O_CREAT);
    int error = 0;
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
    index_fd.reset();
    data_fd.reset();
    if (!complete) {
      ::unlink(index_path.c_str());
      ::unlink(data_path.c_str());
    } else {
      MakeReadOnly(index_path);
      MakeReadOnly(data_path);
    }
    return failure;
  }
  const int64_t data_length = std::max<int64_t>(FileLength(data_fd.get()), 0);
  out->reset(new FilePair(index_path, data_path, file, std::move(index_fd), std::move(data_fd),
                          static_cast<uint8_t*>(view), data_length));
  // A data file shorter than its blocks in use is broken: growing it would
  // give those blocks zeros in place of their bytes.
  for (uint32_t n = kBlockCount; n-- > 0;) {
    if ((*out)->Record(n).free()) continue;
    if ((int64_t{n} + 2) * kBlockSize > data_length) {
      out->reset();
      return OpenStatus::kFailed;
    }
    break;
  }
  *created = !complete;
  return OpenStatus::kOk;
}

void FilePair::CloseFiles() {
  if (index_) ::munmap(index_, kIndexFileSize);
  index_fd_.reset();
  data_fd_.reset();
  index_ = nullptr;
}

FilePair::~FilePair() {
  if (!index_) return;
  CloseFiles();
  MakeReadOnly(index_path_);
  MakeReadOnly(data_path_);
}

int64_t FilePair::Delete() {
  const int64_t length = data_length_ + kIndexFileSize;
  CloseFiles();
  ::unlink(index_path_.c_str());
  ::unlink(data_path_.c_str());
  return length;
}

BlockRecord FilePair::Record(uint32_t block) const {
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
  const int64_t end = (int64_t{block} + 2) * kBlockSize;
  return end > data_length_ ? end - data_length_ : 0;
}

bool FilePair::InData(uint32_t block, uint32_t count) const {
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
  if (!InData(block, count) || skip + wanted > size_t{count} * kBlockSize) return false;
  const int64_t offset = (int64_t{block} + 1) * kBlockSize + skip;
  return ::preadv(data_fd_.get(), pieces, piece_count, offset) == static_cast<ssize_t>(wanted);
}

bool FilePair::WriteBlock(uint32_t block, const uint8_t* data) {
  const int64_t offset = (int64_t{block} + 1) * kBlockSize;
  if (!IsBlock(block) || !WriteAll(data_fd_.get(), data, kBlockSize, offset)) return false;
  data_length_ = std::max(data_length_, offset + kBlockSize);
  return true;
}

bool FilePair::WriteBlockStart(uint32_t block, const uint8_t* data, uint32_t size) {
  return InData(block, 1) && size <= kBlockSize &&
         WriteAll(data_fd_.get(), data, size, (int64_t{block} + 1) * kBlockSize);
}

int64_t FilePair::CutTo(uint32_t blocks) {
  const int64_t length = (int64_t{blocks} + 1) * kBlockSize;
  if (data_length_ <= length || ::ftruncate(data_fd_.get(), length) != 0) return 0;
  const int64_t cut = data_length_ - length;
  data_length_ = length;
  return cut;
}

}  // namespace cache
