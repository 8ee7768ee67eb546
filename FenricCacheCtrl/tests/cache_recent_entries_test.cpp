// Reading many entries in turn, as a view does: what a read answers stays
// true through every change to the entries (writes, replacements, deletions,
// walks that delete, compaction, another process using the folder between two
// holds), and the access date a read leaves on disk.
#include <http_date.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>

#include "cache_store_fixture.h"

namespace cache_test {
namespace {

using cache::CacheStore;
using WriteStatus = CacheStore::WriteStatus;

// Four groups of entries told apart by their Last-Modified date, so that a
// walk can delete one group.
constexpr int kGroups = 4;
std::string HeaderOfGroup(int group) {
  return "HTTP/1.1 200 OK\r\nLast-Modified: Mon, 0" + std::to_string(group + 1) + " Jun 2020 00:00:00 GMT\r\n";
}
DATE ModifiedOfGroup(int group) {
  return ParseHttpDate(("0" + std::to_string(group + 1) + " Jun 2020 00:00:00").c_str());
}

class RecentEntriesTest : public CacheStoreTest {
 protected:
  struct Stored {
    uint32_t version;
    size_t size;
  };

  void SetUp() override {
    CacheStoreTest::SetUp();
    // More URLs than the store remembers, in three partitions, ten of them in
    // one bucket.
    for (int p : {2, 5, 9})
      for (const auto& url : UrlsIn(p, -1, 50)) urls_.push_back(url);
    for (const auto& url : UrlsIn(5, Key(urls_[0]).bucket, 10)) urls_.push_back(url);
  }
  int GroupOf(size_t i) const { return static_cast<int>(i % kGroups); }

  void Write(CacheStore& store, size_t i, uint32_t version, size_t size) {
    ASSERT_EQ(store.Write(Key(urls_[i]), Bytes(HeaderOfGroup(GroupOf(i))), BodyFor(urls_[i], version, size)).status,
              WriteStatus::kOk);
  }
  // Reads every URL in turn and checks each answer against what was stored.
  void ExpectView(const std::string& after) {
    SCOPED_TRACE(after);
    for (size_t i = 0; i < urls_.size(); ++i) {
      const auto it = model_.find(i);
      const auto entry = store_.Read(Key(urls_[i]));
      ASSERT_EQ(entry.has_value(), it != model_.end()) << urls_[i];
      if (entry) {
        EXPECT_EQ(entry->body, BodyFor(urls_[i], it->second.version, it->second.size)) << urls_[i];
        EXPECT_EQ(store_.GetInfo(Key(urls_[i]))->modified, ModifiedOfGroup(GroupOf(i)));
      }
    }
  }
  // Runs `work` on a store of the folder in another process, while this
  // process holds nothing, then holds the folder again.
  void InAnotherProcess(const std::function<void(CacheStore&)>& work) {
    InChildProcess(work);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(store_.Open(folder()));
  }

