// The main map window component: the large skinned top-level window that
// shows the map, its place-name, coordinate and scale texts and the window
// buttons. The frame hands it its command interface as site and asks it,
// through the window broadcast, to create its window ("TarkelMainMap"); the
// window's creation builds the map engine chain (plot control, vector map
// object, shared loader with its cache and internet request, overlay
// control). The window never moves its own map: it asks the frame and
// redraws when the broadcast comes back.
#pragma once

#include <TarkelMainMap/TarkelMainMap.h>
#include <cache_space/cache_space.h>
#include <cache_space/cache_space_host.h>
#include <cache_space/map_data_update.h>
#include <interfaces/command_hub.h>
#include <interfaces/glyph.h>
#include <interfaces/login.h>
#include <interfaces/map_engine.h>
#include <location/location_info_worker.h>
#include <main_map_input/input_host.h>
#include <main_map_input/main_map_input.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/site.h>
#include <frame_listener/application_listener.h>
#include <frame_listener/window_listener.h>
#include <map_window/display_settings.h>
#include <map_window/icon_resource.h>
#include <map_window/map_window.h>
#include <skin_window/skin_button.h>
#include <skin_window/skin_text_label.h>
#include <skin_window/skin_toggle_button.h>
#include <user/message.h>
#include <web_adapter/spot_list.h>
#include <web_adapter/web_map_adapter.h>

#include <memory>
#include <string>

