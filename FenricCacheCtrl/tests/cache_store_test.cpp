// Entry operations of the disk cache, checked through the store and through
// the independent reader of the files.
#include <http_date.h>
#include <sys/stat.h>

#include <algorithm>

#include "cache_store_fixture.h"

namespace cache_test {
namespace {

using cache::CacheStore;
using WriteStatus = CacheStore::WriteStatus;

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Opening a folder makes no pair; the write into partition 4 makes that partition's two files and
// no others. 3000 body bytes with the 48-byte record head, the key and the header come to more
// than 2048 and less than 4096 bytes, hence two blocks. A pair costs 518268 bytes of index and
// 2048 bytes of data header, 520316 together, before its first entry.
TEST_F(CacheStoreTest, NewFolderGetsThePropertyFileAndEachPartitionItsPairOnItsFirstWrite) {
  EXPECT_EQ(std::filesystem::file_size(file("CacheProp.dat")), 40u);  // the record and the held mark
  EXPECT_EQ(store_.sizes().cache, 52428800);
  EXPECT_EQ(store_.sizes().stock, 20971520);
  EXPECT_EQ(store_.sizes().used, 0);

  const std::string url = UrlsIn(4, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 3000)), WriteStatus::kOk);
  EXPECT_EQ(std::filesystem::file_size(file("Idxs04000.dat")), 518268u);
  struct stat st;
  ASSERT_EQ(::stat(file("Idxs04000.dat").c_str(), &st), 0);
  EXPECT_GE(st.st_blocks * 512, 518268);  // allocated, not sparse: writing the mapping cannot fault
  EXPECT_EQ(std::filesystem::file_size(file("Raws04000.dat")), 3u * 2048);  // header block and two blocks
  EXPECT_FALSE(std::filesystem::exists(file("Idxs00000.dat")));
  EXPECT_EQ(store_.sizes().used, 520316 + 2 * 2048);
  EXPECT_EQ(store_.sizes().disk, 518268 + 3 * 2048);

  const ReaderReport report = Reader();
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  // The property record holds used size, cache size, disk size and stock size, in that order.
  // Reader() looks at the folder while the store is closed, so these are the saved numbers,
  // compared with what the reader adds up from the files.
  EXPECT_EQ(report.property[0], report.measured_used);
  EXPECT_EQ(report.property[2], report.measured_disk);
  EXPECT_EQ(report.property[1], 52428800);
}

// Each entry is checked through the reader and through the store. A mistake made alike in writing
// and reading would cancel out in the store's own answer, but not in the reader's.
TEST_F(CacheStoreTest, EntriesRoundTripThroughTheIndependentReader) {
  const std::string dated =
      "HTTP/1.0 200 OK\r\nLast-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\nExpires: Thu, 22 Oct 2015 08:00:00 GMT\r\n";
  struct Case {
    size_t body_size;
    std::string header;
  };
  const std::vector<Case> cases = {{0, ""},
                                   {1, "HTTP/1.0 200 OK\r\n"},
                                   {1900, dated},
                                   {2049, dated},
                                   {70000, "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n"},
                                   {300000, ""}};
  const auto urls = UrlsIn(7, -1, cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<uint8_t> body = BodyFor(urls[i], 1, cases[i].body_size);
    // BodyFor gives back at least its whole prefix, which is longer than the sizes 0 and 1, so the
    // body is cut to length here and again for the comparison.
    body.resize(cases[i].body_size);
    ASSERT_EQ(store_.Write(Key(urls[i]), Bytes(cases[i].header), body).status, WriteStatus::kOk);
  }
  const ReaderReport report = Reader();
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  for (size_t i = 0; i < cases.size(); ++i) {
    const ReaderEntry* e = report.Find(urls[i]);
    ASSERT_TRUE(e) << urls[i];
    EXPECT_EQ(e->partition, 7);
    EXPECT_EQ(e->header, cases[i].header);
    std::vector<uint8_t> body = BodyFor(urls[i], 1, cases[i].body_size);
    body.resize(cases[i].body_size);
    EXPECT_EQ(e->body, Text(body));
    const auto stored = store_.Read(Key(urls[i]));
    ASSERT_TRUE(stored);
    EXPECT_EQ(Text(stored->header), cases[i].header);
    EXPECT_EQ(stored->body, body);
  }
  const ReaderEntry* dated_entry = report.Find(urls[2]);
  // Expires becomes the first date of the entry and Last-Modified the fourth, both taken from the
  // header text given to the write.
  EXPECT_EQ(dated_entry->dates[0], ParseHttpDate("22 Oct 2015 08:00:00"));
  EXPECT_EQ(dated_entry->dates[3], ParseHttpDate("21 Oct 2015 07:28:00"));
  EXPECT_EQ(report.Find(urls[0])->dates[0], 0.0);  // no Expires: never expires
  EXPECT_EQ(report.property[0], report.measured_used);
}

