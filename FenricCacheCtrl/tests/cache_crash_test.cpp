// A process using the cache object is killed at random moments, many times,
// in the middle of writes, reads, deletions, re-dating, clearing, reducing and
// compacting. After every kill the folder is opened again and then: no read
// returns another key's bytes or a damaged body, the files keep every rule of
// the format, the recorded sizes are the files' (without compacting first),
// the files stay within the cache size, and every partition takes writes.
#include <gtest/gtest.h>
#include <http_date.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "cache_object_fixture.h"
#include "cache_store.h"
#include "cache_test_support.h"

namespace cache_object_test {
namespace {

using cache_test::BodyFor;
using cache_test::BodyMatches;
using cache_test::Key;
using cache_test::UrlsIn;

constexpr LONG kCacheMegabytes = 10;  // the smallest, so the limit is reached

std::string HeaderFor(const std::string& url) { return "HTTP/1.0 200 OK\r\nX-Url: " + url + "\r\n"; }

std::vector<std::string> CrashUrls() {
  std::vector<std::string> urls;
  for (int p = 0; p < cache::kPartitionCount; ++p)
    for (const auto& url : UrlsIn(p, -1, 10)) urls.push_back(url);
  for (const auto& url : UrlsIn(0, Key(urls[0]).bucket, 5)) urls.push_back(url);  // one long chain
  return urls;
}

// Uses the cache object until it is killed, counting its operations in
// `done` (shared with the parent).
[[noreturn]] void Churn(const std::string& folder, const std::vector<std::string>& urls, unsigned seed,
                        std::atomic<unsigned>* done) {
  std::mt19937 rng(seed);
  auto cache = com::Make<fenric_cache::CacheAccessCtrl>([](const std::string&) { return int64_t{1} << 40; });
  if (cache->put_CacheFolder(Text(folder).Get()) != S_OK || cache->put_CacheSize(kCacheMegabytes) != S_OK) _exit(3);
  const DATE now = GetGmtNowDate();
  for (;;) {
    const std::string& url = urls[rng() % urls.size()];
    const auto text = Text(url);
    const unsigned op = rng() % 100;
    if (op < 55) {
      const size_t size = rng() % 4 == 0 ? rng() % 200000 : rng() % 20000;
      const auto body = BodyFor(url, rng(), size);
      cache->Write(text.Get(), Block(HeaderFor(url)).Get(), Block(std::string(body.begin(), body.end())).Get());
    } else if (op < 70) {
      cache->Delete(text.Get());
    } else if (op < 80) {
      com::ComPtr<IMemoryBlockObject> header, body;
      cache->Read(text.Get(), header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf());
    } else if (op < 88) {
      CacheEntryInfo info{0, now - rng() % 10, now - rng() % 10, now - rng() % 10};
      cache->PutInfo(text.Get(), &info);
    } else if (op < 92) {
      const DATE from = now - rng() % 10;
      cache->Clear(AccessDate, from, from + 1);
    } else if (op < 96) {
      LONG size = 0;
      cache->Reduce(static_cast<LONG>(rng() % 8), rng() % 2 ? VARIANT_TRUE : VARIANT_FALSE, &size);
    } else if (op < 98) {
      cache->Optimize();
    } else {
      cache->ClearAll();
    }
    done->fetch_add(1);
  }
}

// The folder after a kill, opened again by a store: every entry read is its
// URL's, the reader finds the format kept and the sizes the files', and
// every partition takes a write.
void CheckFolder(const std::filesystem::path& folder, const std::vector<std::string>& urls, int* found) {
  {
    cache::CacheStore store;
    ASSERT_TRUE(store.Open(folder.string()));
    for (const auto& url : urls) {
      const auto entry = store.Read(Key(url));
      if (!entry) continue;
      ++*found;
      ASSERT_EQ(std::string(entry->header.begin(), entry->header.end()), HeaderFor(url));
      ASSERT_TRUE(BodyMatches(url, entry->body)) << url;
    }
  }
  const cache_test::ReaderReport report = cache_test::ReadFolder(folder, false);
  ASSERT_TRUE(report.problems.empty()) << report.problems[0];
  ASSERT_EQ(report.property[0], report.measured_used);
  ASSERT_EQ(report.property[2], report.measured_disk);
  ASSERT_EQ(report.property[1], kCacheMegabytes * MB);
  ASSERT_LE(report.measured_disk, report.property[1]);

  cache::CacheStore store;
  ASSERT_TRUE(store.Open(folder.string()));
  for (int p = 0; p < cache::kPartitionCount; ++p) {
    const std::string url = UrlsIn(p, -1, 11)[10];  // none of the churned ones
    const auto status = store.Write(Key(url), {}, BodyFor(url, 1, 10)).status;
    ASSERT_TRUE(status == cache::CacheStore::WriteStatus::kOk || status == cache::CacheStore::WriteStatus::kNoRoom)
        << "partition " << p << " is disabled";
    store.Delete(Key(url));
  }
}

TEST(CacheCrashTest, AKilledHolderLeavesEveryEntryItsOwnAndTheSizesTrue) {
  const std::vector<std::string> urls = CrashUrls();
  zn_testing::TempDir dir;
  const std::string folder = dir.path().string();
  std::mt19937 rng(20261217);
  int found = 0;
  void* shared =
      mmap(nullptr, sizeof(std::atomic<unsigned>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* done = new (shared) std::atomic<unsigned>(0);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    done->store(0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Churn(folder, urls, round, done);
    // The kill lands somewhere in the operation after a random count of
    // finished ones, however fast the child runs.
    const unsigned finished = rng() % 30;
    int status = 0;
    pid_t ended = 0;
    while (done->load() < finished && (ended = waitpid(child, &status, WNOHANG)) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (ended == 0) {
      ASSERT_EQ(kill(child, SIGKILL), 0);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
    CheckFolder(dir.path(), urls, &found);
    if (HasFatalFailure()) break;
  }
  EXPECT_GT(found, 0);
  munmap(shared, sizeof(std::atomic<unsigned>));

  {
    cache::CacheStore store;
    ASSERT_TRUE(store.Open(folder));
    EXPECT_TRUE(store.Optimize([] { return true; }));
  }
  const cache_test::ReaderReport after = cache_test::ReadFolder(dir.path());
  EXPECT_TRUE(after.problems.empty()) << after.problems[0];
  for (const auto& [place, pair] : after.pairs) EXPECT_EQ(pair.unreachable_blocks, 0);
  EXPECT_EQ(after.property[0], after.measured_used);
  EXPECT_EQ(after.property[2], after.measured_disk);
}

}  // namespace
}  // namespace cache_object_test
