// The map provider protocol, played between the fake provider and the
// recording consumer: request ids, which callbacks answer which request and in
// what order, on which thread, and who holds which reference.
#include <zn_fakes/fake_map_provider.h>
#include <zn_fakes/recording_map_callback.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using zn_fakes::FakeMapProvider;
using zn_fakes::kNoMapData;
using zn_fakes::MapAnswer;
using zn_fakes::MapCallbackMethod;
using zn_fakes::MapProviderCall;
using zn_fakes::MapProviderMethod;
using zn_fakes::RecordingMapCallback;
using Kind = FakeMapProvider::RequestKind;

// Any object stands for a unit picture; it reports its destruction.
class TestPicture : public com::Object<IUnknown> {
 public:
  // `destroyed` may be null; otherwise the flag must outlive the picture, since the destructor
  // writes to it.
  explicit TestPicture(std::atomic<bool>* destroyed = nullptr) : destroyed_(destroyed) {}
  ~TestPicture() override {
    if (destroyed_) *destroyed_ = true;
  }

 private:
  std::atomic<bool>* destroyed_;
};

// (method, request id, value, picture) of each record.
using Seen = std::tuple<MapCallbackMethod, LONG, LONG, IUnknown*>;

// Leaves out the thread id so that expected records can be written as literals. The pictures are
// bare addresses for comparison and hold no reference.
std::vector<Seen> SeenBy(const RecordingMapCallback& callback) {
  std::vector<Seen> seen;
  for (const auto& r : callback.records()) seen.emplace_back(r.method, r.request_id, r.value, r.picture.Get());
  return seen;
}

// Integer division: 0x1A800 is 108544, / 900 gives 120, and + 4 makes 124.
constexpr LONG kX = 0x1A800 / 900 + 4;
// 0x4400 is 17408, / 600 gives 29, and + 2 makes 31.
constexpr LONG kY = 0x4400 / 600 + 2;
constexpr LONG kScale = 1;
// Degrees times 3600 seconds times 256: 139 degrees become 128102400, which fits a 32-bit LONG.
constexpr LONG kLongitude = 139 * 3600 * 256;
constexpr LONG kLatitude = 35 * 3600 * 256;

// Sends a request of the given kind for the one unit or point the tests script. The switch has no
// default, so compilers can warn when a kind is added; E_UNEXPECTED covers values outside the
// enum.
HRESULT Ask(FakeMapProvider& provider, Kind kind, LONG id, IMapRequestCallback* callback) {
  switch (kind) {
    case Kind::kUnit: return provider.RequestUnit(id, kX, kY, kScale, callback);
    case Kind::kFindUnit: return provider.RequestFindUnit(id, kX, kY, kScale, callback);
    case Kind::kScaleMask: return provider.RequestScaleMask(id, kLongitude, kLatitude, callback);
  }
  return E_UNEXPECTED;
}