TEST_F(CacheStoreTest, AnEntryOfExactlyOneBlockTakesOneAndOneByteMoreTakesTwo) {
  const auto urls = UrlsIn(2, -1, 2);
  for (int extra = 0; extra < 2; ++extra) {
    const std::string& url = urls[extra];
    // The record head of 48 bytes, the key and the 4 bytes of "HEAD" share the block with the
    // body. With extra 0 the record is 2048 bytes and fills one block; with extra 1 it is 2049
    // bytes and needs a second.
    const size_t body = 2048 - 48 - Key(url).bytes.size() - 4 + extra;
    ASSERT_EQ(store_.Write(Key(url), Bytes("HEAD"), std::vector<uint8_t>(body, 'b')).status, WriteStatus::kOk);
  }
  const ReaderReport report = Reader();
  EXPECT_EQ(report.Find(urls[0])->blocks.size(), 1u);
  EXPECT_EQ(report.Find(urls[1])->blocks.size(), 2u);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
}

TEST_F(CacheStoreTest, AnEntryInBlocksApartIsReadWholeWhereverItsHeaderEnds) {
  const auto urls = UrlsIn(5, -1, 6);
  const std::string& url = urls[5];
  struct Case {
    size_t header_size;  // ends in the first block, after the gap, on a block's end; an empty body
    size_t body_size;
  };
  // Head, key and header add up to 4096 bytes in this case, so the body begins with the first byte
  // of the third block.
  const size_t ends_on_second_block = 2 * 2048 - 48 - Key(url).bytes.size();
  for (const Case& c : {Case{40, 7000}, Case{3000, 5000}, Case{ends_on_second_block, 2048}, Case{6000, 0}}) {
    SCOPED_TRACE(c.header_size);
    // Five one-block entries, every other one deleted: the entry takes
    // blocks 0, 2, 4, 5, ...
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Put(urls[i], BodyFor(urls[i], 1, 10)), WriteStatus::kOk);
    // Entries 1 and 3 keep the blocks in between. A read that went on to the neighbouring block
    // instead of following the links would return their bytes.
    for (int i = 0; i < 5; i += 2) ASSERT_TRUE(store_.Delete(Key(urls[i])));
    std::string header(c.header_size, 0);
    // The letters repeat every 26 characters and 2048 is no multiple of 26, so pieces of the
    // header joined in the wrong order break the sequence.
    for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<char>('a' + i % 26);
    std::vector<uint8_t> body = BodyFor(url, 3, c.body_size);
    body.resize(c.body_size);
    ASSERT_EQ(Put(url, body, header), WriteStatus::kOk);
    const ReaderReport report = Reader();
    const ReaderEntry* e = report.Find(url);
    ASSERT_TRUE(e);
    ASSERT_GE(e->blocks.size(), 3u);
    EXPECT_EQ(e->blocks[0], 0);
    EXPECT_EQ(e->blocks[1], 2);
    EXPECT_EQ(e->blocks[2], 4);
    const auto entry = store_.Read(Key(url));
    ASSERT_TRUE(entry);
    EXPECT_EQ(Text(entry->header), header);
    EXPECT_EQ(entry->body, body);
    // This empties the partition again, so that the small entries of the next case get the first
    // blocks once more and leave the same gaps.
    for (int i : {1, 3, 5}) ASSERT_TRUE(store_.Delete(Key(urls[i])));
  }
}

