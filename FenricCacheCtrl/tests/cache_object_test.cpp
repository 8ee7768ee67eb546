// The cache object in process: folder and size rules, entries through memory
// blocks, clearing, reducing, and the events with their locking.
#include "cache_object_fixture.h"

#include <http_date.h>

#include "cache_test_support.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <thread>

namespace cache_object_test {
namespace {

using Strings = std::vector<std::string>;

// Holds the clock the cache reads at one second while it lives, so steps
// that compare dates with "now" see the same now.
class PinnedUtcClock {
 public:
  // The second is stored before the hook is installed, so the hook cannot return the initial 0.
  PinnedUtcClock() {
    seconds_ = std::time(nullptr);
    SetUtcClockForTesting([] { return seconds_.load(); });
  }
  ~PinnedUtcClock() { SetUtcClockForTesting(nullptr); }
  PinnedUtcClock(const PinnedUtcClock&) = delete;
  PinnedUtcClock& operator=(const PinnedUtcClock&) = delete;

 private:
  // Static because the hook captures nothing. Two live instances would share this value, and the
  // first one destroyed would remove the hook for both, so use one at a time.
  static inline std::atomic<int64_t> seconds_{0};
};

// The same list of checks runs twice, before a folder was ever set and after the folder is set to
// empty, so both ways into the disabled state must behave alike.
TEST_F(CacheObjectTest, IsDisabledUntilAFolderIsSetAndByAnEmptyFolder) {
  auto expect_disabled = [&] {
    EXPECT_EQ(Get(&ICacheAccessCtrl::get_CacheSize), 0);
    EXPECT_EQ(Get(&ICacheAccessCtrl::get_StockDiskSize), 0);
    EXPECT_EQ(Get(&ICacheAccessCtrl::get_DataSize), 0);
    LONG size = 0;
    EXPECT_EQ(Write(UnitUrl(1), "body"), E_FAIL);
    EXPECT_EQ(Read(UnitUrl(1)), std::nullopt);
    EXPECT_EQ(cache_->Delete(Text(UnitUrl(1)).Get()), E_FAIL);
    EXPECT_EQ(Info(UnitUrl(1)), std::nullopt);
    EXPECT_EQ(PutInfo(UnitUrl(1), {}), E_FAIL);
    EXPECT_EQ(cache_->Clear(AccessDate, 0, 1), E_FAIL);
    EXPECT_EQ(cache_->ClearAll(), E_FAIL);
    EXPECT_EQ(cache_->ContinueCaching(), E_FAIL);
    EXPECT_EQ(cache_->Optimize(), E_FAIL);
    EXPECT_EQ(cache_->Reduce(100, VARIANT_TRUE, &size), E_FAIL);
    // 9 is also below the smallest accepted size, which fires OnError(7) on an open folder. Here
    // the call must fail without that event, so being disabled takes precedence over the range
    // check.
    EXPECT_EQ(cache_->put_CacheSize(9), E_FAIL);
    EXPECT_EQ(cache_->put_StockDiskSize(9), E_FAIL);
    EXPECT_EQ(events(), Strings{});  // disabled calls fire nothing
  };
  expect_disabled();

  // Setting an empty directory creates the property file with the default sizes, 50 and 20
  // megabytes, which later tests rely on.
  ASSERT_EQ(SetFolder(folder()), S_OK);
  EXPECT_TRUE(std::filesystem::exists(folder() / "CacheProp.dat"));
  EXPECT_EQ(Get(&ICacheAccessCtrl::get_CacheSize), 50);
  EXPECT_EQ(Get(&ICacheAccessCtrl::get_StockDiskSize), 20);
  EXPECT_EQ(Get(&ICacheAccessCtrl::get_DataSize), 0);
  automation::Bstr shown;
  ASSERT_EQ(cache_->get_CacheFolder(shown.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(shown.ToUtf8(), folder().string());

  // A null BSTR counts as the empty string, so this closes the folder and succeeds. Asking for the
  // folder afterwards also succeeds and gives an empty text.
  EXPECT_EQ(cache_->put_CacheFolder(nullptr), S_OK);
  ASSERT_EQ(cache_->get_CacheFolder(shown.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(shown.Length(), 0u);
  expect_disabled();
}

TEST_F(CacheObjectTest, AFolderThatIsNotAnExistingDirectoryIsRefusedAndTheOldOneKept) {
  const auto plain_file = folder() / "plain";
  std::ofstream(plain_file) << "x";
  const auto cache_dir = folder() / "cache";
  std::filesystem::create_directory(cache_dir);

  // Disabled before: stays disabled.
  EXPECT_EQ(SetFolder(folder() / "missing"), E_FAIL);
  EXPECT_EQ(Get(&ICacheAccessCtrl::get_CacheSize), 0);
  EXPECT_FALSE(std::filesystem::exists(folder() / "missing"));

  ASSERT_EQ(SetFolder(cache_dir), S_OK);
  ASSERT_EQ(Write(UnitUrl(1), "kept"), S_OK);
  // One path does not exist and the other exists but is a file. After either refusal the previous
  // folder must still be reported and its entry still be readable.
  for (const auto& bad : {folder() / "missing", plain_file}) {
    EXPECT_EQ(SetFolder(bad), E_FAIL) << bad;
    automation::Bstr shown;
    ASSERT_EQ(cache_->get_CacheFolder(shown.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(shown.ToUtf8(), cache_dir.string());
    ASSERT_TRUE(Read(UnitUrl(1)));
    EXPECT_EQ(Read(UnitUrl(1))->second, "kept");
  }
  // A refused path must not be created as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folder() / "missing"));
  EXPECT_EQ(events(), Strings{});
}

// The cases share one property file, so their order matters: the refused values come before the
// accepted ones of the same setting and must leave the defaults 50 and 20 in place.
TEST_F(CacheObjectTest, SizeLimits) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  struct Case {
    HRESULT (ICacheAccessCtrl::*put)(LONG);
    HRESULT (ICacheAccessCtrl::*get)(LONG*);
    LONG value;
    HRESULT result;
    Strings events;
    LONG reported;
  } cases[] = {
      {&ICacheAccessCtrl::put_CacheSize, &ICacheAccessCtrl::get_CacheSize, 9, E_FAIL, {"OnError(7)"}, 50},
      {&ICacheAccessCtrl::put_CacheSize, &ICacheAccessCtrl::get_CacheSize, -1, E_FAIL, {"OnError(7)"}, 50},
      {&ICacheAccessCtrl::put_CacheSize, &ICacheAccessCtrl::get_CacheSize, 10, S_OK, {}, 10},
      {&ICacheAccessCtrl::put_CacheSize, &ICacheAccessCtrl::get_CacheSize, 4096, S_OK, {}, 4096},
      {&ICacheAccessCtrl::put_StockDiskSize, &ICacheAccessCtrl::get_StockDiskSize, 9, E_FAIL, {"OnError(10)"}, 20},
      {&ICacheAccessCtrl::put_StockDiskSize, &ICacheAccessCtrl::get_StockDiskSize, -5, E_FAIL, {"OnError(10)"}, 20},
      {&ICacheAccessCtrl::put_StockDiskSize, &ICacheAccessCtrl::get_StockDiskSize, 10, S_OK, {}, 10},
      {&ICacheAccessCtrl::put_StockDiskSize, &ICacheAccessCtrl::get_StockDiskSize, 3000, S_OK, {}, 3000},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFolder(folder() / "none"), E_FAIL);  // reopens the folder: sizes from its property file
    events().clear();
    EXPECT_EQ((cache_.Get()->*c.put)(c.value), c.result) << c.value;
    EXPECT_EQ(events(), c.events) << c.value;
    EXPECT_EQ(Get(c.get), c.reported) << c.value;
    // Accepted sizes are in the property file in bytes, computed without overflow.
    const int field = c.put == &ICacheAccessCtrl::put_CacheSize ? 1 : 3;
    // 4096 megabytes is 4294967296 bytes and 3000 is 3145728000. Neither fits a signed 32-bit
    // LONG, so the multiplication has to be done in 64 bits, here as well as in the cache.
    EXPECT_EQ(Property(field), int64_t{c.reported} * MB) << c.value;
  }
}

TEST_F(CacheObjectTest, CacheSizeBelowTheFilesOnDiskIsRefused) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  const std::string body(MB, 'b');
  // Fills the folder until the files take more than 11 MB. 11 is above the general minimum of 10,
  // so its refusal below can only come from the files on disk.
  for (int i = 0; Property(2) <= 11 * MB; ++i) ASSERT_EQ(Write(UnitUrl(i), body), S_OK);
  EXPECT_EQ(cache_->put_CacheSize(11), E_FAIL);
  EXPECT_EQ(events(), Strings{"OnError(7)"});
  EXPECT_EQ(Get(&ICacheAccessCtrl::get_CacheSize), 50);
  // The division rounds down, so adding 1 gives the next whole megabyte above the files: 11.5 MB
  // on disk gives 12, which is accepted.
  EXPECT_EQ(cache_->put_CacheSize(static_cast<LONG>(Property(2) / MB + 1)), S_OK);
}

int64_t FixedNow() { return 1767323045; }  // 2026-01-02 03:04:05 UTC
int64_t LaterNow() { return 1767323045 + 3600; }
// FixedNow as a DATE, in days since 1899-12-30. 1767323045 seconds are 20455 days and 11045
// seconds; 1970-01-01 is day 25569, so the value is 46024 + 11045 / 86400.
constexpr DATE kFixedNow = 46024.12783564815;

// Follows entries through their whole life: written, read, re-dated, replaced and deleted. The
// clock is fixed so that the dates stamped by the cache can be compared with constants.
TEST_F(CacheObjectTest, EntriesGoInAndOutThroughMemoryBlocks) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  SetUtcClockForTesting(FixedNow);
  const std::string header =
      "HTTP/1.1 200 OK\r\nExpires: Thu, 01 Dec 2033 16:00:00 GMT\r\nLast-Modified: Mon, 04 May 2020 03:02:01 GMT\r\n";
  const std::string large(5000, 'L');
  ASSERT_EQ(Write(UnitUrl(1), "small body", header), S_OK);
  ASSERT_EQ(Write(UnitUrl(2), large), S_OK);
  ASSERT_EQ(Write(UnitUrl(3), ""), S_OK);
  EXPECT_EQ(Read(UnitUrl(1)), (std::pair<std::string, std::string>{header, "small body"}));
  EXPECT_EQ(Read(UnitUrl(2)), (std::pair<std::string, std::string>{"HTTP/1.1 200 OK\r\n", large}));
  EXPECT_EQ(Read(UnitUrl(3)), (std::pair<std::string, std::string>{"HTTP/1.1 200 OK\r\n", ""}));

  auto info = Info(UnitUrl(1));
  ASSERT_TRUE(info);
  // The fraction is the time of day: 16:00 is 16 / 24 = 0.6667. The tolerance of 1e-9 days is
  // under a tenth of a millisecond.
  EXPECT_NEAR(info->ExpireDate, 48914.666666666664, 1e-9);
  EXPECT_DOUBLE_EQ(info->CheckDate, kFixedNow);
  EXPECT_DOUBLE_EQ(info->AccessDate, kFixedNow);
  EXPECT_NEAR(info->ModifiedDate, 43955.12640046296, 1e-9);
  // The second entry's header has neither date: a missing Expires gives 0, while a missing
  // Last-Modified gives the time of writing.
  EXPECT_EQ(Info(UnitUrl(2))->ExpireDate, 0);
  EXPECT_DOUBLE_EQ(Info(UnitUrl(2))->ModifiedDate, kFixedNow);

  // Reading moves the access date only.
  SetUtcClockForTesting(LaterNow);
  ASSERT_TRUE(Read(UnitUrl(1)));
  EXPECT_DOUBLE_EQ(Info(UnitUrl(1))->AccessDate, kFixedNow + 1.0 / 24);
  EXPECT_DOUBLE_EQ(Info(UnitUrl(1))->CheckDate, kFixedNow);
  // The clock hook is not tied to the fixture, so it is taken out here before the rest of the test
  // goes on with real time.
  SetUtcClockForTesting(nullptr);

  const CacheEntryInfo dates{1.5, 2.5, 3.5, 4.5};
  EXPECT_EQ(PutInfo(UnitUrl(1), dates), S_OK);
  info = Info(UnitUrl(1));
  EXPECT_EQ(std::vector<DATE>({info->ExpireDate, info->CheckDate, info->AccessDate, info->ModifiedDate}),
            std::vector<DATE>({1.5, 2.5, 3.5, 4.5}));
  // PutInfo changes existing entries only. For an unknown URL it fails and must not create one, as
  // the next line confirms.
  EXPECT_EQ(PutInfo(UnitUrl(9), dates), E_FAIL);
  EXPECT_EQ(Info(UnitUrl(9)), std::nullopt);

  // Rewriting a URL replaces its entry.
  ASSERT_EQ(Write(UnitUrl(1), "newer"), S_OK);
  EXPECT_EQ(Read(UnitUrl(1))->second, "newer");

  EXPECT_EQ(cache_->Delete(Text(UnitUrl(1)).Get()), S_OK);
  EXPECT_EQ(Read(UnitUrl(1)), std::nullopt);
  // The log has not been cleared since the start, so this also shows that the failed PutInfo, Info
  // and Read calls above fired no event. Deleting an absent entry differs: it fires OnError(3).
  EXPECT_EQ(events(), Strings{});
  EXPECT_EQ(cache_->Delete(Text(UnitUrl(1)).Get()), E_FAIL);
  EXPECT_EQ(events(), Strings{"OnError(3)"});
}

TEST_F(CacheObjectTest, NullPointersAndMissingEntries) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  com::ComPtr<IMemoryBlockObject> block;
  // No entry exists for this URL, yet the answer is E_POINTER and not E_FAIL, so the null pointers
  // are checked before the lookup.
  EXPECT_EQ(cache_->Read(Text(UnitUrl(1)).Get(), nullptr, block.ReleaseAndGetAddressOf()), E_POINTER);
  EXPECT_EQ(cache_->Read(Text(UnitUrl(1)).Get(), block.ReleaseAndGetAddressOf(), nullptr), E_POINTER);
  EXPECT_EQ(cache_->GetInfo(Text(UnitUrl(1)).Get(), nullptr), E_POINTER);
  EXPECT_EQ(cache_->PutInfo(Text(UnitUrl(1)).Get(), nullptr), E_POINTER);
  EXPECT_EQ(cache_->Write(Text(UnitUrl(1)).Get(), nullptr, Block("b").Get()), E_POINTER);
  EXPECT_EQ(cache_->get_CacheFolder(nullptr), E_POINTER);
  EXPECT_EQ(cache_->get_DataSize(nullptr), E_POINTER);
  EXPECT_EQ(cache_->Reduce(1, VARIANT_FALSE, nullptr), E_POINTER);

  com::ComPtr<IMemoryBlockObject> header, body;
  EXPECT_EQ(cache_->Read(Text(UnitUrl(1)).Get(), header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()),
            E_FAIL);
  // After a miss both output pointers must be null, so a caller holds nothing to release. A miss
  // is also not reported as an event.
  EXPECT_FALSE(header);
  EXPECT_FALSE(body);
  EXPECT_EQ(events(), Strings{});
}

// A block whose bytes cannot be had.
class BrokenBlock : public com::Object<IMemoryBlockObject> {
 public:
  // Fails and also clears both outputs, so a caller finds no bytes whether it looks at the result,
  // the pointer or the size.
  HRESULT GetBuffer(BYTE** pMem, ULONG* cbSize) override {
    *pMem = nullptr;
    *cbSize = 0;
    return E_OUTOFMEMORY;
  }
  HRESULT SetBuffer(BYTE*, ULONG) override { return S_OK; }
};

TEST_F(CacheObjectTest, AWriteWhoseBlockGivesNoBytesFiresErrorFour) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  auto broken = com::Make<BrokenBlock>();
  // The broken block is tried once as the header and once as the body. Either one must fail the
  // whole write, with one event for each call and nothing stored.
  EXPECT_EQ(cache_->Write(Text(UnitUrl(1)).Get(), broken.Get(), Block("b").Get()), E_FAIL);
  EXPECT_EQ(cache_->Write(Text(UnitUrl(1)).Get(), Block("h").Get(), broken.Get()), E_FAIL);
  EXPECT_EQ(events(), (Strings{"OnError(4)", "OnError(4)"}));
  EXPECT_EQ(Read(UnitUrl(1)), std::nullopt);
}

TEST_F(CacheObjectTest, FreeSpaceBandsOfTheFirstWrite) {
  // 20 MB is the default stock size, which this test leaves unchanged. The cases sit on both sides
  // of the limits: under the stock a write is refused, less than 1 MB above it is the last chance,
  // 1 to 10 MB inclusive warns, and one byte more is silent.
  const int64_t stock = 20 * MB;
  struct Case {
    int64_t free;
    bool written;
    Strings events;
  } cases[] = {
      {stock - 1, false, {"OnError(6)"}},       {stock + MB - 1, true, {"OnLastChance"}},
      {stock + MB, true, {"OnBeforeOverflow"}}, {stock + 10 * MB, true, {"OnBeforeOverflow"}},
      {stock + 10 * MB + 1, true, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    free_space_ = c.free;
    ASSERT_EQ(SetFolder(folder()), S_OK);  // the first write after it checks
    events().clear();
    // A fresh URL for each case, so that finding an entry tells about this write and not about one
    // from an earlier case.
    const std::string url = UnitUrl(++n);
    EXPECT_EQ(Write(url, "body"), S_OK) << c.free - stock;  // a refusal is reported by the event only
    EXPECT_EQ(Read(url).has_value(), c.written) << c.free - stock;
    EXPECT_EQ(events(), c.events) << c.free - stock;
  }
}

TEST_F(CacheObjectTest, FreeSpaceIsCheckedEveryHundredWritesAndAgainAfterARefusal) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  // Every partition gets its first file pair while there is room for one.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Write(UnitUrl(i, 1), "b"), S_OK);
  ASSERT_TRUE(std::filesystem::exists(folder() / "Idxs10000.dat"));
  ASSERT_TRUE(std::filesystem::exists(folder() / "Idxs00000.dat"));
  // Reopening restarts the count, so the write of URL 0 is the first and gets checked while there
  // is still plenty of room.
  ASSERT_EQ(SetFolder(folder()), S_OK);

  ASSERT_EQ(Write(UnitUrl(0), "first"), S_OK);
  free_space_ = 0;
  // Writes 2 to 100 after the reopening are not checked, so they succeed without an event although
  // the free space is already 0.
  for (int i = 1; i < 100; ++i) ASSERT_EQ(Write(UnitUrl(i), "between checks"), S_OK);
  EXPECT_EQ(events(), Strings{});
  EXPECT_TRUE(Read(UnitUrl(99)));

  // The 101st write is checked and refused. The result is still S_OK, so only the event and the
  // missing entry show the refusal.
  EXPECT_EQ(Write(UnitUrl(100), "checked"), S_OK);
  EXPECT_EQ(Read(UnitUrl(100)), std::nullopt);
  EXPECT_EQ(events(), Strings{"OnError(6)"});
  // A refusal does not start a new run of a hundred unchecked writes: the very next write is
  // checked too and fires again.
  EXPECT_EQ(Write(UnitUrl(101), "checked again"), S_OK);
  EXPECT_EQ(events(), (Strings{"OnError(6)", "OnError(6)"}));

  free_space_ = int64_t{1} << 40;
  // For the same reason the cache recovers on the first write after space returns.
  EXPECT_EQ(Write(UnitUrl(102), "room again"), S_OK);
  EXPECT_TRUE(Read(UnitUrl(102)));
}

TEST_F(CacheObjectTest, NearlyFullWarningFollowsTheFilesOnDiskAndContinueCaching) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  ASSERT_EQ(cache_->put_CacheSize(10), S_OK);
  const int64_t cache_size = 10 * MB;
  // About 0.4 percent of the 10 MB cache, so the loops below approach their thresholds in small
  // steps.
  const std::string body(40000, 'b');
  auto percent = [&] { return static_cast<double>(Property(2)) / cache_size * 100.0; };
  int n = 0;
  while (percent() < 90.0) {
    events().clear();
    ASSERT_EQ(Write(UnitUrl(++n), body), S_OK);
    // The percentage is read after the write, so the write that itself reaches 90 percent must
    // already warn, and none before it may.
    EXPECT_EQ(events(), percent() >= 90.0 ? Strings{"OnBeforeOverflow"} : Strings{}) << percent();
  }
  // Every write warns again until ContinueCaching.
  events().clear();
  ASSERT_EQ(Write(UnitUrl(++n), body), S_OK);
  EXPECT_EQ(events(), Strings{"OnBeforeOverflow"});

