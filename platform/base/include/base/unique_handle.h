// The sole owner of a handle that must be given back (a file descriptor, a
// drawing object, a DC): frees it when it goes out of scope, is moved but
// never copied. `Traits` says what the handle is and how it is freed:
//
//   struct Traits {
//     using Handle = ...;
//     static constexpr Handle kNone = ...;  // the value that owns nothing
//     static void Free(Handle handle);      // called for any other value
//   };
#pragma once

#include <utility>

namespace base {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::kNone; }

  // Hands the handle to the caller, who frees it.
  Handle release() { return std::exchange(handle_, Traits::kNone); }

  // Frees the handle held, if any, and owns `handle` instead.
  void reset(Handle handle = Traits::kNone) {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::kNone && old != handle) Traits::Free(old);
  }

 private:
  Handle handle_ = Traits::kNone;
};

}  // namespace base