namespace tarkel_main_map {

// Messages of the window to itself.
inline constexpr UINT WM_MAP_SETREALSCALE = 0x464;
inline constexpr UINT WM_MAP_REDRAW = 0x465;
inline constexpr UINT WM_MAP_UPDATECHECKED = 0x467;

// The window buttons' control identifiers.
inline constexpr int kMaximizeButton = 1000;
inline constexpr int kMinimizeButton = 1001;
inline constexpr int kCloseButton = 1002;
inline constexpr int kHelpButton = 1003;

// The sub map's identifier in the window broadcasts: showing or hiding it
// draws or removes its frame on this map.
inline constexpr char16_t kSubMapId[] = u"TarkelSubMap";

// The window's class and title, and where it first appears.
inline constexpr char16_t kWindowClass[] = u"ZendraNet";
inline constexpr char16_t kWindowTitle[] = u"Velmora ZendraNet";
inline constexpr RECT kFirstRect{168, 8, 840, 488};

// The program that opens the online manual, given its address as the one
// argument.
inline constexpr char kBrowserProgram[] = "xdg-open";

// The user name of the map data requests once logged in; the password is the
// login's temporary key.
inline constexpr char16_t kNetworkUserName[] = u"ZendraNet";

// Resource ids of the window's icon and of the centre mark's left and right
// halves.
inline constexpr WORD kWindowIcon = 207;
inline constexpr WORD kCentreMarkLeft = 213;
inline constexpr WORD kCentreMarkRight = 214;
inline constexpr int kCentreMarkSize = 32;

// The overlay graphics control's class.
inline constexpr CLSID kNetGlyphCtrlClass{0xA6D38E8A, 0xA42E, 0x4AE4, {0x9D, 0xFD, 0x30, 0xE0, 0x12, 0x1C, 0xEE, 0xFE}};

// The map's first scale, before the frame sets one.
inline constexpr LONG kFirstRealScale = 12500;
// Seconds a map server request may take, and megabytes the cache leaves free
// on its disk.
inline constexpr LONG kRequestTimeOut = 100;
inline constexpr LONG kStockDiskSize = 50;

class MainMapWindow
    : public com::Object<frame_listener::ApplicationListenerImpl, frame_listener::WindowListenerImpl,
                         com::ObjectWithSiteImpl, map_window::MapWindow, automation::DualImpl<IWindowHandle>,
                         com::ConnectionPointContainerImpl, IMapPlotCtrlEvents, ICacheAccessCtrlEvents>,
      private web_adapter::SpotHost,
      private main_map_input::InputHost,
      private cache_space::CacheSpaceHost,
      private location::ILocationInfoOwner {
 public:
  // The window's icons come from the library's resources, or from
  // `resources` (tests).
  MainMapWindow();
  explicit MainMapWindow(HINSTANCE resources);
  ~MainMapWindow() override;

  // IDispatch is the map window interface (the component's default one), so
  // that pages read and set its properties by name.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IApplicationListener
  HRESULT ChangedPosition(LONG lLongitude, LONG lLatitude) override;
  HRESULT ChangedRealScale(LONG lRealScale) override;
  HRESULT ChangedDisp() override;
  HRESULT OnCompletedRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT OnAddSpot(IDispatch* lpDispSpots) override;
  HRESULT OnRemoveSpot(IDispatch* lpDispSpots) override;
  HRESULT OnMoveMap(LONG lAngle, LONG lDistance, LONG lActionType) override;

  // IWindowListener
  HRESULT OnCreate(BSTR bstrID, UINT hWndParent) override;
  HRESULT OnDestroy(BSTR bstrID) override;
  HRESULT OnShow(BSTR bstrID) override;
  HRESULT OnHide(BSTR bstrID) override;
  HRESULT OnMaximize() override;
  HRESULT OnMinimize() override;
  HRESULT OnRestore() override;

  // ITarkelMapWindow: the land name at the centre, waited for a while when
  // the worker does not know it yet; empty when none came.
  HRESULT GetLandName(BSTR* pbstrLandName) override;
  // The positions of the body's lower-left and upper-right corners at the
  // current scale; each is 0 where the plot control cannot convert. S_OK.
  HRESULT GetMapRange(LONG* plLongitudeStart, LONG* plLatitudeStart, LONG* plLongitudeEnd,
                      LONG* plLatitudeEnd) override;
  // A new print map on this window's loader, set up for paper; the failure
  // of its creation or set-up is returned and nothing is handed out.
  HRESULT get_Print(IUnknown** lpUnk) override;

  // IWindowHandle
  HRESULT GetWindowHandle(LONG* phWnd) override;

  // IMapPlotCtrlEvents
  HRESULT OnStartPaint(LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
  HRESULT OnEndPaint() override { return S_OK; }
  HRESULT OnPainting(LONG hdc, LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) override;
  HRESULT OnStartScreen() override;
  HRESULT OnEndScreen() override;

  // ICacheAccessCtrlEvents
  HRESULT OnBeforeOverflow() override { return cache_space_.OnBeforeOverflow(); }
  HRESULT OnError(LONG lStatus) override { return cache_space_.OnError(lStatus); }
  HRESULT OnLastChance() override { return cache_space_.OnLastChance(); }
  HRESULT OnProgress(VARIANT_BOOL* bContinue) override { return cache_space_.OnProgress(bContinue); }

  HWND window() const { return window_; }
  // The overlay graphics control drawing on this map; null before the
  // window's engine is built.
  INetGlyphCtrl* Overlay() override { return glyph_.Get(); }
  // Draws the labels and the map into the window now, not at the next paint.
  void Redraw() override;

 protected:
  const map_window::WindowParameters& parameters() const override { return map_window::kMainMapWindow; }
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The message map; false for what the window leaves to the skin window and
  // the default procedure.
  bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  void OnSize(int width, int height);
  void OnPaint();
  void OnButton(int id);
  void OnWindowDestroy();

  void CreateMainWindow(HWND parent);
  // Builds the engine chain; the first failure to create one of its objects
  // ends it and is returned.
  HRESULT CreateEngine();
  void ConfigureEngine();
  void AttachCache();
  void OnLoaderLost();
  void CreateButtonWindows();
  // Reads the display settings and applies them to the vector map object.
  void ApplyDisplaySettings();
  // Runs `visit` (control pointer, skin object identifier) on each window
  // button and label.
  template <class Visit>
  void ForEachChildControl(Visit visit);
  void CreateChildControls();
  void DestroyChildControls();
  void ShowNewSkin();
  void Draw(HDC dc);
  void SetMaximizeCheck(bool checked);
  bool Maximized() const;
  // Whether the window and its map exist, which every listener call and
  // every drawing needs: the listeners stay advised after the window is gone.
  bool HasMap() const { return window_ && engine_.plot; }
  // The frame's login component, when there is one.
  com::ComPtr<IZELRivurudev> Login() const;

  // What the cache's warnings and the update check ask of the window.
  HWND MapWindow() override { return window_; }
  IApplicationCommand* Command() override { return command(); }
  IUnknown* Component() override { return GetUnknown(); }
  ICacheAccessCtrl* Cache() override { return engine_.cache.Get(); }
  void SetWholeUpdateDate(DATE date) override;
  void SetNetworkConnect(VARIANT_BOOL connect) override;
  INetAccessCtrl* NetAccess() override { return engine_.net.Get(); }
  bool LoggedIn() override;
  void ReloadMap() override;
  void FireBeforeOverflow() override;

  // What the input handlers ask of the window: pixels of the map body and
  // positions convert through the plot control at its current scale.
  HWND Window() override { return window_; }
  LONG RealScale() override;
  POINT PixelAt(map_window::MapPosition position) override;
  IApplicationCommand* Commands() override { return command(); }
  DWORD ScaleMask() override;
  map_window::MapPosition PositionAt(POINT client) override;
  map_window::MapPosition Centre() override;
  // A click on the map reaches the overlay control, whose objects answer it.
  void Clicked(map_window::MouseButton button, POINT client) override;

  // New land names or scale masks have arrived: the scale is fitted to the
  // centre's maps and the labels are drawn again.
  void OnLocationInfoChanged() override;
  // `wanted` (0: the current scale) fitted to the scales with maps at the
  // centre.
  LONG FittedScale(LONG wanted);

  com::ComPtr<INetGlyphCtrl> glyph_;
  // The overlay control draws through the adapter, which relays the plot
  // control's painting.
  com::ComPtr<web_adapter::WebMapAdapter> adapter_;
  web_adapter::SpotList spots_{*this};
  main_map_input::MainMapInput input_{*this};
  // Land names and scale masks of the centre, asked for on a thread of its
  // own.
  com::ComPtr<location::LocationInfoWorker> worker_;
  com::ComPtr<IConnectionPoint> plot_events_point_;
  DWORD plot_events_cookie_ = 0;
  com::ComPtr<IConnectionPoint> cache_events_point_;
  DWORD cache_events_cookie_ = 0;
  cache_space::CacheSpace cache_space_{this};
  cache_space::MapDataUpdate update_check_{this};

  // The window buttons and labels; the skin's advise holds each as well.
  com::ComPtr<skin_window::SkinButton> minimize_button_, close_button_, help_button_;
  com::ComPtr<skin_window::SkinToggleButton> maximize_button_;
  com::ComPtr<skin_window::SkinTextLabel> land_name_label_, position_label_, scale_label_;

  // The user profile's display settings as last read.
  map_window::DisplaySettings display_;
  // The window's icon in both sizes, and the two halves of the centre mark.
  HINSTANCE resources_;
  map_window::IconResource small_icon_, big_icon_;
  map_window::IconResource centre_mark_left_, centre_mark_right_;
  std::u16string palettes_folder_;
};

}  // namespace tarkel_main_map
