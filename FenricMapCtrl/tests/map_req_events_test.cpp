// The request sink against a scripted provider: how each answer moves a
// unit through the queue and the cache, driven one request at a time as the
// worker thread drives it.
#include "map_req_events.h"
#include "unit_pictures.h"

#include <zn_fakes/fake_map_provider.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace fenric_map {
namespace {

using fenric_map_test::MakeUnitPicture;
using zn_fakes::FakeMapProvider;
using zn_fakes::MapAnswer;
using zn_fakes::MapProviderMethod;

// Neighbours in x at the same scale, which is enough to make them separate entries in the queue
// and the cache.
constexpr UnitAddress kA{0x1A800 + 10, 0x4400 + 10, 781};
constexpr UnitAddress kB{0x1A800 + 11, 0x4400 + 10, 781};

class MapReqEventsTest : public testing::Test {
 protected:
  MapReqEventsTest() { sink_->SetProvider(provider_); }

  void Script(const UnitAddress& unit, MapAnswer answer) {
    provider_->ScriptUnit(unit.x, unit.y, unit.scale, std::move(answer));
  }
  // Issues requests until the queue is empty, as the worker would.
  void Drain() {
    // The cap turns a unit that never leaves the queue into a failed assertion instead of an
    // endless loop.
    for (int pass = 0; pass < 100 && sink_->QueueCount() > 0; ++pass) sink_->IssueNext();
    ASSERT_EQ(sink_->QueueCount(), 0u);
  }
  // Rebuilds the order of requests from the provider's call log, where arguments 1 to 3 are x, y
  // and scale; calls of other methods are skipped.
  std::vector<UnitAddress> Asked() const {
    std::vector<UnitAddress> asked;
    for (const auto& call : provider_->calls()) {
      if (call.method == MapProviderMethod::kRequestUnit) asked.push_back({call.args[1], call.args[2], call.args[3]});
    }
    return asked;
  }
  std::optional<UnitState> CachedState(const UnitAddress& unit) {
    // The state is copied out inside the callback, so no pointer to a cache entry leaves
    // WithCache. An empty result means the unit is not cached at all.
    return sink_->WithCache([&](PictureCache& cache) -> std::optional<UnitState> {
      const PictureCache::Entry* entry = cache.Find(unit);
      if (!entry) return std::nullopt;
      return entry->state;
    });
  }
  // Consumes the arrivals while counting them, so a test can check the number only once per run.
  size_t TakeAllArrived() {
    size_t count = 0;
    while (sink_->TakeArrived()) ++count;
    return count;
  }

  com::ComPtr<FakeMapProvider> provider_ = com::Make<FakeMapProvider>();
  com::ComPtr<MapReqEvents> sink_ = com::Make<MapReqEvents>();
};

TEST_F(MapReqEventsTest, EachAnswerDecidesHowOftenAUnitIsAskedAndWhatIsKept) {
  const com::ComPtr<IPicture> picture = MakeUnitPicture(RGB(1, 2, 3));
  struct Case {
    const char* name;
    MapAnswer answer;
    size_t asks;
    std::optional<UnitState> cached;
    size_t arrived;
  };
  // The asks follow from UnitQueue::SendBack: a limit of 1 gives two asks, since the first return
  // is always granted, and a limit of 3 gives three. A partial picture counts as an arrival each
  // time, hence 2, while failures leave neither an arrival nor a cache entry.
  const std::vector<Case> cases{
      {"complete", MapAnswer::Picture(picture.Get(), 1), 1, UnitState::kComplete, 1},
      {"partial: asked once more", MapAnswer::Picture(picture.Get(), 0), 2, UnitState::kPartial, 2},
      {"nothing in the provider's data", MapAnswer::Picture(nullptr, -1), 1, std::nullopt, 0},
      {"no data at the server", MapAnswer::Error(zn_fakes::kNoMapData), 1, std::nullopt, 0},
      {"transient failure", MapAnswer::Error(E_FAIL), 3, std::nullopt, 0},
      {"transient failure, status 0", MapAnswer::Error(0), 3, std::nullopt, 0},
      {"request refused", MapAnswer::None(E_FAIL), 3, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Retry counts and cached pictures live in the sink and the call log in the provider, so each
    // case needs a new pair, connected again by hand.
    provider_ = com::Make<FakeMapProvider>();
    sink_ = com::Make<MapReqEvents>();
    sink_->SetProvider(provider_);
    Script(kA, c.answer);
    sink_->Requeue({kA});
    Drain();
    EXPECT_EQ(Asked(), std::vector<UnitAddress>(c.asks, kA));
    EXPECT_EQ(CachedState(kA), c.cached);
    EXPECT_EQ(TakeAllArrived(), c.arrived);
    if (c.cached) {
      // Compares pointers: the cache must hold the very picture the provider delivered, for
      // partial units too.
      EXPECT_EQ(sink_->WithCache([](PictureCache& cache) { return cache.Find(kA)->picture.Get(); }), picture.Get());
    }
  }
}

TEST_F(MapReqEventsTest, ARefusedRequestGoesToTheEndOfTheQueue) {
  Script(kA, MapAnswer::None(E_FAIL));
  Script(kB, MapAnswer::Picture(nullptr, 1));
  sink_->Requeue({kA, kB});
  Drain();
  // kA is refused and goes behind kB with count 1; kB is answered and leaves. kA is then refused
  // with count 2, still below 3, and once more with count 3, which drops it.
  EXPECT_THAT(Asked(), testing::ElementsAre(kA, kB, kA, kA));
}

TEST_F(MapReqEventsTest, CompleteUnitsLeaveTheQueueUnaskedAndStaleOnesAreAskedAgain) {
  Script(kA, MapAnswer::Picture(MakeUnitPicture(0).Get(), 1));
  sink_->Requeue({kA});
  Drain();
  ASSERT_EQ(Asked().size(), 1u);

  sink_->Requeue({kA});
  // False although a provider is set: the cached unit is complete, so it is taken off the queue
  // without a request.
  EXPECT_FALSE(sink_->IssueNext());
  EXPECT_EQ(sink_->QueueCount(), 0u);
  EXPECT_EQ(Asked().size(), 1u);

  // The entry stays cached but falls back to partial, which is what lets the next Requeue lead to
  // a request.
  sink_->MarkAllStale();
  EXPECT_EQ(CachedState(kA), UnitState::kPartial);
  sink_->Requeue({kA});
  EXPECT_TRUE(sink_->IssueNext());
  EXPECT_EQ(Asked().size(), 2u);
  EXPECT_EQ(CachedState(kA), UnitState::kComplete);
}

TEST_F(MapReqEventsTest, WithoutAProviderNothingIsSentAndTheQueueStays) {
  sink_->SetProvider(nullptr);
  // kA is listed twice to show that the queue keeps only its first place.
  sink_->Requeue({kA, kB, kA});
  EXPECT_FALSE(sink_->IssueNext());
  EXPECT_THAT(sink_->QueuedUnits(), testing::ElementsAre(kA, kB));
}

}  // namespace
}  // namespace fenric_map
