// A store on a temporary folder with plenty of free space, and helpers that
// write and read entries by URL and look at the folder with the independent
// reader.
#pragma once

#include <gtest/gtest.h>
#include <zn_testing/temp_root.h>

#include <functional>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "cache_store.h"
#include "cache_test_support.h"

namespace cache_test {

class CacheStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.Open(folder())); }

  std::string folder() const { return dir_.path().string(); }
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }

  cache::CacheStore::WriteStatus Put(const std::string& url, const std::vector<uint8_t>& body,
                                     const std::string& header = "HTTP/1.1 200 OK\r\n") {
    return store_.Write(Key(url), Bytes(header), body).status;
  }
  std::optional<std::vector<uint8_t>> Body(const std::string& url) {
    auto entry = store_.Read(Key(url));
    if (!entry) return std::nullopt;
    return entry->body;
  }
  // The folder as the independent reader sees it, with the store closed.
  ReaderReport Reader() {
    store_.Close();
    ReaderReport report = ReadFolder(dir_.path());
    EXPECT_TRUE(store_.Open(folder()));
    return report;
  }
  // Marks every free block of a pair in use by blocks no chain reaches, so
  // the next write of the partition finds no room there.
  void FillPair(int partition, int number) {
    store_.Close();
    std::vector<uint8_t> records(8 * cache::kBlockCount);
    const auto path = file(cache::IndexFileName(partition, number));
    const auto index = ReadWholeFile(path);
    std::copy(index.begin() + cache::kIndexHeaderSize, index.end(), records.begin());
    for (uint32_t n = 0; n < cache::kBlockCount; ++n)
      if (records[8 * n] == 0 && records[8 * n + 1] == 0 && records[8 * n + 2] == 0 && records[8 * n + 3] == 0)
        cache::StoreLE16(&records[8 * n + 2], cache::kChainEnd);
    PatchFile(path, cache::kIndexHeaderSize, records);
    std::filesystem::resize_file(file(cache::DataFileName(partition, number)), cache::kMaxDataFileSize);
    ASSERT_TRUE(store_.Open(folder()));
  }

  // Runs `work` on a store of the folder in a child process, while this
  // process holds nothing; the child ends without closing it, as a killed
  // holder does. This process's store stays closed.
  void InChildProcess(const std::function<void(cache::CacheStore&)>& work) {
    store_.Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      cache::CacheStore store([](const std::string&) { return int64_t{1} << 40; });
      if (!store.Open(folder())) _exit(2);
      work(store);
      _exit(testing::Test::HasFailure() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  zn_testing::TempDir dir_;
  cache::CacheStore store_{[](const std::string&) { return int64_t{1} << 40; }};
};

}  // namespace cache_test
