/*
 * Maps handles to shared Waitable objects and lets callers block until those objects are
 * signalled. One mutex and one condition variable serve every wait: a thread that changes an
 * object's state does so under StateLock() and then calls NotifySignalled(), which wakes all
 * waiters to test their own objects again. A wait looks its handles up first and afterwards works
 * on the objects alone.
 */
#include "waitable.h"

#include <base/handle_table.h>
#include <base/no_destructor.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace kernel::detail {
namespace {

using HandleTable = base::HandleTable<std::shared_ptr<Waitable>, HANDLE>;

HandleTable& Table() {
  static base::NoDestructor<HandleTable> table;  // outlives static destructors
  return *table;
}

}  // namespace

// Guards the signalled state of the waitable objects, not the handle table. It is never destroyed,
// because detached threads may still lock it while the process exits.
std::mutex& StateLock() {
  static base::NoDestructor<std::mutex> lock;
  return *lock;
}

std::condition_variable& StateChanged() {
  static base::NoDestructor<std::condition_variable> changed;
  return *changed;
}

namespace {
std::atomic<void (*)()> signal_listener{nullptr};
}  // namespace

// The finishing thread calls this with StateLock() held, so a listener that locks it again would
// deadlock.
void NotifySignalled() {
  StateChanged().notify_all();
  if (auto listener = signal_listener.load(std::memory_order_acquire)) listener();
}

HANDLE AddHandle(std::shared_ptr<Waitable> object) {
  HANDLE handle = Table().Add(std::move(object));
  if (!handle) SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  return handle;
}

bool RemoveHandle(HANDLE handle) {
  // The object is destroyed here, outside the table's lock.
  if (!Table().Remove(handle)) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    return false;
  }
  return true;
}

std::shared_ptr<Waitable> FindHandle(HANDLE handle) {
  auto object = Table().Find(handle);
  if (!object) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    return nullptr;
  }
  return std::move(*object);
}

}  // namespace kernel::detail

using kernel::detail::Waitable;

void kernel::SetSignalListener(void (*listener)()) {
  kernel::detail::signal_listener.store(listener, std::memory_order_release);
}

BOOL CloseHandle(HANDLE handle) { return kernel::detail::RemoveHandle(handle) ? TRUE : FALSE; }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return WAIT_FAILED;
  }
  // These references keep the objects alive for the whole wait, even if another thread closes the
  // handles meanwhile.
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = kernel::detail::FindHandle(handles[i]);
    if (!object) return WAIT_FAILED;
    objects.push_back(std::move(object));
  }
  // The index of the object to take, `count` for "all", or -1 while waiting.
  auto ready = [&]() -> long {
    if (wait_all) {
      for (const auto& object : objects)
        if (!object->IsSignaled()) return -1;
      return static_cast<long>(count);
    }
    for (DWORD i = 0; i < count; ++i)
      if (objects[i]->IsSignaled()) return static_cast<long>(i);
    return -1;
  };
  std::unique_lock lock(kernel::detail::StateLock());
  auto& changed = kernel::detail::StateChanged();
  long index = ready();
  if (index < 0 && milliseconds != 0) {
    // INFINITE needs its own branch, as the timed wait would treat it as a finite number of
    // milliseconds.
    if (milliseconds == INFINITE) {
      changed.wait(lock, [&] { return (index = ready()) >= 0; });
    } else {
      // The deadline is fixed once, so wake-ups for other objects do not extend the wait; a steady
      // clock ignores changes to the system time.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      changed.wait_until(lock, deadline, [&] { return (index = ready()) >= 0; });
    }
  }
  if (index < 0) return WAIT_TIMEOUT;
  // Only a wait for all yields `count`, since a single index stays below it. No object is taken
  // until all are signalled, and the lock is still held, so nothing can change between the test
  // and Take().
  if (index == static_cast<long>(count)) {
    for (const auto& object : objects) object->Take();
    return WAIT_OBJECT_0;
  }
  objects[static_cast<size_t>(index)]->Take();
  return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}
