/*
 * Takes over an existing window for a skin item and keeps its pictures, rectangle and region in
 * step with the skin. A shared map leads from each window to its control; the common window
 * procedure looks the control up there, offers it the message and passes on what it does not
 * consume to the old procedure. Loading a skin reads the rectangle and builds the region from the
 * mask, and a later layout moves and shapes the window with them. A layout before a successful
 * load does nothing.
 */
#include <skin_window/skin_advise.h>
#include <skin_window/skin_control.h>
#include <skin_window/skin_picture.h>

#include <automation/bstr.h>
#include <base/mutex.h>
#include <com/object.h>
#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <user/controls.h>
#include <user/user.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

namespace skin_window {
namespace {

using automation::Bstr;
using automation::BstrView;

// The controls by the windows they took over.
base::Mutex controls_lock;
// Made at the first call, so it exists however early a control is created. Callers hold
// controls_lock.
std::map<HWND, SkinControl*>& Controls() {
  static std::map<HWND, SkinControl*> controls;
  return controls;
}

// The reflected notifications a control leaves to its old procedure.
bool IsReflected(UINT message) {
  // For a message below OCM__BASE this wraps round to a large number; the first test of the return
  // keeps such a message out.
  const UINT original = message - OCM__BASE;
  return message >= OCM__BASE &&
         ((original >= WM_DRAWITEM && original <= WM_CHARTOITEM) || original == WM_COMPAREITEM ||
          original == WM_NOTIFY || original == WM_COMMAND || original == WM_HSCROLL || original == WM_VSCROLL ||
          (original >= WM_CTLCOLORMSGBOX && original <= WM_CTLCOLORSTATIC) || original == WM_PARENTNOTIFY);
}

}  // namespace

SkinControl::SkinControl() { ++com::g_module_locks; }

SkinControl::~SkinControl() {
  // The window must stop leading here before the object is gone, or its next message would reach a
  // destroyed control.
  Unsubclass();
  if (region_) DeleteObject(region_);
  --com::g_module_locks;
}

HRESULT SkinControl::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IUnknown::iid && riid != IDispatch::iid && riid != ITarkelSkinEvents::iid) return E_NOINTERFACE;
  *ppv = static_cast<ITarkelSkinEvents*>(this);
  AddRef();
  return S_OK;
}

ULONG SkinControl::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT SkinControl::OnImageChanged() {
  loaded_ = false;
  if (!skin_) return S_OK;
  LoadPictures();
  // The rectangle has to be read before the region is built, since the mask is scaled to its size.
  ReadRect();
  if (region_) DeleteObject(region_);
  region_ = MaskRegion(MaskPath(), rect_.right - rect_.left, rect_.bottom - rect_.top);
  loaded_ = true;
  return S_OK;
}

HRGN SkinControl::MaskRegion(const char16_t* path, int width, int height) const {
  VARIANT mask;
  VariantInit(&mask);
  skin_->GetInfo(Bstr(object_id_).Get(), Bstr(path).Get(), &mask);
  HRGN region = 0;
  // A mask that cannot be loaded makes the whole rectangle count as inside, so the control stays
  // usable without one.
  if (LoadMaskRegion(skin_.Get(), mask, width, height, &region) != 0) {
    region = CreateRectRgn(0, 0, width, height);
  } else if (!region) {
    region = CreateRectRgn(0, 0, 0, 0);  // an all-white mask: nothing is inside
  }
  VariantClear(&mask);
  return region;
}