TEST(MapProvider, AnswersEachRequestWithItsCallbacksBeforeReturning) {
  auto picture = com::Make<TestPicture>();
  IUnknown* pic = picture.Get();
  using M = MapCallbackMethod;
  struct Case {
    const char* name;
    Kind kind;
    // When false, `answer` is ignored and the provider's own default for the kind must show.
    bool scripted;
    MapAnswer answer;
    HRESULT returned;
    std::vector<Seen> callbacks;  // for request id 1
  };
  // Two ways to fail are kept apart. MapAnswer::Error returns S_OK and reports through the error
  // callback; MapAnswer::None returns its HRESULT and makes no callback at all. The kind of answer
  // decides, not the status, so Error(0) still reaches OnErrorRequestUnit. The unscripted rows pin
  // the defaults: the error kNoMapData for a unit, -1 for coverage and mask 0 for a point.
  const Case cases[] = {
      {"complete unit",
       Kind::kUnit,
       true,
       MapAnswer::Picture(pic, 1),
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnCompleteRequestUnit, 1, 1, pic}}},
      {"partly covered unit",
       Kind::kUnit,
       true,
       MapAnswer::Picture(pic, 0),
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnCompleteRequestUnit, 1, 0, pic}}},
      {"unit outside the data",
       Kind::kUnit,
       true,
       MapAnswer::Picture(nullptr, -1),
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnCompleteRequestUnit, 1, -1, nullptr}}},
      {"unit without data",
       Kind::kUnit,
       true,
       MapAnswer::Error(kNoMapData),
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnErrorRequestUnit, 1, kNoMapData, nullptr}}},
      {"transient unit failure",
       Kind::kUnit,
       true,
       MapAnswer::Error(E_FAIL),
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnErrorRequestUnit, 1, E_FAIL, nullptr}}},
      {"transient unit failure 0",
       Kind::kUnit,
       true,
       MapAnswer::Error(0),
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnErrorRequestUnit, 1, 0, nullptr}}},
      {"unscripted unit",
       Kind::kUnit,
       false,
       {},
       S_OK,
       {{M::kOnStartRequestUnit, 1, 0, nullptr}, {M::kOnErrorRequestUnit, 1, kNoMapData, nullptr}}},
      {"unit taken, never answered", Kind::kUnit, true, MapAnswer::None(), S_OK, {}},
      {"unit refused", Kind::kUnit, true, MapAnswer::None(E_FAIL), E_FAIL, {}},
      {"complete coverage",
       Kind::kFindUnit,
       true,
       MapAnswer::FindStatus(1),
       S_OK,
       {{M::kOnResultFindUnit, 1, 1, nullptr}}},
      {"partial coverage",
       Kind::kFindUnit,
       true,
       MapAnswer::FindStatus(0),
       S_OK,
       {{M::kOnResultFindUnit, 1, 0, nullptr}}},
      {"no coverage", Kind::kFindUnit, true, MapAnswer::FindStatus(-1), S_OK, {{M::kOnResultFindUnit, 1, -1, nullptr}}},
      {"coverage undetermined",
       Kind::kFindUnit,
       true,
       MapAnswer::Error(E_FAIL),
       S_OK,
       {{M::kOnErrorRequestFindUnit, 1, E_FAIL, nullptr}}},
      {"coverage not offered", Kind::kFindUnit, true, MapAnswer::None(E_NOTIMPL), E_NOTIMPL, {}},
      {"unscripted coverage", Kind::kFindUnit, false, {}, S_OK, {{M::kOnResultFindUnit, 1, -1, nullptr}}},
      {"all display scales",
       Kind::kScaleMask,
       true,
       MapAnswer::ScaleMask(0x3FFF),
       S_OK,
       {{M::kOnResultScaleMask, 1, 0x3FFF, nullptr}}},
      {"local scales too",
       Kind::kScaleMask,
       true,
       MapAnswer::ScaleMask(0xFFFF),
       S_OK,
       {{M::kOnResultScaleMask, 1, 0xFFFF, nullptr}}},
      {"mask undetermined",
       Kind::kScaleMask,
       true,
       MapAnswer::Error(E_FAIL),
       S_OK,
       {{M::kOnErrorRequestScaleMask, 1, E_FAIL, nullptr}}},
      {"unscripted point", Kind::kScaleMask, false, {}, S_OK, {{M::kOnResultScaleMask, 1, 0, nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new provider and recorder, so that ids start at 1 and no records carry over.
    auto provider = com::Make<FakeMapProvider>();
    auto callback = com::Make<RecordingMapCallback>();
    if (c.scripted) {
      // The answer is stored under all three kinds although just c.kind is asked for; the key
      // includes the kind, so the other two are not looked up.
      provider->ScriptUnit(kX, kY, kScale, c.answer);
      provider->ScriptFindUnit(kX, kY, kScale, c.answer);
      provider->ScriptScaleMask(kLongitude, kLatitude, c.answer);
    }
    // A unit next door and another point get the defaults, never this script.
    provider->ScriptUnit(kX + 1, kY, kScale, MapAnswer::Picture(pic, 1));
    // One off in latitude: a lookup that ignored latitude would give the unscripted row mask 1,
    // where it expects 0.
    provider->ScriptScaleMask(kLongitude, kLatitude + 1, MapAnswer::ScaleMask(1));

    LONG id = 0;
    ASSERT_EQ(provider->GetRequestId(&id), S_OK);
    // Fatal, because the rows have id 1 written into their expected records.
    ASSERT_EQ(id, 1);
    EXPECT_EQ(Ask(*provider, c.kind, id, callback.Get()), c.returned);
    EXPECT_EQ(SeenBy(*callback), c.callbacks);
    // The same thread, and records already there when Ask returns, show that the answer came
    // synchronously.
    for (const auto& record : callback->records()) EXPECT_EQ(record.thread, std::this_thread::get_id());
  }
}

TEST(MapProvider, RequestIdsCountFromOneAndQuoteUnchanged) {
  auto provider = com::Make<FakeMapProvider>();
  auto callback = com::Make<RecordingMapCallback>();
  LONG first = 0, second = 0, third = 0;
  EXPECT_EQ(provider->GetRequestId(&first), S_OK);
  EXPECT_EQ(provider->GetRequestId(&second), S_OK);
  EXPECT_EQ(provider->GetRequestId(nullptr), E_POINTER);  // takes no id
  EXPECT_EQ(provider->GetRequestId(&third), S_OK);
  // The call with a null pointer lies between the second and third id, so a counter that advanced
  // there would give 4.
  EXPECT_EQ(std::vector<LONG>({first, second, third}), std::vector<LONG>({1, 2, 3}));

  // The provider quotes whatever id the consumer passes.
  provider->RequestUnit(42, kX, kY, kScale, callback.Get());
  provider->RequestFindUnit(-5, kX, kY, kScale, callback.Get());
  for (const auto& record : callback->records()) {
    // Neither request is scripted: the unit gives a start and an error record with id 42, the find
    // request one result record with id -5.
    EXPECT_EQ(record.request_id, record.method == MapCallbackMethod::kOnResultFindUnit ? -5 : 42);
  }
}

TEST(MapProvider, EveryRequestNeedsACallback) {
  auto provider = com::Make<FakeMapProvider>();
  for (Kind kind : {Kind::kUnit, Kind::kFindUnit, Kind::kScaleMask}) {
    EXPECT_EQ(Ask(*provider, kind, 1, nullptr), E_POINTER);
  }
  // Rejected requests are logged as well, since the provider records a call before it checks the
  // callback.
  EXPECT_EQ(provider->calls().size(), 3u);
}

// A consumer that cancels its request while the provider is answering it.
class CancellingCallback : public RecordingMapCallback {
 public:
  // Takes no reference, so the provider must stay alive while it answers this callback's requests.
  explicit CancellingCallback(IMapRequest* provider) : provider_(provider) {}
  HRESULT OnStartRequestUnit(LONG lRequestID) override {
    // Enters the provider again while RequestUnit is still on the stack. This works because the
    // provider holds no lock when it calls back.
    cancel_result_ = provider_->CancelUnit(lRequestID, this);
    return RecordingMapCallback::OnStartRequestUnit(lRequestID);
  }
  HRESULT cancel_result() const { return cancel_result_; }

 private:
  IMapRequest* provider_;
  // Starts as S_OK, so that E_NOTIMPL afterwards proves the cancel was really made.
  HRESULT cancel_result_ = S_OK;
};

TEST(MapProvider, CancelsAreNotImplementedAndLeaveRequestsAlone) {
  auto provider = com::Make<FakeMapProvider>();
  auto callback = com::Make<RecordingMapCallback>();
  EXPECT_EQ(provider->CancelUnit(1, callback.Get()), E_NOTIMPL);
  EXPECT_EQ(provider->CancelScaleMask(1, callback.Get()), E_NOTIMPL);
  EXPECT_EQ(provider->CancelFindUnit(1, callback.Get()), E_NOTIMPL);
  // A refused cancel is told by the return value alone, not through OnErrorCancelUnit and its kin.
  EXPECT_TRUE(callback->records().empty());

  auto picture = com::Make<TestPicture>();
  provider->ScriptUnit(kX, kY, kScale, MapAnswer::Picture(picture.Get(), 1));
  auto cancelling = com::Make<CancellingCallback>(provider.Get());
  EXPECT_EQ(provider->RequestUnit(1, kX, kY, kScale, cancelling.Get()), S_OK);
  EXPECT_EQ(cancelling->cancel_result(), E_NOTIMPL);
  // The cancel made inside the start callback changes nothing: the completion still follows, with
  // its picture.
  EXPECT_EQ(SeenBy(*cancelling), (std::vector<Seen>{{MapCallbackMethod::kOnStartRequestUnit, 1, 0, nullptr},
                                                    {MapCallbackMethod::kOnCompleteRequestUnit, 1, 1, picture.Get()}}));
}

TEST(MapProvider, ErrorMessagesAreNotOffered) {
  auto provider = com::Make<FakeMapProvider>();
  EXPECT_EQ(provider->GetErrorMessage(kNoMapData, nullptr), E_POINTER);
  BSTR message = reinterpret_cast<BSTR>(&message);  // garbage the provider must clear
  EXPECT_EQ(provider->GetErrorMessage(kNoMapData, &message), E_NOTIMPL);
  EXPECT_EQ(message, nullptr);
}

TEST(MapProvider, RecordsEveryCallWithItsArgumentsInOrder) {
  auto provider = com::Make<FakeMapProvider>();
  auto callback = com::Make<RecordingMapCallback>();
  IMapRequestCallback* cb = callback.Get();
  LONG id = 0;
  provider->GetRequestId(&id);
  provider->RequestUnit(id, 10, 20, 3, cb);
  provider->CancelUnit(id, cb);
  provider->RequestScaleMask(2, 30, 40, cb);
  provider->CancelScaleMask(2, cb);
  // The null callback makes this request fail with E_POINTER, yet it must appear in the list
  // below.
  provider->RequestFindUnit(3, 50, 60, 7, nullptr);
  provider->CancelFindUnit(3, nullptr);
  provider->GetErrorMessage(E_FAIL, nullptr);
  EXPECT_EQ(provider->Refresh(), S_OK);
  using P = MapProviderMethod;
  // GetRequestId is logged with the id it handed out, as it has no input to log. Calls made
  // without a callback compare with nullptr, the others by the callback's address.
  EXPECT_EQ(provider->calls(), (std::vector<MapProviderCall>{
                                   {P::kGetRequestId, {1}, nullptr},
                                   {P::kRequestUnit, {1, 10, 20, 3}, cb},
                                   {P::kCancelUnit, {1}, cb},
                                   {P::kRequestScaleMask, {2, 30, 40}, cb},
                                   {P::kCancelScaleMask, {2}, cb},
                                   {P::kRequestFindUnit, {3, 50, 60, 7}, nullptr},
                                   {P::kCancelFindUnit, {3}, nullptr},
                                   {P::kGetErrorMessage, {E_FAIL}, nullptr},
                                   {P::kRefresh, {}, nullptr},
                               }));
}

TEST(MapProvider, KeepsNoCallbackAndTheConsumerKeepsThePicture) {
  // Declared before the objects that lead to the picture, so it is destroyed after them.
  std::atomic<bool> picture_gone = false;
  auto provider = com::Make<FakeMapProvider>();
  auto callback = com::Make<RecordingMapCallback>();
  {
    auto picture = com::Make<TestPicture>(&picture_gone);
    // After this block the script holds the only reference to the picture.
    provider->ScriptUnit(kX, kY, kScale, MapAnswer::Picture(picture.Get(), 1));
  }
  callback->AddRef();
  // Release returns the count that remains, so AddRef followed by Release reads it without
  // changing it. The second reading, after the request, must match: the call log notes the
  // callback's address but keeps no reference.
  const ULONG refs_before = callback->Release();
  provider->RequestUnit(1, kX, kY, kScale, callback.Get());
  callback->AddRef();
  EXPECT_EQ(callback->Release(), refs_before);

  // The provider lets go of its picture; the consumer's reference keeps it.
  provider.Reset();
  EXPECT_FALSE(picture_gone);
  // Drops the last reference, so the picture is destroyed before the next line runs.
  callback->Clear();
  EXPECT_TRUE(picture_gone);
}

TEST(MapProvider, AnswersOnEachCallingThreadWithDistinctIds) {
  auto provider = com::Make<FakeMapProvider>();
  auto picture = com::Make<TestPicture>();
  // A default rather than a script, since the coordinates differ for each thread and request.
  provider->ScriptDefault(Kind::kUnit, MapAnswer::Picture(picture.Get(), 1));
  auto callback = com::Make<RecordingMapCallback>();
  constexpr int kThreads = 8, kRequests = 50;
  // One map per worker, allocated before the threads start: each worker writes to its own element,
  // so no lock is needed. They are read after the join.
  std::vector<std::map<LONG, std::thread::id>> asked(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the workers run.
    workers.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        LONG id = 0;
        provider->GetRequestId(&id);
        asked[t][id] = std::this_thread::get_id();
        provider->RequestUnit(id, kX + i, kY + t, kScale, callback.Get());
      }
    });
  }
  for (auto& worker : workers) worker.join();

  std::map<LONG, std::thread::id> requester;
  // insert ignores an id it already has, so one handed to two threads would leave fewer than 8 *
  // 50 = 400 entries. With 400 distinct ids, the lowest 1 and the highest 400, none was skipped.
  for (const auto& ids : asked) requester.insert(ids.begin(), ids.end());
  ASSERT_EQ(requester.size(), size_t{kThreads * kRequests});
  EXPECT_EQ(requester.begin()->first, 1);
  EXPECT_EQ(requester.rbegin()->first, kThreads * kRequests);

  std::map<LONG, std::vector<MapCallbackMethod>> per_request;
  for (const auto& record : callback->records()) {
    // The callback must arrive on the thread that asked; at() throws for an id no worker received.
    EXPECT_EQ(record.thread, requester.at(record.request_id));
    per_request[record.request_id].push_back(record.method);
  }
  ASSERT_EQ(per_request.size(), requester.size());
  // Records of different requests may interleave in the shared log, but the two of one request
  // come from one thread and must keep their order.
  for (const auto& [id, methods] : per_request) {
    EXPECT_THAT(methods,
                testing::ElementsAre(MapCallbackMethod::kOnStartRequestUnit, MapCallbackMethod::kOnCompleteRequestUnit))
        << id;
  }
}

