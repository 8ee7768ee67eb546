// An object built in place in static storage and never destroyed, for
// process-wide state that threads still running at exit, or static
// destructors of other modules, may use after this module's statics are
// gone. Declare it as a function-local static:
//
//   Table& TheTable() {
//     static base::NoDestructor<Table> table;
//     return *table;
//   }
//
// Its own destructor is trivial, so nothing is registered to run at exit,
// and what the object holds stays reachable, so leak checkers keep quiet.
#pragma once

#include <new>
#include <utility>

namespace base {

template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  ~NoDestructor() = default;

  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace base
