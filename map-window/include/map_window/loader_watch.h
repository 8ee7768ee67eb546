// Hears that the loader program serving a map window has gone and has the
// window's thread act on it: from the window's message loop (a timer of the
// window with a procedure of its own, so the window's message map needs no
// part in it), never from inside a call or a wait.
#pragma once

#include <interfaces/loader.h>

#include <rpc/disconnect_watch.h>
#include <user/message.h>

#include <functional>
#include <memory>

namespace map_window {

class LoaderWatch {
 public:
  // `on_lost` runs on `window`'s thread once a watched loader's process has
  // gone, and again after RetryLater.
  LoaderWatch(HWND window, std::function<void()> on_lost);
  // Neither the watch nor the timer outlives this.
  ~LoaderWatch();
  LoaderWatch(const LoaderWatch&) = delete;
  LoaderWatch& operator=(const LoaderWatch&) = delete;

  // Watches `loader`'s process instead of the one watched before; a loader
  // of this process is not watched.
  void Watch(ILoaderProxy* loader);
  // Has `on_lost` run again after a while: for a new loader that could not
  // be had yet.
  void RetryLater();

  HWND window() const { return window_; }

 private:
  static void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

  const HWND window_;
  std::function<void()> on_lost_;
  std::unique_ptr<rpc::DisconnectWatch> watch_;
};

}  // namespace map_window
