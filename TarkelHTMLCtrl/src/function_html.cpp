/*
 * Hosts a browser view in a child window and links the page in it with the application. Creating
 * the control window builds the view and opens a blank page; setting the parent then gives pages
 * the command object and the view its folder of installed pages. Broadcasts go the other way: each
 * is packed into variants and invoked by name on the listener the page has set, and a new document
 * clears that listener. The page external object is shared by both directions. The window holds a
 * reference to the pane from its first message to its last.
 */
#include "function_html.h"

#include <TarkelSearch/TarkelSearch.h>
#include <interfaces/login.h>
#include <interfaces/map_window.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <automation/variant.h>
#include <kernel/codepage.h>
#include <user/dialog.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/window.h>

#include <dlfcn.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarkel_html {
namespace {

constexpr char16_t kWindowClass[] = u"ZnTarkelFunctionHTML";
// The blank page's resource number in its address.
constexpr char kBlankPageResource[] = "/209";

// What pages may not read: the login's temporary key, the stored password
// and the password the map windows' requests carry.
const std::vector<browser::DeniedRead>& DeniedReads() {
  // An entry covers one name on one interface, which is why "Password" appears twice. CreateView
  // hands the list to the view.
  static const std::vector<browser::DeniedRead> denied = {
      {IZELRivurudev::iid, u"TempKey"},
      {IRivurudev::iid, u"bsTmpKey"},
      {IZORKeyProfile::iid, u"Password"},
      {ITarkelMapWindow::iid, u"Password"},
  };
  return denied;
}

// This library's file, as a full path (a program's own is named as it was
// started).
std::string ModulePath() {
  Dl_info info{};
  // dladdr finds the file that contains the given address, so passing this very function names the
  // library it is linked into.
  if (!dladdr(reinterpret_cast<const void*>(&ModulePath), &info) || !info.dli_fname) return std::string();
  // The error code overload doesn't throw; on failure the name is used as the loader gave it.
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(info.dli_fname, error);
  // Normalizing turns /opt/app/./pane.so into /opt/app/pane.so.
  return error ? std::string(info.dli_fname) : full.lexically_normal().string();
}

// The folder of the installed pages: "Plugins" in the product's folder.
std::filesystem::path PluginsFolder(IDispatch* command) {
  // A step that fails gives an empty path. So does an empty base folder, which would otherwise
  // yield the relative path "Plugins", taken from the current directory.
  com::ComPtr<IApplicationCommand> frame = com::QueryTo<IApplicationCommand>(command);
  com::ComPtr<IUnknown> folder_object;
  if (!frame || FAILED(frame->get_ProductFolder(folder_object.ReleaseAndGetAddressOf()))) return {};
  com::ComPtr<IZORProductFolder> folder = com::QueryTo<IZORProductFolder>(folder_object.Get());
  automation::Bstr base;
  if (!folder || FAILED(folder->get_BaseFolder(base.ReleaseAndGetAddressOf())) || base.View().empty()) return {};
  return std::filesystem::path(kernel::Utf16ToUtf8Lossy(base.View())) / "Plugins";
}

VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Turns each nonzero value into VARIANT_TRUE, so a broadcast's 1 reaches the page as -1.
VARIANT Bool(VARIANT_BOOL value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Borrowed: the caller's text and object stay the caller's.
VARIANT Text(BSTR value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = value;
  return v;
}

// No reference is taken, so the result must not be passed to VariantClear and is good only while
// the caller's object lives.
VARIANT ObjectArg(IDispatch* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = value;
  return v;
}

// Called for each new control window; a repeated registration changes nothing, and the name is
// valid either way.
const char16_t* RegisteredClass(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails only when it exists already
  return kWindowClass;
}

}  // namespace

// Kept in memory and served by the resource callback in CreateView, so showing it needs no file.
const char kBlankPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title></head>"
    "<body style=\"margin:0;overflow:hidden\"></body></html>\n";

std::u16string BlankPageUrl() { return kernel::Utf8ToUtf16Lossy("res://" + ModulePath() + kBlankPageResource); }

// Made at once and kept, so a parent can be set and broadcasts can arrive before there is a view.
TarkelFunctionHTML::TarkelFunctionHTML() : external_(com::Make<PageExternal>()) {}

TarkelFunctionHTML::~TarkelFunctionHTML() {
  // WM_NCDESTROY sets window_ to 0 before it gives up the window's reference, so a pane released
  // that way finds nothing to destroy here.
  if (IsWindow(window_)) DestroyWindow(window_);
}

// A null parent, or one without IDispatch, leaves the command null and so disconnects the page.
// The folder reaches only a view that exists already, so the control window has to be created
// before the parent is set.
HRESULT TarkelFunctionHTML::put_ParentUnknown(IUnknown* newVal) {
  com::ComPtr<IDispatch> command;
  if (newVal) newVal->QueryInterface(IID_IDispatch, command.ReleaseAndGetVoidAddress());
  external_->SetCommand(command.Get());
  if (view_) view_->SetTrustedFolder(PluginsFolder(command.Get()));
  return S_OK;
}

void TarkelFunctionHTML::Forward(const char16_t* name, std::initializer_list<VARIANT> args) {
  // Holds its own reference, so the object survives the call even if the page's handler replaces
  // the listener.
  const com::ComPtr<IDispatch> listener = external_->listener();
  if (!listener) return;
  // GetIDsOfNames takes a writable string, so the literal is copied.
  std::u16string copy = name;
  LPOLESTR names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  // A page implements only the handlers it wants; a name it lacks is dropped silently.
  if (FAILED(listener->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) || id == DISPID_UNKNOWN) return;
  // DISPPARAMS hold the arguments last first.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  // For OnAddHistory(1, 2, 25000, title) the array becomes title, 25000, 2, 1.
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // The result and any exception are not collected, so an error in a page's handler doesn't reach
  // the broadcaster.
  listener->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// The pattern of the handlers below: arguments are listed in their declared order, since Forward
// does the reversing, and S_OK is returned whether or not a page listens.
HRESULT TarkelFunctionHTML::ChangedPosition(LONG lLongitude, LONG lLatitude) {
  Forward(u"ChangedPosition", {Long(lLongitude), Long(lLatitude)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::ChangedRealScale(LONG lRealScale) {
  Forward(u"ChangedRealScale", {Long(lRealScale)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::ChangedDisp() {
  Forward(u"ChangedDisp", {});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnRequestRivurudev(VARIANT_BOOL bLogin) {
  Forward(u"OnRequestRivurudev", {Bool(bLogin)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnCompletedRivurudev(VARIANT_BOOL bLogin) {
  Forward(u"OnCompletedRivurudev", {Bool(bLogin)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnShowFunctionWindow(BSTR bstrID, VARIANT_BOOL bOpen) {
  // Must come before the navigation: the new document clears the listener, and the old page would
  // never learn that it is being opened over or closed.
  Forward(u"OnShowFunctionWindow", {Text(bstrID), Bool(bOpen)});
  if (!view_) return E_UNEXPECTED;
  // Only VARIANT_TRUE itself opens the address; any other value, 1 included, leads to the blank
  // page.
  return view_->Navigate(bOpen == VARIANT_TRUE ? std::u16string(automation::BstrView(bstrID)) : BlankPageUrl());
}
HRESULT TarkelFunctionHTML::OnShowPrintDialog(VARIANT_BOOL bOpen) {
  Forward(u"OnShowPrintDialog", {Bool(bOpen)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnShowSpot(IDispatch* lpDispSpots, VARIANT_BOOL bShowHide) {
  Forward(u"OnShowSpot", {ObjectArg(lpDispSpots), Bool(bShowHide)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnAddSpot(IDispatch* lpDispSpots) {
  Forward(u"OnAddSpot", {ObjectArg(lpDispSpots)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnRemoveSpot(IDispatch* lpDispSpots) {
  Forward(u"OnRemoveSpot", {ObjectArg(lpDispSpots)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnActionSpot(IDispatch* lpDispSpots, LONG eActionType) {
  Forward(u"OnActionSpot", {ObjectArg(lpDispSpots), Long(eActionType)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnAddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  Forward(u"OnAddHistory", {Long(lLongitude), Long(lLatitude), Long(lRealScale), Text(bstrTitle)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnBackHistory() {
  Forward(u"OnBackHistory", {});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnForwardHistory() {
  Forward(u"OnForwardHistory", {});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnUpdateHistory() {
  Forward(u"OnUpdateHistory", {});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnAddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  Forward(u"OnAddFavorite", {Long(lLongitude), Long(lLatitude), Long(lRealScale), Text(bstrTitle)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnRenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) {
  Forward(u"OnRenameFavorite", {Text(bstrSrcTitle), Text(bstrDestTitle)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnRemoveFavorite(BSTR bstrTitle) {
  Forward(u"OnRemoveFavorite", {Text(bstrTitle)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnUpdateFavorite() {
  Forward(u"OnUpdateFavorite", {});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnNavigate(BSTR bstrCommand) {
  Forward(u"OnNavigate", {Text(bstrCommand)});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnMoveMap(LONG, LONG, LONG) {
  Forward(u"OnMoveMap", {});
  return S_OK;
}
HRESULT TarkelFunctionHTML::OnProcessRunning(LONG) {
  Forward(u"OnProcessRunning", {});
  return S_OK;
}

// Without a window the caller gets both 0 in the output and E_FAIL.
HRESULT TarkelFunctionHTML::GetWindow(LONG* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = static_cast<LONG>(window_);
  return window_ ? S_OK : E_FAIL;
}

// S_FALSE means the key was not taken, so the caller goes on with its normal handling. Backspace,
// Tab and the arrows are given back like this and never offered to the view. The rule covers
// WM_KEYDOWN alone: Alt+Left arrives as WM_SYSKEYDOWN and does go to the view.
HRESULT TarkelFunctionHTML::TranslateAccelerator(MSG* lpmsg) {
  if (!lpmsg) return E_POINTER;
  if (lpmsg->message == WM_KEYDOWN) {
    switch (lpmsg->wParam) {
      case VK_BACK:
      case VK_TAB:
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: return S_FALSE;
      default: break;
    }
  }
  return view_ ? view_->TranslateAccelerator(lpmsg) : S_FALSE;
}

HRESULT TarkelFunctionHTML::CreateControlWindow(LONG hWndParent, LONG nID, RECT* prcPos, LONG* phWnd) {
  if (!phWnd || !prcPos) return E_POINTER;
  *phWnd = 0;
  // One pane has one window; the output is already 0 here, so a refused caller holds no stale
  // handle.
  if (window_) return E_UNEXPECTED;
  const HWND window =
      CreateWindowExW(0, RegisteredClass(WindowProc), u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, prcPos->left,
                      prcPos->top, prcPos->right - prcPos->left, prcPos->bottom - prcPos->top,
                      static_cast<HWND>(hWndParent), static_cast<HMENU>(nID), 0, this);
  // WM_CREATE runs inside the call above, so a view that can't be made also ends here, with the
  // half-made window already gone.
  if (!window) return E_FAIL;
  *phWnd = static_cast<LONG>(window);
  return S_OK;
}

// Runs inside WM_CREATE, when window_ is already set. It fails if there is no view or if the blank
// page can't be opened, and the window is then not created.
bool TarkelFunctionHTML::CreateView() {
  browser::BrowserOptions options;
  options.external = external_;
  // The blank page's path is worked out once and stored in the callback; for other paths it
  // reports that it has nothing.
  options.resource = [blank =
                          ModulePath() + kBlankPageResource](const std::string& path) -> std::optional<std::string> {
    if (path != blank) return std::nullopt;
    return std::string(kBlankPage);
  };
  options.denied_reads = DeniedReads();
  // The search object pages make fires its connection events at them.
  options.event_interfaces = {&_ISearchObjEvents::dispatch_info()};
  // Stops broadcasts from being invoked on the script of a page that has been left. The callback
  // holds its own reference to the external object instead of reaching it through the pane.
  options.new_document = [external = external_] { external->ClearListener(); };
  // Applies the same key rules to keys the view itself receives. The copy is needed because
  // TranslateAccelerator takes a writable message, and only S_OK counts as taken.
  options.key_filter = [this](const MSG& message) {
    MSG copy = message;
    return TranslateAccelerator(&copy) == S_OK;
  };
  RECT client{};
  GetClientRect(window_, &client);
  view_ = CurrentPaneViewFactory()(window_, client, std::move(options));
  return view_ && SUCCEEDED(view_->Navigate(BlankPageUrl()));
}

LRESULT TarkelFunctionHTML::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The pointer CreateControlWindow passed as the last argument. window_ is set here, and not
    // from the call's result, because WM_CREATE needs it before that call returns.
    auto* pane = static_cast<TarkelFunctionHTML*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    pane->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    // The window keeps the pane alive: the pane goes with it.
    pane->AddRef();
  }
  auto* pane = reinterpret_cast<TarkelFunctionHTML*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Before WM_NCCREATE and after WM_NCDESTROY no pane is attached, so the default processing
  // answers.
  if (!pane) return DefWindowProcW(window, message, wparam, lparam);
  // The window's last message. Release may delete the pane, so both links are cut first and only
  // the local handle is used afterwards.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    pane->window_ = 0;
    pane->Release();
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return pane->Handle(message, wparam, lparam);
}

LRESULT TarkelFunctionHTML::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Answering -1 makes CreateWindowExW destroy the window and return null.
    case WM_CREATE: return CreateView() ? 0 : -1;
    case WM_SIZE:
      // The new width is in the low word and the height in the high word: 0x012C0190 means 400 by
      // 300. A size message may come while there is no view.
      if (view_) MoveWindow(view_->window(), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_WINDOWPOSCHANGED:
      // Shown or moved with its parent: the view follows.
      if (view_) view_->Place();
      // The default processing is what sends WM_SIZE after this message; without it the view would
      // no longer be resized.
      return DefWindowProcW(window_, message, wparam, lparam);
    // The view goes while its parent window still exists; the pane itself lives on until
    // WM_NCDESTROY.
    case WM_DESTROY: view_.reset(); return 0;
    // The receiver must read the number back as an IUnknown pointer, hence the cast to exactly
    // that type first.
    case WM_GETHOSTEDOBJECT: return reinterpret_cast<LRESULT>(static_cast<IUnknown*>(GetUnknown()));
    default: return DefWindowProcW(window_, message, wparam, lparam);
  }
}

}  // namespace tarkel_html