  ASSERT_EQ(cache_->ContinueCaching(), S_OK);
  // After ContinueCaching the warning waits until the files pass the next whole percent. At 90.3
  // percent the threshold is 91, and only a value strictly above it warns.
  const double threshold = std::floor(percent()) + 1.0;
  bool warned = false;
  while (!warned) {
    events().clear();
    ASSERT_EQ(Write(UnitUrl(++n), body), S_OK);
    warned = percent() > threshold;
    EXPECT_EQ(events(), warned ? Strings{"OnBeforeOverflow"} : Strings{}) << percent();
  }
}

TEST_F(CacheObjectTest, WriteBeyondTheCacheSizeFiresErrorSix) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  ASSERT_EQ(cache_->put_CacheSize(10), S_OK);
  ASSERT_EQ(Write(UnitUrl(1), "small"), S_OK);
  events().clear();
  // The body alone is as large as the whole cache, so with its header it cannot fit. Unlike a
  // refusal for lack of free disk space, this one returns E_FAIL. The entry written earlier must
  // survive it.
  EXPECT_EQ(Write(UnitUrl(2), std::string(10 * MB, 'x')), E_FAIL);
  EXPECT_EQ(events(), Strings{"OnError(6)"});
  EXPECT_EQ(Read(UnitUrl(2)), std::nullopt);
  EXPECT_TRUE(Read(UnitUrl(1)));
}

