/*
 * Creates, destroys, locks, copies and indexes SAFEARRAYs. An array is two allocations: a type
 * prefix with the descriptor behind it, and the element data, zeroed and sized from the
 * descriptor's bounds. Element access finds the address with ElementAt and the type with
 * ElementType, then leaves ownership to CopyValue and ClearValue. Bounds are stored last dimension
 * first, so code that takes a dimension number mirrors it. The lock count is changed atomically,
 * and SafeArrayDestroy refuses while it is above zero.
 */
#include <automation/safearray.h>
#include <automation/variant.h>

#include "typed_value.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

using automation::detail::ClearValue;
using automation::detail::CopyValue;
using automation::detail::ValueSize;

namespace {

// Arrays made here carry their element type in a block just before the
// descriptor (FADF_HAVEVARTYPE says it is there).
struct alignas(16) TypePrefix {
  // The alignment pads the struct to 16 bytes, so the descriptor behind it keeps the alignment of
  // the block.
  VARTYPE vt;
};

// Counting from the start of the bounds makes the size independent of how many bounds the struct
// itself declares.
size_t DescriptorSize(UINT dims) { return offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND); }

// Valid only for a descriptor with a TypePrefix in front, as AllocateDescriptor lays it out.
TypePrefix* PrefixOf(SAFEARRAY* psa) { return reinterpret_cast<TypePrefix*>(psa) - 1; }

USHORT FeaturesFor(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    default: return FADF_HAVEVARTYPE;
  }
}

// The element type, or VT_EMPTY for an array of plain bytes of unknown type.
VARTYPE ElementType(SAFEARRAY* psa) {
  // The prefix may be read only when the flag is set. Otherwise the feature bits can still name
  // the types that own something, but not the plain ones.
  if (psa->fFeatures & FADF_HAVEVARTYPE) return PrefixOf(psa)->vt;
  if (psa->fFeatures & FADF_BSTR) return VT_BSTR;
  if (psa->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
  if (psa->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
  if (psa->fFeatures & FADF_VARIANT) return VT_VARIANT;
  return VT_EMPTY;
}

bool OwnsResources(VARTYPE vt) { return vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_VARIANT; }

// Total element count, or false when it overflows the address space.
bool ElementCount(const SAFEARRAY* psa, size_t* count) {
  size_t n = 1;
  for (UINT i = 0; i < psa->cDims; ++i) {
    const size_t c = psa->rgsabound[i].cElements;
    // Dividing first detects the overflow before it happens. A dimension of zero elements skips
    // the division and makes the count zero.
    if (c != 0 && n > std::numeric_limits<size_t>::max() / c) return false;
    n *= c;
  }
  // The byte size must fit as well, so that later products of index and element size cannot wrap.
  if (psa->cbElements != 0 && n > std::numeric_limits<size_t>::max() / psa->cbElements) return false;
  *count = n;
  return true;
}

// Allocates a descriptor of `dims` dimensions whose bounds the caller fills in.
SAFEARRAY* AllocateDescriptor(VARTYPE vt, UINT dims) {
  // Zeroed memory starts with a null pvData and no locks, so Free also works on a descriptor that
  // has no data yet.
  auto* block = static_cast<char*>(std::calloc(1, sizeof(TypePrefix) + DescriptorSize(dims)));
  if (!block) return nullptr;
  reinterpret_cast<TypePrefix*>(block)->vt = vt;
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + sizeof(TypePrefix));
  psa->cDims = static_cast<USHORT>(dims);
  psa->fFeatures = FeaturesFor(vt);
  psa->cbElements = static_cast<ULONG>(ValueSize(vt));
  return psa;
}

void Free(SAFEARRAY* psa);

// Allocates zeroed data for the descriptor's bounds; frees the descriptor on failure.
SAFEARRAY* AllocateData(SAFEARRAY* psa) {
  size_t count = 0;
  // An empty array still asks for one element, so a null pointer can only mean failure. Zeroed
  // elements are null pointers or VT_EMPTY variants, which can be cleared before they are ever
  // set.
  if (!ElementCount(psa, &count) || !(psa->pvData = std::calloc(count ? count : 1, psa->cbElements))) {
    Free(psa);
    return nullptr;
  }
  return psa;
}

void Free(SAFEARRAY* psa) {
  std::free(psa->pvData);
  std::free(PrefixOf(psa));
}

// The address of the element at `indices` (dimension 1 first), or null when
// an index lies outside its bounds.
void* ElementAt(SAFEARRAY* psa, const LONG* indices) {
  size_t offset = 0;
  size_t stride = 1;
  // The first dimension varies fastest. With 3 × 4 elements and lower bounds of 0, indices {1, 2}
  // give 1 + 2 × 3 = 7.
  for (UINT k = 0; k < psa->cDims; ++k) {
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - k];
    // Taken in 64 bits, since the difference of two LONG values may not fit in a LONG.
    const int64_t rel = int64_t{indices[k]} - b.lLbound;
    if (rel < 0 || rel >= int64_t{b.cElements}) return nullptr;
    offset += static_cast<size_t>(rel) * stride;
    stride *= b.cElements;
  }
  return static_cast<char*>(psa->pvData) + offset * psa->cbElements;
}

