/*
 * Drives a loader through a table of single-request scenarios and checks what the client hears,
 * what the server sees and whether the cache entry remains. The server is steered through files in
 * its folder: one JSON file for each resource, and a log of requests that is read and then
 * deleted. RunCase serves "u", fills the cache if the case asks for it, clears the log, applies
 * the case's change, sets the network state and only then makes the request under test. The date
 * helpers edit the stored cache entry instead of waiting for time to pass.
 */
#include "request_cases.h"

#include <http_date.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "recording_callback.h"

namespace loader_testing {

// Only the HEAD status can be chosen; GET is fixed at 200. Res("new", {}, {}, 401) refuses HEAD
// but would still deliver "new" to a GET.
Resource Res(std::string body, std::optional<int64_t> last_modified, std::optional<int64_t> expires, int head) {
  return {std::move(body), 200, head, last_modified, expires};
}

void LoaderHarness::Serve(const std::string& name, const Resource& r) {
  std::ofstream out(site_.path() / (name + ".json"));
  auto date = [](const std::optional<int64_t>& d) { return d ? std::to_string(*d) : std::string("null"); };
  // The body is written without JSON escaping, so it must hold no quotes, backslashes or line
  // breaks. A missing date becomes null, which the server can tell from 0.
  out << R"({"body": ")" << r.body << R"(", "get": )" << r.get << R"(, "head": )" << r.head << R"(, "last_modified": )"
      << date(r.last_modified) << R"(, "expires": )" << date(r.expires) << "}";
}

void LoaderHarness::Unserve(const std::string& name) { std::filesystem::remove(site_.path() / (name + ".json")); }

Calls LoaderHarness::TakeRequests() {
  const auto log = site_.path() / "requests.log";
  std::ifstream in(log);
  Calls lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Closed before the removal because Windows does not normally delete a file that is still open.
  // If there is no log, the loop reads nothing and remove just returns false, so the result is an
  // empty list.
  in.close();
  std::filesystem::remove(log);
  return lines;
}

Calls LoaderHarness::Request(const std::string& name, HRESULT expected) {
  auto callback = com::Make<RecordingCallback>();
  EXPECT_EQ(requests->RequestFile(kClientId, automation::Bstr::FromUtf8(ServerUrl(name)).Get(), callback.Get()),
            expected);
  // Nothing waits here: the list holds the answers that arrived before RequestFile returned.
  return callback->calls;
}

std::optional<CacheEntryInfo> LoaderHarness::Info(const std::string& name) {
  CacheEntryInfo info{};
  // Any failure of GetInfo counts as "no entry", which is how RunCase checks cached_after.
  if (FAILED(cache->GetInfo(automation::Bstr::FromUtf8(ServerUrl(name)).Get(), &info))) return std::nullopt;
  return info;
}

void LoaderHarness::PutInfo(const std::string& name, const std::function<void(CacheEntryInfo&)>& change) {
  // The entry must exist, or value() throws. Starting from the stored entry lets `change` touch
  // one field and leave the others as they were.
  CacheEntryInfo info = Info(name).value();
  change(info);
  ASSERT_EQ(cache->PutInfo(automation::Bstr::FromUtf8(ServerUrl(name)).Get(), &info), S_OK);
}

void LoaderHarness::Age(const std::string& name, int64_t seconds) {
  // CheckDate counts in days, so seconds are scaled by kSecond: 14 * kDay + 1 is 1209601 seconds
  // and moves the date back 14 days and one second.
  PutInfo(name, [&](CacheEntryInfo& i) { i.CheckDate -= seconds * kSecond; });
}

void LoaderHarness::SetOnline(bool online) { loader->put_NetworkConnect(online ? VARIANT_TRUE : VARIANT_FALSE); }

namespace {

void Expire(LoaderHarness& h) {
  // RunCase has just set CheckDate to the current time, so one second earlier is already past.
  h.PutInfo("u", [](CacheEntryInfo& i) { i.ExpireDate = i.CheckDate - kSecond; });
}

// RunCase dates the "old" body one day before `start`, so this one is newer than the cached copy.
void Modify(LoaderHarness& h, int64_t start) { h.Serve("u", Res("new", start)); }

}  // namespace

const std::vector<Case>& RequestCases() {
  using H = LoaderHarness;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Case> cases = {
      {"fresh cache entry", true, nullptr, true, {"Complete(4242, old)"}, {}, true},
      {"fresh while offline", true, nullptr, false, {"Complete(4242, old)"}, {}, true},
      {"absent, online, transfer succeeds",
       false,
       nullptr,
       true,
       {"Sent(4242)", "Complete(4242, old)"},
       {"GET /u"},
       true},
      {"absent, online, transfer fails",
       false,
       [](H& h, int64_t) { h.Unserve("u"); },
       true,
       {"Sent(4242)", "Error(4242, 404)"},
       {"GET /u"},
       false},
      {"absent, offline", false, nullptr, false, {"Error(4242, 0)"}, {}, false},
      {"expired, offline: dropped, no data",
       true,
       [](H& h, int64_t) { Expire(h); },
       false,
       {"Complete(4242, <null>, no header)"},
       {},
       false},
      {"expired, online: fetched again",
       true,
       [](H& h, int64_t s) {
         Expire(h);
         Modify(h, s);
       },
       true,
       {"Sent(4242)", "Complete(4242, new)"},
       {"GET /u"},
       true},
      {"checked 14 days and a second ago, not modified: revalidated, served",
       true,
       [](H& h, int64_t) { h.Age("u", 14 * kDay + 1); },
       true,
       {"Complete(4242, old)"},
       {"HEAD /u"},
       true},
      {"checked 14 days and a second ago, modified: fetched again",
       true,
       [](H& h, int64_t s) {
         h.Age("u", 14 * kDay + 1);
         Modify(h, s);
       },
       true,
       {"Sent(4242)", "Complete(4242, new)"},
       {"HEAD /u", "GET /u"},
       true},
      {"checked 14 days and a second ago, offline: served",
       true,
       [](H& h, int64_t) { h.Age("u", 14 * kDay + 1); },
       false,
       {"Complete(4242, old)"},
       {},
       true},
      {"data released after the check: revalidated",
       true,
       [](H& h, int64_t s) {
         // The entry was checked only moments ago, so its age cannot be the reason for the HEAD;
         // only the release date, one second after the check, can.
         h.loader->put_WholeUpdateDate(h.Info("u")->CheckDate + kSecond);
         Modify(h, s);
       },
       true,
       {"Sent(4242)", "Complete(4242, new)"},
       {"HEAD /u", "GET /u"},
       true},
      {"data released before the check: served even 30 days later",
       true,
       [](H& h, int64_t) {
         // Age has to come first, because the release date is taken from the aged check date:
         // checked 30 days ago, released 31 days ago. In the other order the release would be one
         // day old, later than the check, and the entry would no longer count as current.
         h.Age("u", 30 * kDay);
         h.loader->put_WholeUpdateDate(h.Info("u")->CheckDate - 1);
       },
       true,
       {"Complete(4242, old)"},
       {},
       true},
      {"data released after the check, offline: served",
       true,
       [](H& h, int64_t) { h.loader->put_WholeUpdateDate(h.Info("u")->CheckDate + kSecond); },
       false,
       {"Complete(4242, old)"},
       {},
       true},
      {"revalidation fails: error, entry kept",
       true,
       [](H& h, int64_t) {
         h.Age("u", 15 * kDay);
         // Nothing sets the port back, so a harness that has run this case cannot reach its server
         // in another one.
         h.inet->put_ServerPort(static_cast<SHORT>(inet_testing::FreeLoopbackPort()));
       },
       true,
       {"Error(4242, 12029)"},
       {},
       true},
      {"HEAD without Last-Modified counts as modified",
       true,
       [](H& h, int64_t) {
         h.Age("u", 15 * kDay);
         h.Serve("u", Res("new", {}));
       },
       true,
       {"Sent(4242)", "Complete(4242, new)"},
       {"HEAD /u", "GET /u"},
       true},
      {"HEAD 404: deleted, fetched again, no data",
       true,
       [](H& h, int64_t) {
         h.Age("u", 15 * kDay);
         // With the file gone both HEAD and GET get 404, so the old entry is dropped and nothing
         // replaces it.
         h.Unserve("u");
       },
       true,
       {"Sent(4242)", "Error(4242, 404)"},
       {"HEAD /u", "GET /u"},
       false},
      {"HEAD 401: entry kept and served",
       true,
       [](H& h, int64_t) {
         h.Age("u", 15 * kDay);
         // GET would succeed with "new", so the expected "old" shows that the body came from the
         // cache.
         h.Serve("u", Res("new", {}, {}, 401));
       },
       true,
       {"Complete(4242, old)"},
       {"HEAD /u"},
       true},
      {"pending modified date 0 still gets its answer",
       true,
       [](H& h, int64_t) {
         // The resource itself is unchanged, so the second fetch brings the same "old" body; the
         // GET in the log is what shows that it was transferred again.
         h.PutInfo("u", [](CacheEntryInfo& i) { i.ModifiedDate = 0; });
         h.Age("u", 15 * kDay);
       },
       true,
       {"Sent(4242)", "Complete(4242, old)"},
       {"HEAD /u", "GET /u"},
       true},
  };
  return cases;
}

void RunCase(LoaderHarness& h, const Case& c) {
  SCOPED_TRACE(c.name);
  const int64_t start = h.Now();
  h.Serve("u", Res("old", start - kDay));
  if (c.cached) {
    h.SetOnline(true);
    // The exact answers also prove that "u" was not cached before, so the harness must be fresh. A
    // mismatch leaves the function here, before the case itself runs.
    ASSERT_EQ(h.Request("u"), (Calls{"Sent(4242)", "Complete(4242, old)"}));
    // Drops the GET that filled the cache, so that c.requests covers only the request under test.
    h.TakeRequests();
    // The check date is pinned to the loader's clock: in process the cache
    // component reads the real clock, not the test's.
    h.PutInfo("u", [](CacheEntryInfo& i) { i.CheckDate = GetGmtNowDate(); });
  }
  // Runs after the check date is pinned, since Age, Expire and the release dates are all worked
  // out from it.
  if (c.arrange) c.arrange(h, start);
  h.SetOnline(c.online);
  EXPECT_EQ(h.Request("u"), c.answers);
  EXPECT_EQ(h.TakeRequests(), c.requests);
  EXPECT_EQ(h.Info("u").has_value(), c.cached_after);
}

}  // namespace loader_testing
