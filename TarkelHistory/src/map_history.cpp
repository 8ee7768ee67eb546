/*
 * Navigation runs through one index, current_, laid over a position collection: the Go methods and
 * GetCurrent all end in Step, and the frame's back and forward notifications call those same
 * methods before passing the entry to MoveMapTo. GetPositions gives callers the live collection,
 * so each method that uses the index first calls ClampedCount. An add finishes its change to list
 * and index before it announces anything to the frame.
 */
#include "map_history.h"

#include <TarkelPosition/TarkelPosition.h>
#include <automation/bstr.h>
#include <com/activation.h>

#include <algorithm>

namespace tarkel_history {

HRESULT TarkelMapHistory::FinalConstruct() {
  return com::CreateInstance(CLSID_PositionCollection, &positions_, CLSCTX_ALL);
}

LONG TarkelMapHistory::ClampedCount() {
  LONG count = 0;
  if (FAILED(positions_->get_Count(&count))) count = 0;
  // Zero means no current entry. With current_ at 3 and two entries left, the index becomes 2; a
  // failed count is taken as an empty list and resets it to 0.
  current_ = std::clamp(current_, LONG{0}, count);
  return count;
}

HRESULT TarkelMapHistory::Step(LONG step, IPositionItem** pVal) {
  if (!pVal) return E_POINTER;
  LONG count = ClampedCount();
  LONG target = current_ + step;
  // At the first entry a step of -1 gives target 0, and on an empty list a step of 0 does too, so
  // both answer S_FALSE and leave pVal untouched.
  if (target < 1 || target > count) return S_FALSE;
  // The index moves only once the entry is in hand.
  HRESULT hr = positions_->get_Item(target, pVal);
  if (FAILED(hr)) return hr;
  current_ = target;
  return S_OK;
}

HRESULT TarkelMapHistory::GoBack(IPositionItem** pVal) { return Step(-1, pVal); }

HRESULT TarkelMapHistory::GoForward(IPositionItem** pVal) { return Step(+1, pVal); }

HRESULT TarkelMapHistory::GetCurrent(IPositionItem** pVal) { return Step(0, pVal); }

HRESULT TarkelMapHistory::GetAt(LONG lIndex, IPositionItem** pVal) {
  if (!pVal) return E_POINTER;
  LONG count = ClampedCount();
  if (lIndex < 1 || lIndex > count) return S_FALSE;
  // Reading by index leaves current_ where it is.
  return positions_->get_Item(lIndex, pVal);
}

HRESULT TarkelMapHistory::CanBack(VARIANT_BOOL* pbCan) {
  if (!pbCan) return E_POINTER;
  // Called for its effect on current_; the count itself isn't needed here.
  ClampedCount();
  *pbCan = current_ > 1 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TarkelMapHistory::CanForward(VARIANT_BOOL* pbCan) {
  if (!pbCan) return E_POINTER;
  LONG count = ClampedCount();
  *pbCan = current_ < count ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TarkelMapHistory::GetPositions(IPositionCollection** pVal) {
  if (!pVal) return E_POINTER;
  return positions_.CopyTo(pVal);
}

HRESULT TarkelMapHistory::AddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  // Every entry after the current one is dropped.
  for (LONG count = ClampedCount(); count > current_; --count) {
    // Removal runs from the end so lower indexes stay valid: with four entries and current_ at 2,
    // entry 4 goes, then 3.
    HRESULT hr = positions_->Remove(count);
    if (FAILED(hr)) return hr;
  }
  automation::Bstr no_image;
  HRESULT hr = positions_->Add(lLongitude, lLatitude, lRealScale, bstrTitle, no_image.Get());
  if (FAILED(hr)) return hr;
  // The new entry is last, so the count is its index.
  current_ = ClampedCount();
  return hr;
}

HRESULT TarkelMapHistory::BackHistory() { return S_OK; }

HRESULT TarkelMapHistory::ForwardHistory() { return S_OK; }

HRESULT TarkelMapHistory::OnAddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  if (FAILED(AddHistory(lLongitude, lLatitude, lRealScale, bstrTitle))) return S_OK;
  com::ComPtr<IApplicationCommand> frame = Frame();
  if (!frame) return S_FALSE;
  // Pages refresh their lists; they may call back into the history.
  frame->UpdateHistory();
  return S_OK;
}

void TarkelMapHistory::MoveMapTo(IPositionItem* entry) {
  com::ComPtr<IApplicationCommand> frame = Frame();
  if (!frame) return;
  LONG longitude = 0, latitude = 0, real_scale = 0;
  entry->get_Longitude(&longitude);
  entry->get_Latitude(&latitude);
  entry->get_RealScale(&real_scale);
  frame->SetPosition(longitude, latitude);
  frame->SetRealScale(real_scale);
}

HRESULT TarkelMapHistory::OnBackHistory() {
  com::ComPtr<IPositionItem> entry;
  // The index moves even when no frame is there to move the map, and the answer is S_FALSE either
  // way.
  if (GoBack(entry.GetAddressOf()) == S_OK) MoveMapTo(entry.Get());
  return S_FALSE;
}

HRESULT TarkelMapHistory::OnForwardHistory() {
  com::ComPtr<IPositionItem> entry;
  if (GoForward(entry.GetAddressOf()) == S_OK) MoveMapTo(entry.Get());
  return S_FALSE;
}

}  // namespace tarkel_history
