// What the skinned controls share: a control window taken over by
// subclassing (its old procedure answers what the control leaves), a sink of
// the skin's events with its own reference count (the skin's advise holds
// it, and the last release deletes the control), its skin pictures, its
// rectangle and its region from the skin.
//
// The control's object identifier is "Owner.Part"; the owner's layout
// changes move, size and shape it. Reflected notifications the control does
// not handle go to the old procedure as the notifications they were.
#pragma once

#include <interfaces/skin.h>

#include <automation/dispatch.h>
#include <com/ptr.h>
#include <gdi/types.h>
#include <ole/picture.h>
#include <user/message.h>

#include <atomic>
#include <string>

namespace skin_window {

class SkinControl : public automation::DualImpl<ITarkelSkinEvents> {
 public:
  SkinControl(const SkinControl&) = delete;
  SkinControl& operator=(const SkinControl&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // Loads the pictures, reads the rectangle and builds the region.
  HRESULT OnImageChanged() override;
  // The owner's layout changed: moves, sizes and shapes the window.
  HRESULT OnLayoutChanged(BSTR owner_id) override;

  HRESULT SetObjectID(BSTR id);
  // Advises on the skin manager `skin` (leaving the previous one first);
  // null only leaves, which may release the last reference.
  HRESULT SetSkin(IUnknown* skin);
  // Invalidates the whole window, without erasing.
  HRESULT Redraw();
  // The rectangle from the skin once loaded; before that `rect` is left alone.
  HRESULT GetRect(RECT* rect);

  // Takes over `window` until it is destroyed. False when the control holds
  // a window already or `window` is none.
  bool Subclass(HWND window);
  HWND window() const { return window_; }

 protected:
  SkinControl();
  virtual ~SkinControl();

  // The class's part of OnImageChanged: its pictures, and where its mask is.
  virtual void LoadPictures() = 0;
  virtual const char16_t* MaskPath() const = 0;
  // The class's messages; true when consumed, with the answer in `result`.
  virtual bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;
  // Called once the control has taken over its window.
  virtual void OnSubclassed() {}

  // Whether `owner_id` names the owner of this control's object identifier.
  bool IsOwnedBy(BSTR owner_id) const;
  // Reads the control's rectangle from the skin again.
  const RECT& ReadRect();
  // The region of the mask at the skin path `path`, built at `width` x
  // `height`; the rectangle (0, 0, width, height) when the mask does not
  // load, an empty region when nothing of it is inside.
  HRGN MaskRegion(const char16_t* path, int width, int height) const;
  // The whole number at the skin path `path` (its leading digits, with an
  // optional sign); 0 when missing or not a number.
  int ReadNumber(const char16_t* path) const;

  LRESULT CallDefault(UINT message, WPARAM wparam, LPARAM lparam);
  // Passes a button release on (the button gives up the capture there) and
  // then holds the capture while `hovering`, so that the control sees the
  // mouse leave, or else leaves it released.
  LRESULT PassReleaseOn(bool hovering, UINT message, WPARAM wparam, LPARAM lparam);
  // The picture at the skin path `path` of this control; null when none.
  com::ComPtr<IPicture> LoadPicture(const char16_t* path);
  // Copies `picture` to (0, 0) of a DC of the window with the rectangle's
  // size; the window's shape (the region) clips it.
  void PaintPicture(HDC dc, IPicture* picture) const;
  void RepaintRegion() const;
  // Whether the client point in a mouse message's lParam lies in the region.
  bool InRegion(LPARAM lparam) const;
  // Posts WM_COMMAND (the control's id, notification 0) to the parent.
  void PostCommand() const;

  bool loaded() const { return loaded_; }

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Unsubclass();

  std::atomic<ULONG> refs_{0};
  HWND window_ = 0;
  WNDPROC previous_ = nullptr;
  com::ComPtr<ITarkelSkin> skin_;
  DWORD cookie_ = 0;
  std::u16string object_id_;
  RECT rect_{};
  HRGN region_ = 0;
  bool loaded_ = false;
};

}  // namespace skin_window
