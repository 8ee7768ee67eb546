// The frame as the hub of the application. Components never call one another:
// each gets the frame as its site, sends commands through IApplicationCommand
// and IWindowCommand, and hears what happens through the IApplicationListener
// and IWindowListener sinks it advises on the frame's two connection points.
//
// - Almost every command becomes the broadcast of the listener method with
//   the same dispatch identifier and the same arguments, to the sinks in
//   advise order (see frame_listener/broadcast_point.h); it returns S_OK
//   whatever the sinks answer or do.
// - SetPosition clamps each coordinate to the map's range first. SetRealScale
//   passes any scale on unchanged, and a scale set from inside its broadcast
//   supersedes it: the newest scale reaches every sink, and the broadcasts it
//   interrupted call no further sink.
// - RequestRivurudev(VARIANT_TRUE) without a stored access key and password
//   (no key profile counts as none) broadcasts nothing and completes the
//   login as failed; any other value is broadcast unchanged.
// - Show and Hide of "TarkelSubMap" (compared exactly) set and clear the
//   sub-map flag before their broadcast; put_PrintingMode sets the printing
//   flag for VARIANT_TRUE alone.
// - The getters hand out the shared components (null for one that does not
//   exist) with a reference for the caller; E_POINTER without an out pointer.
// - PreTranslateMessage offers key messages to the component whose window is
//   active, through its IInputObject.
//
// Identity: IUnknown is the IWindowCommand pointer (the site every component
// is given) and IDispatch the IApplicationCommand one (what page scripts
// call by name). Quit belongs to the frame object itself.
#pragma once

#include <interfaces/command_hub.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <frame_listener/broadcast_point.h>

#include <array>
#include <string_view>

namespace tarkel_frame {

// The window identifiers of the window commands.
inline constexpr std::u16string_view kMainMapId = u"TarkelMainMap";
inline constexpr std::u16string_view kSubMapId = u"TarkelSubMap";
inline constexpr std::u16string_view kFunctionId = u"TarkelFunction";
inline constexpr std::u16string_view kControlerId = u"TarkelControler";
inline constexpr std::u16string_view kPrintDialogId = u"TarkelPrintDlg";

// The shared components, in the order of the getters.
enum class Part : size_t {
  History,
  Favorites,
  Rivurudev,
  ProductInfo,
  ProductFolder,
  SharedFolder,
  UserFolder,
  SpecialFolder,
  UserProfile,
  PrnProfile,
  KeyProfile,
  HomeProfile,
  HelperObj,
  Controler,
  MainMap,
  SubMap,
  Function,
  SkinManager,
  Print,
  Count
};

// The window map's keys, in the order key messages are offered.
enum class WindowKey : size_t { MainMap, SubMap, Controler, Function, Print, Count };

class CommandHub : public com::Object<automation::DualImpl<IWindowCommand>, automation::DualImpl<IApplicationCommand>,
                                      automation::DualImpl<IZELFrame>, com::ConnectionPointContainerImpl> {
 public:
  CommandHub();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IApplicationCommand
  HRESULT SetPosition(LONG lLongitude, LONG lLatitude) override;
  HRESULT SetRealScale(LONG lRealScale) override;
  HRESULT SetDisp() override;
  HRESULT RequestRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT CompletedRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT ShowFunctionWindow(BSTR bstrID, VARIANT_BOOL bOpen) override;
  HRESULT ShowPrintDialog(VARIANT_BOOL bOpen) override;
  HRESULT ShowSpot(IDispatch* lpDispSpots, VARIANT_BOOL bShowHide) override;
  HRESULT AddSpot(IDispatch* lpDispSpots) override;
  HRESULT RemoveSpot(IDispatch* lpDispSpots) override;
  HRESULT ActionSpot(IDispatch* lpDispSpots, LONG eActionType) override;
  HRESULT AddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT BackHistory() override;
  HRESULT ForwardHistory() override;
  HRESULT UpdateHistory() override;
  HRESULT AddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT RenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) override;
  HRESULT RemoveFavorite(BSTR bstrTitle) override;
  HRESULT UpdateFavorite() override;
  HRESULT Navigate(BSTR bstrCommand) override;
  HRESULT Quit() override = 0;
  HRESULT MoveMap(LONG lAngle, LONG lDistance, LONG lActionType) override;
  HRESULT ProcessRunning(LONG lOnOff) override;
  HRESULT get_History(IUnknown** pVal) override { return GetPart(Part::History, pVal); }
  HRESULT get_Favorites(IUnknown** pVal) override { return GetPart(Part::Favorites, pVal); }
  HRESULT get_Rivurudev(IUnknown** pVal) override { return GetPart(Part::Rivurudev, pVal); }
  HRESULT get_ProductInfo(IUnknown** pVal) override { return GetPart(Part::ProductInfo, pVal); }
  HRESULT get_ProductFolder(IUnknown** pVal) override { return GetPart(Part::ProductFolder, pVal); }
  HRESULT get_SharedFolder(IUnknown** pVal) override { return GetPart(Part::SharedFolder, pVal); }
  HRESULT get_UserFolder(IUnknown** pVal) override { return GetPart(Part::UserFolder, pVal); }
  HRESULT get_SpecialFolder(IUnknown** pVal) override { return GetPart(Part::SpecialFolder, pVal); }
  HRESULT get_UserProfile(IUnknown** pVal) override { return GetPart(Part::UserProfile, pVal); }
  HRESULT get_PrnProfile(IUnknown** pVal) override { return GetPart(Part::PrnProfile, pVal); }
  HRESULT get_KeyProfile(IUnknown** pVal) override { return GetPart(Part::KeyProfile, pVal); }
  HRESULT get_HomeProfile(IUnknown** pVal) override { return GetPart(Part::HomeProfile, pVal); }
  HRESULT get_HelperObj(IUnknown** pVal) override { return GetPart(Part::HelperObj, pVal); }
  HRESULT get_TarkelControler(IUnknown** pVal) override { return GetPart(Part::Controler, pVal); }
  HRESULT get_TarkelMainMap(IUnknown** pVal) override { return GetPart(Part::MainMap, pVal); }
  HRESULT get_TarkelSubMap(IUnknown** pVal) override { return GetPart(Part::SubMap, pVal); }
  HRESULT get_TarkelFunction(IUnknown** pVal) override { return GetPart(Part::Function, pVal); }
  HRESULT get_SkinManager(IUnknown** pVal) override { return GetPart(Part::SkinManager, pVal); }
  HRESULT get_TarkelPrint(IUnknown** pVal) override { return GetPart(Part::Print, pVal); }
  HRESULT get_SubMapIndication(VARIANT_BOOL* pVal) override;
  HRESULT get_PrintingMode(VARIANT_BOOL* pVal) override;
  HRESULT put_PrintingMode(VARIANT_BOOL newVal) override;

