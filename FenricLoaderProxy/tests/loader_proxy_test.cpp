// The loader object in process with the real internet request and cache
// objects, against a Python map server on loopback: what a client sees for
// one request in every case of the decision, and the request lock's rules.
#include "loader_proxy.h"

#include <automation/bstr.h>
#include <com/class_factory.h>
#include <http_date.h>
#include <rpc/errors.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "recording_callback.h"
#include "request_cases.h"

namespace {

using automation::Bstr;
using LoaderClassFactory = com::SingletonClassFactory<fenric_loader::LoaderProxy>;
using loader_testing::Calls;
using loader_testing::kClientId;
using loader_testing::kDay;
using loader_testing::RecordingCallback;
using loader_testing::Res;
using loader_testing::ServerUrl;

// Atomic because a test may run requests on more than one thread. It is shared by all harnesses in
// the process, so each one sets it anew when it is built.
std::atomic<int64_t> g_now{0};
int64_t TestClock() { return g_now; }
void Later(int64_t seconds) { g_now += seconds; }

// The loader object in process, on a clock the test moves.
class Harness : public loader_testing::LoaderHarness {
 public:
  // The test clock is installed before the factory makes the loader, so the loader does not start
  // on the real time. The clock begins at the present and then stands still until Later moves it,
  // which lets the tests compare dates for equality.
  Harness() {
    g_now = std::time(nullptr);
    SetUtcClockForTesting(&TestClock);
    factory_ = com::Make<LoaderClassFactory>();
    com::ComPtr<INetAccessCtrl> created;
    EXPECT_EQ(factory_->CreateInstance(nullptr, INetAccessCtrl::iid,
                                       reinterpret_cast<void**>(created.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(Configure(std::move(created), port_, cache_dir_.path().string()), S_OK);
  }
  // The factory's instance is released while the test clock is still installed, and the real clock
  // comes back after that. The base class's members are destroyed only when this body has ended.
  ~Harness() override {
    factory_->ReleaseInstance();
    SetUtcClockForTesting(nullptr);
  }
  int64_t Now() const override { return g_now; }

  com::ComPtr<LoaderClassFactory> factory_;
};

TEST(LoaderProxyCaseTest, WhatAClientSeesForOneRequest) {
  for (const auto& c : loader_testing::RequestCases()) {
    // A new harness for each case sets the clock back and creates a new loader, so time moved by
    // one case does not reach the next.
    Harness fresh;
    loader_testing::RunCase(fresh, c);
  }
}

// Cases at the exact bounds of the loader's clock.
TEST(LoaderProxyCaseTest, ExactBoundsOfTheClock) {
  const loader_testing::Case cases[] = {
      {"expiring exactly now is not expired",
       true,
       [](loader_testing::LoaderHarness& h, int64_t) {
         // The entry was checked at the present moment of a clock that stands still, so its check
         // date equals now. Giving the expiry the same value tests the equal case: an entry
         // expires only once now is later than its date.
         h.PutInfo("u", [](CacheEntryInfo& i) { i.ExpireDate = i.CheckDate; });
       },
       false,
       {"Complete(4242, old)"},
       {},
       true},
      {"checked exactly 14 days ago: served",
       true,
       [](loader_testing::LoaderHarness&, int64_t) { Later(14 * kDay); },
       true,
       {"Complete(4242, old)"},
       {},
       true},
  };
  for (const auto& c : cases) {
    Harness fresh;
    loader_testing::RunCase(fresh, c);
  }
}

// Deriving from Harness gives each test its own loader and lets its body call Serve, Request and
// Later directly.
class LoaderProxyTest : public ::testing::Test, public Harness {};

// The unit is fetched on day 0. On day 15 the entry is past the 14-day limit, so a HEAD is sent
// and the check date moves to day 15. On day 16 the entry counts as one day old and is served
// without asking; had the date stayed at day 0, a second HEAD would be in the list.
TEST_F(LoaderProxyTest, RevalidatedEntryCountsAsCheckedNow) {
  SetOnline(true);
  Serve("u", Res("old", g_now - kDay));
  Request("u");
  Later(15 * kDay);
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, old)"});
  EXPECT_EQ(Info("u")->CheckDate, GetGmtNowDate());
  Later(kDay);
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, old)"});
  EXPECT_EQ(TakeRequests(), (Calls{"GET /u", "HEAD /u"}));  // no second check within 14 days
}

TEST_F(LoaderProxyTest, TheServersExpiresDateEndsTheEntry) {
  SetOnline(true);
  // The expiry is 60 seconds ahead. At second 60 the entry is still served, and at second 61 it is
  // expired.
  Serve("u", Res("old", g_now - kDay, g_now + 60));
  Request("u");
  Later(60);
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, old)"});
  Later(1);
  // Offline, the loader cannot replace the expired entry, so the client gets an empty answer and
  // the entry is gone from the cache. Online, a new fetch would hide the removal.
  SetOnline(false);
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, <null>, no header)"});
  EXPECT_FALSE(Info("u"));
  EXPECT_EQ(TakeRequests(), Calls{"GET /u"});
}

