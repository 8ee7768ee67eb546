/*
 * Carries out the frame's commands by wrapping each call in a lambda and passing it to one of two
 * broadcast points, one for application listeners and one for window listeners. The lambdas
 * capture arguments by reference, so they must not outlive the command that made them. A few
 * commands first clamp, check or record something. Components sit in two arrays: parts_ serves the
 * getters and the login check, while windows_ serves the window lookup that routes key messages.
 * Both may hold empty slots, so code that uses a component tests for null.
 */
#include "command_hub.h"

#include <interfaces/input_object.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <user/input.h>
#include <user/message_ids.h>

#include <algorithm>

namespace tarkel_frame {
namespace {

// The map's range: 122° to 154° east, 11°20' to 64°40' north, in 1/256
// arc-second units.
constexpr LONG kMinLongitude = 112435200, kMaxLongitude = 141926400;
// One degree is 3600 × 256 = 921600 units, so 11°20' is 11 1/3 × 921600 = 10444800.
constexpr LONG kMinLatitude = 10444800, kMaxLatitude = 59596800;

// The key messages offered to the active component: key down to dead system
// character, as the components were written for (WM_UNICHAR is not one).
constexpr UINT kLastKeyMessage = 0x0108;

bool IsSubMap(BSTR id) { return automation::BstrView(id) == kSubMapId; }

// Takes the getter as a member pointer so that key and password share one test. A failed call
// counts the same as an empty text.
bool HasText(IZORKeyProfile* profile, HRESULT (IZORKeyProfile::*getter)(BSTR*)) {
  automation::Bstr text;
  return SUCCEEDED((profile->*getter)(text.ReleaseAndGetAddressOf())) && !text.View().empty();
}

}  // namespace

CommandHub::CommandHub() {
  // Found and enumerated in this order.
  AddConnectionPoint(&application_listeners_);
  AddConnectionPoint(&window_listeners_);
}

// Three dual bases each bring their own IDispatch, so the cast has to choose one. Going through
// IApplicationCommand makes its names the ones scripts can call. Other requests, and a null ppv,
// go to the base class.
HRESULT CommandHub::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IDispatch::iid) {
    *ppv = static_cast<IApplicationCommand*>(this);
    AddRef();
    return S_OK;
  }
  return Object::QueryInterface(riid, ppv);
}

// The index is not checked: Part::Count is the length of the array and must not be passed.
HRESULT CommandHub::GetPart(Part which, IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  return parts_[static_cast<size_t>(which)].CopyTo(pVal);
}

HWND CommandHub::WindowOf(WindowKey key) const {
  // The copy holds a reference, so the component stays alive during the call even if its slot is
  // cleared meanwhile.
  const com::ComPtr<IWindowHandle> handle = windows_[static_cast<size_t>(key)];
  LONG window = 0;
  if (!handle || FAILED(handle->GetWindowHandle(&window))) return 0;
  return static_cast<HWND>(window);
}

// The password is not read when the profile is missing or the key is empty.
bool CommandHub::HasCredentials() const {
  com::ComPtr<IZORKeyProfile> profile = com::QueryTo<IZORKeyProfile>(part(Part::KeyProfile));
  return profile && HasText(profile.Get(), &IZORKeyProfile::get_Key) &&
         HasText(profile.Get(), &IZORKeyProfile::get_Password);
}

HRESULT CommandHub::SetPosition(LONG lLongitude, LONG lLatitude) {
  // Each coordinate is limited on its own, so a point outside lands on the edge of the range:
  // longitude 0 becomes 112435200 while a valid latitude stays as it is.
  const LONG longitude = std::clamp(lLongitude, kMinLongitude, kMaxLongitude);
  const LONG latitude = std::clamp(lLatitude, kMinLatitude, kMaxLatitude);
  return BroadcastApplication([&](IApplicationListener* l) { l->ChangedPosition(longitude, latitude); });
}