TEST(RecordingMapCallback, RecordsEveryCallbackWithItsArgumentsAndAnswersSOk) {
  auto callback = com::Make<RecordingMapCallback>();
  auto picture = com::Make<TestPicture>();
  IUnknown* pic = picture.Get();
  using M = MapCallbackMethod;
  // Braced initializers are evaluated left to right, so the callbacks are made, and recorded, in
  // the order written.
  const HRESULT results[] = {
      callback->OnStartRequestUnit(1),
      callback->OnStatusRequestUnit(2, pic, 0),
      callback->OnCompleteRequestUnit(3, pic, 1),
      callback->OnErrorRequestUnit(4, kNoMapData),
      callback->OnErrorCancelUnit(5, E_FAIL),
      callback->OnResultScaleMask(6, 0xC0003FFF),
      callback->OnErrorRequestScaleMask(7, E_FAIL),
      callback->OnErrorCancelScaleMask(8, 1),
      callback->OnResultFindUnit(9, -1),
      callback->OnErrorRequestFindUnit(10, 2),
      callback->OnErrorCancelFindUnit(11, 3),
  };
  for (HRESULT hr : results) EXPECT_EQ(hr, S_OK);
  // Callbacks without a picture record null, the start callback records value 0, and the mask with
  // its top bit set comes back as a negative LONG, hence the cast.
  EXPECT_EQ(SeenBy(*callback), (std::vector<Seen>{
                                   {M::kOnStartRequestUnit, 1, 0, nullptr},
                                   {M::kOnStatusRequestUnit, 2, 0, pic},
                                   {M::kOnCompleteRequestUnit, 3, 1, pic},
                                   {M::kOnErrorRequestUnit, 4, kNoMapData, nullptr},
                                   {M::kOnErrorCancelUnit, 5, E_FAIL, nullptr},
                                   {M::kOnResultScaleMask, 6, static_cast<LONG>(0xC0003FFF), nullptr},
                                   {M::kOnErrorRequestScaleMask, 7, E_FAIL, nullptr},
                                   {M::kOnErrorCancelScaleMask, 8, 1, nullptr},
                                   {M::kOnResultFindUnit, 9, -1, nullptr},
                                   {M::kOnErrorRequestFindUnit, 10, 2, nullptr},
                                   {M::kOnErrorCancelFindUnit, 11, 3, nullptr},
                               }));
}

}  // namespace