TEST_F(LoaderProxyTest, FailedHeadKeepsTheCheckDate) {
  SetOnline(true);
  Serve("u", Res("old", g_now - kDay));
  Request("u");
  const DATE checked = Info("u")->CheckDate;
  Later(15 * kDay);
  // At 15 days the entry is due for a check, and the server now answers with 503. The loader
  // neither drops the stored copy nor counts the attempt as a check.
  Serve("u", Res("old", g_now, {}, 503));
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, old)"});
  EXPECT_EQ(Info("u")->CheckDate, checked);  // checked again at the next request
}

TEST_F(LoaderProxyTest, NullCallbackOrOutPointerIsRefusedWithoutAnswers) {
  EXPECT_EQ(requests->RequestFile(1, Bstr::FromUtf8(ServerUrl("u")).Get(), nullptr), E_POINTER);
  EXPECT_EQ(requests->GetRequestId(nullptr), E_POINTER);
  EXPECT_EQ(loader->GetINetSite(INetAccessCtrl::iid, nullptr), E_POINTER);
  EXPECT_EQ(loader->get_NetworkConnect(nullptr), E_POINTER);
  EXPECT_EQ(loader->get_WholeUpdateDate(nullptr), E_POINTER);
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(LoaderProxyTest, RequestIdsComeFromTheInternetRequestObject) {
  LONG first = -1, second = -1;
  EXPECT_EQ(requests->GetRequestId(&first), S_OK);
  EXPECT_EQ(requests->GetRequestId(&second), S_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // The loader's own requests draw from the same counter; the client still
  // sees its own identifier.
  SetOnline(true);
  Serve("u", Res("unit", {}));
  EXPECT_EQ(Request("u"), (Calls{"Sent(4242)", "Complete(4242, unit)"}));
  LONG next = -1;
  inet->GetRequestId(&next);
  // The two calls above took 0 and 1 and the loader's own fetch of "u" took 2, so the next is 3.
  EXPECT_EQ(next, 3);
}

TEST_F(LoaderProxyTest, CallingBackIntoTheRequestFromItsCallbackIsRefused) {
  SetOnline(true);
  Serve("u", Res("unit", {}));
  auto callback = com::Make<RecordingCallback>();
  auto inner = com::Make<RecordingCallback>();
  // Each result starts with the opposite of what is expected, so the test also fails if the
  // callback never runs.
  HRESULT nested_request = S_OK, nested_id = S_OK, property = E_FAIL;
  LONG id = 0;
  VARIANT_BOOL online = 0;
  callback->on_answer = [&] {
    // The callback runs on the thread whose request is still in progress. Waiting here for that
    // request to end would never finish, so the nested call is refused at once; a call from
    // another thread waits instead, as the next test shows.
    nested_request = requests->RequestFile(7, Bstr::FromUtf8(ServerUrl("u")).Get(), inner.Get());
    nested_id = requests->GetRequestId(&id);
    property = loader->get_NetworkConnect(&online);
  };
  EXPECT_EQ(requests->RequestFile(kClientId, Bstr::FromUtf8(ServerUrl("u")).Get(), callback.Get()), S_OK);
  EXPECT_EQ(nested_request, RPC_E_CALL_REJECTED);
  EXPECT_EQ(nested_id, RPC_E_CALL_REJECTED);
  EXPECT_TRUE(inner->calls.empty());
  EXPECT_EQ(property, S_OK);  // the lock-free settings still answer
  EXPECT_EQ(online, VARIANT_TRUE);
  EXPECT_EQ(callback->calls, (Calls{"Sent(4242)", "Complete(4242, unit)"}));
}

TEST_F(LoaderProxyTest, ASecondClientWaitsForTheRequestInProgress) {
  SetOnline(true);
  Serve("a", Res("first", {}));
  Serve("b", Res("second", {}));
  auto first = com::Make<RecordingCallback>();
  auto second = com::Make<RecordingCallback>();
  // The second request starts inside the first one's first answer; its own
  // first answer must come after the first request's last.
  std::atomic<bool> first_completed{false};
  // A plain bool is enough because it is read only after the join. first_completed is atomic
  // because one thread sets it while the other may be reading it.
  bool second_began_after_first_completed = false;
  std::thread other;
  first->on_answer = [&] {
    first->on_answer = [&] { first_completed = true; };
    other = std::thread([&] { requests->RequestFile(2, Bstr::FromUtf8(ServerUrl("b")).Get(), second.Get()); });
  };
  // Set before the first request is made, because that request's callback starts the thread that
  // uses this one.
  second->on_answer = [&] { second_began_after_first_completed = first_completed; };
  EXPECT_EQ(requests->RequestFile(1, Bstr::FromUtf8(ServerUrl("a")).Get(), first.Get()), S_OK);
  other.join();
  EXPECT_TRUE(second_began_after_first_completed);
  EXPECT_EQ(first->calls, (Calls{"Sent(1)", "Complete(1, first)"}));
  EXPECT_EQ(second->calls, (Calls{"Sent(2)", "Complete(2, second)"}));
}

TEST_F(LoaderProxyTest, TheLoadersOwnSettingsAreNotImplemented) {
  SHORT port = 0;
  EXPECT_EQ(requests->get_ServerPort(&port), E_NOTIMPL);
  EXPECT_EQ(requests->put_ServerPort(1), E_NOTIMPL);
  // The null pointers do not matter: the answer is E_NOTIMPL and not E_POINTER.
  EXPECT_EQ(requests->RequestHeader(1, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(requests->RequestCancel(1, nullptr), E_NOTIMPL);
}

TEST(LoaderClassFactoryTest, EveryCreationGetsTheOneObjectOrTheConstructionFailure) {
  auto factory = com::Make<LoaderClassFactory>();
  // Starts as a non-null value, so the check for null below proves that a failed creation clears
  // the out pointer.
  void* out = &factory;
  EXPECT_EQ(factory->CreateInstance(nullptr, INetAccessCtrl::iid, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(factory->GetUnknown(), IUnknown::iid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  com::ComPtr<IUnknown> a, b;
  EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(a.ReleaseAndGetAddressOf())),
            S_OK);
  EXPECT_EQ(factory->CreateInstance(nullptr, ILoaderProxy::iid, reinterpret_cast<void**>(b.ReleaseAndGetAddressOf())),
            S_OK);
  // COM promises equal pointers for one object only when both are asked for as IUnknown. b was
  // obtained as ILoaderProxy and may have another address, so it is converted before the
  // comparison.
  com::ComPtr<IUnknown> b_identity;
  b.As(&b_identity);
  EXPECT_EQ(a.Get(), b_identity.Get());
  factory->ReleaseInstance();

  // Without the internet request class registered, creation fails with the
  // result of that first creation.
  zn_testing::ScopedRegistryRoot empty;
  // A factory that has built nothing yet is needed, so that its creation has to look up the
  // internet request class in the empty registry.
  auto broken = com::Make<LoaderClassFactory>();
  EXPECT_EQ(broken->CreateInstance(nullptr, IUnknown::iid, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