HRESULT CommandHub::SetRealScale(LONG lRealScale) {
  // Taken before the first sink is called, so a nested call gets a newer generation. With sinks A,
  // B and C, if B answers 25000 by setting 50000, all three receive 50000; the outer broadcast
  // then finds itself superseded and C is not sent the stale 25000.
  const uint64_t generation = scale_broadcasts_.Begin();
  application_listeners_.Broadcast([&](IApplicationListener* l) { l->ChangedRealScale(lRealScale); },
                                   [&] { return scale_broadcasts_.Superseded(generation); });
  return S_OK;
}

HRESULT CommandHub::SetDisp() {
  return BroadcastApplication([&](IApplicationListener* l) { l->ChangedDisp(); });
}

HRESULT CommandHub::RequestRivurudev(VARIANT_BOOL bLogin) {
  // Only VARIANT_TRUE, which is -1, triggers the check; a plain 1 is broadcast as it is. On
  // failure the sinks hear the completion without a request before it, and the caller still gets
  // S_OK.
  if (bLogin == VARIANT_TRUE && !HasCredentials()) return CompletedRivurudev(VARIANT_FALSE);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRequestRivurudev(bLogin); });
}

HRESULT CommandHub::CompletedRivurudev(VARIANT_BOOL bLogin) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnCompletedRivurudev(bLogin); });
}

HRESULT CommandHub::ShowFunctionWindow(BSTR bstrID, VARIANT_BOOL bOpen) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnShowFunctionWindow(bstrID, bOpen); });
}

HRESULT CommandHub::ShowPrintDialog(VARIANT_BOOL bOpen) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnShowPrintDialog(bOpen); });
}

// The pointer is passed on without an added reference, so a sink that keeps the spots must take
// its own.
HRESULT CommandHub::ShowSpot(IDispatch* lpDispSpots, VARIANT_BOOL bShowHide) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnShowSpot(lpDispSpots, bShowHide); });
}

HRESULT CommandHub::AddSpot(IDispatch* lpDispSpots) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnAddSpot(lpDispSpots); });
}

HRESULT CommandHub::RemoveSpot(IDispatch* lpDispSpots) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRemoveSpot(lpDispSpots); });
}

HRESULT CommandHub::ActionSpot(IDispatch* lpDispSpots, LONG eActionType) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnActionSpot(lpDispSpots, eActionType); });
}

HRESULT CommandHub::AddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  return BroadcastApplication(
      [&](IApplicationListener* l) { l->OnAddHistory(lLongitude, lLatitude, lRealScale, bstrTitle); });
}

HRESULT CommandHub::BackHistory() {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnBackHistory(); });
}

HRESULT CommandHub::ForwardHistory() {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnForwardHistory(); });
}

HRESULT CommandHub::UpdateHistory() {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnUpdateHistory(); });
}

// The lambda drops what the sinks return, so S_OK does not mean that a favorite was added. The
// title belongs to the caller, and a sink that keeps it needs a copy.
HRESULT CommandHub::AddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  return BroadcastApplication(
      [&](IApplicationListener* l) { l->OnAddFavorite(lLongitude, lLatitude, lRealScale, bstrTitle); });
}

HRESULT CommandHub::RenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRenameFavorite(bstrSrcTitle, bstrDestTitle); });
}

HRESULT CommandHub::RemoveFavorite(BSTR bstrTitle) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRemoveFavorite(bstrTitle); });
}

HRESULT CommandHub::UpdateFavorite() {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnUpdateFavorite(); });
}

HRESULT CommandHub::Navigate(BSTR bstrCommand) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnNavigate(bstrCommand); });
}

// Unlike SetPosition, this checks none of its values; the sinks receive them as given.
HRESULT CommandHub::MoveMap(LONG lAngle, LONG lDistance, LONG lActionType) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnMoveMap(lAngle, lDistance, lActionType); });
}

