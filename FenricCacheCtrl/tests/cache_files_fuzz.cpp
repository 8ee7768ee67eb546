// Damages a small valid cache folder and drives every operation over it. The
// input is a list of 4-byte edits (kind, offset low, offset high, value) to
// the folder's property, index and data files; the folder is built once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cache_store.h"
#include "cache_test_support.h"

namespace {

using cache_test::Key;

constexpr int kPartition = 6;

struct Image {
  std::filesystem::path folder;  // where each input's files are laid out
  std::vector<uint8_t> property, index, data;
  std::vector<std::string> urls;  // entries of the image, and two never written
};

std::filesystem::path MakeFolder() {
  char name[] = "/tmp/zn-cache-fuzz-XXXXXX";
  if (!mkdtemp(name)) abort();
  return name;
}

const Image& BaseImage() {
  static const Image image = [] {
    Image m;
    m.folder = MakeFolder();
    static const std::filesystem::path folder = m.folder;
    std::atexit([] { std::filesystem::remove_all(folder); });
    const std::string first = cache_test::UrlsIn(kPartition, -1, 1)[0];
    m.urls = cache_test::UrlsIn(kPartition, Key(first).bucket, 4);  // one chain
    for (const auto& url : cache_test::UrlsIn(kPartition, -1, 6)) m.urls.push_back(url);
    const std::filesystem::path build = MakeFolder();
    {
      cache::CacheStore store;
      if (!store.Open(build.string())) abort();
      const size_t sizes[] = {100, 3000, 7000, 0, 2500, 4100, 1, 12000, 50, 60};
      for (size_t i = 0; i + 2 < m.urls.size(); ++i)
        store.Write(Key(m.urls[i]), cache_test::Bytes("HTTP/1.0 200 OK\r\n"),
                    cache_test::BodyFor(m.urls[i], 1, sizes[i]));
      store.Delete(Key(m.urls[4]));  // a hole among the blocks
    }
    m.property = cache_test::ReadWholeFile(build / "CacheProp.dat");
    m.index = cache_test::ReadWholeFile(build / cache::IndexFileName(kPartition, 0));
    m.data = cache_test::ReadWholeFile(build / cache::DataFileName(kPartition, 0));
    std::filesystem::remove_all(build);
    if (m.index.size() != cache::kIndexFileSize) abort();
    return m;
  }();
  return image;
}

void LayOut(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  ::chmod(path.c_str(), 0644);
  cache_test::WriteWholeFile(path, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  const Image& base = BaseImage();
  std::vector<uint8_t> property = base.property, index = base.index, data = base.data;
  // Edits reach the bucket heads and the records in use far more often than
  // the untouched rest of the index.
  const size_t kIndexHot = cache::kIndexHeaderSize + 8 * 64;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const size_t offset = input[i + 1] | (input[i + 2] << 8);
    const uint8_t value = input[i + 3];
    switch (input[i] % 5) {
      case 0: property[offset % property.size()] = value; break;
      // An earlier edit may have cut the index short, even to nothing.
      case 1:
        if (!index.empty()) index[offset % std::min(kIndexHot, index.size())] = value;
        break;
      case 2:
        if (!index.empty()) index[(offset * 8 + value) % index.size()] = value;
        break;
      case 3:
        if (!data.empty()) data[offset % data.size()] = value;
        break;
      case 4:
        if (value < 128)
          data.resize(std::min<size_t>(data.size(), size_t{value} * 1024));
        else
          index.resize(std::min<size_t>(index.size(), size_t{value - 128u} * 4096));
        break;
    }
  }
  LayOut(base.folder / "CacheProp.dat", property);
  LayOut(base.folder / cache::IndexFileName(kPartition, 0), index);
  LayOut(base.folder / cache::DataFileName(kPartition, 0), data);
  ::unlink((base.folder / cache::IndexFileName(kPartition, 1)).c_str());
  ::unlink((base.folder / cache::DataFileName(kPartition, 1)).c_str());

  cache::CacheStore store([](const std::string&) { return int64_t{1} << 40; });
  if (!store.Open(base.folder.string())) return 0;
  for (const auto& url : base.urls) {
    if (const auto entry = store.Read(Key(url)); entry && entry->header.size() + entry->body.size() > 20000) abort();
    store.GetInfo(Key(url));
  }
  int visited = 0;
  store.Walk(
      [&](const cache::EntryDates&) {
        return ++visited % 3 ? cache::CacheStore::Visit::kKeep : cache::CacheStore::Visit::kDelete;
      },
      [] { return true; });
  store.Write(Key(base.urls.back()), cache_test::Bytes("HTTP/1.0 200 OK\r\n"),
              cache_test::BodyFor(base.urls.back(), 2, 5000));
  store.Delete(Key(base.urls[1]));
  store.Optimize([] { return true; });
  for (const auto& url : base.urls) store.Read(Key(url));
  return 0;
}
