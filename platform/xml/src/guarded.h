// Runs the body of an interface method: no exception leaves an interface,
// and the only one thrown here is an allocation failure.
#pragma once

#include <com/base.h>

namespace zn_xml {

template <class F>
HRESULT Guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zn_xml
