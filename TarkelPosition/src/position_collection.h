// An ordered, one-based list of position items. Enumerators work on a
// snapshot of the list taken when they are made, so changes to the list
// never move them out of bounds.
#pragma once

#include <TarkelPosition/TarkelPosition.h>
#include <automation/dispatch.h>
#include <com/object.h>

#include <vector>

namespace tarkel_position {

class PositionCollection : public com::Object<automation::DualImpl<IPositionCollection>> {
 public:
  HRESULT Add(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle, BSTR bstrImageFile) override;
  HRESULT Insert(LONG lIndex, LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle,
                 BSTR bstrImageFile) override;
  HRESULT Remove(LONG lIndex) override;
  HRESULT RemoveAll() override;
  HRESULT get_Count(LONG* pnCount) override;
  HRESULT get_Item(LONG n, IPositionItem** ppPosItem) override;
  HRESULT get__NewEnum(IUnknown** ppEnum) override;

 private:
  // Inserts a new item before the zero-based `at` (at == size appends).
  HRESULT InsertAt(size_t at, LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle, BSTR bstrImageFile);

  std::vector<com::ComPtr<IPositionItem>> items_;
};

}  // namespace tarkel_position
