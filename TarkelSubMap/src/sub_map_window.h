// The sub map: a small skinned window owned by the main map that shows the
// surroundings of the main map's centre at about eight times its scale, with
// a frame around the part the main map shows. It follows the frame's
// position and scale broadcasts; dragging it or clicking on it asks the frame
// for a new centre, so both maps move. Closing it only hides it.
//
// It has its own engine chain on the shared loader, but leaves the loader's
// connection, cache and credentials to the main map: it only forwards the map
// window interface to them.
#pragma once

#include <TarkelSubMap/TarkelSubMap.h>
#include <frame_listener/application_listener.h>
#include <frame_listener/window_listener.h>
#include <interfaces/map_engine.h>
#include <map_window/drag_glide.h>
#include <map_window/map_window.h>
#include <skin_window/skin_button.h>

#include <automation/dispatch.h>
#include <com/object.h>
#include <com/site.h>
#include <user/message.h>
#include <user/window_state.h>

namespace tarkel_sub_map {

inline constexpr char16_t kWindowTitle[] = u"Velmora ZendraNet";
// The window's first rectangle and style: a normal caption, which the skin
// hides once loaded.
inline constexpr RECT kFirstRect{16, 400, 266, 650};
inline constexpr DWORD kWindowStyle = 0x00CE0000;
// Maximized and tracking sizes.
inline constexpr LONG kMaxSize = 300;
inline constexpr LONG kMinTrackSize = 150;

class TarkelSubMapWindow
    : public com::Object<frame_listener::ApplicationListenerImpl, frame_listener::WindowListenerImpl,
                         com::ObjectWithSiteImpl, map_window::MapWindow, automation::DualImpl<IWindowHandle>,
                         com::ConnectionPointContainerImpl, IMapPlotCtrlEvents>,
      private map_window::DragGlideView {
 public:
  TarkelSubMapWindow();
  ~TarkelSubMapWindow() override;

  // IWindowListener, for the window identifier "TarkelSubMap" only.
  HRESULT OnCreate(BSTR bstrID, UINT hWndParent) override;
  HRESULT OnDestroy(BSTR bstrID) override;
  HRESULT OnShow(BSTR bstrID) override;
  HRESULT OnHide(BSTR bstrID) override;
  // The sub map does not follow the application's minimize and restore.
  HRESULT OnMaximize() override { return S_OK; }
  HRESULT OnMinimize() override { return S_OK; }
  HRESULT OnRestore() override { return S_OK; }

  // IApplicationListener
  HRESULT ChangedPosition(LONG lLongitude, LONG lLatitude) override;
  HRESULT ChangedRealScale(LONG lRealScale) override;
  HRESULT ChangedDisp() override;
  HRESULT OnCompletedRivurudev(VARIANT_BOOL bLogin) override;

  // IWindowHandle
  HRESULT GetWindowHandle(LONG* phWnd) override;

  // IMapPlotCtrlEvents
  HRESULT OnStartPaint(LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
  HRESULT OnEndPaint() override { return S_OK; }
  // Frames the main map's view and draws the centre mark.
  HRESULT OnPainting(LONG hdc, LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) override;
  HRESULT OnStartScreen() override;
  HRESULT OnEndScreen() override;

 protected:
  const map_window::WindowParameters& parameters() const override { return map_window::kSubMapWindow; }
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  void CreateEngine();
  // The loader program has gone: a new loader once the main map has one.
  void OnLoaderLost();
  void DestroyEngine();
  void CreateChildControls();
  void DestroyChildControls();
  // The window's parts and button read the skin now held and lay out at the
  // window's size.
  void ShowNewSkin();
  // Re-reads the display settings and applies them to the vector object.
  void ReadDisplaySettings();
  void OnSize(WPARAM kind, LPARAM size);
  void OnPaint();
  void OnGetMinMaxInfo(MINMAXINFO* info);
  bool OnSysCommand(WPARAM command);
  // The drag and glide's requests carried out.
  void Apply(const map_window::DragGlideRequests& requests);
  // Draws the map now, while the window is visible.
  void Redraw();
  void Draw(HDC dc);
  // Moves the window's normal position onto the main map's map area.
  void PlaceOverMainMap();
  com::ComPtr<ITarkelMapWindow> MainMap();
  com::ComPtr<IWindowCommand> WindowCommand();

  // DragGlideView
  map_window::MapPosition PositionAt(POINT client) override;
  map_window::MapPosition Centre() override;

  DWORD plot_events_cookie_ = 0;
  com::ComPtr<skin_window::SkinButton> close_button_;
  map_window::DragGlide drag_glide_;
  bool first_show_ = false;
  bool center_mark_ = false;
  std::u16string palettes_folder_;
  HICON centre_icon_ = 0;
};

}  // namespace tarkel_sub_map
