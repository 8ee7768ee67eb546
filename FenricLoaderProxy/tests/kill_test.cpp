// The loader program killed with SIGKILL again and again while two client
// processes request many distinct units through it: after each kill the next
// request starts a new loader on the same cache, a request in progress when
// its loader dies fails, no answer ever carries another unit's bytes or a
// damaged body, the cache files keep every rule of their format, and Optimize
// through the cache object leaves no block that no entry reaches.
#include <automation/bstr.h>
#include <rpc/errors.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cache_test_support.h"
#include "loader_program.h"
#include "loader_session.h"
#include "recording_callback.h"
#include "servers.h"
#include "unit_bodies.h"

namespace {

using namespace std::chrono_literals;
using loader_testing::LoaderPids;

constexpr int kClients = 2;
constexpr size_t kKills = 20;
constexpr auto kLimit = 120s;  // turns a hang into a failure

// Units "f000"... stay fresh once cached, so they are read back from the
// cache; units "x000"... arrive already expired, so every request deletes and
// writes them again.
std::vector<std::string> ServeUnits(const std::filesystem::path& site) {
  std::vector<std::string> names;
  for (const char* kind : {"f", "x"}) {
    for (int i = 0; i < 150; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "%s%03d", kind, i);
      std::ofstream(site / (std::string(name) + ".json"))
          << R"({"body": ")" << loader_testing::UnitBody(name) << '"'
          << (kind[0] == 'x' ? R"(, "expires": 1000000000)" : "") << "}";
      names.push_back(name);
    }
  }
  return names;
}

// A cache entry holds the server's reply for its unit and nothing else.
void ExpectEntriesMatchTheirUnits(const cache_test::ReaderReport& report) {
  EXPECT_TRUE(report.problems.empty()) << report.problems[0];
  std::set<std::string> urls;
  for (const auto& e : report.entries) {
    const std::string prefix = loader_testing::kServerUrl;
    ASSERT_EQ(e.url.rfind(prefix, 0), 0u) << e.url;
    EXPECT_EQ(e.body, loader_testing::UnitBody(e.url.substr(prefix.size()))) << e.url;
    EXPECT_EQ(e.header.rfind("HTTP/1.0 200", 0), 0u) << e.url;
    EXPECT_TRUE(urls.insert(e.url).second) << "twice: " << e.url;
  }
}

// The client's counts from its last line: answers, from-cache, broken, wrong.
std::vector<int> Counts(const std::vector<std::string>& lines) {
  int n[4] = {-1, -1, -1, -1};
  if (lines.empty() ||
      std::sscanf(lines.back().c_str(), "answers %d from-cache %d broken %d wrong %d", &n[0], &n[1], &n[2], &n[3]) != 4)
    return {};
  return {n[0], n[1], n[2], n[3]};
}

// The lines the map server has logged so far: one for each request it got.
size_t ServerRequests(const std::filesystem::path& site) {
  return loader_testing::ReadLines(site / "requests.log").size();
}

using LoaderKillTest = loader_testing::LoaderProgramTest;

