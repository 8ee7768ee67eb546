// Shared by the cache tests and the fuzz target: keys of chosen partitions and
// buckets, reply bodies that name their URL and version, patching the files
// of a closed folder, and the independent reader's view of a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cache_key_coder.h"

namespace cache_test {

cache::CacheKey Key(const std::string& url);

// Map-unit URLs whose keys fall into the partition (and, when `bucket` is not
// -1, the bucket); the same arguments always give the same URLs.
std::vector<std::string> UrlsIn(int partition, int bucket, size_t count);

// A body of `size` bytes that names its URL and version; BodyMatches tells
// whether a body is exactly one such body of that URL.
std::vector<uint8_t> BodyFor(const std::string& url, uint32_t version, size_t size);
bool BodyMatches(const std::string& url, const std::vector<uint8_t>& body);

std::vector<uint8_t> Bytes(const std::string& text);

// Overwrites bytes of a file of a closed cache folder.
void PatchFile(const std::filesystem::path& file, uint64_t offset, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& file);
// The permission bits of a file (not followed through a symlink), -1 when missing.
int Mode(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// What the independent reader (cache_reader.py) finds in a folder.
struct ReaderEntry {
  int partition = 0;
  int file = 0;
  int bucket = 0;
  std::vector<int> blocks;
  std::string url;
  std::string header;  // bytes
  std::string body;    // bytes
  double dates[4] = {};
};
struct ReaderPair {
  int used_blocks = 0;
  int unreachable_blocks = 0;
  int64_t data_size = 0;
};
struct ReaderReport {
  int64_t property[4] = {-1, -1, -1, -1};  // used, cache, disk, stock
  int64_t measured_used = 0;
  int64_t measured_disk = 0;
  std::map<std::pair<int, int>, ReaderPair> pairs;      // (partition, file)
  std::map<std::tuple<int, int, int>, int> chain_ends;  // (partition, file, bucket)
  std::vector<ReaderEntry> entries;
  std::vector<std::string> problems;

  const ReaderEntry* Find(const std::string& url) const;
  int Count(const std::string& url) const;
  int ChainEnd(int partition, int file, int bucket) const;  // 0xFFFE unless listed
};
// Without `with_entries` the report lists no entries (they are still checked).
ReaderReport ReadFolder(const std::filesystem::path& folder, bool with_entries = true);

}  // namespace cache_test