  std::vector<std::string> urls_;
  std::map<size_t, Stored> model_;
};

TEST_F(RecentEntriesTest, AViewReadInTurnStaysTrueThroughEveryChange) {
  std::mt19937 rng(13);
  auto store = [&](size_t i) {
    const Stored stored{static_cast<uint32_t>(rng() % 1000), 100 + rng() % 9000};
    Write(store_, i, stored.version, stored.size);
    model_[i] = stored;
  };
  for (size_t i = 0; i < urls_.size(); ++i) store(i);
  // Partition 5's first pair is full from here on: its later entries go into
  // a second file.
  FillPair(5, 0);
  ExpectView("writing");

  for (int round = 0; round < 40; ++round) {
    // A handful of changes between two readings of the whole view.
    for (int step = 0; step < 5; ++step) {
      const size_t i = rng() % urls_.size();
      if (rng() % 3 == 0) {
        EXPECT_EQ(store_.Delete(Key(urls_[i])), model_.erase(i) == 1);
      } else {
        store(i);
      }
      const size_t j = rng() % urls_.size();
      EXPECT_EQ(store_.Read(Key(urls_[j])).has_value(), model_.count(j) == 1);
    }
    ExpectView("writes and deletions, round " + std::to_string(round));
  }

  const int doomed = 1;
  EXPECT_TRUE(store_.Walk(
      [&](const cache::EntryDates& dates) {
        return dates.modified == ModifiedOfGroup(doomed) ? CacheStore::Visit::kDelete : CacheStore::Visit::kKeep;
      },
      [] { return true; }));
  std::erase_if(model_, [&](const auto& item) { return GroupOf(item.first) == doomed; });
  ExpectView("a walk deleting one group");

  // Compaction lets other calls in while it asks whether to go on; they see
  // the entries as they are, wherever they have moved.
  int asked = 0;
  EXPECT_TRUE(store_.Optimize([&] {
    if (++asked % 50 == 0) ExpectView("a question during compaction");
    return true;
  }));
  ExpectView("compaction");
  for (size_t i = 0; i < urls_.size(); i += 3) store(i);
  ExpectView("writes after compaction");

  // Another process replaces some entries and deletes others while this
  // one does not hold the folder.
  InAnotherProcess([&](CacheStore& other) {
    for (size_t i = 0; i < urls_.size(); i += 5) Write(other, i, 5000 + static_cast<uint32_t>(i), 3000);
    for (size_t i = 1; i < urls_.size(); i += 7) other.Delete(Key(urls_[i]));
  });
  for (size_t i = 0; i < urls_.size(); i += 5) model_[i] = {5000 + static_cast<uint32_t>(i), 3000};
  for (size_t i = 1; i < urls_.size(); i += 7) model_.erase(i);
  ExpectView("another process");

  const ReaderReport report = Reader();
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  EXPECT_EQ(report.property[0], report.measured_used);
  for (const auto& [i, stored] : model_) {
    const ReaderEntry* e = report.Find(urls_[i]);
    ASSERT_TRUE(e) << urls_[i];
    const auto body = BodyFor(urls_[i], stored.version, stored.size);
    EXPECT_EQ(e->body, std::string(body.begin(), body.end()));
  }
  EXPECT_EQ(report.entries.size(), model_.size());
}

// Two keys alike in partition, bucket and hash: once the remembered one is
// removed, its twin may take its very blocks, and a read of the first must
// not answer with the twin's bytes.
TEST_F(RecentEntriesTest, ARemovedEntryIsForgottenBeforeItsTwinTakesItsBlocks) {
  const std::string url = UrlsIn(1, -1, 1)[0];
  std::string twin = url;
  for (int c = 'a'; c <= 'z' && twin == url; ++c)
    if (c != url[0] && cache::CacheKeyCoder::CodeOf(c).length == cache::CacheKeyCoder::CodeOf(url[0]).length)
      twin[0] = static_cast<char>(c);
  ASSERT_EQ(Key(url).hash, Key(twin).hash);
  struct Case {
    const char* how;
    std::function<void()> remove;
  };
  const std::vector<Case> cases = {
      {"deleted", [&] { EXPECT_TRUE(store_.Delete(Key(url))); }},
      {"deleted by a walk",
       [&] { store_.Walk([](const cache::EntryDates&) { return CacheStore::Visit::kDelete; }, [] { return true; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(Put(url, BodyFor(url, 1, 100)), WriteStatus::kOk);
    ASSERT_TRUE(Body(url));  // remembered
    c.remove();
    ASSERT_EQ(Put(twin, BodyFor(twin, 1, 100)), WriteStatus::kOk);
    EXPECT_FALSE(Body(url));
    EXPECT_EQ(Body(twin), BodyFor(twin, 1, 100));
    ASSERT_TRUE(store_.Delete(Key(twin)));
  }
}

// A read rewrites the access date on disk only when it has moved by more than
// five minutes, either way.
TEST_F(RecentEntriesTest, AReadMovesTheAccessDateOnDiskOnlyBeyondFiveMinutes) {
  static int64_t now = 1700000000;
  SetUtcClockForTesting([] { return now; });
  const auto date_of = [](int64_t seconds) { return 25569.0 + seconds / 86400 + (seconds % 86400) / 86400.0; };
  struct Case {
    int64_t later;  // seconds after the write when the entry is read
    bool moves;
  };
  const std::string& url = urls_[0];
  for (const Case& c : {Case{299, false}, Case{-299, false}, Case{301, true}, Case{-301, true}, Case{86400, true}}) {
    SCOPED_TRACE(c.later);
    now = 1700000000;
    ASSERT_EQ(Put(url, BodyFor(url, 1, 10)), WriteStatus::kOk);
    now += c.later;
    ASSERT_TRUE(Body(url));
    const DATE expected = date_of(c.moves ? now : 1700000000);
    EXPECT_EQ(store_.GetInfo(Key(url))->access, expected);
    const ReaderReport report = Reader();
    const ReaderEntry* e = report.Find(url);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->dates[2], expected);
  }
  SetUtcClockForTesting(nullptr);
}

}  // namespace
}  // namespace cache_test
