// The map data update check made after each completed login: a thread asks
// the map server for the date of its latest map data release, and the main
// thread hands that date to the loader (which then revalidates older cache
// entries) before it lets the map go online.
//
// The thread owns what it works on (a copy of the URL, the credentials and
// the port, and its result) and only posts WM_MAP_UPDATECHECKED to the map
// window; one check runs at a time, and Stop waits for it.
#pragma once

#include <cache_space/cache_space_host.h>

#include <memory>
#include <string_view>
#include <thread>

namespace cache_space {

// Posted to the map window when a check has ended: wParam 1 when it read a
// date, 0 otherwise.
inline constexpr UINT WM_MAP_UPDATECHECKED = 0x467;

class MapDataUpdate {
 public:
  explicit MapDataUpdate(CacheSpaceHost* host) : host_(host) {}
  ~MapDataUpdate() { Stop(); }
  MapDataUpdate(const MapDataUpdate&) = delete;
  MapDataUpdate& operator=(const MapDataUpdate&) = delete;

  // Starts a check of the update file at `url` with the internet request
  // object's user name, password and port. A login completed again while a
  // check runs starts none: that check's answer serves both.
  void Start(std::u16string_view url);
  // WM_MAP_UPDATECHECKED: gives the loader the date read (if any), then,
  // while the user is still logged in, takes the map online, reloads and
  // redraws it.
  void OnChecked(WPARAM date_read);
  // At WM_DESTROY: waits for a running check to end.
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  struct Job;

  CacheSpaceHost* host_;
  std::shared_ptr<Job> job_;
  std::thread thread_;
};

}  // namespace cache_space
