// Writing a method's [out] parameter.
#pragma once

#include <base/hresult.h>
#include <base/types.h>

namespace com {

// Stores `value` in the caller's [out] parameter: E_POINTER when there is none.
template <class T, class V>
HRESULT CopyOut(const V& value, T* out) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

}  // namespace com
