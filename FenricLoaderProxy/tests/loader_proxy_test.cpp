// The loader object in process with the real internet request and cache
// objects, against a Python map server on loopback: what a client sees for
// one request in every case of the decision, and the request lock's rules.
#include "loader_factory.h"

#include <automation/bstr.h>
#include <com/taskmem.h>
#include <http_date.h>
#include <rpc/errors.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "recording_callback.h"
#include "servers.h"

namespace {

using automation::Bstr;
using fenric_loader::LoaderClassFactory;
using Calls = std::vector<std::string>;
using loader_testing::RecordingCallback;

constexpr LONG kClientId = 4242;
constexpr int64_t kDay = 86400;

std::atomic<int64_t> g_now{0};
int64_t TestClock() { return g_now; }

// One resource of the map server.
struct Resource {
  std::string body = "unit";
  int get = 200;
  int head = 200;
  std::optional<int64_t> last_modified;
  std::optional<int64_t> expires;
};

Resource Res(std::string body, std::optional<int64_t> last_modified, std::optional<int64_t> expires = {},
             int head = 200) {
  return {std::move(body), 200, head, last_modified, expires};
}

DATE DateOf(int64_t seconds) { return seconds / double(kDay) + 25569.0; }

// The loader with its own server folder and cache folder, and a clock the
// test moves.
class Harness {
 public:
  Harness() {
    g_now = std::time(nullptr);
    SetUtcClockForTesting(&TestClock);
    factory_ = com::Make<LoaderClassFactory>();
    EXPECT_EQ(factory_->CreateInstance(nullptr, INetAccessCtrl::iid, reinterpret_cast<void**>(loader_.ReleaseAndGetAddressOf())), S_OK);
    EXPECT_EQ(loader_.As(&proxy_), S_OK);
    EXPECT_EQ(proxy_->GetINetSite(INetAccessCtrl::iid, reinterpret_cast<void**>(inet_.ReleaseAndGetAddressOf())), S_OK);
    EXPECT_EQ(proxy_->GetCacheSite(ICacheAccessCtrl::iid, reinterpret_cast<void**>(cache_.ReleaseAndGetAddressOf())), S_OK);
    inet_->put_ServerPort(static_cast<SHORT>(port_));
    EXPECT_EQ(cache_->put_CacheFolder(Bstr::FromUtf8(cache_dir_.path().string()).Get()), S_OK);
  }
  ~Harness() {
    factory_->ReleaseInstance();
    SetUtcClockForTesting(nullptr);
  }

  static std::string Url(const std::string& name) { return "http://127.0.0.1/" + name; }

  void Serve(const std::string& name, const Resource& r) {
    std::ofstream out(site_.path() / (name + ".json"));
    auto date = [](const std::optional<int64_t>& d) { return d ? std::to_string(*d) : std::string("null"); };
    out << R"({"body": ")" << r.body << R"(", "get": )" << r.get << R"(, "head": )" << r.head
        << R"(, "last_modified": )" << date(r.last_modified) << R"(, "expires": )" << date(r.expires) << "}";
  }
  void Unserve(const std::string& name) { std::filesystem::remove(site_.path() / (name + ".json")); }

  // The requests the server saw since the last call.
  Calls TakeRequests() {
    const auto log = site_.path() / "requests.log";
    std::ifstream in(log);
    Calls lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    std::filesystem::remove(log);
    return lines;
  }

  Calls Request(const std::string& name, HRESULT expected = S_OK) {
    auto callback = com::Make<RecordingCallback>();
    EXPECT_EQ(loader_->RequestFile(kClientId, Bstr::FromUtf8(Url(name)).Get(), callback.Get()), expected);
    return callback->calls;
  }