TEST_F(CacheStoreTest, KeysAlikeInPartitionBucketAndHashAreToldApartByTheStoredKey) {
  const std::string url = UrlsIn(1, -1, 1)[0];
  std::string twin = url;
  // The new first letter has a code as long as the old one, so the rest of the key stays in its
  // place, with the last bytes that choose partition and bucket. If no letter fitted, twin would
  // still equal url and the check that the bytes differ would end the test.
  for (int c = 'a'; c <= 'z' && twin == url; ++c)
    if (c != url[0] && cache::CacheKeyCoder::CodeOf(c).length == cache::CacheKeyCoder::CodeOf(url[0]).length)
      twin[0] = static_cast<char>(c);
  const auto a = Key(url);
  const auto b = Key(twin);
  ASSERT_NE(a.bytes, b.bytes);
  ASSERT_EQ(std::tie(a.partition, a.bucket, a.hash), std::tie(b.partition, b.bucket, b.hash));

  ASSERT_EQ(Put(url, BodyFor(url, 1, 100)), WriteStatus::kOk);
  ASSERT_EQ(Put(twin, BodyFor(twin, 1, 100)), WriteStatus::kOk);
  EXPECT_EQ(Body(url), BodyFor(url, 1, 100));
  EXPECT_EQ(Body(twin), BodyFor(twin, 1, 100));
  // A delete that trusted the hash alone could take out url's entry instead, so both are looked up
  // afterwards.
  EXPECT_TRUE(store_.Delete(Key(twin)));
  EXPECT_FALSE(Body(twin));
  EXPECT_EQ(Body(url), BodyFor(url, 1, 100));
}

TEST_F(CacheStoreTest, DeletingAnEntryFoundThroughTheShortcutKeepsTheRestOfItsBucket) {
  const int bucket = Key(UrlsIn(6, -1, 1)[0]).bucket;
  const auto urls = UrlsIn(6, bucket, 3);  // written oldest first
  for (const auto& url : urls) ASSERT_EQ(Put(url, BodyFor(url, 1, 3000)), WriteStatus::kOk);
  for (size_t victim = 0; victim < urls.size(); ++victim) {
    SCOPED_TRACE(victim);
    // Writing all three again brings back the entry deleted in the round before, so each round
    // starts with the full bucket and takes out another entry.
    for (const auto& url : urls) ASSERT_EQ(Put(url, BodyFor(url, 2, 3000)), WriteStatus::kOk);
    ASSERT_TRUE(store_.GetInfo(Key(urls[victim])));  // the shortcut now names it
    ASSERT_TRUE(store_.Delete(Key(urls[victim])));
    EXPECT_FALSE(Body(urls[victim]));
    for (size_t i = 0; i < urls.size(); ++i)
      if (i != victim) {
        EXPECT_EQ(Body(urls[i]), BodyFor(urls[i], 2, 3000));
      }
    const ReaderReport report = Reader();
    EXPECT_TRUE(report.problems.empty()) << report.problems[0];
    // An entry of 3000 body bytes has two blocks. A delete that freed only the first would leave
    // the second in use with no chain leading to it, and it would be counted here.
    EXPECT_EQ(report.pairs.at({6, 0}).unreachable_blocks, 0);
    EXPECT_EQ(report.property[0], report.measured_used);
  }
}

