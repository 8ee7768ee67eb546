/*
 * Keeps an ON and an OFF check button in step with a status picture each. A check set through
 * BM_SETCHECK passes the button's own message handler, which calls back into the owner to choose
 * the picture, so Check sends two messages and leaves the pictures alone. Buttons and pictures
 * share one index, 0 for ON and 1 for OFF. The controls exist from construction, but Check does
 * nothing until Attach has supplied the dialog.
 */
#include "online_switch.h"

#include <automation/bstr.h>
#include <com/object.h>
#include <kernel/codepage.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>

#include <string>

namespace tarkel_controler {
namespace {

// The four tables run in parallel: entry 0 is ON and entry 1 is OFF in each. IndexOf and the `1 -
// i` in Check rely on that order.
constexpr int kButtonIds[] = {SkinOnlineSwitch::kOn, SkinOnlineSwitch::kOff};
constexpr int kPictureIds[] = {SkinOnlineSwitch::kOnStatus, SkinOnlineSwitch::kOffStatus};
constexpr const char16_t* kButtonParts[] = {u"Controler.Online", u"Controler.Offline"};
constexpr const char16_t* kPictureParts[] = {u"Controler.OnlineStatus", u"Controler.OfflineStatus"};

}  // namespace

int NextAnimationIndex(int index, int loaded) {
  // With 5 loaded, 3 goes to 4 and 4 to 5, then 5 goes back to 3. With few or none loaded the
  // result stays at 3.
  return index + 1 >= loaded + 1 ? SkinStatusPicture::kFirstAnimated : index + 1;
}

bool SkinSwitchButton::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // The switch buttons keep their look when enabled or disabled.
  if (message == WM_ENABLE) return false;
  // Set by the controller, a switch button shows its check as it is, also
  // under the pointer that just clicked it.
  if (message == BM_SETCHECK) ForgetHover();
  const bool handled = SkinCheckButton::OnMessage(message, wparam, lparam, result);
  // The base class has already handled the message here. The owner is null once the switch has
  // detached the button.
  if (message == BM_SETCHECK && owner_) {
    owner_->ShowStatus(id_, wparam != 0);
    UpdateWindow(window());
  }
  return handled;
}

void SkinStatusPicture::LoadPictures() {
  loaded_count_ = 0;
  for (int d = 0; d < kSlots; ++d) {
    const std::u16string path = u"PictureList/Parts" + kernel::Utf8ToUtf16Lossy(std::to_string(d)) + u"/Image/Source";
    slots_[d] = LoadPicture(path.c_str());
    if (d > 0 && slots_[d]) ++loaded_count_;
  }
  for (int d = 2; d < kSlots; ++d)
    if (!slots_[d]) slots_[d] = slots_[1];
}

const char16_t* SkinStatusPicture::MaskPath() const { return u"PictureList/Parts0/Image/Mask"; }

void SkinStatusPicture::Show(int number) {
  if (number < 1 || number > kSlots) return;
  shown_ = number;
  RepaintRegion();
  if (window()) UpdateWindow(window());
}

void SkinStatusPicture::StartAnimation() {
  // The first tick advances the index before showing it, so the old picture stays for one
  // interval.
  index_ = kFirstAnimated;
  if (window()) SetTimer(window(), kAnimationTimer, kAnimationMilliseconds, nullptr);
}

bool SkinStatusPicture::StopAnimation() { return window() && KillTimer(window(), kAnimationTimer); }

bool SkinStatusPicture::OnMessage(UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_TIMER:
      if (wparam == kAnimationTimer) {
        index_ = NextAnimationIndex(index_, loaded_count_);
        Show(index_);
      }
      *result = 0;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window(), &paint);
      // Picture numbers start at 1 and slots at 0. BeginPaint and EndPaint run even with nothing
      // to draw, because otherwise the region stays invalid and WM_PAINT keeps coming.
      if (dc && loaded() && shown_ > 0) PaintPicture(dc, slots_[shown_ - 1].Get());
      EndPaint(window(), &paint);
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND: *result = 0; return true;
    default: return false;
  }
}

SkinOnlineSwitch::SkinOnlineSwitch() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = com::Make<SkinSwitchButton>(this, kButtonIds[i]);
    buttons_[i]->SetObjectID(automation::Bstr(kButtonParts[i]).Get());
    pictures_[i] = com::Make<SkinStatusPicture>();
    pictures_[i]->SetObjectID(automation::Bstr(kPictureParts[i]).Get());
  }
}

SkinOnlineSwitch::~SkinOnlineSwitch() {
  // The buttons are reference counted and may outlive the switch, so their plain back pointers are
  // cleared first.
  for (auto& button : buttons_) button->Detach();
  SetSkin(nullptr);
}

void SkinOnlineSwitch::SetSkin(IUnknown* skin) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->SetSkin(skin);
    pictures_[i]->SetSkin(skin);
  }
}

void SkinOnlineSwitch::Attach(HWND dialog) {
  dialog_ = dialog;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->Subclass(GetDlgItem(dialog, kButtonIds[i]));
    pictures_[i]->Subclass(GetDlgItem(dialog, kPictureIds[i]));
    // No BM_SETCHECK has passed through the handler yet, so the first picture is set directly.
    ShowStatus(kButtonIds[i], IsChecked(kButtonIds[i]));
  }
}

int SkinOnlineSwitch::IndexOf(int id) const {
  for (int i = 0; i < 2; ++i)
    if (kButtonIds[i] == id) return i;
  return -1;
}

void SkinOnlineSwitch::Check(int id, bool checked) {
  const int i = IndexOf(id);
  if (i < 0 || !dialog_) return;
  SendDlgItemMessageW(dialog_, kButtonIds[i], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  SendDlgItemMessageW(dialog_, kButtonIds[1 - i], BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
}

void SkinOnlineSwitch::ShowStatus(int id, bool checked) {
  const int i = IndexOf(id);
  if (i >= 0) pictures_[i]->Show(checked ? 2 : 1);
}

bool SkinOnlineSwitch::IsChecked(int id) const {
  const int i = IndexOf(id);
  return i >= 0 && buttons_[i]->window() && SendMessageW(buttons_[i]->window(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

SkinStatusPicture* SkinOnlineSwitch::status_picture(int id) const {
  for (int i = 0; i < 2; ++i)
    if (kPictureIds[i] == id) return pictures_[i].Get();
  return nullptr;
}

void SkinOnlineSwitch::StartAnimation() {
  if (IsChecked(kOn)) pictures_[0]->StartAnimation();
}

void SkinOnlineSwitch::StopAnimation() {
  // KillTimer succeeds only for an existing timer, so a stop without a running animation leaves
  // the picture untouched.
  if (pictures_[0]->StopAnimation()) ShowStatus(kOn, IsChecked(kOn));
}

}  // namespace tarkel_controler
