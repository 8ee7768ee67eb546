/*
 * Runs the panel's dialog between the user and the frame. Setting the site subscribes to the
 * frame's broadcasts, takes its command interface and builds the skin controls; OnCreate then
 * makes the dialog, and WM_INITDIALOG binds those controls to their windows, so the site has to
 * come first. User input goes from Procedure through Handle to requests on command_. The answers
 * come back as broadcasts, which move the slider, the zoom buttons and the online switch. The
 * dialog handle, the login flag and the busy count are shared between both directions.
 */
#include "controler_window.h"

#include "controler_dialog.h"
#include "controler_rules.h"

#include <interfaces/login.h>
#include <interfaces/map_window.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include <algorithm>

namespace tarkel_controler {
namespace {

using automation::Bstr;
using automation::BstrView;

constexpr UINT kDisplayChange = 0x007E;  // WM_DISPLAYCHANGE
// The lParam of the WM_SHOWWINDOW the panel posts itself to lay out once more
// after its owner reopened it.
constexpr LPARAM kShowAgain = 9;

constexpr char16_t kFunctionWindow[] = u"TarkelFunction";
constexpr char16_t kSubMapWindow[] = u"TarkelSubMap";

// The page each pane button opens, under the Plugins folder.
constexpr std::pair<int, const char*> kPages[] = {{kSearch, "ZUMSearch/zumsearch_top.html"},
                                                  {kFavorites, "Favorites/favorites_top.html"},
                                                  {kDisplay, "Display/display_top.html"},
                                                  {kEnvironment, "Environment/environment_top.html"}};

// VARIANT_TRUE is -1, so a bool passed straight through would arrive as 1 and fail a comparison
// with it.
VARIANT_BOOL VariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

TarkelControlerWindow::TarkelControlerWindow() = default;

TarkelControlerWindow::~TarkelControlerWindow() {
  // Normally the frame destroys the dialog first. Otherwise it goes here:
  // its messages must no longer reach this object.
  for (auto& [id, button] : direction_buttons_) button->Detach();
  if (HWND dialog = dialog_) {
    // With the pointer cleared, Procedure answers FALSE to the messages DestroyWindow sends.
    // Otherwise it would take a reference to an object already in its destructor.
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    dialog_ = 0;
    skin_window_.SetWindow(0);
    DestroyWindow(dialog);
  }
  LeaveSkin();
  Unadvise();
}

// Drops the old subscriptions and commands before taking the new site. Clearing the site leaves
// the controls in place until the next CreateControls or the destructor. If Advise fails, command_
// stays null and no controls are built, so the handlers that need the frame do nothing.
HRESULT TarkelControlerWindow::OnSiteChanged(IUnknown*, IUnknown* current) {
  Unadvise();
  command_.Reset();
  if (!current) return S_OK;
  const HRESULT hr = Advise(current);
  if (FAILED(hr)) return hr;
  command_ = com::QueryTo<IApplicationCommand>(current);
  com::ComPtr<IUnknown> skin;
  if (command_) command_->get_SkinManager(skin.ReleaseAndGetAddressOf());
  CreateControls(skin.Get());
  return S_OK;
}

HRESULT TarkelControlerWindow::Advise(IUnknown* site) {
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(site);
  if (!container) return E_FAIL;
  HRESULT hr = container->FindConnectionPoint(IApplicationListener::iid, application_point_.ReleaseAndGetAddressOf());
  // The object implements both listener interfaces; the cast hands each connection point the one
  // it calls.
  if (SUCCEEDED(hr)) hr = application_point_->Advise(static_cast<IApplicationListener*>(this), &application_cookie_);
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(IWindowListener::iid, window_point_.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = window_point_->Advise(static_cast<IWindowListener*>(this), &window_cookie_);
  return hr;
}

void TarkelControlerWindow::Unadvise() {
  // A zero cookie marks a point that was found but not subscribed, so there is nothing to withdraw
  // from it.
  if (application_point_ && application_cookie_) application_point_->Unadvise(application_cookie_);
  if (window_point_ && window_cookie_) window_point_->Unadvise(window_cookie_);
  application_point_.Reset();
  window_point_.Reset();
  application_cookie_ = window_cookie_ = 0;
}

// Builds the skin objects from the control table; no window is needed yet, since InitDialog binds
// them later. LeaveSkin runs first so that a second site replaces the controls instead of adding
// duplicates.
void TarkelControlerWindow::CreateControls(IUnknown* skin) {
  LeaveSkin();
  skin_ = com::QueryTo<ITarkelSkin>(skin);
  skin_window_.SetObjectID(Bstr(kSkinId).Get());
  skin_window_.SetAutoSize(TRUE);
  skin_window_.SetSkin(skin);
  for (const ControlSpec& spec : Controls()) {
    com::ComPtr<skin_window::SkinControl> control;
    switch (spec.kind) {
      case ControlKind::kDirection: {
        com::ComPtr<DirectionButton> button = com::Make<DirectionButton>();
        direction_buttons_.emplace_back(spec.id, button);
        control = button;
        break;
      }
      case ControlKind::kPush: control = com::Make<skin_window::SkinButton>(); break;
      case ControlKind::kCheck: control = com::Make<skin_window::SkinCheckButton>(); break;
      case ControlKind::kSlider:
        slider_ = com::Make<skin_window::SkinSlider>();
        control = slider_;
        break;
      case ControlKind::kPicture:
        scale_picture_ = com::Make<skin_window::SkinPictureList>();
        control = scale_picture_;
        break;
      case ControlKind::kSwitch:
      case ControlKind::kStatus: continue;  // the online switch's own
    }
    control->SetSkin(skin);
    control->SetObjectID(Bstr(spec.part).Get());
    // Direction buttons stay in their own list because InitDialog binds them with Attach and a
    // move callback, while the others are bound with Subclass.
    if (spec.kind != ControlKind::kDirection) controls_.emplace_back(spec.id, control);
  }
  online_switch_.SetSkin(skin);
}

void TarkelControlerWindow::LeaveSkin() {
  for (auto& [id, button] : direction_buttons_) {
    button->Detach();
    button->SetSkin(nullptr);
  }
  for (auto& [id, control] : controls_) control->SetSkin(nullptr);
  direction_buttons_.clear();
  controls_.clear();
  // These two point at objects also held in controls_; they are reset together with the list so
  // that no handler keeps using a control that has left the skin.
  slider_.Reset();
  scale_picture_.Reset();
  online_switch_.SetSkin(nullptr);
  skin_window_.SetSkin(nullptr);
  skin_.Reset();
}

HRESULT TarkelControlerWindow::GetWindowHandle(LONG* phWnd) {
  if (!phWnd) return E_POINTER;
  *phWnd = static_cast<LONG>(dialog_);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnCreate(BSTR bstrID, UINT hWndParent) {
  // The broadcast names the window it is meant for, and other names are answered with S_OK. The
  // test of dialog_ keeps a repeated call from making a second dialog.
  if (BstrView(bstrID) != kWindowId || dialog_) return S_OK;
  // The procedure learns its object at WM_INITDIALOG.
  CreateDialogIndirectParamW(0, ControlerTemplate(), static_cast<HWND>(hWndParent), &Procedure,
                             reinterpret_cast<LPARAM>(this));
  // WM_INITDIALOG is sent inside the create call, so Procedure has already stored the handle here;
  // it is still 0 if the dialog could not be made.
  if (dialog_) SetWindowPos(dialog_, 0, kFirstPosition.x, kFirstPosition.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnDestroy(BSTR bstrID) {
  if (BstrView(bstrID) == kWindowId && dialog_) DestroyWindow(dialog_);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnShow(BSTR bstrID) {
  if (BstrView(bstrID) == kWindowId && dialog_) ShowWindow(dialog_, SW_SHOW);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnHide(BSTR bstrID) {
  const std::u16string_view id = BstrView(bstrID);
  if (id == kWindowId) {
    if (dialog_) ShowWindow(dialog_, SW_HIDE);
  } else if (id == kFunctionWindow) {
    // All four page buttons share the one function window, so its hiding clears them all.
    // BM_SETCHECK sends no click, so this does not run OnCommand again.
    for (const auto& [button, page] : kPages) CheckButton(button, false);
  } else if (id == kSubMapWindow) {
    CheckButton(kSubMap, false);
  }
  return S_OK;
}

HRESULT TarkelControlerWindow::OnMinimize() {
  if (dialog_) ShowWindow(dialog_, SW_MINIMIZE);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnRestore() {
  // The application's restore brings a minimized panel back as well.
  if (dialog_ && IsIconic(dialog_)) ShowWindow(dialog_, SW_RESTORE);
  return S_OK;
}

HRESULT TarkelControlerWindow::ChangedRealScale(LONG lRealScale) {
  const std::optional<int> step = StepOfScale(lRealScale);
  // A scale outside the table is passing (the main map fits it at once):
  // the panel keeps showing the last one.
  if (!dialog_ || !step) return S_OK;
  // At 1:25,000 the step is 8 and both zoom buttons are enabled. At 1:781 it is 13: the slider is
  // held at 12, the picture stays as it was and zoom in is disabled.
  SetSliderStep(*step);
  ShowScalePicture(lRealScale);
  EnableWindow(GetDlgItem(dialog_, kZoomIn), *step < kSliderMax);
  EnableWindow(GetDlgItem(dialog_, kZoomOut), *step > 0);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnCompletedRivurudev(VARIANT_BOOL bLogin) {
  // While hidden the panel reads the status when it is shown again.
  if (!dialog_ || !IsWindowVisible(dialog_)) return S_OK;
  // Logging out ends the animation even while work is counted. busy_count_ is left alone, so the
  // end notices still to come stay in balance.
  if (!bLogin) online_switch_.StopAnimation();
  CheckLogin(bLogin != VARIANT_FALSE);
  return S_OK;
}

HRESULT TarkelControlerWindow::OnShowPrintDialog(VARIANT_BOOL bOpen) {
  // Only closing touches the button; the printing mode is passed on for both opening and closing.
  if (!bOpen) CheckButton(kPrint, false);
  if (command_) command_->put_PrintingMode(VariantBool(bOpen != VARIANT_FALSE));
  return S_OK;
}

// Counts overlapping work: for on, on, off, off the animation starts at the first and stops at the
// last. Work begun while offline is counted too but starts nothing, and an extra off at 0 is
// ignored.
HRESULT TarkelControlerWindow::OnProcessRunning(LONG lOnOff) {
  if (lOnOff) {
    if (busy_count_ == 0 && logged_in_) online_switch_.StartAnimation();
    ++busy_count_;
  } else {
    if (busy_count_ > 0) --busy_count_;
    if (busy_count_ == 0) online_switch_.StopAnimation();
  }
  return S_OK;
}

INT_PTR TarkelControlerWindow::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // OnCreate passed the object as the creation parameter. It is stored here, before the lookup
    // below, so that this message already reaches Handle.
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    reinterpret_cast<TarkelControlerWindow*>(lparam)->dialog_ = dialog;
  }
  auto* self = reinterpret_cast<TarkelControlerWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no object yet and take the default handling.
  if (!self || self->dialog_ != dialog) return FALSE;
  // A command may end the application, which releases this object; it stays
  // alive until the message is handled.
  const com::ComPtr<IUnknown> keep_alive(self->GetUnknown());
  LRESULT result = 0;
  if (!self->Handle(message, wparam, lparam, &result)) return FALSE;
  // The dialog manager takes the answer to WM_INITDIALOG from the return value itself; for other
  // messages the answer goes through DWLP_MSGRESULT, and TRUE only says that it was handled.
  if (message == WM_INITDIALOG) return result;
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

bool TarkelControlerWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_INITDIALOG:
      InitDialog();
      *result = TRUE;
      return true;
    // Breaking instead of returning lets the skin window see the message as well.
    case WM_SHOWWINDOW: OnShowWindow(lparam); break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(dialog_, &paint);
      skin_window_.Paint(dc);
      EndPaint(dialog_, &paint);
      return true;
    }
    // Keeps the default dialog background from being drawn under the skin; WM_PAINT draws the
    // panel.
    case WM_ERASEBKGND: return true;
    case WM_ENABLE:
      for (const auto& [id, button] : direction_buttons_) EnableWindow(button->window(), wparam != 0);
      return true;
    case WM_NCHITTEST:
      // The whole panel drags the window; the controls answer for themselves.
      *result = HTCAPTION;
      return true;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wparam itself, so they are masked off before
      // comparing. The default restore is suppressed and the frame is asked instead; OnRestore is
      // where this panel's own window is brought back.
      if ((wparam & 0xFFF0) == SC_RESTORE) {
        if (com::ComPtr<IWindowCommand> window_command = WindowCommand()) window_command->Restore();
        return true;
      }
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        // Posted, so quitting starts only after the system command has finished.
        PostMessageW(dialog_, WM_CLOSE, 0, 0);
        return true;
      }
      break;
    case WM_CLOSE: QuitApplication(); return true;
    case WM_COMMAND:
      // A zero high word is a button click (BN_CLICKED). Other notifications, and ids OnCommand
      // does not know, go on to the skin and the reflection below.
      if (HIWORD(wparam) == 0 && OnCommand(LOWORD(wparam))) return true;
      break;
    case WM_HSCROLL:
      // The message also continues to the reflection below after the scale has been requested.
      if (slider_ && static_cast<HWND>(lparam) == slider_->window()) OnSlider(LOWORD(wparam), HIWORD(wparam));
      break;
    case kDisplayChange:
      if (slider_) slider_->ReapplyThumbRegion();
      break;
    // The tooltip was created without an owner window, so it would outlive the dialog if it were
    // not destroyed here.
    case WM_DESTROY: tooltip_.Destroy(); return true;
    default: break;
  }
  // Everything else: the skin's handling, then the notifications reflected
  // to the controls they came from (the owner-drawn buttons and the slider
  // draw only through them).
  return skin_window_.HandleMessage(message, wparam, lparam, result) ||
         user::ReflectNotification(dialog_, message, wparam, lparam, result);
}

void TarkelControlerWindow::InitDialog() {
  SetWindowTextW(dialog_, kTitle);
  skin_window_.SetWindow(dialog_);
  for (const auto& [id, button] : direction_buttons_) {
    // The callback tests command_ on every call because the site can be cleared while the dialog
    // still exists. It captures this, which is why the destructor detaches the buttons.
    button->Attach(dialog_, id, [this](LONG angle, LONG distance, LONG action) {
      if (command_) command_->MoveMap(angle, distance, action);
    });
  }
  for (const auto& [id, control] : controls_) control->Subclass(GetDlgItem(dialog_, id));
  // The minimum stays at the trackbar's default of 0, so a slider position is the step itself, 0
  // to 12.
  SendDlgItemMessageW(dialog_, kSlider, TBM_SETRANGEMAX, FALSE, kSliderMax);
  tooltip_.Create(dialog_);
  online_switch_.Attach(dialog_);
}

// Brings the panel up to date from the frame. The login status is read afresh because
// OnCompletedRivurudev ignores changes while the panel is hidden.
void TarkelControlerWindow::OnShowWindow(LPARAM status) {
  if (skin_) {
    RECT client{};
    GetClientRect(dialog_, &client);
    skin_->Resize(Bstr(kSkinId).Get(), &client);
  }
  const bool online = LoginStatus();
  // Offline, nothing loads online: an animation left from before stops.
  if (!online) online_switch_.StopAnimation();
  CheckLogin(online);
  if (const std::optional<LONG> scale = MainMapScale()) {
    // Only the slider is set here; the scale picture and the zoom buttons follow the next
    // ChangedRealScale.
    if (const std::optional<int> step = StepOfScale(*scale)) SetSliderStep(*step);
  }
  // The posted message carries kShowAgain rather than SW_PARENTOPENING, so the second pass does
  // not post another.
  if (status == SW_PARENTOPENING) PostMessageW(dialog_, WM_SHOWWINDOW, TRUE, kShowAgain);
}

bool TarkelControlerWindow::OnCommand(int id) {
  switch (id) {
    case kQuit: QuitApplication(); return true;
    case kHome: GoHome(); return true;
    case kZoomOut: ZoomBy(false); return true;
    case kZoomIn: ZoomBy(true); return true;
    case kOnline:
    case kOffline: SwitchOnline(id); return true;
    case kSubMap:
      if (com::ComPtr<IWindowCommand> window_command = WindowCommand()) {
        const Bstr sub_map(kSubMapWindow);
        // The button's state at the click decides: checked shows the sub map, unchecked hides it.
        IsChecked(kSubMap) ? window_command->Show(sub_map.Get()) : window_command->Hide(sub_map.Get());
      }
      return true;
    case kPrint:
      // Unchecking asks for nothing; when the print dialog closes, OnShowPrintDialog clears the
      // button.
      if (command_ && IsChecked(kPrint)) command_->ShowPrintDialog(VARIANT_TRUE);
      return true;
    case kSearch:
    case kFavorites:
    case kDisplay:
    case kEnvironment: OpenPage(id); return true;
    default: return false;
  }
}

void TarkelControlerWindow::OnSlider(WORD code, WORD position) {
  if (code == TB_THUMBTRACK) {
    // Dragging the thumb only previews the scale; the release sets it.
    ShowScalePicture(ScaleOfStep(std::min<int>(position, kSliderMax)));
    return;
  }
  // Without a main map the current scale is passed as 0, which is not in the table, so page steps
  // ask for nothing. A released thumb still works, since its target depends only on the position.
  const std::optional<LONG> target = SliderTarget(code, position, MainMapScale().value_or(0));
  if (target && command_) command_->SetRealScale(*target);
}

void TarkelControlerWindow::GoHome() {
  if (!command_) return;
  // Starts at zero so that any value that cannot be read falls below 1 and HomeOrDefaults replaces
  // it. If only the scale is missing, the stored position is used with 1:25,000.
  HomePosition stored{0, 0, 0};
  com::ComPtr<IUnknown> unknown;
  if (SUCCEEDED(command_->get_HomeProfile(unknown.ReleaseAndGetAddressOf()))) {
    if (com::ComPtr<IZORHomeProfile> profile = com::QueryTo<IZORHomeProfile>(unknown.Get())) {
      profile->get_Longitude(&stored.longitude);
      profile->get_Latitude(&stored.latitude);
      profile->get_RealScale(&stored.real_scale);
    }
  }
  const HomePosition home = HomeOrDefaults(stored);
  // The command object may go during the calls; hold it.
  const com::ComPtr<IApplicationCommand> command = command_;
  command->SetPosition(home.longitude, home.latitude);
  command->SetRealScale(home.real_scale);
  // The history gets the values actually used, after the defaults are filled in.
  command->AddHistory(home.longitude, home.latitude, home.real_scale, Bstr(u"").Get());
}

void TarkelControlerWindow::ZoomBy(bool in) {
  // The scale comes from the map and not from the slider, because slider position 12 stands for
  // both 1:1,562 and 1:781.
  const std::optional<LONG> scale = MainMapScale();
  if (!scale || !command_) return;
  if (const std::optional<LONG> target = ZoomTarget(*scale, in ? Zoom::kIn : Zoom::kOut))
    command_->SetRealScale(*target);
}

// If the status is already the wanted one, the switch is only set to show it. Otherwise the change
// is requested, and the switch follows when OnCompletedRivurudev reports the outcome.
void TarkelControlerWindow::SwitchOnline(int id) {
  const bool online = LoginStatus();
  const bool wants_online = id == kOnline;
  if (online == wants_online) {
    CheckLogin(online);
  } else if (command_) {
    command_->RequestRivurudev(VariantBool(wants_online));
  }
}

void TarkelControlerWindow::OpenPage(int id) {
  // The pages share one window, so their buttons work as a group in which at most one stays
  // checked; unlike radio buttons, the checked one can be released again.
  for (const auto& [button, page] : kPages)
    if (button != id) CheckButton(button, false);
  const com::ComPtr<IApplicationCommand> command = command_;
  const com::ComPtr<IWindowCommand> window_command = WindowCommand();
  if (!command || !window_command) return;
  const Bstr function_window(kFunctionWindow);
  // The clicked button was released: hide the function window and tell the frame that no page is
  // shown.
  if (!IsChecked(id)) {
    window_command->Hide(function_window.Get());
    command->ShowFunctionWindow(nullptr, VARIANT_FALSE);
    return;
  }
  // Stays empty if any step of the lookup fails; PageUrl then returns an empty address and the
  // button is cleared below.
  std::string base_folder;
  com::ComPtr<IUnknown> unknown;
  if (SUCCEEDED(command->get_ProductFolder(unknown.ReleaseAndGetAddressOf()))) {
    if (com::ComPtr<IZORProductFolder> folder = com::QueryTo<IZORProductFolder>(unknown.Get())) {
      Bstr base;
      if (SUCCEEDED(folder->get_BaseFolder(base.ReleaseAndGetAddressOf()))) base_folder = base.ToUtf8();
    }
  }
  const char* page = "";
  for (const auto& [button, name] : kPages)
    if (button == id) page = name;
  const std::string url = PageUrl(base_folder, page);
  if (url.empty()) {
    // Without the installation folder there is no page to open.
    CheckButton(id, false);
    return;
  }
  // The page is requested before the window is shown.
  command->ShowFunctionWindow(Bstr::FromUtf8(url).Get(), VARIANT_TRUE);
  window_command->Show(function_window.Get());
}

void TarkelControlerWindow::QuitApplication() {
  // The frame's Quit destroys this panel and releases this object: nothing
  // of it is touched afterwards, and the procedure holds it meanwhile.
  if (const com::ComPtr<IApplicationCommand> command = command_) command->Quit();
}

void TarkelControlerWindow::CheckButton(int id, bool checked) {
  if (dialog_) SendDlgItemMessageW(dialog_, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TarkelControlerWindow::IsChecked(int id) const {
  return dialog_ && SendDlgItemMessageW(dialog_, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TarkelControlerWindow::ShowScalePicture(LONG real_scale) {
  // 1:25,000 has table index 5 and so picture 4. Scales without a picture leave the current one in
  // place.
  const std::optional<int> picture = ScalePicture(real_scale);
  if (picture && scale_picture_) scale_picture_->SelectPicture(*picture);
}

void TarkelControlerWindow::SetSliderStep(int step) {
  // Step 13 is shown at 12. TBM_SETPOS sends no WM_HSCROLL, so following a broadcast does not
  // request the scale again through OnSlider.
  if (dialog_) SendDlgItemMessageW(dialog_, kSlider, TBM_SETPOS, TRUE, std::clamp(step, 0, kSliderMax));
}

// Asks the frame each time instead of using logged_in_, which may be out of date after the panel
// was hidden. A failure at any step counts as offline.
bool TarkelControlerWindow::LoginStatus() const {
  com::ComPtr<IUnknown> unknown;
  if (!command_ || FAILED(command_->get_Rivurudev(unknown.ReleaseAndGetAddressOf()))) return false;
  com::ComPtr<IZELRivurudev> login = com::QueryTo<IZELRivurudev>(unknown.Get());
  VARIANT_BOOL status = VARIANT_FALSE;
  return login && SUCCEEDED(login->get_bLoginStatus(&status)) && status != VARIANT_FALSE;
}

std::optional<LONG> TarkelControlerWindow::MainMapScale() const {
  com::ComPtr<IUnknown> unknown;
  if (!command_ || FAILED(command_->get_TarkelMainMap(unknown.ReleaseAndGetAddressOf()))) return std::nullopt;
  com::ComPtr<ITarkelMapWindow> map = com::QueryTo<ITarkelMapWindow>(unknown.Get());
  LONG scale = 0;
  // A failed read gives nullopt rather than 0, so callers can tell a missing map from a scale.
  if (!map || FAILED(map->get_RealScale(&scale))) return std::nullopt;
  return scale;
}

// The one place that sets logged_in_, which OnProcessRunning reads before starting the animation.
// Changing the switch without going through here would leave the two out of step.
void TarkelControlerWindow::CheckLogin(bool online) {
  online_switch_.Check(online ? SkinOnlineSwitch::kOn : SkinOnlineSwitch::kOff, true);
  logged_in_ = online;
}

}  // namespace tarkel_controler
