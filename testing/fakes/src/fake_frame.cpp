/*
 * Plays the application frame for tests: a command is written to a text log and, in most cases,
 * passed on to the listeners connected for application or window events. The log holds the
 * arguments as the caller gave them, while listeners may get adjusted ones, as with a position
 * outside the map range. Recording comes first, so commands that a listener issues during a
 * broadcast are logged after the one that set it off. Beside the log the frame keeps the component
 * objects a test has put in, the sub map and printing flags, and a switch for offering the command
 * interface.
 */
#include <zn_fakes/fake_frame.h>

#include <automation/bstr.h>
#include <kernel/codepage.h>

#include <algorithm>

namespace zn_fakes {
namespace {

// The frame's map range: 122° to 154° east, 11°20' to 64°40' north, in
// 1/256 arc-second units.
constexpr LONG kMinLongitude = 112435200, kMaxLongitude = 141926400;
// One degree is 3600 × 256 = 921600 units and one minute 15360, so 11°20' is 11 × 921600 + 20 ×
// 15360 = 10444800. Both ends are themselves valid positions, because the clamp in SetPosition is
// inclusive.
constexpr LONG kMinLatitude = 10444800, kMaxLatitude = 59596800;

constexpr char16_t kSubMapWindow[] = u"TarkelSubMap";

// The argument's type picks the overload and so the form of the text in the log. An argument type
// that matches none of them exactly can make the call ambiguous, so a new type needs its own
// overload.
std::string ArgText(LONG v) { return std::to_string(v); }
std::string ArgText(UINT v) { return std::to_string(v); }
// VARIANT_TRUE is -1, so a true flag reads as -1 in the log, for example ShowPrintDialog(-1).
std::string ArgText(VARIANT_BOOL v) { return std::to_string(v); }
// The quotes set text apart from numbers and keep an empty string visible; quotes inside the text
// are not escaped.
std::string ArgText(BSTR v) { return "\"" + kernel::Utf16ToUtf8Lossy(automation::BstrView(v)) + "\""; }
// The log does not tell one object from another, so a test that cares which object was passed has
// to look at it in a listener.
std::string ArgText(IDispatch* v) { return v ? "object" : "null"; }

bool IsSubMap(BSTR id) { return automation::BstrView(id) == kSubMapWindow; }

}  // namespace

FakeFrame::FakeFrame() {
  // Found and enumerated in this order.
  AddConnectionPoint(&application_listeners_);
  AddConnectionPoint(&window_listeners_);
}

// Builds one line per call, such as SetPosition(0, 0) or Quit(). The fold runs left to right and
// sets the separator only after an argument has been added, so the first one has no comma before
// it.
template <class... Args>
void FakeFrame::Record(const char* method, const Args&... args) {
  std::string call = std::string(method) + "(";
  // With no arguments the fold expands to nothing and this variable is never read, hence the
  // attribute.
  [[maybe_unused]] const char* separator = "";
  ((call += separator, call += ArgText(args), separator = ", "), ...);
  calls_.push_back(call + ")");
}

HRESULT FakeFrame::QueryInterface(REFIID riid, void** ppv) {
  // As the frame: script callers get the command interface.
  if (ppv && riid == IDispatch::iid && offer_application_command_) {
    *ppv = static_cast<IApplicationCommand*>(this);
    // A COM query hands out a counted reference, which the caller releases; without this the
    // caller's Release would drop a reference it does not own.
    AddRef();
    return S_OK;
  }
  // The class implements IApplicationCommand whatever the switch says, so the refusal has to come
  // before the general lookup. The output is cleared because COM asks for a null pointer when a
  // query fails.
  if (!offer_application_command_ && riid == IApplicationCommand::iid) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // As in the frame, its IDispatch is that of its command interface: pages
  // call the commands by name on it.
  if (riid == IID_IDispatch && offer_application_command_ && ppv) {
    *ppv = static_cast<IApplicationCommand*>(this);
    AddRef();
    return S_OK;
  }
  return Object::QueryInterface(riid, ppv);
}

// Sets the object that the matching getter hands out. The enum value is the index into
// components_, so a new Component value needs room in that array.
void FakeFrame::SetComponent(Component which, IUnknown* component) {
  components_[static_cast<size_t>(which)] = component;
}

// The component getters all end here. The getter's name is logged before the pointer check, so a
// call with a null pointer is recorded as well as refused.
HRESULT FakeFrame::GetComponent(Component which, const char* getter, IUnknown** pVal) {
  Record(getter);
  if (!pVal) return E_POINTER;
  return components_[static_cast<size_t>(which)].CopyTo(pVal);
}

// Logs the position as asked for but broadcasts it clamped. SetPosition(0, 0) is logged with the
// zeros, while listeners receive 112435200, 10444800, the south-west corner of the range.
HRESULT FakeFrame::SetPosition(LONG lLongitude, LONG lLatitude) {
  Record("SetPosition", lLongitude, lLatitude);
  LONG longitude = std::clamp(lLongitude, kMinLongitude, kMaxLongitude);
  LONG latitude = std::clamp(lLatitude, kMinLatitude, kMaxLatitude);
  return BroadcastApplication([&](IApplicationListener* l) { l->ChangedPosition(longitude, latitude); });
}

// Suppose a listener answers ChangedRealScale(5000) by calling SetRealScale(2500). The inner call
// begins a newer generation and tells the listeners 2500; back in the outer broadcast the check
// finds its generation superseded, so the remaining listeners never get the stale 5000 after the
// newer value. The generation must therefore be taken before the broadcast starts.
HRESULT FakeFrame::SetRealScale(LONG lRealScale) {
  Record("SetRealScale", lRealScale);
  // A scale set from inside a scale broadcast reaches every sink, and the
  // broadcasts it interrupted call no further sink.
  const uint64_t generation = scale_broadcasts_.Begin();
  application_listeners_.Broadcast([&](IApplicationListener* l) { l->ChangedRealScale(lRealScale); },
                                   [&] { return scale_broadcasts_.Superseded(generation); });
  return S_OK;
}

HRESULT FakeFrame::SetDisp() {
  Record("SetDisp");
  return BroadcastApplication([&](IApplicationListener* l) { l->ChangedDisp(); });
}

HRESULT FakeFrame::RequestRivurudev(VARIANT_BOOL bLogin) {
  Record("RequestRivurudev", bLogin);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRequestRivurudev(bLogin); });
}