  std::optional<CacheEntryInfo> Info(const std::string& name) {
    CacheEntryInfo info{};
    if (FAILED(cache_->GetInfo(Bstr::FromUtf8(Url(name)).Get(), &info))) return std::nullopt;
    return info;
  }
  void PutInfo(const std::string& name, const std::function<void(CacheEntryInfo&)>& change) {
    CacheEntryInfo info = Info(name).value();
    change(info);
    ASSERT_EQ(cache_->PutInfo(Bstr::FromUtf8(Url(name)).Get(), &info), S_OK);
  }
  void SetOnline(bool online) { proxy_->put_NetworkConnect(online ? VARIANT_TRUE : VARIANT_FALSE); }

  zn_testing::TempDir site_;
  zn_testing::TempDir cache_dir_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, LOADER_SERVER, site_.path().string()}, true};
  int port_ = std::stoi(server_.first_line());
  com::ComPtr<LoaderClassFactory> factory_;
  com::ComPtr<INetAccessCtrl> loader_;
  com::ComPtr<ILoaderProxy> proxy_;
  com::ComPtr<INetAccessCtrl> inet_;
  com::ComPtr<ICacheAccessCtrl> cache_;
};

// Each case: the server's resource "u", whether the cache holds it (fetched
// at the start), what changes before the request, and what the client and
// the server see.
struct Case {
  const char* name;
  bool cached;
  std::function<void(Harness&, int64_t start)> arrange;  // may be empty
  bool online;
  Calls answers;
  Calls requests;
  // Whether the entry is there afterwards.
  bool cached_after;
};

class CaseHarness : public Harness {
 public:
  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    const int64_t start = g_now;
    Serve("u", Res("old", start - kDay));
    if (c.cached) {
      SetOnline(true);
      ASSERT_EQ(Request("u"), (Calls{"Sent(4242)", "Complete(4242, old)"}));
      TakeRequests();
      // The cache component reads the real clock: its check date is pinned to
      // the test's clock, which the loader reads.
      PutInfo("u", [](CacheEntryInfo& i) { i.CheckDate = GetGmtNowDate(); });
    }
    if (c.arrange) c.arrange(*this, start);
    SetOnline(c.online);
    EXPECT_EQ(Request("u"), c.answers);
    EXPECT_EQ(TakeRequests(), c.requests);
    EXPECT_EQ(Info("u").has_value(), c.cached_after);
  }
};

void Later(int64_t seconds) { g_now += seconds; }

