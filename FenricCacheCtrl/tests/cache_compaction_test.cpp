// Files beyond the first of a partition, the link ends between them, and
// compaction, checked through the store and the independent reader.
#include "cache_store_fixture.h"

namespace cache_test {
namespace {

using WriteStatus = cache::CacheStore::WriteStatus;

bool Continue() { return true; }

void ExpectSound(const ReaderReport& report) {
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  for (const auto& [place, pair] : report.pairs) {
    EXPECT_EQ(pair.unreachable_blocks, 0) << place.first << "/" << place.second;
  }
  EXPECT_EQ(report.property[0], report.measured_used);
  EXPECT_EQ(report.property[2], report.measured_disk);
}

// After compaction a file's blocks in use are blocks 0 to n - 1 and its data
// file holds exactly them.
void ExpectCompact(const ReaderReport& report) {
  for (const auto& [place, pair] : report.pairs) {
    int highest = -1;
    for (const auto& e : report.entries)
      if (e.partition == place.first && e.file == place.second)
        for (int b : e.blocks) highest = std::max(highest, b);
    EXPECT_EQ(highest + 1, pair.used_blocks);
    EXPECT_EQ(pair.data_size, (pair.used_blocks + 1) * 2048);
  }
}

TEST_F(CacheStoreTest, AFullFirstFileSendsTheNextEntryToFileOneAndItsLinkEndsFollow) {
  const std::string a = UrlsIn(2, -1, 1)[0];
  const int bucket = Key(a).bucket;
  const std::string b = UrlsIn(2, bucket, 2)[1];
  std::string lone;  // of a bucket empty in file 0
  for (const auto& url : UrlsIn(2, -1, 3))
    if (Key(url).bucket != bucket) lone = url;
  ASSERT_EQ(Put(a, BodyFor(a, 1, 100)), WriteStatus::kOk);
  FillPair(2, 0);

  ASSERT_EQ(Put(b, BodyFor(b, 1, 100)), WriteStatus::kOk);
  ASSERT_EQ(Put(lone, BodyFor(lone, 1, 100)), WriteStatus::kOk);
  ReaderReport report = Reader();
  EXPECT_EQ(report.Find(b)->file, 1);
  EXPECT_EQ(report.ChainEnd(2, 0, bucket), 0xFFFF);  // a's link now goes on in file 1
  EXPECT_EQ(report.ChainEnd(2, 0, Key(lone).bucket), 0xFFFF);
  EXPECT_EQ(Body(a), BodyFor(a, 1, 100));
  EXPECT_EQ(Body(b), BodyFor(b, 1, 100));
  EXPECT_EQ(Body(lone), BodyFor(lone, 1, 100));

  // The newer entry of a, too big for a's freed block, lands in file 1 and is
  // the one found.
  ASSERT_EQ(Put(a, BodyFor(a, 2, 5000)), WriteStatus::kOk);
  EXPECT_EQ(Body(a), BodyFor(a, 2, 5000));
  report = Reader();
  EXPECT_EQ(report.Count(a), 1);
  EXPECT_EQ(report.Find(a)->file, 1);

  // Emptying the bucket in file 1 ends the chains of file 0 again.
  ASSERT_TRUE(store_.Delete(Key(a)));
  ASSERT_TRUE(store_.Delete(Key(b)));
  ASSERT_TRUE(store_.Delete(Key(lone)));
  report = Reader();
  EXPECT_EQ(report.ChainEnd(2, 0, bucket), 0xFFFE);
  EXPECT_EQ(report.ChainEnd(2, 0, Key(lone).bucket), 0xFFFE);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
}

TEST_F(CacheStoreTest, OptimizeFreesUnreachableBlocksAndMovesLaterFilesForward) {
  const auto urls = UrlsIn(2, -1, 6);
  ASSERT_EQ(Put(urls[0], BodyFor(urls[0], 1, 100)), WriteStatus::kOk);
  FillPair(2, 0);  // file 0 now full of blocks no chain reaches
  for (size_t i = 1; i < urls.size(); ++i) ASSERT_EQ(Put(urls[i], BodyFor(urls[i], 1, 3000 * i)), WriteStatus::kOk);
  EXPECT_TRUE(std::filesystem::exists(file("Idxs02001.dat")));

  int calls = 0;
  EXPECT_TRUE(store_.Optimize([&] { return ++calls > 0; }));
  EXPECT_GT(calls, 0);
  EXPECT_FALSE(std::filesystem::exists(file("Idxs02001.dat")));
  EXPECT_FALSE(std::filesystem::exists(file("Raws02001.dat")));
  for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(Body(urls[i]), BodyFor(urls[i], 1, i ? 3000 * i : 100)) << i;
  const ReaderReport report = Reader();
  ExpectSound(report);
  ExpectCompact(report);
  EXPECT_EQ(report.pairs.size(), 1u);
}

TEST_F(CacheStoreTest, OptimizeGathersFragmentedEntriesAndCutsTheDataFiles) {
  std::vector<std::string> urls;
  for (int p : {0, 5}) {
    const auto some = UrlsIn(p, -1, 12);
    urls.insert(urls.end(), some.begin(), some.end());
  }
  for (size_t i = 0; i < urls.size(); ++i) ASSERT_EQ(Put(urls[i], BodyFor(urls[i], 1, 700 * i)), WriteStatus::kOk);
  for (size_t i = 0; i < urls.size(); i += 3) ASSERT_TRUE(store_.Delete(Key(urls[i])));
  for (size_t i = 0; i < urls.size(); i += 3) ASSERT_EQ(Put(urls[i], BodyFor(urls[i], 2, 1500 * i)), WriteStatus::kOk);
  for (size_t i = 1; i < urls.size(); i += 4) ASSERT_TRUE(store_.Delete(Key(urls[i])));

  EXPECT_TRUE(store_.Optimize(Continue));
  for (size_t i = 0; i < urls.size(); ++i) {
    const auto body = Body(urls[i]);
    if (i % 4 == 1)
      EXPECT_FALSE(body) << i;
    else
      EXPECT_EQ(body, i % 3 == 0 ? BodyFor(urls[i], 2, 1500 * i) : BodyFor(urls[i], 1, 700 * i)) << i;
  }
  const ReaderReport report = Reader();
  ExpectSound(report);
  ExpectCompact(report);
}

TEST_F(CacheStoreTest, BlockZeroOnlyEverTakesTheFirstBlockOfAnEntry) {
  // a takes block 0, b blocks 1-4; with a gone the highest block in use is b's
  // last, which must not fill block 0.
  const auto urls = UrlsIn(4, -1, 3);
  ASSERT_EQ(Put(urls[0], BodyFor(urls[0], 1, 100)), WriteStatus::kOk);
  ASSERT_EQ(Put(urls[1], BodyFor(urls[1], 1, 4 * 2048 - 200)), WriteStatus::kOk);
  ASSERT_TRUE(store_.Delete(Key(urls[0])));
  EXPECT_TRUE(store_.Optimize(Continue));
  ReaderReport report = Reader();
  ExpectSound(report);
  ExpectCompact(report);
  EXPECT_EQ(report.Find(urls[1])->blocks.front(), 0);

  ASSERT_EQ(Put(urls[2], BodyFor(urls[2], 1, 3000)), WriteStatus::kOk);
  EXPECT_EQ(Body(urls[1]), BodyFor(urls[1], 1, 4 * 2048 - 200));
  EXPECT_EQ(Body(urls[2]), BodyFor(urls[2], 1, 3000));
  ExpectSound(Reader());
}

TEST_F(CacheStoreTest, EmptiedFilesAreDeletedAndStoppingLeavesEveryEntryReadable) {
  const auto urls = UrlsIn(9, -1, 20);
  for (size_t i = 0; i < urls.size(); ++i)
    ASSERT_EQ(Put(urls[i], BodyFor(urls[i], 1, 2500 * (i % 5))), WriteStatus::kOk);
  for (size_t i = 0; i < urls.size(); i += 2) ASSERT_TRUE(store_.Delete(Key(urls[i])));

  EXPECT_FALSE(store_.Optimize([] { return false; }));
  for (size_t i = 1; i < urls.size(); i += 2) EXPECT_EQ(Body(urls[i]), BodyFor(urls[i], 1, 2500 * (i % 5))) << i;
  ExpectSound(Reader());

  for (size_t i = 1; i < urls.size(); i += 2) ASSERT_TRUE(store_.Delete(Key(urls[i])));
  EXPECT_TRUE(store_.Optimize(Continue));
  EXPECT_FALSE(std::filesystem::exists(file("Idxs09000.dat")));
  EXPECT_EQ(store_.sizes().used, 0);
  EXPECT_EQ(store_.sizes().disk, 0);
}

}  // namespace
}  // namespace cache_test