TEST_F(CacheStoreTest, TheShortcutNeverAnswersWithAFreedOrReusedBlock) {
  const auto urls = UrlsIn(9, -1, 2);
  ASSERT_EQ(Put(urls[0], BodyFor(urls[0], 1, 10)), WriteStatus::kOk);
  // The lookup leaves the entry in the shortcut, so the lookup after the delete fails only if the
  // shortcut no longer counts.
  ASSERT_TRUE(store_.GetInfo(Key(urls[0])));
  ASSERT_TRUE(store_.Delete(Key(urls[0])));
  EXPECT_FALSE(store_.GetInfo(Key(urls[0])));
  ASSERT_EQ(Put(urls[1], BodyFor(urls[1], 1, 10)), WriteStatus::kOk);  // takes the freed block
  // The block is in use again, but for another key. A shortcut that checked only for a block in
  // use would answer with the body of urls[1].
  EXPECT_FALSE(Body(urls[0]));
  EXPECT_FALSE(store_.Delete(Key(urls[0])));
}

TEST_F(CacheStoreTest, WritingAKeyAgainReplacesItsEntry) {
  const std::string url = UrlsIn(3, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 9000)), WriteStatus::kOk);
  ASSERT_EQ(Put(url, BodyFor(url, 2, 100)), WriteStatus::kOk);
  EXPECT_EQ(Body(url), BodyFor(url, 2, 100));
  const ReaderReport report = Reader();
  EXPECT_EQ(report.Count(url), 1);
  // The first version took five blocks and the second takes one. One used block shows that the old
  // chain was freed and not just hidden behind the newer entry.
  EXPECT_EQ(report.pairs.at({3, 0}).used_blocks, 1);
}

TEST_F(CacheStoreTest, DatesOnWriteReadAndPutInfo) {
  // The clock function captures nothing, so the time it returns has to be static; adding to it
  // moves the store's clock.
  static int64_t now = 1700000000;
  SetUtcClockForTesting([] { return now; });
  const std::string url = UrlsIn(0, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 10)), WriteStatus::kOk);
  // The pinned clock's moment, as whole days and then the day's fraction.
  constexpr int kDays = 1700000000 / 86400;
  // A DATE counts days from 30 December 1899, which puts 1 January 1970 at 25569. The clock gives
  // 19675 whole days and 80000 seconds, so the result is 45244 plus 80000/86400, about 45244.926.
  const DATE written = 25569.0 + kDays + (1700000000 % 86400) / 86400.0;
  auto dates = store_.GetInfo(Key(url));
  ASSERT_TRUE(dates);
  EXPECT_EQ(dates->check, written);
  EXPECT_EQ(dates->access, written);
  EXPECT_EQ(dates->modified, written);  // no Last-Modified: the write time
  now += 86400;
  // Reading the entry moves its access date and leaves the check date alone. The clock is 86400
  // seconds further on, which is exactly 1 in a DATE.
  ASSERT_TRUE(Body(url));
  dates = store_.GetInfo(Key(url));
  EXPECT_EQ(dates->check, written);
  EXPECT_EQ(dates->access, written + 1);
  ASSERT_TRUE(store_.PutInfo(Key(url), {1.5, 2.5, 3.5, 4.5}));
  EXPECT_EQ(store_.GetInfo(Key(url))->access, 3.5);
  ASSERT_TRUE(Body(url));
  EXPECT_EQ(store_.GetInfo(Key(url))->access, written + 1);
  // The read before this line changed the access date, so all four dates are set again before the
  // reader compares them in the file.
  ASSERT_TRUE(store_.PutInfo(Key(url), {1.5, 2.5, 3.5, 4.5}));
  const ReaderReport report = Reader();
  const ReaderEntry* e = report.Find(url);
  ASSERT_TRUE(e);
  EXPECT_EQ(std::vector<double>(e->dates, e->dates + 4), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
  // The second URL of partition 0 was never written, so there is no entry to take the dates.
  EXPECT_FALSE(store_.PutInfo(Key(UrlsIn(0, -1, 2)[1]), {}));
  SetUtcClockForTesting(nullptr);
}

