/*
 * Keeps the items in a vector and turns the callers' one-based indexes into zero-based ones. Add
 * and Insert both end in InsertAt, which builds a new item and stores a counted reference to it,
 * so a caller that fetches an item shares it with the list. The methods treat bad indexes
 * differently: Insert clamps those past the end, Remove refuses them, and get_Item reads those
 * below one as the first item.
 */
#include "position_collection.h"

#include "position_item.h"

#include <automation/enum_variant.h>
#include <automation/variant.h>
#include <com/guarded.h>

namespace tarkel_position {

HRESULT PositionCollection::InsertAt(size_t at, LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle,
                                     BSTR bstrImageFile) {
  return com::Guarded([&] {
    auto item = com::Make<PositionItem>();
    if (!item) return E_OUTOFMEMORY;
    // The puts only store their values; their results are not examined.
    item->put_Longitude(lLongitude);
    item->put_Latitude(lLatitude);
    item->put_RealScale(lRealScale);
    item->put_Title(bstrTitle);
    item->put_ImageFile(bstrImageFile);
    items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), com::ComPtr<IPositionItem>(item.Get()));
    return S_OK;
  });
}

HRESULT PositionCollection::Add(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle, BSTR bstrImageFile) {
  return InsertAt(items_.size(), lLongitude, lLatitude, lRealScale, bstrTitle, bstrImageFile);
}

HRESULT PositionCollection::Insert(LONG lIndex, LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle,
                                   BSTR bstrImageFile) {
  if (lIndex < 1) return E_INVALIDARG;
  // With three items, index 2 gives 1, before the second item, and index 100 gives 99, clamped to
  // 3, which appends. The check above keeps lIndex - 1 from going negative and wrapping to a huge
  // size_t.
  size_t at = std::min(static_cast<size_t>(lIndex - 1), items_.size());
  return InsertAt(at, lLongitude, lLatitude, lRealScale, bstrTitle, bstrImageFile);
}

HRESULT PositionCollection::Remove(LONG lIndex) {
  if (lIndex < 1 || static_cast<size_t>(lIndex) > items_.size()) return E_INVALIDARG;
  // Only the list's reference goes; whoever holds the item keeps it.
  items_.erase(items_.begin() + (lIndex - 1));
  return S_OK;
}

HRESULT PositionCollection::RemoveAll() {
  items_.clear();
  return S_OK;
}

HRESULT PositionCollection::get_Count(LONG* pnCount) {
  if (!pnCount) return E_POINTER;
  *pnCount = static_cast<LONG>(items_.size());
  return S_OK;
}

HRESULT PositionCollection::get_Item(LONG n, IPositionItem** ppPosItem) {
  if (!ppPosItem) return E_POINTER;
  *ppPosItem = nullptr;
  // An empty list fails for every n, because the clamp below would otherwise read items_[0]. With
  // three items, 0 and -5 give the first item and 4 fails.
  if (items_.empty() || (n > 0 && static_cast<size_t>(n) > items_.size())) return E_FAIL;
  size_t index = n < 1 ? 0 : static_cast<size_t>(n - 1);
  return items_[index].CopyTo(ppPosItem);
}

HRESULT PositionCollection::get__NewEnum(IUnknown** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  std::vector<VARIANT> snapshot;
  const HRESULT reserved = com::Guarded([&] {
    // Reserving first means push_back below never has to allocate, so it cannot throw midway and
    // strand references already placed in VARIANTs, which have no destructor to release them.
    snapshot.reserve(items_.size());
    return S_OK;
  });
  if (FAILED(reserved)) return reserved;
  // Each item as its IDispatch, or as IUnknown when it has none.
  for (const auto& item : items_) {
    VARIANT v;
    VariantInit(&v);
    if (auto disp = com::QueryTo<IDispatch>(item.Get())) {
      v.vt = VT_DISPATCH;
      // Detach passes the query's reference on to the VARIANT; the other branch starts without one
      // and so needs AddRef.
      v.pdispVal = disp.Detach();
    } else {
      v.vt = VT_UNKNOWN;
      v.punkVal = item.Get();
      v.punkVal->AddRef();
    }
    snapshot.push_back(v);
  }
  com::ComPtr<IEnumVARIANT> e = automation::MakeVariantEnumerator(std::move(snapshot));
  if (!e) return E_OUTOFMEMORY;
  *ppEnum = e.Detach();
  return S_OK;
}

}  // namespace tarkel_position
