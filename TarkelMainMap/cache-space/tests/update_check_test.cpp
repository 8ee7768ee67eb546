// The map data update check against real HTTP servers: the map service
// stand-in, and a Python server of good and bad update files that records
// what each request carried.
#include "fake_host.h"
#include "update_file.h"

#include <cache_space/map_data_update.h>

#include <servers.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using cache_space::MapDataUpdate;
using cache_space::WM_MAP_UPDATECHECKED;
using cache_space_test::FakeHost;
using testing::ElementsAre;

constexpr DATE kFixtureDate = 36983.416666666664;  // 2 April 2001 10:00:00
constexpr DATE kStandInDate = 46357.0;             // 1 December 2026

// Runs one check of `url` to its end as the main map does: starts it, waits
// for its message and handles it. The message's wParam.
WPARAM RunCheck(FakeHost& host, const std::string& url) {
  MapDataUpdate update(&host);
  update.Start(std::u16string(url.begin(), url.end()));
  MSG message{};
  while (GetMessageW(&message, 0, 0, 0) > 0) {
    if (message.hwnd == host.MapWindow() && message.message == WM_MAP_UPDATECHECKED) break;
    DispatchMessageW(&message);
  }
  update.OnChecked(message.wParam);
  return message.wParam;
}

class UpdateServer {
 public:
  uint16_t port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // One line a request: "<request line>|<user agent>|<authorization or ->".
  std::vector<std::string> Requests() const {
    std::istringstream text(inet_testing::RunAndCapture({"curl", "--noproxy", "*", "-s", Url("/requests")}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

 private:
  inet_testing::ChildProcess process_{{ZN_PYTHON, UPDATE_SERVER}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(process_.first_line().substr(5)));
};

TEST(UpdateCheck, ReadsTheStandInServicesDataDate) {
  inet_testing::ChildProcess service({ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true);
  FakeHost host;
  // The built-in URL names no port; the connection uses the copied one.
  host.net->port = static_cast<SHORT>(std::stoi(service.first_line().substr(5)));
  ASSERT_EQ(RunCheck(host, "http://127.0.0.1/ZDUpdate.xml"), 1u);
  EXPECT_EQ(host.date, kStandInDate);
  EXPECT_THAT(host.log.Take(), ElementsAre("WholeUpdateDate", "NetworkConnect(on)", "Reload", "Redraw"));
}

// Whatever the server answers, the map goes online; only a good document
// gives the loader a date.
TEST(UpdateCheck, OnlyAGoodDocumentInAnOkAnswerGivesADate) {
  UpdateServer server;
  const std::pair<const char*, WPARAM> cases[] = {
      {"/ZDUpdate.xml", 1},      {"/close-delimited.xml", 1},
      {"/shift-jis.xml", 1},     {"/private/ZDUpdate.xml", 1},  // credentials sent when asked for
      {"/no-node.xml", 0},       {"/no-comma.xml", 0},
      {"/malformed.xml", 0},     {"/entity.xml", 0},  // no document type declarations from the network
      {"/not-found.xml", 0},                          // a good document, but not an OK answer
      {"/empty.xml", 0},         {"/large.xml", 0},   // beyond the cap, by its Content-Length
      {"/large-unsized.xml", 0},                      // beyond the cap, while reading
      {"/missing.xml", 0},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    FakeHost host;
    ASSERT_EQ(RunCheck(host, server.Url(path)), expected);
    std::vector<std::string> effects = {"NetworkConnect(on)", "Reload", "Redraw"};
    if (expected) {
      EXPECT_EQ(host.date, kFixtureDate);
      effects.insert(effects.begin(), "WholeUpdateDate");
    }
    EXPECT_EQ(host.log.Take(), effects);
  }
  // HTTP/1.0 as "MainMapWindow", and credentials only in answer to a challenge.
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), std::size(cases) + 1);
  EXPECT_EQ(requests[0], "GET /ZDUpdate.xml HTTP/1.0|MainMapWindow|-");
  EXPECT_EQ(requests[3], "GET /private/ZDUpdate.xml HTTP/1.0|MainMapWindow|-");
  EXPECT_EQ(requests[4], "GET /private/ZDUpdate.xml HTTP/1.0|MainMapWindow|Basic dmlld2VyOnRlbXBvcmFyeS1rZXk=");
}

TEST(UpdateCheck, NoServerStillTakesTheMapOnline) {
  FakeHost host;
  host.net->port = static_cast<SHORT>(inet_testing::FreeLoopbackPort());
  EXPECT_EQ(RunCheck(host, "http://127.0.0.1/ZDUpdate.xml"), 0u);
  EXPECT_THAT(host.log.Take(), ElementsAre("NetworkConnect(on)", "Reload", "Redraw"));
}

// A logout while the check ran: the date is kept, the map stays offline.
TEST(UpdateCheck, ALateAnswerAfterLogoutKeepsTheMapOffline) {
  UpdateServer server;
  FakeHost host;
  host.logged_in = false;
  ASSERT_EQ(RunCheck(host, server.Url("/ZDUpdate.xml")), 1u);
  EXPECT_THAT(host.log.Take(), ElementsAre("WholeUpdateDate"));
}

// A login completed again before the first check was answered starts no
// second one; Stop waits for a running check.
TEST(UpdateCheck, OneCheckAtATime) {
  UpdateServer server;
  FakeHost host;
  MapDataUpdate update(&host);
  const std::string url = server.Url("/ZDUpdate.xml");
  update.Start(std::u16string(url.begin(), url.end()));
  update.Start(std::u16string(url.begin(), url.end()));
  EXPECT_TRUE(update.running());
  update.Stop();
  EXPECT_FALSE(update.running());
  EXPECT_EQ(server.Requests().size(), 1u);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, host.MapWindow(), WM_MAP_UPDATECHECKED, WM_MAP_UPDATECHECKED, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&message, host.MapWindow(), WM_MAP_UPDATECHECKED, WM_MAP_UPDATECHECKED, PM_REMOVE));
}

TEST(UpdateFile, ReadsTheDateOfTheRootsLastModifiedOnly) {
  const std::pair<std::string, std::optional<DATE>> cases[] = {
      {"<MapDataInfo><Last-Modified> Mon, 02 Apr 2001 10:00:00 GMT </Last-Modified></MapDataInfo>", kFixtureDate},
      {"\xEF\xBB\xBF<MapDataInfo><Last-Modified>Mon, 02 Apr 2001 10:00:00 GMT</Last-Modified></MapDataInfo>",
       kFixtureDate},
      {"<Other><MapDataInfo><Last-Modified>Mon, 02 Apr 2001 10:00:00 GMT</Last-Modified></MapDataInfo></Other>",
       std::nullopt},
      {"<MapDataInfo><Last-Modified>Mon, 31 Nov 2001 10:00:00 GMT</Last-Modified></MapDataInfo>", std::nullopt},
      {"<MapDataInfo><Last-Modified>Mon, 02 Apr 2001</Last-Modified></MapDataInfo>", std::nullopt},
      {"<MapDataInfo><Last-Modified/></MapDataInfo>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(cache_space::ReadReleaseDate(body), expected) << body;
}

}  // namespace