std::atomic_ref<ULONG> Locks(SAFEARRAY* psa) { return std::atomic_ref<ULONG>(psa->cLocks); }

// Holds a lock for the duration of an element access.
class ScopedLock {
 public:
  // A SafeArrayDestroy call made while this lives is refused, for instance one from an object's
  // Release during SafeArrayPutElement. The destructor drops the lock on each return path.
  explicit ScopedLock(SAFEARRAY* psa) : psa_(psa) { ++Locks(psa_); }
  ~ScopedLock() { --Locks(psa_); }
  // A copy would lower the count twice for one increment.
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  SAFEARRAY* psa_;
};

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound) {
  // The dimension count is stored in a USHORT, so a larger one would be cut short. A type without
  // a size cannot be an element.
  if (cDims == 0 || cDims > 0xFFFF || !rgsabound || ValueSize(vt) == 0) return nullptr;
  SAFEARRAY* psa = AllocateDescriptor(vt, cDims);
  if (!psa) return nullptr;
  for (UINT i = 0; i < cDims; ++i) psa->rgsabound[i] = rgsabound[cDims - 1 - i];
  return AllocateData(psa);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // Checked before any element is cleared, so a refused call leaves the array whole.
  if (Locks(psa).load() > 0) return DISP_E_ARRAYISLOCKED;
  const VARTYPE vt = ElementType(psa);
  size_t count = 0;
  if (OwnsResources(vt) && ElementCount(psa, &count)) {
    auto* p = static_cast<char*>(psa->pvData);
    for (size_t i = 0; i < count; ++i) ClearValue(vt, p + i * psa->cbElements);
  }
  Free(psa);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  auto locks = Locks(psa);
  ULONG n = locks.load();
  // A failed exchange reloads `n`, so the limit is tested again against the current count.
  do {
    if (n >= 0xFFFF) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(n, n + 1));
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  auto locks = Locks(psa);
  ULONG n = locks.load();
  do {
    // An unlock without a lock is refused; subtracting would wrap the unsigned count to its
    // maximum.
    if (n == 0) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(n, n - 1));
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // On success the array stays locked until the caller calls SafeArrayUnaccessData.
  HRESULT hr = SafeArrayLock(psa);
  *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // A dimension without elements reports an upper bound one below its lower bound: 0 and 0
  // elements give -1.
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(int64_t{b.lLbound} + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  ScopedLock lock(psa);
  void* element = ElementAt(psa, rgIndices);
  if (!element) return DISP_E_BADINDEX;
  const VARTYPE vt = ElementType(psa);
  if (vt == VT_EMPTY) {
    std::memcpy(pv, element, psa->cbElements);
    return S_OK;
  }
  // `pv` is treated as uninitialised storage: whatever it held is overwritten without being freed.
  return CopyValue(vt, element, pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  const VARTYPE vt = ElementType(psa);
  // Strings and interfaces are passed as the pointer itself, which may be null.
  const bool by_pointer_value = vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
  if (!pv && !by_pointer_value) return E_INVALIDARG;
  ScopedLock lock(psa);
  void* element = ElementAt(psa, rgIndices);
  if (!element) return DISP_E_BADINDEX;
  if (vt == VT_EMPTY) {
    std::memcpy(element, pv, psa->cbElements);
    return S_OK;
  }
  // Copy first, so a failed copy leaves the old element in place.
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  // CopyValue wants the address of a value. For strings and interfaces `pv` is the value, so its
  // own address is passed.
  HRESULT hr = CopyValue(vt, by_pointer_value ? static_cast<const void*>(&pv) : pv, fresh);
  if (FAILED(hr)) return hr;
  // This can fail when a VARIANT element holds a locked array; the fresh copy is then freed and
  // the old element stays.
  hr = ClearValue(vt, element);
  if (FAILED(hr)) {
    ClearValue(vt, fresh);
    return hr;
  }
  // Moves ownership bit by bit, so `fresh` must not be cleared afterwards.
  std::memcpy(element, fresh, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  const VARTYPE vt = ElementType(psa);
  if (vt == VT_EMPTY) return E_INVALIDARG;
  *pvt = vt;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  const VARTYPE vt = ElementType(psa);
  if (vt == VT_EMPTY || ValueSize(vt) != psa->cbElements) return E_INVALIDARG;
  SAFEARRAY* copy = AllocateDescriptor(vt, psa->cDims);
  if (!copy) return E_OUTOFMEMORY;
  // Both sides use the stored order, so the bounds are not reversed here.
  std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
  // AllocateData has already freed the descriptor when it fails.
  if (!AllocateData(copy)) return E_OUTOFMEMORY;
  size_t count = 0;
  // Cannot fail here: AllocateData ran the same check on equal bounds and element size.
  ElementCount(psa, &count);
  const auto* from = static_cast<const char*>(psa->pvData);
  auto* to = static_cast<char*>(copy->pvData);
  for (size_t i = 0; i < count; ++i) {
    HRESULT hr = CopyValue(vt, from + i * psa->cbElements, to + i * psa->cbElements);
    if (FAILED(hr)) {
      // Elements not yet reached are still zero, so the half-filled copy can be destroyed like a
      // complete one.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}