HRESULT FakeFrame::CompletedRivurudev(VARIANT_BOOL bLogin) {
  Record("CompletedRivurudev", bLogin);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnCompletedRivurudev(bLogin); });
}

// The caller's BSTR is passed on as it is, so a listener that needs the text after the call has to
// make its own copy.
HRESULT FakeFrame::ShowFunctionWindow(BSTR bstrID, VARIANT_BOOL bOpen) {
  Record("ShowFunctionWindow", bstrID, bOpen);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnShowFunctionWindow(bstrID, bOpen); });
}

HRESULT FakeFrame::ShowPrintDialog(VARIANT_BOOL bOpen) {
  Record("ShowPrintDialog", bOpen);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnShowPrintDialog(bOpen); });
}

HRESULT FakeFrame::ShowSpot(IDispatch* lpDispSpots, VARIANT_BOOL bShowHide) {
  Record("ShowSpot", lpDispSpots, bShowHide);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnShowSpot(lpDispSpots, bShowHide); });
}

HRESULT FakeFrame::AddSpot(IDispatch* lpDispSpots) {
  Record("AddSpot", lpDispSpots);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnAddSpot(lpDispSpots); });
}

HRESULT FakeFrame::RemoveSpot(IDispatch* lpDispSpots) {
  Record("RemoveSpot", lpDispSpots);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRemoveSpot(lpDispSpots); });
}

HRESULT FakeFrame::ActionSpot(IDispatch* lpDispSpots, LONG eActionType) {
  Record("ActionSpot", lpDispSpots, eActionType);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnActionSpot(lpDispSpots, eActionType); });
}

// Unlike SetPosition this does not clamp the coordinates. The frame keeps no history list either:
// the log line and the broadcast are the only effects.
HRESULT FakeFrame::AddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  Record("AddHistory", lLongitude, lLatitude, lRealScale, bstrTitle);
  return BroadcastApplication(
      [&](IApplicationListener* l) { l->OnAddHistory(lLongitude, lLatitude, lRealScale, bstrTitle); });
}

HRESULT FakeFrame::BackHistory() {
  Record("BackHistory");
  return BroadcastApplication([&](IApplicationListener* l) { l->OnBackHistory(); });
}

HRESULT FakeFrame::ForwardHistory() {
  Record("ForwardHistory");
  return BroadcastApplication([&](IApplicationListener* l) { l->OnForwardHistory(); });
}

