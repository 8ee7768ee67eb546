// The small skinned dialog shown while rarely used map data are deleted: a
// text and a Cancel button. It is modeless; the deletion loop pumps the
// thread's messages through it and reads whether Cancel was pressed.
#pragma once

#include <interfaces/command_hub.h>
#include <interfaces/skin.h>
#include <skin_window/skin_button.h>
#include <skin_window/skin_window.h>

#include <com/object.h>
#include <com/site.h>
#include <user/user.h>

#include <optional>

namespace cache_space {

// The dialog's items.
inline constexpr int kProgressText = 202;
inline constexpr const char16_t* kDeletingText = u"地図データ削除中";
inline constexpr const char16_t* kCancellingText = u"削除キャンセル中";

// Removes and dispatches every message waiting for the calling thread (and
// so serves its incoming calls); keys of `dialog` (if any) go through
// IsDialogMessage. A WM_QUIT taken is not acted on: its exit code goes to
// *quit, for the caller to post again when its own loop ends.
void PumpWaitingMessages(HWND dialog, std::optional<int>* quit);

class CacheProgressDialog : public com::Object<com::ObjectWithSiteImpl> {
 public:
  CacheProgressDialog() = default;
  ~CacheProgressDialog();

  // The frame's command interface, through which the site's skin manager is
  // reached.
  void SetCommand(IApplicationCommand* command) { command_ = command; }
  // Creates the dialog over `owner`, disabling the owner while it is shown
  // when it was enabled; false when the dialog could not be made.
  bool Show(HWND owner);
  // PumpWaitingMessages through the dialog; whether Cancel was pressed since
  // the last pump (the flag is cleared).
  bool Pump(std::optional<int>* quit);
  // Enables the owner again if this dialog disabled it and destroys the
  // dialog.
  void Close();
  HWND window() const { return dialog_; }

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  BOOL OnInitDialog();
  void OnPaint();
  void Layout(const RECT& area);
  // The white body in client pixels; empty without a skin.
  RECT BodyRect();
  bool SkinLoaded();

  com::ComPtr<IApplicationCommand> command_;
  com::ComPtr<ITarkelSkin> skin_;
  skin_window::SkinWindow skin_window_;
  com::ComPtr<skin_window::SkinButton> cancel_button_;
  HWND dialog_ = 0;
  HWND owner_ = 0;
  bool owner_disabled_ = false;
  bool cancelled_ = false;
};

}  // namespace cache_space