TEST_F(LoaderKillTest, CacheSurvivesTheLoaderKilledInTheMiddleOfItsWork) {
  zn_testing::TempDir site, cache, outputs;
  const std::vector<std::string> names = ServeUnits(site.path());
  {
    std::ofstream list(outputs.path() / "names");
    for (const auto& name : names) list << name << "\n";
  }
  std::ofstream(site.path() / "held.json") << R"({"body": "held"})";
  inet_testing::ChildProcess server({ZN_PYTHON, LOADER_SERVER, site.path().string()}, true);
  const std::string& port = server.first_line();
  const auto stop_file = outputs.path() / "stop";

  std::vector<pid_t> clients;
  for (int i = 0; i < kClients; ++i)
    clients.push_back(
        loader_testing::StartProgram({LOADER_CHURN_CLIENT, port, cache.path().string(),
                                      (outputs.path() / "names").string(), stop_file.string(), std::to_string(i + 1)},
                                     outputs.path() / ("client" + std::to_string(i))));
  for (pid_t pid : clients) ASSERT_GT(pid, 0);

  std::set<pid_t> killed;
  const auto kill_loaders = [&] {
    for (pid_t pid : LoaderPids())
      if (::kill(pid, SIGKILL) == 0) killed.insert(pid);
  };

  // A request of this process that the server holds: the loader is killed
  // while exactly that request is in progress, and the request fails.
  {
    loader_testing::LoaderSession session;
    ASSERT_EQ(session.Open(static_cast<uint16_t>(std::stoi(port)), cache.path().string()), S_OK);
    ASSERT_EQ(session.loader->put_NetworkConnect(VARIANT_TRUE), S_OK);
    auto callback = com::Make<loader_testing::RecordingCallback>();
    HRESULT held = S_OK;
    std::thread request([&] {
      held = session.requests->RequestFile(7, automation::Bstr::FromUtf8(loader_testing::ServerUrl("held?hold")).Get(),
                                           callback.Get());
    });
    const bool arrived =
        loader_testing::WaitFor([&] { return std::filesystem::exists(site.path() / "held.arrived"); }, kLimit);
    if (arrived) kill_loaders();
    std::ofstream(site.path() / "held.release").close();
    request.join();
    ASSERT_TRUE(arrived) << "the held request never reached the server";
    EXPECT_EQ(held, RPC_E_DISCONNECTED);
    EXPECT_EQ(callback->calls, std::vector<std::string>{"Sent(7)"});
  }

  // Then whichever loader serves the clients is killed at random moments:
  // each after the server got one to four more requests from it.
  std::mt19937 rng(20261217);
  while (killed.size() < kKills) {
    const size_t wanted = ServerRequests(site.path()) + 1 + rng() % 4;
    ASSERT_TRUE(loader_testing::WaitFor([&] { return ServerRequests(site.path()) >= wanted; }, kLimit))
        << "no request reached the server after " << killed.size() << " kills";
    kill_loaders();
  }
  std::ofstream(stop_file).close();

  int answers = 0, from_cache = 0, broken = 0;
  for (int i = 0; i < kClients; ++i) {
    int status = 0;
    ASSERT_TRUE(loader_testing::WaitFor([&] { return ::waitpid(clients[i], &status, WNOHANG) == clients[i]; }, kLimit))
        << "client " << i << " did not end";
    const auto lines = loader_testing::ReadLines(outputs.path() / ("client" + std::to_string(i)));
    for (const auto& line : lines)
      EXPECT_EQ(line.rfind("wrong", 0), std::string::npos) << "client " << i << ": " << line;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client " << i << " status " << status;
    const auto counts = Counts(lines);
    ASSERT_EQ(counts.size(), 4u) << "client " << i;
    answers += counts[0];
    from_cache += counts[1];
    broken += counts[2];
  }
  EXPECT_GT(from_cache, 0);            // answers read back from the cache
  EXPECT_GT(answers - from_cache, 0);  // and fetched, so written

  // The cache as the kills left it, then compacted by the loader's cache.
  loader_testing::LoaderSession last;
  ASSERT_EQ(last.Open(static_cast<uint16_t>(std::stoi(port)), cache.path().string()), S_OK);
  const cache_test::ReaderReport left = cache_test::ReadFolder(cache.path());
  ExpectEntriesMatchTheirUnits(left);
  EXPECT_FALSE(left.entries.empty());
  int unreachable = 0;
  for (const auto& [place, pair] : left.pairs) unreachable += pair.unreachable_blocks;

  EXPECT_EQ(last.cache->Optimize(), S_OK);
  EXPECT_EQ(last.cache->put_CacheFolder(automation::Bstr(u"").Get()), S_OK);  // closes the files
  const cache_test::ReaderReport compacted = cache_test::ReadFolder(cache.path());
  ExpectEntriesMatchTheirUnits(compacted);
  EXPECT_EQ(compacted.entries.size(), left.entries.size());
  for (const auto& [place, pair] : compacted.pairs)
    EXPECT_EQ(pair.unreachable_blocks, 0) << "partition " << place.first << " file " << place.second;
  EXPECT_EQ(compacted.property[0], compacted.measured_used);
  EXPECT_EQ(compacted.property[2], compacted.measured_disk);
  std::printf("%zu kills, %d answers (%d from the cache), %d broken by a kill, %d blocks left unreachable\n",
              killed.size(), answers, from_cache, broken, unreachable);
}

}  // namespace