TEST(LoaderProxyCaseTest, WhatAClientSeesForOneRequest) {
  const auto modified = [](Harness& t, int64_t start) {
    t.Serve("u", Res("new", start));
  };
  const Case cases[] = {
      {"fresh cache entry", true, nullptr, true, {"Complete(4242, old)"}, {}, true},
      {"fresh while offline", true, nullptr, false, {"Complete(4242, old)"}, {}, true},
      {"absent, online, transfer succeeds", false, nullptr, true, {"Sent(4242)", "Complete(4242, old)"},
       {"GET /u"}, true},
      {"absent, online, transfer fails", false, [](Harness& t, int64_t) { t.Unserve("u"); }, true,
       {"Sent(4242)", "Error(4242, 404)"}, {"GET /u"}, false},
      {"absent, offline", false, nullptr, false, {"Error(4242, 0)"}, {}, false},
      {"expired, offline: dropped, no data",
       true, [](Harness& t, int64_t) { t.PutInfo("u", [](CacheEntryInfo& i) { i.ExpireDate = i.CheckDate; }); Later(1); },
       false, {"Complete(4242, <null>, no header)"}, {}, false},
      {"expired, online: fetched again",
       true, [&](Harness& t, int64_t s) { t.PutInfo("u", [](CacheEntryInfo& i) { i.ExpireDate = i.CheckDate; }); Later(1); modified(t, s); },
       true, {"Sent(4242)", "Complete(4242, new)"}, {"GET /u"}, true},
      {"expiring exactly now is not expired",
       true, [](Harness& t, int64_t) { t.PutInfo("u", [](CacheEntryInfo& i) { i.ExpireDate = i.CheckDate; }); },
       false, {"Complete(4242, old)"}, {}, true},
      {"checked exactly 14 days ago: served", true, [](Harness&, int64_t) { Later(14 * kDay); }, true,
       {"Complete(4242, old)"}, {}, true},
      {"14 days and a second, not modified: revalidated, served",
       true, [](Harness&, int64_t) { Later(14 * kDay + 1); }, true, {"Complete(4242, old)"}, {"HEAD /u"}, true},
      {"14 days and a second, modified: fetched again",
       true, [&](Harness& t, int64_t s) { Later(14 * kDay + 1); modified(t, s); }, true,
       {"Sent(4242)", "Complete(4242, new)"}, {"HEAD /u", "GET /u"}, true},
      {"14 days and a second, offline: served", true, [](Harness&, int64_t) { Later(14 * kDay + 1); }, false,
       {"Complete(4242, old)"}, {}, true},
      {"newer data release: revalidated",
       true, [&](Harness& t, int64_t s) { t.proxy_->put_WholeUpdateDate(DateOf(s) + 0.5); Later(kDay); modified(t, s); },
       true, {"Sent(4242)", "Complete(4242, new)"}, {"HEAD /u", "GET /u"}, true},
      {"data release older than the check: served even after 14 days",
       true, [](Harness& t, int64_t s) { t.proxy_->put_WholeUpdateDate(DateOf(s) - 1); Later(30 * kDay); },
       true, {"Complete(4242, old)"}, {}, true},
      {"newer data release, offline: served",
       true, [](Harness& t, int64_t s) { t.proxy_->put_WholeUpdateDate(DateOf(s) + 0.5); Later(kDay); },
       false, {"Complete(4242, old)"}, {}, true},
      {"revalidation fails: error, entry kept",
       true, [](Harness& t, int64_t) { Later(15 * kDay); t.inet_->put_ServerPort(static_cast<SHORT>(inet_testing::FreeLoopbackPort())); },
       true, {"Error(4242, 12029)"}, {}, true},
      {"HEAD without Last-Modified counts as modified",
       true, [](Harness& t, int64_t) { Later(15 * kDay); t.Serve("u", Res("new", {})); }, true,
       {"Sent(4242)", "Complete(4242, new)"}, {"HEAD /u", "GET /u"}, true},
      {"HEAD 404: deleted, fetched again, no data",
       true, [](Harness& t, int64_t) { Later(15 * kDay); t.Unserve("u"); }, true,
       {"Sent(4242)", "Error(4242, 404)"}, {"HEAD /u", "GET /u"}, false},
      {"HEAD 401: entry kept and served",
       true, [](Harness& t, int64_t s) { Later(15 * kDay); t.Serve("u", Res("new", {}, {}, 401)); }, true,
       {"Complete(4242, old)"}, {"HEAD /u"}, true},
      {"pending modified date 0 still gets its answer",
       true, [](Harness& t, int64_t s) { t.PutInfo("u", [](CacheEntryInfo& i) { i.ModifiedDate = 0; }); Later(15 * kDay); },
       true, {"Sent(4242)", "Complete(4242, old)"}, {"HEAD /u", "GET /u"}, true},
  };
  for (const Case& c : cases) {
    CaseHarness fresh;
    fresh.Run(c);
  }
}

class LoaderProxyTest : public ::testing::Test, public Harness {};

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
  Serve("u", Res("old", g_now - kDay, g_now + 60));
  Request("u");
  Later(60);
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, old)"});
  Later(1);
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
  Serve("u", Res("old", g_now, {}, 503));
  EXPECT_EQ(Request("u"), Calls{"Complete(4242, old)"});
  EXPECT_EQ(Info("u")->CheckDate, checked);  // checked again at the next request
}