int SkinControl::ReadNumber(const char16_t* path) const {
  const std::optional<std::u16string> text = ReadSkinText(skin_.Get(), object_id_, path);
  // Reads the leading digits only: "12px" gives 12, and text without a number gives 0, as a
  // missing value does. ReadSkinNumber is the one to use where missing has to be told from 0.
  const long value = text ? std::strtol(kernel::Utf16ToUtf8Lossy(*text).c_str(), nullptr, 10) : 0;
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool SkinControl::IsOwnedBy(BSTR owner_id) const { return skin_window::IsOwnedBy(object_id_, owner_id); }

const RECT& SkinControl::ReadRect() {
  if (skin_) skin_->GetRect(Bstr(object_id_).Get(), &rect_);
  return rect_;
}

HRESULT SkinControl::OnLayoutChanged(BSTR owner_id) {
  if (!window_ || !loaded_ || !skin_ || !IsOwnedBy(owner_id)) return S_OK;
  ReadRect();
  SetWindowPos(window_, 0, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // SetWindowRgn takes over the region it is given, while region_ is still needed for hit tests
  // and repaints, so the window gets a copy. Only when the call fails does the copy remain ours to
  // delete.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(copy, region_, 0, RGN_COPY);
  if (!SetWindowRgn(window_, copy, FALSE)) DeleteObject(copy);
  return S_OK;
}

HRESULT SkinControl::SetObjectID(BSTR id) {
  object_id_ = BstrView(id);
  return S_OK;
}

HRESULT SkinControl::SetSkin(IUnknown* skin) {
  // Leaving the old skin may drop the last reference: the control stays
  // alive until this call is done.
  com::ComPtr<SkinControl> keep_alive(skin_ ? this : nullptr);
  return ChangeSkin(skin, static_cast<ITarkelSkinEvents*>(this), &skin_, &cookie_);
}

HRESULT SkinControl::Redraw() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  return S_OK;
}

HRESULT SkinControl::GetRect(RECT* rect) {
  if (!rect) return E_POINTER;
  // Before a skin is loaded this succeeds without writing to `rect`, so the caller has to
  // initialise it.
  if (loaded_) *rect = rect_;
  return S_OK;
}

bool SkinControl::Subclass(HWND window) {
  if (window_ || !IsWindow(window)) return false;
  {
    // The entry is made before the procedure is exchanged; a message arriving without one would go
    // to DefWindowProc and miss both the control and the old procedure.
    base::MutexLock lock(controls_lock);
    Controls()[window] = this;
  }
  window_ = window;
  previous_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
  // Comes last, so that the hook can already use window_ and CallDefault.
  OnSubclassed();
  return true;
}

void SkinControl::Unsubclass() {
  if (!window_) return;
  if (IsWindow(window_)) SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  base::MutexLock lock(controls_lock);
  Controls().erase(window_);
  window_ = 0;
}

LRESULT SkinControl::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  SkinControl* control = nullptr;
  {
    // The lock covers the lookup only, because handling a message can send others that come back
    // through here.
    base::MutexLock lock(controls_lock);
    auto found = Controls().find(window);
    if (found != Controls().end()) control = found->second;
  }
  if (!control) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The window's last message: the old procedure gets it back.
    const WNDPROC previous = control->previous_;
    // This sets window_ to 0, so CallDefault cannot serve for the last message; the saved
    // procedure is called directly.
    control->Unsubclass();
    return CallWindowProcW(previous, window, message, wparam, lparam);
  }
  LRESULT result = 0;
  if (control->OnMessage(message, wparam, lparam, &result)) return result;
  // The old procedure knows the notification by its original number: OCM__BASE + WM_HSCROLL
  // reaches it as WM_HSCROLL.
  if (IsReflected(message)) return control->CallDefault(message - OCM__BASE, wparam, lparam);
  return control->CallDefault(message, wparam, lparam);
}

LRESULT SkinControl::CallDefault(UINT message, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcW(previous_, window_, message, wparam, lparam);
}

LRESULT SkinControl::PassReleaseOn(bool hovering, UINT message, WPARAM wparam, LPARAM lparam) {
  // The button's own handling of a release gives up the capture, so the hover's capture can only
  // be restored after this call.
  const LRESULT result = CallDefault(message, wparam, lparam);
  if (hovering && GetCapture() != window_) SetCapture(window_);
  if (!hovering && GetCapture() == window_) ReleaseCapture();
  return result;
}

com::ComPtr<IPicture> SkinControl::LoadPicture(const char16_t* path) {
  return skin_ ? LoadItemPicture(skin_.Get(), object_id_, path) : nullptr;
}

void SkinControl::PaintPicture(HDC dc, IPicture* picture) const {
  // The window's own DCs are clipped by its shape, which is a copy of the
  // control's region, so the picture covers the region only.
  DrawPicture(dc, picture, {0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top});
}

void SkinControl::RepaintRegion() const {
  // While region_ is 0, InvalidateRgn takes that as the whole client area.
  if (window_) InvalidateRgn(window_, region_, FALSE);
}

bool SkinControl::InRegion(LPARAM lparam) const {
  // The coordinates are signed: with the capture held, a pointer just left of the window arrives
  // as 0xFFFF, which must read as -1 and not 65535.
  const int x = static_cast<int16_t>(lparam & 0xFFFF);
  const int y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  return region_ && PtInRegion(region_, x, y);
}

void SkinControl::PostCommand() const {
  // Posted and not sent, so the parent acts after the current mouse message is finished. The zero
  // high word is BN_CLICKED, which makes it look like an ordinary button's click.
  PostMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window_)), 0),
               static_cast<LPARAM>(window_));
}

}  // namespace skin_window