TEST_F(CacheObjectTest, ClearRemovesEntriesWhoseChosenDateLiesInTheRange) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  // Entry i has the date 100 + i in the compared field and 500 in the others.
  struct Case {
    tagCLEARTYPE condition;
    DATE CacheEntryInfo::*field;
  } cases[] = {{ExpireDate, &CacheEntryInfo::ExpireDate},
               {CheckDate, &CacheEntryInfo::CheckDate},
               {AccessDate, &CacheEntryInfo::AccessDate},
               {ModifiedDate, &CacheEntryInfo::ModifiedDate}};
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) {
      // The entries are written anew for each field because the previous round removed three of
      // them. PutInfo comes second, since Write stamps dates of its own.
      ASSERT_EQ(Write(UnitUrl(i), "b"), S_OK);
      CacheEntryInfo info{500, 500, 500, 500};
      // 500 lies outside both ranges below, so comparing a wrong field would remove nothing and
      // the round would fail.
      info.*c.field = 100 + i;
      ASSERT_EQ(PutInfo(UnitUrl(i), info), S_OK);
    }
    EXPECT_EQ(cache_->Clear(c.condition, 101, 101), S_OK);  // exactly date 101
    EXPECT_EQ(cache_->Clear(c.condition, 103, 104), S_OK);  // both ends included
    std::vector<bool> kept;
    // Reading moves the access date, so the entries are looked at only after both Clear calls.
    // Dates 101, 103 and 104 are gone, which leaves entries 0 and 2.
    for (int i = 0; i < 5; ++i) kept.push_back(Read(UnitUrl(i)).has_value());
    EXPECT_EQ(kept, (std::vector<bool>{true, false, true, false, false})) << c.condition;
  }
  EXPECT_EQ(events(), Strings{});

  // A range whose start lies after its end fails with an event, whereas an unknown date type below
  // gives E_INVALIDARG and no event.
  EXPECT_EQ(cache_->Clear(AccessDate, 2, 1), E_FAIL);
  EXPECT_EQ(events(), Strings{"OnError(1)"});
  events().clear();
  // The range 0 to 1000000 would cover the remaining entries' dates, so entry 0 still being
  // readable shows that nothing was removed.
  EXPECT_EQ(cache_->Clear(static_cast<tagCLEARTYPE>(4), 0, 1e6), E_INVALIDARG);
  EXPECT_EQ(cache_->Clear(static_cast<tagCLEARTYPE>(-1), 0, 1e6), E_INVALIDARG);
  EXPECT_EQ(events(), Strings{});
  EXPECT_TRUE(Read(UnitUrl(0)));
}

