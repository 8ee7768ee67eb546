// IEnumVARIANT, and an enumerator over a fixed list of VARIANTs.
#pragma once

#include <automation/types.h>
#include <com/ptr.h>

#include <vector>

struct IEnumVARIANT : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00020404, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;
};

inline constexpr const IID& IID_IEnumVARIANT = IEnumVARIANT::iid;

namespace automation {

// An enumerator that hands out copies of `items` (it takes them over and
// clears them when the last enumerator sharing them goes). Next copies with
// VariantCopy into the caller's slots; Clone shares the items and starts at
// the same position. Null only when memory runs out.
com::ComPtr<IEnumVARIANT> MakeVariantEnumerator(std::vector<VARIANT> items);

}  // namespace automation
