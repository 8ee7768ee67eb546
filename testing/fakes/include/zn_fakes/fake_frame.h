// A stand-in for the application frame, for tests of the components that
// listen to it. It offers the frame's two connection points (application and
// window listeners), records every command it receives as text, and turns
// each command into the broadcast of the listener method with the same
// dispatch identifier, as the frame does, so that nested broadcasts happen as
// they do in the running program:
//
//   com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
//   site_owner->SetSite(frame->site());
//   frame->AddHistory(1, 2, 3, title);   // reaches every advised listener
//   EXPECT_THAT(frame->calls(), ElementsAre("AddHistory(1, 2, 3, \"t\")", "UpdateHistory()"));
//
// Positions are clamped to the frame's range and scale broadcasts are guarded
// against nesting as in the frame. Quit is recorded only; the login request is
// broadcast without a credential check.
#pragma once

#include <interfaces/command_hub.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <frame_listener/broadcast_point.h>

#include <array>
#include <string>
#include <vector>

namespace zn_fakes {

class FakeFrame : public com::Object<automation::DualImpl<IWindowCommand>, automation::DualImpl<IApplicationCommand>,
                                     com::ConnectionPointContainerImpl> {
 public:
  // The components the getters hand out, in the getters' order.
  enum class Component {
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
    TarkelControler,
    TarkelMainMap,
    TarkelSubMap,
    TarkelFunction,
    SkinManager,
    TarkelPrint,
    Count
  };

  FakeFrame();

  // What the frame hands its components as their site: its IWindowCommand,
  // which is also its IUnknown.
  IUnknown* site() { return GetUnknown(); }

  // Every call received, in order, as "Name(arg, ...)": numbers in decimal,
  // texts in double quotes (UTF-8), interfaces as "object" or "null".
  const std::vector<std::string>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // What a getter hands out (null until set).
  void SetComponent(Component which, IUnknown* component);
  // false: QueryInterface refuses IApplicationCommand, as a site that is not
  // the frame does.
  void OfferApplicationCommand(bool offer) { offer_application_command_ = offer; }

  // Starts a map window as the frame does: creates the window `id` names,
  // puts the map at `real_scale` and `position` and shows the window.
  void OpenMapWindow(const char16_t* id, LONG real_scale, POINT position);

  size_t ApplicationListenerCount() const { return application_listeners_.SinkCount(); }
  size_t WindowListenerCount() const { return window_listeners_.SinkCount(); }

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
  HRESULT Quit() override;
  HRESULT MoveMap(LONG lAngle, LONG lDistance, LONG lActionType) override;
  HRESULT ProcessRunning(LONG lOnOff) override;
  HRESULT get_History(IUnknown** pVal) override;
  HRESULT get_Favorites(IUnknown** pVal) override;
  HRESULT get_Rivurudev(IUnknown** pVal) override;
  HRESULT get_ProductInfo(IUnknown** pVal) override;
  HRESULT get_ProductFolder(IUnknown** pVal) override;
  HRESULT get_SharedFolder(IUnknown** pVal) override;
  HRESULT get_UserFolder(IUnknown** pVal) override;
  HRESULT get_SpecialFolder(IUnknown** pVal) override;
  HRESULT get_UserProfile(IUnknown** pVal) override;
  HRESULT get_PrnProfile(IUnknown** pVal) override;
  HRESULT get_KeyProfile(IUnknown** pVal) override;
  HRESULT get_HomeProfile(IUnknown** pVal) override;
  HRESULT get_HelperObj(IUnknown** pVal) override;
  HRESULT get_TarkelControler(IUnknown** pVal) override;
  HRESULT get_TarkelMainMap(IUnknown** pVal) override;
  HRESULT get_TarkelSubMap(IUnknown** pVal) override;
  HRESULT get_TarkelFunction(IUnknown** pVal) override;
  HRESULT get_SkinManager(IUnknown** pVal) override;
  HRESULT get_TarkelPrint(IUnknown** pVal) override;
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

 private:
  template <class... Args>
  void Record(const char* method, const Args&... args);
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
  HRESULT GetComponent(Component which, const char* getter, IUnknown** pVal);

  frame_listener::BroadcastPoint<IApplicationListener> application_listeners_{GetUnknown()};
  frame_listener::BroadcastPoint<IWindowListener> window_listeners_{GetUnknown()};
  std::vector<std::string> calls_;
  std::array<com::ComPtr<IUnknown>, static_cast<size_t>(Component::Count)> components_;
  bool offer_application_command_ = true;
  bool sub_map_shown_ = false;
  bool printing_ = false;
  frame_listener::NewestOnly scale_broadcasts_;
};

}  // namespace zn_fakes