TEST_F(CacheObjectTest, ClearAllDeletesThePairFilesOnly) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Write(UnitUrl(i), std::string(3000, 'b')), S_OK);
  // Near misses of the pair file names, which have exactly five digits and end in .dat: one digit
  // too few, one too many, and a suffix after the extension. A looser match would delete them.
  const Strings others = {"Idxs0000.dat", "Raws000000.dat", "Idxs00000.dat.bak", "notes.txt"};
  for (const auto& name : others) std::ofstream(folder() / name) << "keep";
  ASSERT_GT(Get(&ICacheAccessCtrl::get_DataSize), 0);

  EXPECT_EQ(cache_->ClearAll(), S_OK);
  Strings left;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  Strings expected = others;
  expected.push_back("CacheProp.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(Property(0), 0);
  EXPECT_EQ(Property(2), 0);
  EXPECT_EQ(Read(UnitUrl(1)), std::nullopt);
  // The cache stays open after ClearAll and takes new entries without setting the folder again.
  ASSERT_EQ(Write(UnitUrl(1), "again"), S_OK);
  EXPECT_EQ(Read(UnitUrl(1))->second, "again");
}

TEST_F(CacheObjectTest, ClearAllThatCannotDeleteEverythingFailsAndCountsWhatIsLeft) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Write(UnitUrl(i), std::string(3000, 'b')), S_OK);
  // A directory under a pair file's name cannot be unlinked.
  std::filesystem::create_directory(folder() / "Raws05999.dat");
  EXPECT_EQ(cache_->ClearAll(), E_FAIL);
  EXPECT_EQ(Property(0), 0);
  // What could not be deleted may still be counted, so the size on disk is only bounded here and
  // not required to be 0.
  EXPECT_LT(Property(2), 518268);  // no index file left to count
  EXPECT_EQ(Read(UnitUrl(1)), std::nullopt);
  EXPECT_EQ(Get(&ICacheAccessCtrl::get_DataSize), 0);
}

