// What the main and the sub map window share: the ITarkelMapWindow interface
// with its events, the wiring to the frame given as site, the window's skin
// and its engine chain, and the non-client hit-testing of the skinned window.
//
//   class TarkelSubMapWindow
//       : public com::Object<frame_listener::ApplicationListenerImpl, frame_listener::WindowListenerImpl,
//                            com::ObjectWithSiteImpl, map_window::MapWindow, automation::DualImpl<IWindowHandle>,
//                            com::ConnectionPointContainerImpl, IMapPlotCtrlEvents> {
//     TarkelSubMapWindow() { AddConnectionPoint(events_point()); }
//     const map_window::WindowParameters& parameters() const override { return map_window::kSubMapWindow; }
//     HRESULT OnSiteChanged(IUnknown*, IUnknown* site) override { return site ? AttachFrame(site) : DetachFrame(); }
//   };
//
// Almost every member forwards to one part of the window's engine chain and
// returns its result unchanged; a getter given a NULL out pointer answers
// E_POINTER before forwarding, and a member whose engine part is missing (no
// window yet, or a failed creation) answers E_FAIL. The main map overrides
// GetMapRange, get_Print and GetLandName, which answer E_NOTIMPL here.
#pragma once

#include <map_window/engine_chain.h>
#include <map_window/window_parameters.h>

#include <interfaces/command_hub.h>
#include <interfaces/map_window.h>
#include <interfaces/skin.h>
#include <skin_window/skin_window.h>

#include <automation/dispatch.h>
#include <automation/event_point.h>
#include <com/connection_point.h>
#include <com/ptr.h>
#include <gdi/types.h>

// The property slots of ITarkelMapWindow, in slot order: name, value type,
// engine part, engine property, and which values a put accepts (a real scale
// must be one the plot control can convert at; the others take any value).
// Each row becomes a getter and a setter forwarding to the engine property.
#define ZN_MAP_WINDOW_PROPERTIES(X)                                 \
  X(BackColor, OLE_COLOR, plot, BackColor, AnyValue)                \
  X(ForeColor, OLE_COLOR, plot, ForeColor, AnyValue)                \
  X(Longitude, LONG, plot, Longitude, AnyValue)                     \
  X(Latitude, LONG, plot, Latitude, AnyValue)                       \
  X(RealScale, LONG, plot, RealScale, IsAcceptedRealScale)          \
  X(MapStyle, LONG, vector, MapStyle, AnyValue)                     \
  X(MapURL, BSTR, vector, MapURL, AnyValue)                         \
  X(ScaleURL, BSTR, vector, ScaleURL, AnyValue)                     \
  X(DivisionURL, BSTR, vector, DivisionURL, AnyValue)               \
  X(MapBackColor, OLE_COLOR, vector, BackColor, AnyValue)           \
  X(NetworkConnect, VARIANT_BOOL, loader, NetworkConnect, AnyValue) \
  X(MapCacheSize, LONG, cache, CacheSize, AnyValue)                 \
  X(CacheFolder, BSTR, cache, CacheFolder, AnyValue)                \
  X(CacheSize, LONG, cache, CacheSize, AnyValue)                    \
  X(ServerPort, SHORT, net, ServerPort, AnyValue)                   \
  X(Proxy, BSTR, net, Proxy, AnyValue)                              \
  X(ProxyPort, SHORT, net, ProxyPort, AnyValue)                     \
  X(UserName, BSTR, net, UserName, AnyValue)                        \
  X(Password, BSTR, net, Password, AnyValue)                        \
  X(RequestTimeOut, LONG, net, RequestTimeOut, AnyValue)            \
  X(AccessType, LONG, net, AccessType, AnyValue)

namespace map_window {

class MapWindow : public automation::DualImpl<ITarkelMapWindow> {
 public:
  MapWindow();
  ~MapWindow();
  MapWindow(const MapWindow&) = delete;
  MapWindow& operator=(const MapWindow&) = delete;

#define ZN_MAP_WINDOW_DECLARE_PROPERTY(name, value_type, part, engine_property, accepts) \
  HRESULT get_##name(value_type* pVal) override;                                         \
  HRESULT put_##name(value_type newVal) override;
  ZN_MAP_WINDOW_PROPERTIES(ZN_MAP_WINDOW_DECLARE_PROPERTY)
#undef ZN_MAP_WINDOW_DECLARE_PROPERTY