HRESULT FakeFrame::UpdateHistory() {
  Record("UpdateHistory");
  return BroadcastApplication([&](IApplicationListener* l) { l->OnUpdateHistory(); });
}

HRESULT FakeFrame::AddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  Record("AddFavorite", lLongitude, lLatitude, lRealScale, bstrTitle);
  return BroadcastApplication(
      [&](IApplicationListener* l) { l->OnAddFavorite(lLongitude, lLatitude, lRealScale, bstrTitle); });
}

HRESULT FakeFrame::RenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) {
  Record("RenameFavorite", bstrSrcTitle, bstrDestTitle);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRenameFavorite(bstrSrcTitle, bstrDestTitle); });
}

HRESULT FakeFrame::RemoveFavorite(BSTR bstrTitle) {
  Record("RemoveFavorite", bstrTitle);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnRemoveFavorite(bstrTitle); });
}

HRESULT FakeFrame::UpdateFavorite() {
  Record("UpdateFavorite");
  return BroadcastApplication([&](IApplicationListener* l) { l->OnUpdateFavorite(); });
}

HRESULT FakeFrame::Navigate(BSTR bstrCommand) {
  Record("Navigate", bstrCommand);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnNavigate(bstrCommand); });
}

// Only the log shows this call: no listener is told, and the frame goes on answering commands
// afterwards.
HRESULT FakeFrame::Quit() {
  Record("Quit");
  return S_OK;
}

HRESULT FakeFrame::MoveMap(LONG lAngle, LONG lDistance, LONG lActionType) {
  Record("MoveMap", lAngle, lDistance, lActionType);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnMoveMap(lAngle, lDistance, lActionType); });
}

HRESULT FakeFrame::ProcessRunning(LONG lOnOff) {
  Record("ProcessRunning", lOnOff);
  return BroadcastApplication([&](IApplicationListener* l) { l->OnProcessRunning(lOnOff); });
}

// The getters differ only in the slot they read and the name they log. The two are given
// separately, so a new getter has to keep them in step by hand.
HRESULT FakeFrame::get_History(IUnknown** p) { return GetComponent(Component::History, "get_History", p); }
HRESULT FakeFrame::get_Favorites(IUnknown** p) { return GetComponent(Component::Favorites, "get_Favorites", p); }
HRESULT FakeFrame::get_Rivurudev(IUnknown** p) { return GetComponent(Component::Rivurudev, "get_Rivurudev", p); }
HRESULT FakeFrame::get_ProductInfo(IUnknown** p) { return GetComponent(Component::ProductInfo, "get_ProductInfo", p); }
HRESULT FakeFrame::get_ProductFolder(IUnknown** p) {
  return GetComponent(Component::ProductFolder, "get_ProductFolder", p);
}
HRESULT FakeFrame::get_SharedFolder(IUnknown** p) {
  return GetComponent(Component::SharedFolder, "get_SharedFolder", p);
}
HRESULT FakeFrame::get_UserFolder(IUnknown** p) { return GetComponent(Component::UserFolder, "get_UserFolder", p); }
HRESULT FakeFrame::get_SpecialFolder(IUnknown** p) {
  return GetComponent(Component::SpecialFolder, "get_SpecialFolder", p);
}
HRESULT FakeFrame::get_UserProfile(IUnknown** p) { return GetComponent(Component::UserProfile, "get_UserProfile", p); }
HRESULT FakeFrame::get_PrnProfile(IUnknown** p) { return GetComponent(Component::PrnProfile, "get_PrnProfile", p); }
HRESULT FakeFrame::get_KeyProfile(IUnknown** p) { return GetComponent(Component::KeyProfile, "get_KeyProfile", p); }
HRESULT FakeFrame::get_HomeProfile(IUnknown** p) { return GetComponent(Component::HomeProfile, "get_HomeProfile", p); }
HRESULT FakeFrame::get_HelperObj(IUnknown** p) { return GetComponent(Component::HelperObj, "get_HelperObj", p); }
HRESULT FakeFrame::get_TarkelControler(IUnknown** p) {
  return GetComponent(Component::TarkelControler, "get_TarkelControler", p);
}
HRESULT FakeFrame::get_TarkelMainMap(IUnknown** p) {
  return GetComponent(Component::TarkelMainMap, "get_TarkelMainMap", p);
}
HRESULT FakeFrame::get_TarkelSubMap(IUnknown** p) {
  return GetComponent(Component::TarkelSubMap, "get_TarkelSubMap", p);
}
HRESULT FakeFrame::get_TarkelFunction(IUnknown** p) {
  return GetComponent(Component::TarkelFunction, "get_TarkelFunction", p);
}
HRESULT FakeFrame::get_SkinManager(IUnknown** p) { return GetComponent(Component::SkinManager, "get_SkinManager", p); }
HRESULT FakeFrame::get_TarkelPrint(IUnknown** p) { return GetComponent(Component::TarkelPrint, "get_TarkelPrint", p); }

