/*
 * Runs a print job from the frame's request to the closing broadcast. OnShowPrintDialog only marks
 * the object busy and posts a message; WindowProcedure receives it and calls RunJob, which loads
 * the settings, shows the page-setup dialog and hands an accepted choice to PrintPage. PrintPage
 * gathers everything the page needs, then draws it between StartPage and EndPage. Both modal
 * dialog and abort procedure serve messages, so other calls can arrive mid-job: busy_ turns away
 * new requests, while stopping_ and progress_ carry the end of the application into the running
 * job.
 */
#include "print_object.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <gdi/dc.h>
#include <interfaces/map_engine.h>
#include <interfaces/map_window.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>
#include <kernel/local_memory.h>
#include <print/page_setup.h>
#include <print/printing.h>
#include <user/queue.h>
#include <user/window.h>

#include <ctime>
#include <optional>

#include "page_setup_hook.h"
#include "print_page.h"
#include "print_progress.h"
#include "print_resources.h"
#include "specifiers.h"

namespace tarkel_print {
namespace {

constexpr UINT kRunJob = WM_APP + 1;

// Asks the frame for one of its parts through the given getter, then for the wanted interface on
// it. Callers must expect null, since a part may be absent.
template <typename Interface, typename Getter>
com::ComPtr<Interface> Part(IApplicationCommand* frame, Getter getter) {
  com::ComPtr<IUnknown> part;
  if (FAILED((frame->*getter)(part.GetAddressOf())) || !part) return nullptr;
  return com::QueryTo<Interface>(part.Get());
}

// With no controller window this answers 0, and the dialogs then have no owner.
HWND ControllerWindow(IApplicationCommand* frame) {
  const auto handle = Part<IWindowHandle>(frame, &IApplicationCommand::get_TarkelControler);
  LONG window = 0;
  if (!handle || FAILED(handle->GetWindowHandle(&window))) return 0;
  return static_cast<HWND>(window);
}

// The printer's blocks of one job, freed at its end.
struct PrinterBlocks {
  PAGESETUPDLGW setup{};
  PrinterBlocks() { setup.lStructSize = sizeof setup; }
  // The handles are freed through the struct rather than from copies because the dialog may
  // replace them when the user picks another printer. If no call filled them they are still null,
  // which GlobalFree accepts.
  ~PrinterBlocks() {
    GlobalFree(setup.hDevMode);
    GlobalFree(setup.hDevNames);
  }
};

// A pixel coordinate the map hands back: VT_I2 or VT_I4, else 0.
LONG LongOf(const VARIANT& value) {
  if (value.vt == VT_I4) return value.lVal;
  if (value.vt == VT_I2) return value.iVal;
  return 0;
}

// The main map's view: its corners, scale and size on screen; nothing when
// the map gives no range or an empty one.
std::optional<MapArea> ViewOf(ITarkelMapWindow* map) {
  if (map == nullptr) return std::nullopt;
  MapArea area;
  if (map->GetMapRange(&area.west, &area.south, &area.east, &area.north) != S_OK) return std::nullopt;
  map->get_RealScale(&area.real_scale);
  map->get_Longitude(&area.centre_longitude);
  map->get_Latitude(&area.centre_latitude);
  // Projects one map corner to screen pixels. The values are read before VariantClear resets them,
  // and both variants are cleared on failure too.
  const auto pixel = [&](LONG longitude, LONG latitude) -> std::optional<POINT> {
    VARIANT x, y;
    VariantInit(&x);
    VariantInit(&y);
    const HRESULT hr = map->GetViewPoint(longitude, latitude, area.real_scale, &x, &y);
    const POINT point{LongOf(x), LongOf(y)};
    VariantClear(&x);
    VariantClear(&y);
    if (hr != S_OK) return std::nullopt;
    return point;
  };
  const auto lower_left = pixel(area.west, area.south);
  const auto upper_right = pixel(area.east, area.north);
  if (!lower_left || !upper_right) return std::nullopt;
  // Screen y grows downwards, so the height is lower minus upper: corners at (0, 600) and (800, 0)
  // give a view of 800 x 600.
  area.view = RECT{0, 0, upper_right->x - lower_left->x, lower_left->y - upper_right->y};
  if (area.view.right <= 0 || area.view.bottom <= 0) return std::nullopt;
  return area;
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

HRESULT TarkelPrintObject::FinalConstruct() {
  // The window is never shown; it exists to receive kRunJob. `this` travels as the creation
  // parameter, which WindowProcedure stores on WM_NCCREATE.
  window_ = CreateWindowExW(0, user::PrivateWindowClass("TarkelPrint", &WindowProcedure), u"", WS_POPUP, 0, 0, 0, 0, 0,
                            0, 0, this);
  return window_ != 0 ? S_OK : E_FAIL;
}

TarkelPrintObject::~TarkelPrintObject() {
  if (window_ != 0) DestroyWindow(window_);
}

LRESULT TarkelPrintObject::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Stored here so that later messages find the object. The message still goes on to
    // DefWindowProcW, whose answer lets the creation continue.
    SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(static_cast<CREATESTRUCTW*>(reinterpret_cast<void*>(lparam))->lpCreateParams));
  } else if (message == kRunJob) {
    auto* self = reinterpret_cast<TarkelPrintObject*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The job keeps the object alive even if the frame lets it go meanwhile.
    const com::ComPtr<TarkelPrintObject> keep(self);
    self->RunJob();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HRESULT TarkelPrintObject::OnShowPrintDialog(VARIANT_BOOL bOpen) {
  // The job's own closing broadcast comes in with VARIANT_FALSE and must not start another job.
  if (bOpen != VARIANT_TRUE || busy_) return S_OK;
  // Set before posting, so a second request is refused even while the first is still waiting in
  // the queue.
  busy_ = true;
  PostMessageW(window_, kRunJob, 0, 0);
  return S_OK;
}

HRESULT TarkelPrintObject::OnSiteChanged(IUnknown* previous, IUnknown* current) {
  // The application is ending: a job in its dialog prints nothing, a job
  // printing stops at its next hand-over.
  if (current == nullptr && busy_) {
    // RunJob looks at this flag once the page-setup dialog has closed. progress_ is set only while
    // PrintPage runs, so the two together cover both phases of the job.
    stopping_ = true;
    if (progress_ != nullptr) progress_->Cancel();
  }
  return ApplicationSiteImpl::OnSiteChanged(previous, current);
}

void TarkelPrintObject::PrintPage(IApplicationCommand* frame, HWND owner, const PAGESETUPDLGW& printer,
                                  const Margins& margins) {
  const print::DeviceNames names = print::ReadDevNames(printer.hDevNames);
  // The DEVMODE stays locked until CreateDCW has read it, since the printer's chosen paper and
  // orientation come from there.
  const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(printer.hDevMode));
  const HDC dc = CreateDCW(names.driver.c_str(), names.device.c_str(), names.output.c_str(), mode);
  GlobalUnlock(printer.hDevMode);
  if (dc == 0) return;

  PrintProgressDialog progress(owner, names.device);
  // Points at a local object, so it must be cleared again before this method returns;
  // OnSiteChanged uses it to cancel.
  progress_ = &progress;
  // The abort procedure has to be installed before StartDocW.
  progress.Attach(dc);

  const auto map = Part<ITarkelMapWindow>(frame, &IApplicationCommand::get_TarkelMainMap);
  PageContent page;
  page.layout = LayOutPage(ReadPrinterCaps(dc), margins);
  page.area = ViewOf(map.Get());
  // Without a view map_rect stays empty, and DrawPage then leaves out the map, its frame and the
  // scale bar.
  if (page.area) page.map_rect = FitMapRect(page.layout.printable, page.area->view.right, page.area->view.bottom);
  // Owns the reference that page.map merely borrows, so it must outlive the DrawPage call.
  com::ComPtr<IVectorAreaDraw> draw;
  if (map) {
    com::ComPtr<IUnknown> access;
    if (SUCCEEDED(map->get_Print(access.GetAddressOf())) && access) draw = com::QueryTo<IVectorAreaDraw>(access.Get());
  }
  page.map = draw.Get();
  if (const auto user = Part<IZORUserProfile>(frame, &IApplicationCommand::get_UserProfile)) {
    VARIANT_BOOL gauge = VARIANT_FALSE;
    page.scale_bar = SUCCEEDED(user->get_LGage(&gauge)) && gauge != VARIANT_FALSE;
  }
  if (const auto product = Part<IZORProductInfo>(frame, &IApplicationCommand::get_ProductInfo)) {
    automation::Bstr notice;
    if (SUCCEEDED(product->get_Copyright(notice.ReleaseAndGetAddressOf()))) page.notice = notice.View();
  }
  // Every value once for the job; the land name only when a text asks for it.
  const SpecifierValues values =
      ComputeSpecifierValues(map.Get(), AnyHolds(settings_.texts, kTextCount, u"%l"), LocalNow());
  for (int i = 0; i < kTextCount; ++i) page.texts[i] = ExpandSpecifiers(settings_.texts[i], values);

  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = u"ZendraNet";
  if (StartDocW(dc, &document) > 0) {
    StartPage(dc);
    DrawPage(dc, page);
    // A cancelled or failed page does not reach EndDoc; deleting the DC then ends the job.
    if (EndPage(dc) > 0) EndDoc(dc);
  }
  progress_ = nullptr;
  DeleteDC(dc);
}

void TarkelPrintObject::RunJob() {
  const com::ComPtr<IApplicationCommand> frame = Frame();
  if (!frame) {
    // Nothing can be broadcast without a frame, but the flags must still be reset or every later
    // request would be refused.
    busy_ = false;
    stopping_ = false;
    return;
  }
  const HWND owner = ControllerWindow(frame.Get());
  const auto profile = Part<IZORPrnProfile>(frame.Get(), &IApplicationCommand::get_PrnProfile);
  settings_.Load(profile.Get());

  PrinterBlocks printer;
  // The first call shows no dialog: it fetches the default printer's blocks, which must be null on
  // entry. The second call starts from those blocks.
  printer.setup.Flags = PSD_RETURNDEFAULT;
  bool chosen = PageSetupDlgW(&printer.setup);
  if (chosen) {
    const Margins margins = settings_.JobMargins();
    printer.setup.hwndOwner = owner;
    // Replaces the flags outright, which also drops PSD_RETURNDEFAULT so that the dialog appears
    // this time.
    printer.setup.Flags =
        PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGESETUPTEMPLATE | PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    // RECT runs left, top, right, bottom, whereas Margins runs left, right, top, bottom; the order
    // is swapped here and swapped back after the dialog. A value of 2500 is 25 mm.
    printer.setup.rtMargin = RECT{margins.left, margins.top, margins.right, margins.bottom};
    // PrintModule also registers the dialog templates, so this call must come before the dialog is
    // opened.
    printer.setup.hInstance = PrintModule();
    printer.setup.lpfnPageSetupHook = PageSetupHook;
    printer.setup.lpPageSetupTemplateName = MAKEINTRESOURCE(kPageSetupTemplate);
    SetHookSettings(&settings_);
    chosen = PageSetupDlgW(&printer.setup);
    SetHookSettings(nullptr);
  }
  // Cancelling the dialog saves nothing. stopping_ is tested as well because the site can be
  // cleared while the dialog is up, even if the user then presses OK.
  if (chosen && !stopping_) {
    const RECT& m = printer.setup.rtMargin;
    const Margins job_margins{m.left, m.right, m.top, m.bottom};
    settings_.TakeMargins(job_margins);
    settings_.Save(profile.Get());
    PrintPage(frame.Get(), owner, printer.setup, job_margins);
  }
  // Reached after printing, cancelling or a failed dialog alike, so listeners get their closing
  // call. busy_ is still set here, so a listener that answers with a new request is refused.
  frame->ShowPrintDialog(VARIANT_FALSE);
  busy_ = false;
  stopping_ = false;
}

}  // namespace tarkel_print
