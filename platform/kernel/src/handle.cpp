#include "waitable.h"

#include <chrono>
#include <unordered_map>
#include <vector>

namespace kernel::detail {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Waitable>> objects;
  uintptr_t next = 4;  // multiples of 4, never reused, never null or INVALID_HANDLE_VALUE
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives static destructors
  return *table;
}

}  // namespace

std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::condition_variable& StateChanged() {
  static std::condition_variable* changed = new std::condition_variable;
  return *changed;
}

HANDLE AddHandle(std::shared_ptr<Waitable> object) {
  HandleTable& t = Table();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next;
  t.next += 4;
  t.objects.emplace(id, std::move(object));
  return reinterpret_cast<HANDLE>(id);
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<Waitable> released;  // destroyed outside the table lock
  HandleTable& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    return false;
  }
  released = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::shared_ptr<Waitable> FindHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    return nullptr;
  }
  return it->second;
}

}  // namespace kernel::detail

using kernel::detail::Waitable;

BOOL CloseHandle(HANDLE handle) { return kernel::detail::RemoveHandle(handle) ? TRUE : FALSE; }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return WAIT_FAILED;
  }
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
    if (milliseconds == INFINITE) {
      changed.wait(lock, [&] { return (index = ready()) >= 0; });
    } else {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      changed.wait_until(lock, deadline, [&] { return (index = ready()) >= 0; });
    }
  }
  if (index < 0) return WAIT_TIMEOUT;
  if (index == static_cast<long>(count)) {
    for (const auto& object : objects) object->Take();
    return WAIT_OBJECT_0;
  }
  objects[static_cast<size_t>(index)]->Take();
  return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}