TEST_F(CacheStoreTest, WalkVisitsEveryEntryAndDeletesThoseChosen) {
  std::vector<std::string> urls;
  for (int p = 0; p < 11; ++p)
    for (const auto& url : UrlsIn(p, -1, 3)) urls.push_back(url);
  for (size_t i = 0; i < urls.size(); ++i) {
    ASSERT_EQ(Put(urls[i], BodyFor(urls[i], 1, 100)), WriteStatus::kOk);
    // The access date carries the entry's index, so the walk can choose by a date and the test
    // still knows which entry it was. Of the 33 entries the odd ones go and 17 stay.
    ASSERT_TRUE(store_.PutInfo(Key(urls[i]), {0, 0, static_cast<double>(i), 0}));
  }
  int visited = 0;
  int files = 0;
  // The second callback is called once for each pair, 11 times here, and its true lets the walk go
  // on. Walk returns true when it was not stopped.
  EXPECT_TRUE(store_.Walk(
      [&](const cache::EntryDates& d) {
        ++visited;
        return static_cast<int>(d.access) % 2 ? CacheStore::Visit::kDelete : CacheStore::Visit::kKeep;
      },
      [&] { return ++files > 0; }));
  EXPECT_EQ(visited, static_cast<int>(urls.size()));
  EXPECT_EQ(files, 11);
  for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(Body(urls[i]).has_value(), i % 2 == 0) << i;
  // A false from the second callback stops the walk, and Walk passes that on as its own false.
  EXPECT_FALSE(store_.Walk([](const cache::EntryDates&) { return CacheStore::Visit::kKeep; }, [] { return false; }));
  const ReaderReport report = Reader();
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  EXPECT_EQ(report.property[0], report.measured_used);
}

TEST_F(CacheStoreTest, AnEntryNoFileCouldHoldIsRefusedBeforeAnyFileIsMade) {
  const std::string url = UrlsIn(5, -1, 1)[0];
  // With the record head and the key this makes kMaxRecordSize + 1 bytes, one more than the
  // largest record. The refusal must come before the pair is made, or an empty pair would stay
  // behind.
  const std::vector<uint8_t> body(cache::kMaxRecordSize - 48 - Key(url).bytes.size() + 1);
  EXPECT_EQ(store_.Write(Key(url), {}, body).status, WriteStatus::kNoRoom);
  EXPECT_FALSE(std::filesystem::exists(file("Idxs05000.dat")));
}

TEST_F(CacheStoreTest, AWriteBeyondTheCacheSizeFailsAndGivesBackItsBlocks) {
  const auto urls = UrlsIn(8, -1, 2);
  ASSERT_EQ(Put(urls[0], BodyFor(urls[0], 1, 100)), WriteStatus::kOk);
  // This leaves room for three more blocks. The second entry has 10240 body bytes and, with head,
  // key and header, needs six.
  store_.SetCacheSize(store_.sizes().disk + 3 * 2048);
  const auto before = store_.sizes();
  EXPECT_EQ(Put(urls[1], BodyFor(urls[1], 1, 5 * 2048)), WriteStatus::kNoRoom);
  EXPECT_EQ(store_.sizes().used, before.used);
  EXPECT_FALSE(Body(urls[1]));
  // Reader() opens the store again, and a cache size this small then loads as the default, so it
  // is called only after the write that depends on the size.
  const ReaderReport report = Reader();
  EXPECT_EQ(report.pairs.at({8, 0}).used_blocks, 1);
  EXPECT_EQ(report.property[0], report.measured_used);
  EXPECT_EQ(report.property[2], report.measured_disk);
}

TEST_F(CacheStoreTest, NearlyFullIsReportedFromNinetyPercentOfTheCacheSize) {
  const auto urls = UrlsIn(8, -1, 2);
  ASSERT_EQ(Put(urls[0], BodyFor(urls[0], 1, 100)), WriteStatus::kOk);
  const int64_t disk = store_.sizes().disk;
  // One entry of one block makes disk 522364, and the next block makes it 524412. The size set is
  // 524412 * 10 / 9 = 582680, of which 90 % is exactly 524412, so the limit itself must already
  // count as nearly full.
  store_.SetCacheSize((disk + 2048) * 10 / 9);  // one more block reaches 90 %
  const auto result = store_.Write(Key(urls[1]), {}, BodyFor(urls[1], 1, 100));
  EXPECT_EQ(result.status, WriteStatus::kOk);
  EXPECT_TRUE(result.nearly_full);
}