  // Pixels of the body rectangle to positions and back, at the plot
  // control's centre and scale; S_FALSE with both VARIANTs empty when the
  // plot control cannot convert.
  HRESULT GetMapPoint(LONG pixelX, LONG pixelY, LONG lRealScale, VARIANT* plLongitude, VARIANT* plLatitude) override;
  HRESULT GetViewPoint(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT* pPixelX, VARIANT* pPixelY) override;
  HRESULT HasScale(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT_BOOL* pbFound) override;
  // Fires OnCompleteScaleMask with the mask when the plot control finds one.
  HRESULT RequestScaleMask(LONG lLongitude, LONG lLatitude) override;
  HRESULT ImportPalette(BSTR bstrFullPathName) override;
  HRESULT ExportPalette(BSTR bstrFullPathName) override;
  HRESULT RequestLandName(LONG lRequestID, LONG lLongitude, LONG lLatitude) override;
  HRESULT GetNoteFont(LONG lIndex, IDispatch** ppFont) override;
  HRESULT SetNoteFont(LONG lIndex, IDispatch* pFont) override;
  HRESULT GetMarkVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) override;
  HRESULT SetMarkVisibility(LONG lIndex, VARIANT_BOOL bFlag) override;
  HRESULT GetObjectVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) override;
  HRESULT SetObjectVisibility(LONG lIndex, VARIANT_BOOL bFlag) override;
  HRESULT GetObjectColor(LONG lIndex, OLE_COLOR* pColor) override;
  HRESULT SetObjectColor(LONG lIndex, OLE_COLOR Color) override;
  HRESULT ContinueCaching() override;
  HRESULT GetMapRange(LONG* plLongitudeStart, LONG* plLatitudeStart, LONG* plLongitudeEnd,
                      LONG* plLatitudeEnd) override;
  // The body rectangle in client coordinates.
  HRESULT GetViewRange(RECT* pRectView) override;
  HRESULT get_Print(IUnknown** lpUnk) override;
  HRESULT GetLandName(BSTR* pbstrLandName) override;

  // The ITarkelMapWindowEvents connection point, for the window's
  // IConnectionPointContainer.
  com::ConnectionPointBase* events_point() { return &events_; }

 protected:
  // Which window this is.
  virtual const WindowParameters& parameters() const = 0;

  // Wiring to the frame given as site: leaves a frame sited before, advises
  // this object's IApplicationListener and then its IWindowListener on the
  // frame (E_FAIL when the site is no connection point container; a failed
  // find or advise is returned at once), holds the frame's command interface
  // and its skin manager, and hands the skin to the window's skin window.
  HRESULT AttachFrame(IUnknown* site);
  // Detaches the skin, releases the command interface and unadvises both
  // listeners. S_OK.
  HRESULT DetachFrame();

  // The window the interface and the skin work on; 0 once it is gone.
  void SetWindow(HWND window);
  // What the window does with a message it does not handle itself: the skin
  // window's messages first, then notifications reflected to the child
  // controls that sent them (so that skinned buttons draw), then the default
  // processing.
  LRESULT DefaultProcessing(UINT message, WPARAM wparam, LPARAM lparam);

  // The map area's rectangle from the skin's last layout; empty before one.
  virtual RECT BodyRect();
  bool SkinLoaded();

  // WM_NCHITTEST of the skinned window at the screen point in `lparam`: sets
  // the cursor that goes with the answer (`body_cursor` over the map area)
  // and gives the answer. False without a skin: the message then gets the
  // default processing.
  bool HandleHitTest(LPARAM lparam, bool dragging, bool maximized, HCURSOR body_cursor, LRESULT* result);

  IApplicationCommand* command() const { return command_.Get(); }
  ITarkelSkin* skin() const { return skin_.Get(); }

  HWND window_ = 0;
  EngineChain engine_;
  skin_window::SkinWindow skin_window_;

 private:
  void FireScaleMask(LONG mask);
  // Both listeners leave the frame they were advised on.
  void UnadviseFrame();

  automation::DispatchConnectionPoint events_;
  com::ComPtr<IApplicationCommand> command_;
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<IConnectionPoint> application_point_;
  com::ComPtr<IConnectionPoint> window_point_;
  DWORD application_cookie_ = 0;
  DWORD window_cookie_ = 0;
};

}  // namespace map_window
