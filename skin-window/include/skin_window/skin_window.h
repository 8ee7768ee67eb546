// The skin of a window or dialog: a member of the window's class that loads
// the pictures and masks of the parts its window item lists when a skin is
// loaded, lays the parts out and shapes the window from their masks when the
// window's layout changes, paints the parts, and keeps the window frameless
// (its client area is the whole window).
//
//   class Controller {
//     skin_window::SkinWindow skin_{this_as_unknown};
//     LRESULT Procedure(UINT message, WPARAM wparam, LPARAM lparam) {
//       ... the window's own messages ...
//       LRESULT result;
//       if (skin_.HandleMessage(message, wparam, lparam, &result)) return result;
//       return DefWindowProc(...);
//     }
//   };
#pragma once

#include <interfaces/skin.h>

#include <automation/dispatch.h>
#include <com/ptr.h>
#include <gdi/types.h>
#include <ole/picture.h>
#include <user/message.h>

#include <string>
#include <vector>

namespace skin_window {

class SkinWindow : public automation::DualImpl<ITarkelSkinEvents> {
 public:
  // `owner` gives the sink its lifetime (its AddRef and Release); null when
  // the window's owner keeps the SkinWindow alive while it is advised.
  explicit SkinWindow(IUnknown* owner = nullptr) : owner_(owner) {}
  ~SkinWindow();
  SkinWindow(const SkinWindow&) = delete;
  SkinWindow& operator=(const SkinWindow&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return owner_ ? owner_->AddRef() : 1; }
  ULONG Release() override { return owner_ ? owner_->Release() : 1; }

  // A skin was loaded: forgets the old parts, then reads the window item's
  // parts list and loads each part's picture and mask.
  HRESULT OnImageChanged() override;
  // The window item `owner_id` changed its rectangle: when it is this
  // window's, reads the part rectangles and gives the window its region.
  HRESULT OnLayoutChanged(BSTR owner_id) override;

  void SetWindow(HWND window) { window_ = window; }
  HRESULT SetObjectID(BSTR id);
  // With auto size, a layout also sizes the window to its region's box.
  HRESULT SetAutoSize(BOOL auto_size);
  HRESULT IsLoaded(bool* loaded);
  // Advises on the skin manager `skin` (leaving the previous one first);
  // null only leaves. E_FAIL when `skin` is no skin manager.
  HRESULT SetSkin(IUnknown* skin);
  // Draws each part's picture stretched onto its rectangle, in list order.
  HRESULT Paint(HDC dc);
  // The part's rectangle from the last layout; empty when there is none.
  HRESULT GetPartRect(BSTR part_id, RECT* rect);

  // The messages that keep the window frameless once loaded; true when
  // consumed, with the answer in `result`.
  bool HandleMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 private:
  struct Part {
    std::u16string id;
    com::ComPtr<IPicture> picture;
    com::ComPtr<IPicture> mask;
    RECT rect{};
    bool laid_out = false;
  };

  void Clear();

  IUnknown* owner_;
  HWND window_ = 0;
  com::ComPtr<ITarkelSkin> skin_;
  DWORD cookie_ = 0;
  std::u16string object_id_;
  std::vector<Part> parts_;
  bool loaded_ = false;
  bool auto_size_ = false;
};

// The part identifiers of a parts list: pieces between commas, BEL, line
// feeds, spaces and tabs, empty pieces left out.
std::vector<std::u16string> SplitPartsList(std::u16string_view list);

}  // namespace skin_window