TEST(CacheStoreFreeSpaceTest, ANewPairNeedsTheStockSizeAndThePairSizeFree) {
  const std::string url = UrlsIn(5, -1, 1)[0];
  // A new pair needs 20971520 + 520316 = 21491836 free bytes. One byte less refuses the write and
  // leaves neither file behind; exactly that many is enough.
  for (int64_t spare : {-1, 0}) {
    zn_testing::TempDir dir;
    CacheStore store([&](const std::string&) { return cache::kDefaultStockSize + 520316 + spare; });
    ASSERT_TRUE(store.Open(dir.path().string()));
    EXPECT_EQ(store.Write(Key(url), {}, BodyFor(url, 1, 10)).status,
              spare < 0 ? WriteStatus::kNoRoom : WriteStatus::kOk);
    EXPECT_EQ(std::filesystem::exists(dir.path() / "Idxs05000.dat"), spare >= 0);
    EXPECT_EQ(std::filesystem::exists(dir.path() / "Raws05000.dat"), spare >= 0);
    EXPECT_EQ(store.sizes().used, spare < 0 ? 0 : 520316 + 2048);
  }
}

TEST_F(CacheStoreTest, APropertyFileMadeBesidePairsTakesItsSizesFromThem) {
  for (int p : {1, 4})
    for (const auto& url : UrlsIn(p, -1, 5)) ASSERT_EQ(Put(url, BodyFor(url, 1, 5000)), WriteStatus::kOk);
  store_.SetCacheSize(80 << 20);
  store_.Close();
  // The file is removed while the store is closed, so the next Open has only the pairs to work out
  // the used and disk sizes from.
  std::filesystem::remove(file("CacheProp.dat"));
  ASSERT_TRUE(store_.Open(folder()));
  const ReaderReport report = Reader();
  EXPECT_EQ(report.property[0], report.measured_used);
  EXPECT_EQ(report.property[2], report.measured_disk);
  // Each entry of 5000 body bytes takes three blocks, so the sum is 2 * 520316 + 30 * 2048 =
  // 1102072.
  EXPECT_EQ(report.measured_used, 2 * 520316 + 10 * 3 * 2048);
  EXPECT_EQ(report.property[1], 80 << 20);  // the size in use goes into the new file

  store_.Close();
  WriteWholeFile(file("CacheProp.dat"), std::vector<uint8_t>(7, 0xFF));  // cut short: made anew
  ASSERT_TRUE(store_.Open(folder()));
  EXPECT_EQ(store_.sizes().used, report.measured_used);
}

TEST_F(CacheStoreTest, SizesBelowTenMegabytesLoadAsTheDefaults) {
  store_.Close();
  std::vector<uint8_t> record(32);
  // Offsets 8 and 24 hold the cache size and the stock size. 10485759 is one byte below 10 MB, so
  // it is replaced like the 1, each by its own default.
  cache::StoreLE64(&record[8], 10485759);
  cache::StoreLE64(&record[24], 1);
  WriteWholeFile(file("CacheProp.dat"), record);
  ASSERT_TRUE(store_.Open(folder()));
  EXPECT_EQ(store_.sizes().cache, 52428800);
  EXPECT_EQ(store_.sizes().stock, 20971520);
  store_.SetStockSize(10485760);
  // Reader() closes the store and opens it again, so the check after this one sees the stock size
  // as it comes back from a load.
  EXPECT_EQ(Reader().property[3], 10485760);
  EXPECT_EQ(store_.sizes().stock, 10485760);  // 10 MB itself is kept
}