  // IWindowCommand
  HRESULT Create(BSTR bstrID, UINT hWndParent) override;
  HRESULT Destroy(BSTR bstrID) override;
  HRESULT Show(BSTR bstrID) override;
  HRESULT Hide(BSTR bstrID) override;
  HRESULT Move(BSTR bstrID, LONG lx, LONG ly) override;
  HRESULT Resize(BSTR bstrID, LONG lcx, LONG lcy) override;
  HRESULT Maximize() override;
  HRESULT Minimize() override;
  HRESULT Restore() override;

  // IZELFrame
  HRESULT PreTranslateMessage(MSG* pMsg, LONG* pbRes) override;

 protected:
  // What the frame hands its components as their site.
  IUnknown* site() { return static_cast<IWindowCommand*>(this); }

  IUnknown* part(Part which) const { return parts_[static_cast<size_t>(which)].Get(); }
  com::ComPtr<IUnknown>& part_slot(Part which) { return parts_[static_cast<size_t>(which)]; }
  com::ComPtr<IWindowHandle>& window_slot(WindowKey key) { return windows_[static_cast<size_t>(key)]; }
  // The top-level window of a windowed component; 0 when it has none.
  HWND WindowOf(WindowKey key) const;

 private:
  HRESULT GetPart(Part which, IUnknown** pVal);
  // Whether the key profile holds both an access key and a password.
  bool HasCredentials() const;
  template <class F>
  HRESULT BroadcastApplication(F&& f) {
    application_listeners_.Broadcast(f);
    return S_OK;
  }
  template <class F>
  HRESULT BroadcastWindow(F&& f) {
    window_listeners_.Broadcast(f);
    return S_OK;
  }

  frame_listener::BroadcastPoint<IApplicationListener> application_listeners_{GetUnknown()};
  frame_listener::BroadcastPoint<IWindowListener> window_listeners_{GetUnknown()};
  frame_listener::NewestOnly scale_broadcasts_;
  std::array<com::ComPtr<IUnknown>, static_cast<size_t>(Part::Count)> parts_;
  std::array<com::ComPtr<IWindowHandle>, static_cast<size_t>(WindowKey::Count)> windows_;
  bool sub_map_shown_ = false;
  bool printing_ = false;
};

}  // namespace tarkel_frame