HRESULT CommandHub::ProcessRunning(LONG lOnOff) {
  return BroadcastApplication([&](IApplicationListener* l) { l->OnProcessRunning(lOnOff); });
}

// Reports the last Show or Hide command for the sub-map, not the state of an actual window.
HRESULT CommandHub::get_SubMapIndication(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = sub_map_shown_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandHub::get_PrintingMode(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = printing_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandHub::put_PrintingMode(VARIANT_BOOL newVal) {
  // Values other than VARIANT_TRUE clear the flag, including 1. No sink is told of the change.
  printing_ = newVal == VARIANT_TRUE;
  return S_OK;
}

HRESULT CommandHub::Create(BSTR bstrID, UINT hWndParent) {
  return BroadcastWindow([&](IWindowListener* l) { l->OnCreate(bstrID, hWndParent); });
}

HRESULT CommandHub::Destroy(BSTR bstrID) {
  return BroadcastWindow([&](IWindowListener* l) { l->OnDestroy(bstrID); });
}

HRESULT CommandHub::Show(BSTR bstrID) {
  // Set before the broadcast, so a sink that reads get_SubMapIndication inside OnShow already sees
  // the new state.
  if (IsSubMap(bstrID)) sub_map_shown_ = true;
  return BroadcastWindow([&](IWindowListener* l) { l->OnShow(bstrID); });
}

HRESULT CommandHub::Hide(BSTR bstrID) {
  if (IsSubMap(bstrID)) sub_map_shown_ = false;
  return BroadcastWindow([&](IWindowListener* l) { l->OnHide(bstrID); });
}

HRESULT CommandHub::Move(BSTR bstrID, LONG lx, LONG ly) {
  return BroadcastWindow([&](IWindowListener* l) { l->OnMove(bstrID, lx, ly); });
}

HRESULT CommandHub::Resize(BSTR bstrID, LONG lcx, LONG lcy) {
  return BroadcastWindow([&](IWindowListener* l) { l->OnResize(bstrID, lcx, lcy); });
}

HRESULT CommandHub::Maximize() {
  return BroadcastWindow([&](IWindowListener* l) { l->OnMaximize(); });
}

HRESULT CommandHub::Minimize() {
  return BroadcastWindow([&](IWindowListener* l) { l->OnMinimize(); });
}

HRESULT CommandHub::Restore() {
  return BroadcastWindow([&](IWindowListener* l) { l->OnRestore(); });
}

// The answer is in pbRes: 1 when a component took the key, otherwise 0. The result is S_OK in both
// cases and an error only for a null pbRes.
HRESULT CommandHub::PreTranslateMessage(MSG* pMsg, LONG* pbRes) {
  if (!pbRes) return E_POINTER;
  *pbRes = 0;
  if (!pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > kLastKeyMessage) return S_OK;
  const HWND active = GetActiveWindow();
  for (size_t key = 0; key < windows_.size(); ++key) {
    const HWND window = WindowOf(static_cast<WindowKey>(key));
    // The zero test is needed because GetActiveWindow returns 0 when no window is active, which
    // would otherwise match a component without a window.
    if (window == 0 || window != active) continue;
    // Held across the call: the component may give up its place meanwhile.
    com::ComPtr<IInputObject> input = com::QueryTo<IInputObject>(windows_[key].Get());
    // The search goes on, so another component reporting the same window can still be offered the
    // key.
    if (!input) continue;
    HRESULT taken = S_FALSE;
    try {
      taken = input->TranslateAcceleratorIO(pMsg);
    } catch (...) {
      // A component's failure to handle a key is no failure of the loop.
      taken = E_FAIL;
    }
    // Compared with S_OK exactly, because S_FALSE is also a success code but means the key was not
    // taken. After S_FALSE or a failure the remaining components are still tried.
    if (taken == S_OK) {
      *pbRes = 1;
      return S_OK;
    }
  }
  return S_OK;
}

}  // namespace tarkel_frame