TEST_F(CacheStoreTest, ClearAllDeletesExactlyThePairFiles) {
  for (const auto& url : UrlsIn(2, -1, 3)) ASSERT_EQ(Put(url, BodyFor(url, 1, 100)), WriteStatus::kOk);
  // Each name misses the pattern in one way: four digits, six digits, a small first letter, an
  // added ending, a letter among the digits. A looser match in ClearAll would delete files that do
  // not belong to a pair.
  for (const char* other : {"Idxs0000.dat", "Raws000000.dat", "idxs00000.dat", "Raws00000.dat.bak", "Idxs0a000.dat"})
    WriteWholeFile(file(other), {1});
  EXPECT_TRUE(store_.ClearAll());
  EXPECT_FALSE(std::filesystem::exists(file("Idxs02000.dat")));
  EXPECT_FALSE(std::filesystem::exists(file("Raws02000.dat")));
  for (const char* other : {"Idxs0000.dat", "Raws000000.dat", "idxs00000.dat", "Raws00000.dat.bak", "Idxs0a000.dat"})
    EXPECT_TRUE(std::filesystem::exists(file(other))) << other;
  EXPECT_EQ(store_.sizes().used, 0);
  EXPECT_EQ(store_.sizes().disk, 0);
  EXPECT_FALSE(Body(UrlsIn(2, -1, 1)[0]));
}

TEST_F(CacheStoreTest, CacheFilesAreReadOnlyWhileClosed) {
  const std::string url = UrlsIn(10, -1, 1)[0];
  ASSERT_EQ(Put(url, BodyFor(url, 1, 100)), WriteStatus::kOk);
  // The name starts with the partition as two digits, so partition 10 gives Idxs10000.dat.
  for (const char* name : {"CacheProp.dat", "Idxs10000.dat", "Raws10000.dat"})
    EXPECT_EQ(Mode(file(name)), 0644) << name;
  // Close takes away the write permission, so the Open that follows has to cope with files that
  // are read-only.
  store_.Close();
  for (const char* name : {"CacheProp.dat", "Idxs10000.dat", "Raws10000.dat"})
    EXPECT_EQ(Mode(file(name)), 0444) << name;
  ASSERT_TRUE(store_.Open(folder()));
  EXPECT_TRUE(Body(url));
}

TEST_F(CacheStoreTest, AFolderIsHeldByOneStoreAtATime) {
  // The store of the fixture has held the folder since SetUp. Its Close lets go of it, and the
  // object that failed before can then open it.
  CacheStore second;
  EXPECT_FALSE(second.Open(folder()));
  store_.Close();
  EXPECT_TRUE(second.Open(folder()));
}