TEST_F(CacheObjectTest, ReduceRemovesTheLeastRecentlyUsedSixHoursAtATime) {
  const PinnedUtcClock clock;  // reading and reducing happen in the same second
  ASSERT_EQ(SetFolder(folder()), S_OK);
  const std::string body(MB, 'b');
  // Days of last access; the first two share a six-hour window.
  const DATE access[] = {45000.0, 45000.2, 45001.0, 45002.0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Write(UnitUrl(i), body), S_OK);
    // The third value is the access date. It has to be set after the write, which stamps the entry
    // with the current time.
    ASSERT_EQ(PutInfo(UnitUrl(i), {0, 0, access[i], 0}), S_OK);
  }
  const int64_t used = Property(0);
  // 1048576 + 48 bytes need 513 blocks of 2048, and one more block is added as a margin: 1052672
  // bytes.
  const int64_t entry = (MB + 48 + 2047) / 2048 * 2048 + 2048;  // blocks of one entry, rounded up
  LONG size = -1;

  // Above the current size: nothing changes.
  const LONG before = Get(&ICacheAccessCtrl::get_DataSize);
  ASSERT_EQ(cache_->Reduce(before + 1, VARIANT_FALSE, &size), S_OK);
  EXPECT_EQ(size, before);
  EXPECT_EQ(Property(0), used);

  // A limit that one entry's removal does not reach but the first window does.
  const LONG limit = static_cast<LONG>((used - 2 * entry + MB - 1) / MB);
  ASSERT_LT(int64_t{limit} * MB, used - entry);
  ASSERT_EQ(cache_->Reduce(limit, VARIANT_FALSE, &size), S_OK);
  EXPECT_EQ(size, Get(&ICacheAccessCtrl::get_DataSize));
  std::vector<bool> kept;
  for (int i = 0; i < 4; ++i) kept.push_back(Read(UnitUrl(i)).has_value());
  EXPECT_EQ(kept, (std::vector<bool>{false, false, true, true}));

  // Reading made the others recent; entries not older than now stay.
  ASSERT_EQ(cache_->Reduce(0, VARIANT_TRUE, &size), S_OK);
  EXPECT_TRUE(Read(UnitUrl(2)));
  EXPECT_TRUE(Read(UnitUrl(3)));

  // A negative size fails without an OnError event; the last check of the test allows nothing but
  // OnProgress in the log.
  EXPECT_EQ(cache_->Reduce(-1, VARIANT_FALSE, &size), E_FAIL);
  EXPECT_EQ(std::count(events().begin(), events().end(), "OnProgress") > 0, true);
  EXPECT_EQ(std::count_if(events().begin(), events().end(), [](auto& e) { return e != "OnProgress"; }), 0);
}

