// The application around a function page in its tests: what the pane puts
// behind window.external (the frame's command object and the page's
// listener, which it passes the frame's notifications on to by name), a main
// map showing a fixed view, and a login component that completes every
// request as asked.
#pragma once

#include <automation/dispatch.h>
#include <automation/event_point.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <frame_listener/application_listener.h>
#include <pages_test/pages_test.h>
#include <zn_fakes/fake_frame.h>

#include <string>
#include <utility>
#include <vector>

namespace pages_test {

class MapView : public com::Object<automation::DualImpl<IPagesTestMap>> {
 public:
  HRESULT get_Longitude(LONG* value) override { return Out(longitude, value); }
  HRESULT get_Latitude(LONG* value) override { return Out(latitude, value); }
  HRESULT get_RealScale(LONG* value) override { return Out(scale, value); }
  HRESULT get_CacheSize(LONG* value) override { return Out(cache_mb, value); }
  // Refused below 10 MB, as the cache refuses it.
  HRESULT put_CacheSize(LONG value) override;

  LONG longitude = 0, latitude = 0, scale = 0, cache_mb = 50;

 private:
  static HRESULT Out(LONG v, LONG* out) {
    if (!out) return E_POINTER;
    *out = v;
    return S_OK;
  }
};

class Login : public com::Object<automation::DualImpl<IPagesTestLogin>> {
 public:
  HRESULT get_bLoginStatus(VARIANT_BOOL* value) override;
  bool logged_in = true;
};

class Host : public com::Object<automation::DualImpl<IPagesTestHost>, frame_listener::ApplicationListenerImpl,
                                frame_listener::ApplicationSiteImpl> {
 public:
  // Sites itself on the frame and hands out the map and login.
  void Attach(zn_fakes::FakeFrame* frame);
  void Detach();

  HRESULT get_ApplicationCmdPtr(IDispatch** value) override;
  HRESULT put_ApplicationListenerPtr(IDispatch* listener) override;

  HRESULT ChangedPosition(LONG longitude, LONG latitude) override;
  HRESULT ChangedRealScale(LONG scale) override;
  HRESULT ChangedDisp() override;
  HRESULT OnRequestRivurudev(VARIANT_BOOL login) override;
  HRESULT OnCompletedRivurudev(VARIANT_BOOL login) override;
  HRESULT OnUpdateFavorite() override;
  // The pages' tests report through the frame's Navigate.
  HRESULT OnNavigate(BSTR command) override;

  const std::u16string& report() const { return report_; }
  com::ComPtr<MapView> map = com::Make<MapView>();
  com::ComPtr<Login> login = com::Make<Login>();

 private:
  // Calls the listener's method `name` with the arguments in their order.
  void Forward(const char16_t* name, std::initializer_list<VARIANT> args);

  zn_fakes::FakeFrame* frame_ = nullptr;
  com::ComPtr<IDispatch> listener_;
  std::u16string report_;
};

}  // namespace pages_test

namespace pages_test {

class SearchObject : public com::Object<automation::DualImpl<IPagesTestSearch>, com::ConnectionPointContainerImpl> {
 public:
  SearchObject() { AddConnectionPoint(&events_); }
  HRESULT CreatePropertyRestriction(VARIANT_BOOL, BSTR name, BSTR sign, VARIANT value, LONG* index) override;
  HRESULT CreateAroundRestriction(VARIANT_BOOL, LONG latitude, LONG longitude, LONG radius, LONG* index) override;
  HRESULT CreateRestrictionset(VARIANT_BOOL, LONG count, LONG* index) override;
  HRESULT CreateRestriction(BSTR kind, LONG index, LONG* restriction) override;
  HRESULT RegisterRestrictionset(LONG set, LONG restriction, LONG* result) override;
  // Runs the handshake; 0 with the reply when both events were answered.
  HRESULT Search(LONG set, BSTR request, LONG* result) override;
  HRESULT get_ResultXml(BSTR* xml) override;
  HRESULT put_ConnectResult(LONG result) override;
  HRESULT put_DisconnectResult(LONG result) override;

  std::u16string reply;  // what a search answers
  // What the page asked for, one line per restriction and search.
  std::vector<std::string> asked;

 private:
  HRESULT Made(std::string what, LONG* index);
  // Fires an event on the advised sinks.
  void Raise(DISPID id);

  automation::DispatchConnectionPoint events_{GetUnknown(), DIID_IPagesTestSearchEvents};
  LONG next_ = 0, connect_ = 0, disconnect_ = 0;
  std::u16string result_;
};

}  // namespace pages_test
