/*
 * Implements events as waitable objects reached through handles. SetEvent and ResetEvent find the
 * event first, then change its flag under the shared state lock; SetEvent also notifies before
 * releasing that lock.
 */
#include <kernel/event.h>

#include "waitable.h"

namespace {

class Event final : public kernel::detail::Waitable {
 public:
  Event(bool manual_reset, bool signaled) : manual_reset_(manual_reset), signaled_(signaled) {}
  bool IsSignaled() const override { return signaled_; }
  void Take() override {
    // Taking an auto-reset event uses up its signal; a manual-reset one stays signaled until
    // ResetEvent.
    if (!manual_reset_) signaled_ = false;
  }
  void Set(bool signaled) { signaled_ = signaled; }

 private:
  const bool manual_reset_;
  bool signaled_;
};

}  // namespace

HANDLE CreateEvent(void*, BOOL manual_reset, BOOL initial_state, const char* name) {
  // Only unnamed events exist here, so any non-null name is refused.
  if (name) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return nullptr;
  }
  return kernel::detail::AddHandle(std::make_shared<Event>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE handle) {
  auto event = kernel::detail::FindHandleOf<Event>(handle);
  if (!event) return FALSE;
  std::lock_guard lock(kernel::detail::StateLock());
  event->Set(true);
  kernel::detail::NotifySignalled();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto event = kernel::detail::FindHandleOf<Event>(handle);
  if (!event) return FALSE;
  std::lock_guard lock(kernel::detail::StateLock());
  event->Set(false);
  return TRUE;
}