TEST_F(CacheObjectTest, ReduceGoesOnWindowByWindowFromTheNextOldestEntry) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  const std::string body(MB, 'b');
  // Three windows: the first entry alone, the next two together, then the rest.
  const DATE access[] = {45000.0, 45000.3, 45000.5, 45003.0, 45004.0};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Write(UnitUrl(i), body), S_OK);
    ASSERT_EQ(PutInfo(UnitUrl(i), {0, 0, access[i], 0}), S_OK);
  }
  const int64_t used = Property(0);
  const int64_t entry = (MB + 48 + 2047) / 2048 * 2048 + 2048;
  const LONG limit = static_cast<LONG>((used - 2 * entry + MB - 1) / MB);  // more than one entry must go
  LONG size = -1;
  ASSERT_EQ(cache_->Reduce(limit, VARIANT_FALSE, &size), S_OK);
  std::vector<bool> kept;
  for (int i = 0; i < 5; ++i) kept.push_back(Info(UnitUrl(i)).has_value());
  // Removing two entries already meets the limit. The third goes as well because it shares the
  // second one's window.
  EXPECT_EQ(kept, (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(size, Get(&ICacheAccessCtrl::get_DataSize));
  EXPECT_LE(Property(0), int64_t{limit} * MB);
}

TEST_F(CacheObjectTest, AStopAnswerEndsReduceBeforeAnythingIsRemoved) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  ASSERT_EQ(Write(UnitUrl(1), "old"), S_OK);
  ASSERT_EQ(PutInfo(UnitUrl(1), {0, 0, 45000.0, 0}), S_OK);
  for (int answers = 0; answers < 3; ++answers) {
    events().clear();
    sink_->progress_answers_before_stop = answers;
    LONG size = -1;
    // Stopping is not a failure: Reduce returns S_OK and still reports the current size.
    ASSERT_EQ(cache_->Reduce(0, VARIANT_TRUE, &size), S_OK);
    EXPECT_EQ(size, Get(&ICacheAccessCtrl::get_DataSize));
    // With 2 answers the sink says yes, yes, no, which makes three questions. The refused question
    // is logged too, hence the + 1, and none may follow it.
    EXPECT_EQ(events(), Strings(answers + 1, "OnProgress")) << answers;
    EXPECT_TRUE(Read(UnitUrl(1))) << answers;
  }
}

