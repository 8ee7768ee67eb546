// A process writing to the cache is killed at random moments, many times:
// afterwards no read returns another key's bytes or a damaged body, the files
// keep every rule of the format, and Optimize leaves no block unreachable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zn_testing/temp_root.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "cache_store.h"
#include "cache_test_support.h"

namespace cache_test {
namespace {

std::string HeaderFor(const std::string& url) { return "HTTP/1.0 200 OK\r\nX-Url: " + url + "\r\n"; }

std::vector<std::string> CrashUrls() {
  std::vector<std::string> urls;
  for (int p = 0; p < cache::kPartitionCount; ++p)
    for (const auto& url : UrlsIn(p, -1, 10)) urls.push_back(url);
  for (const auto& url : UrlsIn(0, Key(urls[0]).bucket, 5)) urls.push_back(url);  // one long chain
  return urls;
}

// Writes, deletes, reads and re-dates entries, now and then compacting, until
// it is killed, counting its operations in `done` (shared with the parent).
[[noreturn]] void Churn(const std::string& folder, const std::vector<std::string>& urls, unsigned seed,
                        std::atomic<unsigned>* done) {
  std::mt19937 rng(seed);
  cache::CacheStore store;
  if (!store.Open(folder)) _exit(3);
  for (;;) {
    const std::string& url = urls[rng() % urls.size()];
    const unsigned op = rng() % 100;
    if (op < 65) {
      const size_t size = rng() % 8 == 0 ? rng() % 60000 : rng() % 9000;
      store.Write(Key(url), Bytes(HeaderFor(url)), BodyFor(url, rng(), size));
    } else if (op < 85) {
      store.Delete(Key(url));
    } else if (op < 93) {
      store.Read(Key(url));
    } else if (op < 98) {
      store.PutInfo(Key(url), {1, 2, 3, 4});
    } else {
      store.Optimize([] { return true; });
    }
    done->fetch_add(1);
  }
}

TEST(CacheCrashTest, KillsInTheMiddleOfWritesLoseNothingButUnfinishedWork) {
  const std::vector<std::string> urls = CrashUrls();
  zn_testing::TempDir dir;
  const std::string folder = dir.path().string();
  std::mt19937 rng(20261217);
  int found = 0;
  void* shared =
      mmap(nullptr, sizeof(std::atomic<unsigned>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* done = new (shared) std::atomic<unsigned>(0);
  for (int round = 0; round < 100; ++round) {
    done->store(0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Churn(folder, urls, round, done);
    // The kill lands somewhere in the operation after a random count of
    // finished ones, however fast the writer runs.
    const unsigned finished = rng() % 20;
    int status = 0;
    pid_t ended = 0;
    while (done->load() < finished && (ended = waitpid(child, &status, WNOHANG)) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (ended == 0) {
      ASSERT_EQ(kill(child, SIGKILL), 0);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

    cache::CacheStore store;
    ASSERT_TRUE(store.Open(folder)) << "round " << round;
    for (const auto& url : urls) {
      const auto entry = store.Read(Key(url));
      if (!entry) continue;
      ++found;
      ASSERT_EQ(std::string(entry->header.begin(), entry->header.end()), HeaderFor(url)) << "round " << round;
      ASSERT_TRUE(BodyMatches(url, entry->body)) << "round " << round << ": " << url;
    }
  }
  EXPECT_GT(found, 0);
  munmap(shared, sizeof(std::atomic<unsigned>));

  ReaderReport report = ReadFolder(dir.path());
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  for (const auto& e : report.entries) {
    EXPECT_EQ(e.header, HeaderFor(e.url));
    EXPECT_TRUE(BodyMatches(e.url, std::vector<uint8_t>(e.body.begin(), e.body.end()))) << e.url;
  }

  {
    cache::CacheStore store;
    ASSERT_TRUE(store.Open(folder));
    EXPECT_TRUE(store.Optimize([] { return true; }));
  }
  const ReaderReport after = ReadFolder(dir.path());
  EXPECT_TRUE(after.problems.empty()) << after.problems[0];
  for (const auto& [place, pair] : after.pairs) EXPECT_EQ(pair.unreachable_blocks, 0);
  EXPECT_EQ(after.property[0], after.measured_used);
  EXPECT_EQ(after.property[2], after.measured_disk);
  EXPECT_EQ(after.entries.size(), report.entries.size());
}

}  // namespace
}  // namespace cache_test
