// A folder its holder did not close, a deletion of all pairs cut short,
// damaged sizes and records, refused writes, and files that are not the
// cache's own: afterwards the sizes are the files', every partition takes
// writes, and nothing outside the cache's own files is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "cache_store_fixture.h"

namespace cache_test {
namespace {

using cache::CacheStore;
using WriteStatus = CacheStore::WriteStatus;

class CacheRecoveryTest : public CacheStoreTest {
 protected:
  // Runs `work` on a store of the folder in a child process that then ends
  // without closing it, as a killed holder does.
  void HoldAndEnd(const std::function<void(CacheStore&)>& work) { InChildProcess(work); }
  void ExpectSizesOfTheFiles() {
    const ReaderReport report = Reader();
    EXPECT_TRUE(report.problems.empty()) << report.problems[0];
    EXPECT_EQ(report.property[0], report.measured_used);
    EXPECT_EQ(report.property[2], report.measured_disk);
  }
  static void StoreField(std::vector<uint8_t>& record, int field, int64_t value) {
    cache::StoreLE64(&record[8 * field], static_cast<uint64_t>(value));
  }
};

TEST_F(CacheRecoveryTest, AFolderItsHolderDidNotCloseIsMeasuredAndMadeReadOnlyWhenOpened) {
  const auto urls = UrlsIn(1, -1, 3);
  HoldAndEnd([&](CacheStore& store) {
    for (const auto& url : urls) store.Write(Key(url), Bytes("HTTP/1.0 200 OK\r\n"), BodyFor(url, 1, 5000));
    // Sizes saved apart from the file changes: the files went on, the record did not.
    const int fd = ::open((std::filesystem::path(folder()) / "CacheProp.dat").c_str(), O_WRONLY);
    const uint8_t stale[16] = {1};
    if (fd < 0 || ::pwrite(fd, stale, sizeof stale, 0) != sizeof stale) _exit(3);
  });
  EXPECT_EQ(Mode(file("Idxs01000.dat")), 0644);  // left writable
  ASSERT_TRUE(store_.Open(folder()));
  for (const char* name : {"Idxs01000.dat", "Raws01000.dat"}) EXPECT_EQ(Mode(file(name)), 0444) << name;
  EXPECT_EQ(store_.sizes().used, 520316 + 3 * 3 * 2048);
  for (const auto& url : urls) EXPECT_EQ(Body(url), BodyFor(url, 1, 5000));
  ExpectSizesOfTheFiles();
}

TEST_F(CacheRecoveryTest, ACleanlyClosedFolderKeepsItsRecordedSizes) {
  const std::string url = UrlsIn(1, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 100)), WriteStatus::kOk);
  store_.Close();
  EXPECT_EQ(std::filesystem::file_size(file("CacheProp.dat")), 32u);
  std::vector<uint8_t> record = ReadWholeFile(file("CacheProp.dat"));
  StoreField(record, 0, 7 * 2048);
  WriteWholeFile(file("CacheProp.dat"), record);
  ASSERT_TRUE(store_.Open(folder()));
  EXPECT_EQ(store_.sizes().used, 7 * 2048);
}

TEST_F(CacheRecoveryTest, AnIndexWithoutItsDataFileIsAMissingPair) {
  const auto in2 = UrlsIn(2, -1, 2);
  const std::string in3 = UrlsIn(3, -1, 1)[0];
  for (const auto& url : in2) ASSERT_EQ(Put(url, BodyFor(url, 1, 3000)), WriteStatus::kOk);
  ASSERT_EQ(Put(in3, BodyFor(in3, 1, 3000)), WriteStatus::kOk);
  store_.Close();
  std::filesystem::remove(file("Raws02000.dat"));
  ASSERT_TRUE(store_.Open(folder()));
  EXPECT_FALSE(std::filesystem::exists(file("Idxs02000.dat")));
  EXPECT_EQ(store_.sizes().used, 520316 + 2 * 2048);
  EXPECT_EQ(Put(in2[0], BodyFor(in2[0], 2, 100)), WriteStatus::kOk);
  EXPECT_EQ(Body(in2[0]), BodyFor(in2[0], 2, 100));
  EXPECT_EQ(Body(in3), BodyFor(in3, 1, 3000));
  ExpectSizesOfTheFiles();
}

TEST_F(CacheRecoveryTest, ARefusedWriteKeepsTheOlderEntryAndMakesNoPair) {
  const std::string url = UrlsIn(8, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 100)), WriteStatus::kOk);
  store_.SetCacheSize(store_.sizes().disk + 2 * 2048);
  EXPECT_EQ(Put(url, BodyFor(url, 2, 5 * 2048)), WriteStatus::kNoRoom);
  EXPECT_EQ(Body(url), BodyFor(url, 1, 100));

  // A partition without files: the pair the write needs fits, its blocks do not.
  const auto before = store_.sizes();
  store_.SetCacheSize(before.disk + 520316 + 2048);
  const std::string other = UrlsIn(5, -1, 1)[0];
  EXPECT_EQ(Put(other, BodyFor(other, 1, 3000)), WriteStatus::kNoRoom);
  EXPECT_FALSE(std::filesystem::exists(file("Idxs05000.dat")));
  EXPECT_FALSE(std::filesystem::exists(file("Raws05000.dat")));
  EXPECT_EQ(store_.sizes().used, before.used);
  EXPECT_EQ(store_.sizes().disk, before.disk);
  EXPECT_EQ(Put(other, BodyFor(other, 1, 100)), WriteStatus::kOk);  // one block fits
  ExpectSizesOfTheFiles();
}