TEST_F(CacheObjectTest, OptimizeAsksEverySinkInAdviseOrderAndStopsAtTheFirstNo) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Write(UnitUrl(i), std::string(5000, 'b')), S_OK);
  // Deleting every second entry leaves holes among the blocks, so that there is something to
  // compact.
  for (int i = 0; i < 30; i += 2) ASSERT_EQ(cache_->Delete(Text(UnitUrl(i)).Get()), S_OK);

  Strings log;
  auto second = com::Make<RecordingEvents>("b");
  auto third = com::Make<RecordingEvents>("c");
  // All three sinks write to one log, which makes the order between them visible. The prefixes b
  // and c tell the later two from the first.
  sink_->log = &log;
  second->log = &log;
  third->log = &log;
  Advise(second.Get());
  Advise(third.Get());

  second->progress_answers_before_stop = 1;
  EXPECT_EQ(cache_->Optimize(), S_OK);
  // Sink b agrees once and then refuses. In the second round c is no longer asked, and Optimize
  // still returns S_OK.
  EXPECT_EQ(log, (Strings{"OnProgress", "b:OnProgress", "c:OnProgress", "OnProgress", "b:OnProgress"}));

  log.clear();
  second->progress_answers_before_stop = -1;
  EXPECT_EQ(cache_->Optimize(), S_OK);
  // More than one full round of three, so the repeating order checked below is seen across rounds.
  EXPECT_GT(log.size(), 3u);
  for (size_t i = 0; i < log.size(); ++i)
    EXPECT_EQ(log[i], (Strings{"OnProgress", "b:OnProgress", "c:OnProgress"})[i % 3]);
  for (int i = 1; i < 30; i += 2) EXPECT_EQ(Read(UnitUrl(i))->second, std::string(5000, 'b'));
}

