// What a client sees for one request, case by case: a loader (in process or
// the loader program's) against a Python map server on loopback with a cache
// folder of its own, and the table of cases that any loader can run because
// they need no control of its clock.
#pragma once

#include <zn_testing/temp_root.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loader_session.h"
#include "servers.h"

namespace loader_testing {

using Calls = std::vector<std::string>;

inline constexpr LONG kClientId = 4242;
inline constexpr int64_t kDay = 86400;
inline constexpr DATE kSecond = 1.0 / kDay;

// One resource of the map server.
struct Resource {
  std::string body = "unit";
  int get = 200;
  int head = 200;
  std::optional<int64_t> last_modified;
  std::optional<int64_t> expires;
};

Resource Res(std::string body, std::optional<int64_t> last_modified, std::optional<int64_t> expires = {},
             int head = 200);

// The server's folder and process, the cache folder, and the loader under
// test set up on both; the derived class supplies the loader.
class LoaderHarness : public LoaderSession {
 public:
  virtual ~LoaderHarness() = default;
  // The loader's clock, in seconds since 1970.
  virtual int64_t Now() const = 0;

  void Serve(const std::string& name, const Resource& r);
  void Unserve(const std::string& name);
  // The requests the server saw since the last call.
  Calls TakeRequests();
  // The answers of one request with the client's identifier.
  Calls Request(const std::string& name, HRESULT expected = S_OK);
  std::optional<CacheEntryInfo> Info(const std::string& name);
  void PutInfo(const std::string& name, const std::function<void(CacheEntryInfo&)>& change);
  // Moves the entry's check date back, as if it had been confirmed that long ago.
  void Age(const std::string& name, int64_t seconds);
  void SetOnline(bool online);

  zn_testing::TempDir site_;
  zn_testing::TempDir cache_dir_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, LOADER_SERVER, site_.path().string()}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line()));
};

// Each case: the server's resource "u", whether the cache holds it (fetched
// at the start), what changes before the request, and what the client and
// the server see.
struct Case {
  const char* name;
  bool cached;
  std::function<void(LoaderHarness&, int64_t start)> arrange;  // may be empty
  bool online;
  Calls answers;
  Calls requests;
  // Whether the entry is there afterwards.
  bool cached_after;
};

const std::vector<Case>& RequestCases();

// Runs one case on a harness of its own.
void RunCase(LoaderHarness& h, const Case& c);

}  // namespace loader_testing
