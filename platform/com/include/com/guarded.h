// Runs the body of an interface method so that no exception leaves an
// interface: the only one our code lets through is an allocation failure,
// which becomes E_OUTOFMEMORY.
#pragma once

#include <com/base.h>

namespace com {

template <class F>
HRESULT Guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace com
