// The objects behind kernel handles. Every signal state is guarded by one
// process-wide lock and every change wakes all waiters, who re-check their
// own condition: simple and correct for the few threads this program runs.
#pragma once

#include <kernel/handle.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kernel::detail {

class Waitable {
 public:
  virtual ~Waitable() = default;
  // Both run with StateLock() held.
  virtual bool IsSignaled() const = 0;
  // Called on the object a wait has taken (an auto-reset event resets).
  virtual void Take() {}
};

std::mutex& StateLock();
// Notified (with StateLock() held) whenever some object becomes signalled.
std::condition_variable& StateChanged();
// With StateLock() held, after an object became signalled: wakes the waiters
// and tells the signal listener.
void NotifySignalled();

// A new handle for `object`; null (last error ERROR_NOT_ENOUGH_MEMORY) when
// the table is full.
HANDLE AddHandle(std::shared_ptr<Waitable> object);

// Removes an open handle; false (last error ERROR_INVALID_HANDLE) otherwise.
bool RemoveHandle(HANDLE handle);

// The object of an open handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<Waitable> FindHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> FindHandleOf(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(FindHandle(handle));
  if (!object) SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
  return object;
}

}  // namespace kernel::detail