TEST_F(CacheRecoveryTest, SizesOutOfRangeInThePropertyFileAreNotUsed) {
  const std::string url = UrlsIn(4, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 3000)), WriteStatus::kOk);
  store_.Close();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    int field;
    int64_t value;
  } cases[] = {{0, kMax}, {0, kMin}, {2, kMax}, {2, -2048}, {1, kMax}, {1, cache::kMaxLimitSize + 1},
               {1, kMin}, {3, kMax}, {3, kMin}};
  for (const auto& c : cases) {
    std::vector<uint8_t> record = ReadWholeFile(file("CacheProp.dat"));
    StoreField(record, c.field, c.value);
    WriteWholeFile(file("CacheProp.dat"), record);
    ASSERT_TRUE(store_.Open(folder()));
    const auto sizes = store_.sizes();
    const cache::PairTotals files = cache::MeasurePairs(folder());
    EXPECT_EQ(sizes.used, files.used) << c.field << " " << c.value;
    EXPECT_EQ(sizes.disk, files.disk) << c.field << " " << c.value;
    EXPECT_EQ(sizes.cache, cache::kDefaultCacheSize) << c.field << " " << c.value;
    EXPECT_EQ(sizes.stock, cache::kDefaultStockSize) << c.field << " " << c.value;
    const auto result = store_.Write(Key(url), {}, BodyFor(url, 2, 3000));
    EXPECT_EQ(result.status, WriteStatus::kOk);
    EXPECT_FALSE(result.nearly_full);
    store_.Close();
  }
  ASSERT_TRUE(store_.Open(folder()));
}

// Records in use that no chain reaches, far beyond the end of the data file,
// as damage leaves them: they claim a hundred megabytes.
TEST_F(CacheRecoveryTest, GarbageRecordsAreFreedWhenOpenedAfterAnUncleanEndAndByOptimize) {
  const auto urls = UrlsIn(7, -1, 3);
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "closed cleanly");
    for (const auto& url : urls) ASSERT_EQ(Put(url, BodyFor(url, 1, 3000)), WriteStatus::kOk);
    const int64_t used = store_.sizes().used;
    store_.Close();
    std::vector<uint8_t> garbage(8 * 50000);
    for (size_t n = 0; n < 50000; ++n) cache::StoreLE32(&garbage[8 * n], 0xFFFE0000u + n);
    PatchFile(file("Idxs07000.dat"), cache::kIndexHeaderSize + 8 * 10000, garbage);
    if (held) std::filesystem::resize_file(file("CacheProp.dat"), cache::kPropertyHeldSize);
    ASSERT_TRUE(store_.Open(folder()));
    if (!held) {
      EXPECT_TRUE(store_.Optimize([] { return true; }));
    }
    EXPECT_EQ(store_.sizes().used, used);
    for (const auto& url : urls) EXPECT_EQ(Body(url), BodyFor(url, 1, 3000));
    EXPECT_EQ(Put(urls[0], BodyFor(urls[0], 2, 100)), WriteStatus::kOk);
    ExpectSizesOfTheFiles();
    ASSERT_TRUE(store_.ClearAll());
  }
}

// Each cache file in turn is a symlink to a file elsewhere, or a file of
// another user (an index of the right size): the cache neither writes it nor
// changes its mode, whatever it is asked to do.
TEST_F(CacheRecoveryTest, FilesThatAreNotTheCachesOwnAreNeverOpenedOrChanged) {
  const std::string url = UrlsIn(6, -1, 1)[0];
  zn_testing::TempDir elsewhere;
  const auto outside = elsewhere.path() / "precious";
  const std::vector<uint8_t> precious = Bytes("precious bytes");
  for (const char* name : {"CacheProp.dat", "Idxs06000.dat", "Raws06000.dat"}) {
    for (bool foreign : {false, true}) {
      if (foreign && ::geteuid() != 0) continue;  // only root can give a file away
      SCOPED_TRACE(std::string(name) + (foreign ? " of another user" : " linked elsewhere"));
      store_.Close();
      std::filesystem::remove_all(dir_.path());
      std::filesystem::create_directory(dir_.path());
      ASSERT_TRUE(store_.Open(folder()));
      ASSERT_EQ(Put(url, BodyFor(url, 1, 3000)), WriteStatus::kOk);
      store_.Close();
      std::filesystem::remove(file(name));
      const auto target = foreign ? file(name) : outside;
      std::vector<uint8_t> bytes = precious;
      if (foreign && name[0] == 'I') bytes.resize(cache::kIndexFileSize);
      WriteWholeFile(target, bytes);
      ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
      if (foreign) {
        ASSERT_EQ(::chown(target.c_str(), 4242, 4242), 0);
      } else {
        std::filesystem::create_symlink(outside, file(name));
      }

      const bool opened = store_.Open(folder());
      EXPECT_EQ(opened, std::string(name) != "CacheProp.dat");
      if (opened) {
        Body(url);
        Put(url, BodyFor(url, 2, 3000));
        store_.Optimize([] { return true; });
        store_.Close();
      }
      EXPECT_EQ(ReadWholeFile(target), bytes);
      EXPECT_EQ(Mode(target), 0600);
    }
  }
  std::filesystem::remove_all(dir_.path());
  std::filesystem::create_directory(dir_.path());
  ASSERT_TRUE(store_.Open(folder()));
}

}  // namespace
}  // namespace cache_test
