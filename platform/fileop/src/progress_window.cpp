/*
 * Shows progress in a modeless dialog while the operation runs on the same thread. As no message
 * loop runs between files, each Update stores the counts, repaints, and then drains the waiting
 * messages, which is when a press on Cancel is noticed. The dialog procedure reaches the object
 * through a pointer stored when the dialog is initialised, and it only sets a flag, which Update
 * returns to the caller. Once set, that flag is not cleared.
 */
#include "progress_window.h"

#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/input.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

namespace fileop {
namespace {

constexpr int kNameText = 100;
constexpr int kCountText = 101;
// The bar's place in dialog units, under the two texts.
constexpr RECT kBarUnits{7, 36, 213, 46};
constexpr COLORREF kBarColour = 0x00D77800;
constexpr COLORREF kFrameColour = 0x00808080;

// Sizes are in dialog units, which follow the font. Both texts start empty and are filled by
// Update; SS_NOPREFIX keeps an "&" in a file name visible.
DialogTemplate ProgressTemplate(const std::u16string& title) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  dialog.cx = 220;
  dialog.cy = 74;
  dialog.title = title;
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  dialog.items = {
      {WC_STATIC, u"", kNameText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 7, 206, 10},
      {WC_STATIC, u"", kCountText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 21, 206, 10},
      {WC_BUTTON, u"キャンセル", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 53, 50, 14},
  };
  return dialog;
}

}  // namespace

ProgressWindow::ProgressWindow(HWND owner, const std::u16string& title, bool show_names)
    : owner_(owner), show_names_(show_names) {
  // Only an owner that was enabled is disabled and noted, so one that somebody else had disabled
  // stays that way afterwards.
  if (owner_ != 0 && IsWindowEnabled(owner_)) {
    EnableWindow(owner_, FALSE);
    disabled_owner_ = true;
  }
  // The object travels as the init parameter, which Procedure stores when WM_INITDIALOG arrives.
  window_ = CreateDialogIndirectParamW(0, ProgressTemplate(title), owner_, &ProgressWindow::Procedure,
                                       reinterpret_cast<LPARAM>(this));
  if (window_ != 0) ShowWindow(window_, SW_SHOW);
}

ProgressWindow::~ProgressWindow() {
  // The owner is enabled before the window goes, because a disabled window cannot take the
  // activation and it could pass to another application.
  if (disabled_owner_) EnableWindow(owner_, TRUE);
  if (window_ != 0) DestroyWindow(window_);
}

bool ProgressWindow::Update(size_t done, size_t total, const std::string& name) {
  // Without a window the operation simply carries on unseen.
  if (window_ == 0) return !cancelled_;
  done_ = done;
  total_ = total;
  if (show_names_) SetDlgItemTextW(window_, kNameText, kernel::Utf8ToUtf16Lossy(name).c_str());
  const std::string count = std::to_string(done) + " / " + std::to_string(total);
  SetDlgItemTextW(window_, kCountText, kernel::Utf8ToUtf16Lossy(count).c_str());
  RECT bar = kBarUnits;
  MapDialogRect(window_, &bar);
  // Erasing matters here: PaintBar draws only the frame and the filled part, so the rest of the
  // bar is plain background.
  InvalidateRect(window_, &bar, TRUE);
  UpdateWindow(window_);

  MSG message;
  // No window filter is given, so messages for the thread's other windows are handled too and they
  // keep painting.
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The application is ending: stop, and leave the quit for its loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      cancelled_ = true;
      break;
    }
    // The dialog gets each message first, which turns Esc into the Cancel command and moves the
    // focus on Tab.
    if (!IsDialogMessageW(window_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return !cancelled_;
}

void ProgressWindow::PaintBar(HWND dialog) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(dialog, &paint);
  RECT bar = kBarUnits;
  MapDialogRect(dialog, &bar);
  const gdi::ScopedObject frame(CreateSolidBrush(kFrameColour));
  FrameRect(dc, &bar, static_cast<HBRUSH>(frame.get()));
  // Before the first Update the total is 0, so only the frame is drawn and nothing is divided by
  // zero.
  if (total_ > 0) {
    RECT filled{bar.left + 1, bar.top + 1, bar.left + 1, bar.bottom - 1};
    const long width = bar.right - bar.left - 2;
    // Multiplies before dividing to keep the fraction: 100 pixels inside the frame with 1 of 4
    // done gives 25, where dividing first would give 0.
    filled.right += static_cast<long>(static_cast<unsigned long long>(width) * done_ / total_);
    const gdi::ScopedObject fill(CreateSolidBrush(kBarColour));
    FillRect(dc, &filled, static_cast<HBRUSH>(fill.get()));
  }
  EndPaint(dialog, &paint);
}

INT_PTR ProgressWindow::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    return TRUE;
  }
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Some messages arrive before WM_INITDIALOG has stored the pointer; they get the default
  // handling.
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_PAINT: self->PaintBar(dialog); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) {
        self->cancelled_ = true;
        // Greying the button shows that the press was taken, as the file in hand is still finished
        // first.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        return TRUE;
      }
      return FALSE;
    // Closing counts as Cancel. The window itself stays until the destructor removes it.
    case WM_CLOSE: self->cancelled_ = true; return TRUE;
    default: return FALSE;
  }
}

}  // namespace fileop