// The sink writes, deletes and reads entries each time it is asked about
// progress, in the middle of compacting and reducing: every entry is then
// exactly what was last written for its URL or absent as it should be, and
// the files keep the format with the sizes they record.
TEST_F(CacheObjectTest, CallsIntoTheCacheWhileProgressIsAskedLeaveItSound) {
  const PinnedUtcClock clock;  // entries written now are not older than now
  ASSERT_EQ(SetFolder(folder()), S_OK);
  // The model of the cache: URL to the body last written. It is changed along with each write and
  // deletion, also from inside the events, and is compared with the cache at the end.
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string body(1000 + 2500 * (i % 5), static_cast<char>('a' + i % 26));
    ASSERT_EQ(Write(UnitUrl(i), body), S_OK);
    expected[UnitUrl(i)] = body;
  }
  // The 40 entries fall into three groups by i % 3: group 0 is deleted here, group 1 gets an old
  // date for Reduce to take, and the 13 entries of group 2 are left for the sink to work on.
  for (int i = 0; i < 40; i += 3) {
    ASSERT_EQ(cache_->Delete(Text(UnitUrl(i)).Get()), S_OK);
    expected.erase(UnitUrl(i));
  }
  for (int i = 1; i < 40; i += 3) {
    ASSERT_EQ(PutInfo(UnitUrl(i), {0, 0, 1000.0, 0}), S_OK);  // long unused: Reduce takes these
    expected.erase(UnitUrl(i));
  }
  int asked = 0;
  sink_->during_event = [&](const std::string& event) {
    if (event != "OnProgress") return;
    const int k = asked++;
    const std::string body(3000 + 700 * (k % 7), static_cast<char>('A' + k % 26));
    EXPECT_EQ(Write(UnitUrl(100 + k), body), S_OK);
    expected[UnitUrl(100 + k)] = body;
    // Walks through group 2: question 0 takes URL 2 and question 12 takes URL 38. From question 13
    // on the URLs repeat, so Delete is called only if the model still held the entry.
    const std::string doomed = UnitUrl(2 + 3 * (k % 13));
    if (expected.erase(doomed)) {
      EXPECT_EQ(cache_->Delete(Text(doomed).Get()), S_OK);
    }
    // Reads a group 2 entry five places ahead of the deletion, to change access dates during the
    // pass. It may already be gone, so the result is not checked.
    Read(UnitUrl(2 + 3 * ((k + 5) % 13)));
  };
  ASSERT_EQ(cache_->Optimize(), S_OK);
  LONG size = -1;
  ASSERT_EQ(cache_->Reduce(0, VARIANT_TRUE, &size), S_OK);
  // The hook captures local variables by reference, so it is removed once the passes that need it
  // are over.
  sink_->during_event = nullptr;
  // Guards the test itself: with few questions, hardly any calls would have fallen into the middle
  // of a pass.
  ASSERT_GT(asked, 10);

  // The range includes URLs 40 to 99, which were never written and must be absent.
  for (int i = 0; i < 100 + asked; ++i) {
    const auto it = expected.find(UnitUrl(i));
    const auto entry = Read(UnitUrl(i));
    ASSERT_EQ(entry.has_value(), it != expected.end()) << UnitUrl(i);
    if (entry) {
      EXPECT_EQ(entry->second, it->second) << UnitUrl(i);
    }
  }
  ASSERT_EQ(SetFolder(""), S_OK);  // closes the files
  const cache_test::ReaderReport report = cache_test::ReadFolder(folder());
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  EXPECT_EQ(report.property[0], report.measured_used);
  EXPECT_EQ(report.property[2], report.measured_disk);
  // Equal counts rule out leftovers that Read would not show, such as a second entry for one URL.
  EXPECT_EQ(report.entries.size(), expected.size());
}

TEST_F(CacheObjectTest, EveryEventFiresWithTheLockReleased) {
  ASSERT_EQ(SetFolder(folder()), S_OK);
  // Inside each event another thread asks for the data size. While the lock
  // is free it gets through while the sink is still inside the event (the
  // sink waits for it); were the lock held, it would get through only after
  // the method returns, so after the sink has left the event.
  struct Probe {
    std::string event;
    // Atomic because the thread firing the event sets it while the asking thread reads it.
    std::atomic<bool> sink_left{false};
    bool through_inside = false;
    std::future<void> call;
  };
  // A deque keeps its elements in place as it grows. The running threads hold references to their
  // probes, and a Probe with its atomic member could not be moved anyway.
  std::deque<Probe> probes;
  sink_->during_event = [&](const std::string& event) {
    Probe& probe = probes.emplace_back();
    probe.event = event;
    // The explicit launch policy forces a separate thread; a deferred call would not run while the
    // sink waits.
    probe.call = std::async(std::launch::async, [&] {
      LONG size = 0;
      cache_->get_DataSize(&size);
      probe.through_inside = !probe.sink_left;
    });
    probe.call.wait_for(std::chrono::seconds(20));  // bounded: a held lock fails, not hangs
    probe.sink_left = true;
  };
  free_space_ = 21 * MB - 1;  // last chance, with room for a new file pair
  ASSERT_EQ(Write(UnitUrl(1), "b"), S_OK);
  EXPECT_EQ(cache_->Delete(Text(UnitUrl(2)).Get()), E_FAIL);
  // Reopening makes the next write check the free space again. 25 MB is 5 MB above the stock,
  // which is in the range that fires OnBeforeOverflow.
  ASSERT_EQ(SetFolder(folder()), S_OK);
  free_space_ = 25 * MB;
  ASSERT_EQ(Write(UnitUrl(3), "b"), S_OK);
  ASSERT_EQ(cache_->Optimize(), S_OK);
  Strings seen;
  for (auto& probe : probes) {
    // Waiting for the call makes through_inside final and safe to read from this thread.
    probe.call.wait();
    seen.push_back(probe.event + (probe.through_inside ? " unlocked" : " locked"));
  }
  // Optimize may ask about progress more than twice, so only the first five events are compared.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(Strings(seen.begin(), seen.begin() + 5),
            (Strings{"OnLastChance unlocked", "OnError(3) unlocked", "OnBeforeOverflow unlocked", "OnProgress unlocked",
                     "OnProgress unlocked"}));
}

}  // namespace
}  // namespace cache_object_test