TEST_F(LoaderProxyTest, NullCallbackOrOutPointerIsRefusedWithoutAnswers) {
  EXPECT_EQ(loader_->RequestFile(1, Bstr::FromUtf8(Url("u")).Get(), nullptr), E_POINTER);
  EXPECT_EQ(loader_->GetRequestId(nullptr), E_POINTER);
  EXPECT_EQ(proxy_->GetINetSite(INetAccessCtrl::iid, nullptr), E_POINTER);
  EXPECT_EQ(proxy_->get_NetworkConnect(nullptr), E_POINTER);
  EXPECT_EQ(proxy_->get_WholeUpdateDate(nullptr), E_POINTER);
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(LoaderProxyTest, RequestIdsComeFromTheInternetRequestObject) {
  LONG first = -1, second = -1;
  EXPECT_EQ(loader_->GetRequestId(&first), S_OK);
  EXPECT_EQ(loader_->GetRequestId(&second), S_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // The loader's own requests draw from the same counter; the client still
  // sees its own identifier.
  SetOnline(true);
  Serve("u", Res("unit", {}));
  EXPECT_EQ(Request("u"), (Calls{"Sent(4242)", "Complete(4242, unit)"}));
  LONG next = -1;
  inet_->GetRequestId(&next);
  EXPECT_EQ(next, 3);
}

TEST_F(LoaderProxyTest, CallingBackIntoTheRequestFromItsCallbackIsRefused) {
  SetOnline(true);
  Serve("u", Res("unit", {}));
  auto callback = com::Make<RecordingCallback>();
  auto inner = com::Make<RecordingCallback>();
  HRESULT nested_request = S_OK, nested_id = S_OK, property = E_FAIL;
  LONG id = 0;
  VARIANT_BOOL online = 0;
  callback->on_answer = [&] {
    nested_request = loader_->RequestFile(7, Bstr::FromUtf8(Url("u")).Get(), inner.Get());
    nested_id = loader_->GetRequestId(&id);
    property = proxy_->get_NetworkConnect(&online);
  };
  EXPECT_EQ(loader_->RequestFile(kClientId, Bstr::FromUtf8(Url("u")).Get(), callback.Get()), S_OK);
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
  std::atomic<bool> second_returned{false};
  bool second_returned_inside_first = true;
  std::thread other;
  first->on_answer = [&] {
    other = std::thread([&] {
      loader_->RequestFile(2, Bstr::FromUtf8(Url("b")).Get(), second.Get());
      second_returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    second_returned_inside_first = second_returned;
  };
  EXPECT_EQ(loader_->RequestFile(1, Bstr::FromUtf8(Url("a")).Get(), first.Get()), S_OK);
  other.join();
  EXPECT_FALSE(second_returned_inside_first);
  EXPECT_EQ(first->calls, (Calls{"Sent(1)", "Complete(1, first)"}));
  EXPECT_EQ(second->calls, (Calls{"Sent(2)", "Complete(2, second)"}));
}

TEST_F(LoaderProxyTest, TheLoadersOwnSettingsAreNotImplemented) {
  SHORT port = 0;
  EXPECT_EQ(loader_->get_ServerPort(&port), E_NOTIMPL);
  EXPECT_EQ(loader_->put_ServerPort(1), E_NOTIMPL);
  EXPECT_EQ(loader_->RequestHeader(1, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(loader_->RequestCancel(1, nullptr), E_NOTIMPL);
}

TEST(LoaderClassFactoryTest, EveryCreationGetsTheOneObjectOrTheConstructionFailure) {
  auto factory = com::Make<LoaderClassFactory>();
  void* out = &factory;
  EXPECT_EQ(factory->CreateInstance(nullptr, INetAccessCtrl::iid, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(factory->GetUnknown(), IUnknown::iid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  com::ComPtr<IUnknown> a, b;
  EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(a.ReleaseAndGetAddressOf())), S_OK);
  EXPECT_EQ(factory->CreateInstance(nullptr, ILoaderProxy::iid, reinterpret_cast<void**>(b.ReleaseAndGetAddressOf())), S_OK);
  com::ComPtr<IUnknown> b_identity;
  b.As(&b_identity);
  EXPECT_EQ(a.Get(), b_identity.Get());
  factory->ReleaseInstance();

  // Without the internet request class registered, creation fails with the
  // result of that first creation.
  zn_testing::ScopedRegistryRoot empty;
  auto broken = com::Make<LoaderClassFactory>();
  EXPECT_EQ(broken->CreateInstance(nullptr, IUnknown::iid, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
