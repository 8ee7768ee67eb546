// Runs the body of an interface method so that no exception leaves an
// interface: an allocation failure becomes E_OUTOFMEMORY, any other exception
// E_UNEXPECTED. Every method that may throw goes through this one policy.
#pragma once

#include <base/hresult.h>

#include <new>

namespace com {

template <class F>
HRESULT Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace com