// Damage to a small folder: the entries it touches are gone, nothing crashes,
// and an entry of another partition is untouched.
TEST(CacheDamageTest, DamagedFilesFailTheirOperations) {
  const std::string a = UrlsIn(3, -1, 1)[0];
  // UrlsIn searches in a fixed order, so the first URL of partition 3 is also the first one found
  // for its own bucket.
  const auto same_bucket = UrlsIn(3, Key(a).bucket, 3);  // a, then b, then one never written
  const std::string& b = same_bucket[1];
  const std::string& absent = same_bucket[2];
  const std::string witness = UrlsIn(5, -1, 1)[0];
  const std::string other = UrlsIn(3, -1, 2)[1];
  // An index record has 8 bytes: at offset 0 the link to the next entry of the bucket, at offset 2
  // the link to the entry's next block.
  const uint64_t kRecord = cache::kIndexHeaderSize;  // + 8 * block; a at blocks 0-2, b at 3
  auto le16 = [](uint16_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
  auto le32 = [](uint32_t v) {
    std::vector<uint8_t> out(4);
    cache::StoreLE32(out.data(), v);
    return out;
  };
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    bool a_readable;
    bool b_readable;
  };
  const uint16_t bucket = Key(a).bucket;
  // The newer entry stands first in the bucket, so the list runs from b to a. A bad link in b's
  // record therefore hides a, while damage to a's blocks leaves b readable. In the data file, a's
  // record starts at 2048, after the header block, with the key length at 32, the payload size at
  // 36 and the body offset at 40. The key begins at 48, so a body offset of 50 points into it.
  const std::vector<Case> cases = {
      {"bucket head out of range", [&](auto d) { PatchFile(d / "Idxs03000.dat", 2 + 2 * bucket, le16(0xF000)); }, false,
       false},
      {"bucket head on a free block", [&](auto d) { PatchFile(d / "Idxs03000.dat", 2 + 2 * bucket, le16(700)); }, false,
       false},
      {"entry linking to itself", [&](auto d) { PatchFile(d / "Idxs03000.dat", kRecord + 8 * 3, le16(3)); }, false,
       true},
      {"entries linking in a circle", [&](auto d) { PatchFile(d / "Idxs03000.dat", kRecord, le16(3)); }, true, true},
      {"block link to a free block", [&](auto d) { PatchFile(d / "Idxs03000.dat", kRecord + 8 + 2, le16(500)); }, false,
       true},
      {"block links in a circle", [&](auto d) { PatchFile(d / "Idxs03000.dat", kRecord + 16 + 2, le16(1)); }, false,
       true},
      {"block link out of range", [&](auto d) { PatchFile(d / "Idxs03000.dat", kRecord + 8 + 2, le16(0xF123)); }, false,
       true},
      {"key length beyond the first block", [&](auto d) { PatchFile(d / "Raws03000.dat", 2048 + 32, le16(3000)); },
       false, true},
      {"payload beyond any file", [&](auto d) { PatchFile(d / "Raws03000.dat", 2048 + 36, le32(0xFFFFFFF0)); }, false,
       true},
      {"body offset inside the key", [&](auto d) { PatchFile(d / "Raws03000.dat", 2048 + 40, le32(50)); }, false, true},
      {"data file shorter than its blocks",
       [&](auto d) { std::filesystem::resize_file(d / "Raws03000.dat", 2 * 2048); }, false, false},
      {"data file missing", [&](auto d) { std::filesystem::remove(d / "Raws03000.dat"); }, false, false},
      {"index file cut short", [&](auto d) { std::filesystem::resize_file(d / "Idxs03000.dat", 4096); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zn_testing::TempDir dir;
    {
      // This store goes out of scope before the damage is done, so the folder is free for the
      // second store, which has to load the damaged files afresh.
      CacheStore store;
      ASSERT_TRUE(store.Open(dir.path().string()));
      for (const auto& [url, size] : {std::pair{a, 5000}, {b, 100}, {witness, 3000}})
        ASSERT_EQ(store.Write(Key(url), {}, BodyFor(url, 1, size)).status, WriteStatus::kOk);
    }
    // The closed files are read-only, and the cases that resize a file need write permission.
    for (auto& f : std::filesystem::directory_iterator(dir.path())) ::chmod(f.path().c_str(), 0644);
    c.damage(dir.path());
    CacheStore store;
    ASSERT_TRUE(store.Open(dir.path().string()));
    auto read = [&](const std::string& url, size_t size) {
      const auto entry = store.Read(Key(url));
      // An entry may be gone, but one that is returned must have its exact body; damaged content
      // is a failure even where the entry counts as readable.
      if (entry) {
        EXPECT_EQ(entry->body, BodyFor(url, 1, size)) << url;
      }
      return entry.has_value();
    };
    EXPECT_EQ(read(a, 5000), c.a_readable);
    EXPECT_EQ(read(b, 100), c.b_readable);
    // A key that is not there makes the search run through the whole bucket. With links in a
    // circle it ends only if the store limits its steps.
    EXPECT_FALSE(store.Read(Key(absent)));
    EXPECT_FALSE(store.Delete(Key(absent)));
    // The results of these four calls are not checked, since they depend on the damage. They must
    // come back without a crash or an endless loop and must not harm what is checked after them.
    store.Write(Key(other), {}, BodyFor(other, 1, 100));
    store.Walk([](const cache::EntryDates&) { return CacheStore::Visit::kKeep; }, [] { return true; });
    store.Delete(Key(b));
    store.Optimize([] { return true; });
    EXPECT_TRUE(read(witness, 3000));
    // Only a is read again, because b has been deleted. Writing, deleting and optimizing in the
    // damaged partition must neither lose a readable entry nor bring back a lost one.
    EXPECT_EQ(read(a, 5000), c.a_readable);
  }
}

}  // namespace
}  // namespace cache_test
