// A cache object on a temporary folder with an injected free-space answer and
// a recording sink advised on it.
#pragma once

#include "cache_access_ctrl.h"
#include "cache_events_sink.h"

#include <automation/bstr.h>
#include <gtest/gtest.h>
#include <zn_testing/temp_root.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace cache_object_test {

// Lets tests drive the cache object with plain strings: helpers turn URLs into BSTRs and bytes
// into memory blocks, and turn a failed Read or GetInfo into an empty optional. SetUp advises the
// sink but sets no folder, so a test has to call SetFolder before its writes can succeed. Events
// gather in the sink's log, while Property bypasses the object and reads the recorded sizes from
// disk.
inline constexpr int64_t MB = 1048576;

inline std::string UnitUrl(int x, int y = 7) {
  return "http://map.zendra.jp/cgi-bin/GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=3&Xpos=" + std::to_string(x) +
         "&Ypos=" + std::to_string(y);
}

inline automation::Bstr Text(const std::string& utf8) { return automation::Bstr::FromUtf8(utf8); }

class CacheObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads free_space_ again on each call, so a test changes the free space between
    // two writes by plain assignment.
    cache_ = com::Make<fenric_cache::CacheAccessCtrl>([this](const std::string&) { return free_space_.load(); });
    sink_ = com::Make<RecordingEvents>();
    Advise(sink_.Get());
  }

  DWORD Advise(ICacheAccessCtrlEvents* sink) {
    com::ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(cache_.As(&container), S_OK);
    com::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(ICacheAccessCtrlEvents::iid, point.ReleaseAndGetAddressOf()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
    return cookie;
  }

  HRESULT SetFolder(const std::filesystem::path& folder) {
    return cache_->put_CacheFolder(Text(folder.string()).Get());
  }
  HRESULT Write(const std::string& url, const std::string& body, const std::string& header = "HTTP/1.1 200 OK\r\n") {
    return cache_->Write(Text(url).Get(), Block(header).Get(), Block(body).Get());
  }
  // The entry's header and body bytes, or nothing when Read fails.
  std::optional<std::pair<std::string, std::string>> Read(const std::string& url) {
    com::ComPtr<IMemoryBlockObject> header, body;
    if (cache_->Read(Text(url).Get(), header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()) != S_OK)
      return std::nullopt;
    return std::pair{BytesOf(header.Get()), BytesOf(body.Get())};
  }
  std::optional<CacheEntryInfo> Info(const std::string& url) {
    CacheEntryInfo info{};
    if (cache_->GetInfo(Text(url).Get(), &info) != S_OK) return std::nullopt;
    return info;
  }
  HRESULT PutInfo(const std::string& url, CacheEntryInfo info) { return cache_->PutInfo(Text(url).Get(), &info); }
  LONG Get(HRESULT (ICacheAccessCtrl::*getter)(LONG*)) {
    // Starts at -1 so that a getter which returns S_OK without storing a value shows up in the
    // comparison.
    LONG value = -1;
    EXPECT_EQ((cache_.Get()->*getter)(&value), S_OK);
    return value;
  }
  // A field of the property file as it is on disk: 0 used, 1 cache, 2 disk, 3 stock.
  int64_t Property(int field) {
    std::ifstream file(folder() / "CacheProp.dat", std::ios::binary);
    // Zeroed first, so a missing or short property file gives 0 for the fields it does not hold.
    char bytes[32] = {};
    file.read(bytes, sizeof bytes);
    int64_t value = 0;
    std::memcpy(&value, bytes + 8 * field, 8);  // little-endian like the host
    return value;
  }
  std::vector<std::string>& events() { return *sink_->log; }
  const std::filesystem::path& folder() const { return dir_.path(); }

  // Members are destroyed in reverse order: the fixture drops its cache reference before
  // free_space_, which the cache's lambda reads, and before the folder goes.
  zn_testing::TempDir dir_;
  std::atomic<int64_t> free_space_{int64_t{1} << 40};
  com::ComPtr<fenric_cache::CacheAccessCtrl> cache_;
  com::ComPtr<RecordingEvents> sink_;
};

}  // namespace cache_object_test
