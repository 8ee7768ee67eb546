// Finding top-level windows by class and title, in this process or, through
// the peer finder, in another process of this user.
#include <user/window.h>

#include "window_impl.h"

#include <atomic>

namespace user {
namespace {

std::atomic<PeerWindowFinder> peer_finder{nullptr};

}  // namespace

void SetPeerWindowFinder(PeerWindowFinder finder) { peer_finder.store(finder); }

}  // namespace user

HWND FindWindowW(const char16_t* class_name, const char16_t* window_name) {
  {
    base::MutexLock guard(user::tree_lock);
    if (auto window_class = user::FindClass(class_name)) {
      for (HWND handle : user::TopLevelWindows()) {
        auto window = user::LookUp(handle);
        if (window && window->window_class == window_class && !window->destroying &&
            (!window_name || window->text == window_name))
          return handle;
      }
    }
  }
  const user::PeerWindowFinder finder = user::peer_finder.load();
  return finder && !window_name ? finder(class_name) : 0;
}
