// The main map's engine chain: created and wired when the window is created,
// taken down when it is destroyed.
#include <interfaces/product_info.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <map_window/server_settings.h>
#include <user/controls.h>
#include <user/window.h>

#include "main_map_window.h"

namespace tarkel_main_map {
namespace {

template <class I>
com::ComPtr<I> FrameGetter(IApplicationCommand* frame, HRESULT (IApplicationCommand::*getter)(IUnknown**)) {
  if (!frame) return {};
  com::ComPtr<IUnknown> object;
  (frame->*getter)(object.ReleaseAndGetAddressOf());
  return com::QueryTo<I>(object.Get());
}

// The first number of the program's version, which names the settings key.
int MajorVersion(IApplicationCommand* frame) {
  automation::Bstr version;
  if (auto info = FrameGetter<IZORProductInfo>(frame, &IApplicationCommand::get_ProductInfo))
    info->get_Version(version.ReleaseAndGetAddressOf());
  return map_window::ProductMajorVersion(version.View());
}

automation::Bstr DataFolder(IApplicationCommand* frame) {
  automation::Bstr folder;
  if (auto folders = FrameGetter<IZORUserFolder>(frame, &IApplicationCommand::get_UserFolder))
    folders->get_DataFolder(folder.ReleaseAndGetAddressOf());
  return folder;
}

}  // namespace

HRESULT MainMapWindow::CreateEngine() {
  HRESULT hr = map_window::CreateEngineObjects(&engine_);
  if (FAILED(hr)) return hr;
  hr = com::CreateInstance(kNetGlyphCtrlClass, &glyph_, CLSCTX_ALL);
  if (FAILED(hr)) return hr;
  map_window::ConnectEngineSites(engine_);
  engine_.plot->put_RealScale(kFirstRealScale);
  // The window draws its own centre mark over the map.
  engine_.plot->put_CenterMark(VARIANT_FALSE);

  adapter_ = com::Make<web_adapter::WebMapAdapter>();
  adapter_->SetSite(engine_.plot.Get());
  VARIANT_BOOL attached = VARIANT_FALSE;
  glyph_->Init(static_cast<IDispatch*>(adapter_.Get()), &attached);

  // The overlays paint first (the web map adapter advised before), then this
  // window's own.
  if (auto container = com::QueryTo<IConnectionPointContainer>(engine_.plot.Get())) {
    if (SUCCEEDED(
            container->FindConnectionPoint(IMapPlotCtrlEvents::iid, plot_events_point_.ReleaseAndGetAddressOf())) &&
        FAILED(plot_events_point_->Advise(static_cast<IMapPlotCtrlEvents*>(this), &plot_events_cookie_)))
      plot_events_point_.Reset();
  }
  ConfigureEngine();
  return S_OK;
}

// What follows the creation: settings whose failures are not looked at.
void MainMapWindow::ConfigureEngine() {
  const map_window::ServerSettings servers =
      map_window::ReadServerSettings(MajorVersion(command()), map_window::PortSetting::kRead);
  engine_.vector->put_MapURL(automation::Bstr(servers.map_url).Get());
  engine_.vector->put_ScaleURL(automation::Bstr(servers.scale_url).Get());
  engine_.vector->put_DivisionURL(automation::Bstr(servers.division_url).Get());
  engine_.vector->put_MapStyle(1);

  // Offline until a login completes.
  VARIANT_BOOL logged_in = VARIANT_FALSE;
  if (com::ComPtr<IZELRivurudev> login = Login()) login->get_bLoginStatus(&logged_in);
  map_window::PutLoaderSetting<&ILoaderProxy::put_NetworkConnect>(&engine_, logged_in);

  const automation::Bstr data_folder = DataFolder(command());
  map_window::AttachLoaderParts(&engine_, map_window::NetSettingsSource::kRequestObject);
  // The cache keeps the largest size it has stored.
  map_window::PutLoaderSetting<&ICacheAccessCtrl::put_CacheFolder>(&engine_, data_folder.Get());
  map_window::PutLoaderSetting<&ICacheAccessCtrl::put_StockDiskSize>(&engine_, kStockDiskSize);
  AttachCache();
  map_window::PutLoaderSetting<&INetAccessCtrl::put_RequestTimeOut>(&engine_, kRequestTimeOut);
  map_window::PutLoaderSetting<&INetAccessCtrl::put_ServerPort>(&engine_, servers.port);
  map_window::WatchLoader(&engine_, window_, [this] { OnLoaderLost(); });

  worker_ = com::Make<location::LocationInfoWorker>();
  worker_->SetOwner(this);
  worker_->Init(engine_.vector.Get());

  CreateButtonWindows();

  centre_mark_left_ = map_window::IconResource(resources_, kCentreMarkLeft, kCentreMarkSize);
  centre_mark_right_ = map_window::IconResource(resources_, kCentreMarkRight, kCentreMarkSize);
  palettes_folder_ = map_window::ReadPalettesFolder(command());
  ApplyDisplaySettings();
}

// The deletion thread takes the cache from the interface table, and the
// cache's warnings come to this window.
void MainMapWindow::AttachCache() {
  if (!engine_.cache) return;
  cache_space_.RegisterCache(engine_.cache.Get());
  if (auto container = com::QueryTo<IConnectionPointContainer>(engine_.cache.Get())) {
    if (SUCCEEDED(container->FindConnectionPoint(ICacheAccessCtrlEvents::iid,
                                                 cache_events_point_.ReleaseAndGetAddressOf())) &&
        FAILED(cache_events_point_->Advise(static_cast<ICacheAccessCtrlEvents*>(this), &cache_events_cookie_)))
      cache_events_point_.Reset();
  }
}

// The loader program has gone: a new loader gets this window's settings and
// the new cache's warnings come here. The old cache's advise went with its
// process.
void MainMapWindow::OnLoaderLost() {
  if (FAILED(map_window::RenewLoader(&engine_, map_window::NetSettingsSource::kRequestObject))) return;
  cache_events_point_.Reset();
  cache_events_cookie_ = 0;
  AttachCache();
}

void MainMapWindow::ApplyDisplaySettings() {
  if (!engine_.vector) return;
  display_ = map_window::ReadDisplaySettings(command());
  map_window::ApplyDisplaySettings(engine_.vector.Get(), palettes_folder_, display_);
}

// The button windows; their objects take them over and the skin lays them
// out.
void MainMapWindow::CreateButtonWindows() {
  // A window made again after the one before was destroyed needs objects
  // again.
  if (!maximize_button_) CreateChildControls();
  skin_window::RegisterSkinButtonClass(0);
  skin_window::RegisterSkinToggleButtonClass(0);
  struct Button {
    skin_window::SkinControl* control;
    const char16_t* window_class;
    int id;
  };
  const Button buttons[] = {
      {minimize_button_.Get(), skin_window::kSkinButtonClass, kMinimizeButton},
      {close_button_.Get(), skin_window::kSkinButtonClass, kCloseButton},
      {help_button_.Get(), skin_window::kSkinButtonClass, kHelpButton},
      {maximize_button_.Get(), skin_window::kSkinToggleButtonClass, kMaximizeButton},
  };
  for (const Button& button : buttons) {
    const HWND window = CreateWindowExW(0, button.window_class, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 16, 16,
                                        window_, static_cast<HMENU>(button.id), 0, nullptr);
    if (button.control) button.control->Subclass(window);
  }
}

}  // namespace tarkel_main_map
