// The location worker with a scripted vector map object, its real thread and
// its real poll timer on this thread's message loop.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <kernel/event.h>
#include <kernel/thread.h>
#include <location/location_info_worker.h>
#include <user/queue.h>

#include "fake_vector_object.h"

namespace location {
namespace {

using automation::Bstr;
using Key = FakeVectorObject::Key;

constexpr Key kTokyo{128815000, 32884000};
constexpr Key kOsaka{124864000, 31983000};
constexpr Key kSea{128900000, 32700000};

class CountingOwner : public ILocationInfoOwner {
 public:
  void OnLocationInfoChanged() override { ++calls; }
  int calls = 0;
};

class LocationInfoWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vector_->masks[kTokyo] = 0x0010;
    vector_->names[kTokyo] = {u"東京都", u"千代田区"};
    vector_->masks[kOsaka] = 0x0300;
    vector_->names[kOsaka] = {u"大阪府", u"大阪市"};
    worker_->SetOwner(&owner_);
  }
  void TearDown() override { EXPECT_EQ(worker_->Init(nullptr), S_OK); }

  std::u16string LandName(Key at) {
    Bstr name;
    EXPECT_EQ(worker_->GetLandName(at.first, at.second, name.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_NE(name.Get(), nullptr) << "an empty text, not a null one";
    return std::u16string(name.View());
  }
  DWORD ScaleMask(Key at) {
    DWORD mask = 0;
    EXPECT_EQ(worker_->GetScaleMask(at.first, at.second, &mask), S_OK);
    return mask;
  }
  // Runs this thread's loop until the owner was told `calls` times in all.
  void WaitForOwnerCalls(int calls) {
    user::RunModalLoop([&] { return owner_.calls >= calls; });
  }

  com::ComPtr<FakeVectorObject> vector_ = com::Make<FakeVectorObject>();
  com::ComPtr<LocationInfoWorker> worker_ = com::Make<LocationInfoWorker>();
  CountingOwner owner_;
};

TEST_F(LocationInfoWorkerTest, PositionsNeverAnsweredHaveEveryScaleAndNoName) {
  EXPECT_EQ(ScaleMask(kTokyo), kAllScales);
  EXPECT_EQ(LandName(kTokyo), u"");
  EXPECT_EQ(worker_->GetScaleMask(0, 0, nullptr), E_POINTER);
  EXPECT_EQ(worker_->GetLandName(0, 0, nullptr), E_POINTER);
  // Another worker is no vector map object.
  EXPECT_EQ(worker_->Init(com::Make<LocationInfoWorker>()->GetUnknown()), E_NOINTERFACE);
}

TEST_F(LocationInfoWorkerTest, AnswersAreCachedAndOnlyMissingOnesAskedFor) {
  ASSERT_EQ(worker_->Init(vector_->GetUnknown()), S_OK);
  worker_->QueueRequest(kTokyo.first, kTokyo.second);
  worker_->QueueRequest(kSea.first, kSea.second);
  vector_->WaitForLandNameRequests(2);
  EXPECT_EQ(LandName(kTokyo), u"東京都千代田区");
  EXPECT_EQ(ScaleMask(kTokyo), 0x0010u);
  // The sea has no land name, and its failed mask counts as every scale.
  EXPECT_EQ(LandName(kSea), u"");
  EXPECT_EQ(ScaleMask(kSea), kAllScales);

  // Tokyo is not asked again; the sea, never named, is asked for its name.
  for (Key at : {kTokyo, kSea, kOsaka}) worker_->QueueRequest(at.first, at.second);
  vector_->WaitForLandNameRequests(4);
  EXPECT_EQ(vector_->mask_requests(), (std::vector<Key>{kTokyo, kSea, kOsaka}));
  EXPECT_EQ(vector_->name_requests(), (std::vector<Key>{kTokyo, kSea, kSea, kOsaka}));
  EXPECT_EQ(LandName(kOsaka), u"大阪府大阪市");
  EXPECT_EQ(ScaleMask(kOsaka), 0x0300u);
}

// The owner hears once a tick of the positions processed since the last one,
// also of a position whose answers were both cached.
TEST_F(LocationInfoWorkerTest, TheOwnerIsToldAtTheNextTickAlsoOfCachedPositions) {
  ASSERT_EQ(worker_->Init(vector_->GetUnknown()), S_OK);
  worker_->QueueRequest(kTokyo.first, kTokyo.second);
  WaitForOwnerCalls(1);
  worker_->QueueRequest(kTokyo.first, kTokyo.second);
  WaitForOwnerCalls(2);
  EXPECT_EQ(vector_->mask_requests(), std::vector<Key>{kTokyo});
  EXPECT_EQ(vector_->name_requests(), std::vector<Key>{kTokyo});
}

TEST_F(LocationInfoWorkerTest, SixQueuedPositionsLeaveTheLastFive) {
  std::vector<Key> queued;
  for (LONG i = 1; i <= 6; ++i) {
    queued.push_back({kTokyo.first + i, kTokyo.second});
    worker_->QueueRequest(queued.back().first, queued.back().second);
  }
  ASSERT_EQ(worker_->Init(vector_->GetUnknown()), S_OK);
  vector_->WaitForLandNameRequests(5);
  ASSERT_EQ(worker_->Init(nullptr), S_OK);
  EXPECT_EQ(vector_->name_requests(), std::vector<Key>(queued.begin() + 1, queued.end()));
}

// A late answer for an earlier position arrives while the next one is in
// flight: it is dropped, neither stored under the position now asked about
// nor under its own.
TEST_F(LocationInfoWorkerTest, LateAnswersOfEarlierRequestsAreDropped) {
  const Key first = kSea;
  const Key second{kSea.first + 1, kSea.second};  // no name either
  vector_->masks[second] = 0x0010;
  // Ids: the first position's mask 1 and name 2, the second's 3 and 4.
  vector_->during_land_name = [&](LONG id) {
    if (id != 4) return;
    worker_->OnResultScaleMask(1, 0x0001);
    worker_->OnCompleteLandName(2, Bstr(u"大阪府").Get(), Bstr(u"大阪市").Get());
  };
  ASSERT_EQ(worker_->Init(vector_->GetUnknown()), S_OK);
  worker_->QueueRequest(first.first, first.second);
  worker_->QueueRequest(second.first, second.second);
  vector_->WaitForLandNameRequests(2);
  EXPECT_EQ(ScaleMask(second), 0x0010u);
  EXPECT_EQ(LandName(second), u"");
  EXPECT_EQ(ScaleMask(first), kAllScales);
  EXPECT_EQ(LandName(first), u"");
}

// A request in flight that needs this thread (as the loader's calls back into
// it do) does not hold up the stop: the stop serves it.
TEST_F(LocationInfoWorkerTest, StopServesTheCallsOfARequestInFlight) {
  const DWORD main_thread = GetCurrentThreadId();
  HANDLE in_flight = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD served_on = 0;
  vector_->during_land_name = [&](LONG) {
    HANDLE served = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(user::PostThreadTask(main_thread, [&] {
      served_on = GetCurrentThreadId();
      SetEvent(served);
    }));
    SetEvent(in_flight);
    WaitForSingleObject(served, INFINITE);
    CloseHandle(served);
  };
  ASSERT_EQ(worker_->Init(vector_->GetUnknown()), S_OK);
  worker_->QueueRequest(kTokyo.first, kTokyo.second);
  ASSERT_EQ(WaitForSingleObject(in_flight, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(worker_->Init(nullptr), S_OK);
  EXPECT_EQ(served_on, main_thread);
  // The request finished, and its answer was kept.
  EXPECT_EQ(LandName(kTokyo), u"東京都千代田区");
  CloseHandle(in_flight);
}

// The land name on request arrives while the caller waits, even when the
// request needs the waiting thread; a position without a name answers an
// empty text once the time is up.
TEST_F(LocationInfoWorkerTest, WaitForLandNameServesTheRequestItWaitsFor) {
  const DWORD main_thread = GetCurrentThreadId();
  vector_->during_land_name = [&](LONG) {
    HANDLE served = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(user::PostThreadTask(main_thread, [&] { SetEvent(served); }));
    WaitForSingleObject(served, INFINITE);
    CloseHandle(served);
  };
  ASSERT_EQ(worker_->Init(vector_->GetUnknown()), S_OK);
  Bstr name;
  EXPECT_EQ(worker_->WaitForLandName(kOsaka.first, kOsaka.second, name.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(name.View(), u"大阪府大阪市");

  EXPECT_EQ(
      worker_->WaitForLandName(kSea.first, kSea.second, name.ReleaseAndGetAddressOf(), std::chrono::milliseconds(20)),
      S_OK);
  EXPECT_NE(name.Get(), nullptr);
  EXPECT_EQ(name.View(), u"");
  EXPECT_EQ(worker_->WaitForLandName(0, 0, nullptr), E_POINTER);
}

}  // namespace
}  // namespace location