// The answer comes from the last Show or Hide of the sub map window, not from a real window;
// Create and Destroy do not change it.
HRESULT FakeFrame::get_SubMapIndication(VARIANT_BOOL* pVal) {
  Record("get_SubMapIndication");
  if (!pVal) return E_POINTER;
  *pVal = sub_map_shown_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT FakeFrame::get_PrintingMode(VARIANT_BOOL* pVal) {
  Record("get_PrintingMode");
  if (!pVal) return E_POINTER;
  *pVal = printing_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Only VARIANT_TRUE, which is -1, switches the mode on. A value of 1 leaves it off, though the log
// keeps the 1 as given.
HRESULT FakeFrame::put_PrintingMode(VARIANT_BOOL newVal) {
  Record("put_PrintingMode", newVal);
  printing_ = newVal == VARIANT_TRUE;
  return S_OK;
}

// Window commands go to the window listeners, a connection point separate from the application
// one, so a sink connected only for application events does not hear them.
HRESULT FakeFrame::Create(BSTR bstrID, UINT hWndParent) {
  Record("Create", bstrID, hWndParent);
  return BroadcastWindow([&](IWindowListener* l) { l->OnCreate(bstrID, hWndParent); });
}

HRESULT FakeFrame::Destroy(BSTR bstrID) {
  Record("Destroy", bstrID);
  return BroadcastWindow([&](IWindowListener* l) { l->OnDestroy(bstrID); });
}

// Runs the four commands in the order window, scale, position, show, so listeners know the scale
// and position before the window appears. Each step is logged and broadcast like a direct call,
// which means the position is clamped and showing the sub map sets its flag. The local Bstr has to
// outlive the last call, as it owns the text passed to listeners.
void FakeFrame::OpenMapWindow(const char16_t* id, LONG real_scale, POINT position) {
  const automation::Bstr window(id);
  Create(window.Get(), 0);
  SetRealScale(real_scale);
  SetPosition(position.x, position.y);
  Show(window.Get());
}

HRESULT FakeFrame::Show(BSTR bstrID) {
  Record("Show", bstrID);
  // The flag changes before the broadcast, so a listener that reads get_SubMapIndication from
  // within OnShow already gets VARIANT_TRUE. Hide follows the same order.
  if (IsSubMap(bstrID)) sub_map_shown_ = true;
  return BroadcastWindow([&](IWindowListener* l) { l->OnShow(bstrID); });
}

HRESULT FakeFrame::Hide(BSTR bstrID) {
  Record("Hide", bstrID);
  if (IsSubMap(bstrID)) sub_map_shown_ = false;
  return BroadcastWindow([&](IWindowListener* l) { l->OnHide(bstrID); });
}

// The new place is not stored, so a test that needs it reads the log or listens for OnMove.
HRESULT FakeFrame::Move(BSTR bstrID, LONG lx, LONG ly) {
  Record("Move", bstrID, lx, ly);
  return BroadcastWindow([&](IWindowListener* l) { l->OnMove(bstrID, lx, ly); });
}

HRESULT FakeFrame::Resize(BSTR bstrID, LONG lcx, LONG lcy) {
  Record("Resize", bstrID, lcx, lcy);
  return BroadcastWindow([&](IWindowListener* l) { l->OnResize(bstrID, lcx, lcy); });
}

// This command names no window, so the sub map flag stays as it is; the same goes for Minimize and
// Restore.
HRESULT FakeFrame::Maximize() {
  Record("Maximize");
  return BroadcastWindow([&](IWindowListener* l) { l->OnMaximize(); });
}

HRESULT FakeFrame::Minimize() {
  Record("Minimize");
  return BroadcastWindow([&](IWindowListener* l) { l->OnMinimize(); });
}

HRESULT FakeFrame::Restore() {
  Record("Restore");
  return BroadcastWindow([&](IWindowListener* l) { l->OnRestore(); });
}

}  // namespace zn_fakes
