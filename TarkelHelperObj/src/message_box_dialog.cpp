/*
 * Runs one message box from a BoxChoice. A template in dialog units gives the window, the item
 * numbers and provisional button places; a skin, if there is one, is bound in the constructor,
 * before any window exists, and lays the box out when it is shown. Run enters the modal loop, and
 * Procedure passes messages to Handle once WM_INITDIALOG has stored the object. Item numbers 1 to
 * 3 tie the template, the skin buttons and the results together, so their order must agree.
 */
#include "message_box_dialog.h"

#include <automation/bstr.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <user/icon.h>

#include <array>

namespace tarkel_helper {
namespace {

using automation::Bstr;

constexpr int kTitleStatic = 203;
constexpr int kMessageStatic = 201;

// A layout's dialog and its two statics, in dialog units.
struct Layout {
  short cx, cy;
  std::array<short, 4> title;    // x, y, width, height
  std::array<short, 4> message;  // x, y, width, height
};

// MessageBox1 .. MessageBox6: one, two and three buttons, each without and
// with an icon.
constexpr Layout kLayouts[] = {
    {187, 93, {11, 15, 165, 15}, {18, 35, 144, 32}}, {186, 91, {11, 15, 162, 15}, {45, 35, 131, 32}},
    {187, 93, {11, 15, 165, 14}, {15, 35, 153, 32}}, {187, 93, {11, 15, 162, 15}, {45, 35, 131, 32}},
    {187, 93, {11, 15, 164, 12}, {17, 35, 151, 32}}, {187, 93, {11, 15, 165, 13}, {45, 35, 126, 32}},
};

DialogItem Static(int id, const std::array<short, 4>& at) {
  // No prefix: an "&" in a message is text, not a mnemonic.
  return DialogItem{WC_STATIC, u"", id, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, at[0], at[1], at[2], at[3]};
}

// The skin places the buttons when it lays the dialog out; until then they
// stand in a row at the bottom. Each is named by its skin part.
DialogItem Button(ButtonSet set, int item, int buttons, short dialog_cx, short dialog_cy) {
  constexpr short kWidth = 40, kHeight = 14, kGap = 6;
  // Two buttons make a row of 2 * 40 + 6 = 86 units, so in a dialog 187 wide they start at x = 50
  // and x = 96.
  const short row = static_cast<short>(buttons * kWidth + (buttons - 1) * kGap);
  const short x = static_cast<short>((dialog_cx - row) / 2 + (item - 1) * (kWidth + kGap));
  return DialogItem{WC_BUTTON,
                    std::u16string(ButtonPart(set, item)),
                    item,
                    WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                    0,
                    x,
                    static_cast<short>(dialog_cy - kHeight - 8),
                    kWidth,
                    kHeight};
}

DialogTemplate TemplateOf(const BoxChoice& choice) {
  const Layout& layout = kLayouts[choice.layout];
  DialogTemplate dialog;
  // Not WS_VISIBLE: the modal call shows the dialog after WM_INITDIALOG, and the skin lays it out
  // on the WM_SHOWWINDOW that follows.
  dialog.style = WS_POPUP | DS_SETFONT;
  dialog.cx = layout.cx;
  dialog.cy = layout.cy;
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  // Buttons go in before the statics and in item order, which is also their tab order.
  for (int item = 1; item <= choice.buttons; ++item)
    dialog.items.push_back(Button(choice.set, item, choice.buttons, layout.cx, layout.cy));
  dialog.items.push_back(Static(kTitleStatic, layout.title));
  dialog.items.push_back(Static(kMessageStatic, layout.message));
  return dialog;
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(ITarkelSkin* skin, const BoxChoice& choice, std::u16string message,
                                   std::u16string title)
    : skin_(skin), choice_(choice), message_(std::move(message)), title_(std::move(title)) {
  if (!skin_) return;
  skin_window_.SetObjectID(Bstr(ItemId()).Get());
  skin_window_.SetSkin(skin_.Get());
  // The skin was loaded before this box existed: read its pictures now.
  skin_window_.OnImageChanged();
  for (int item = 1; item <= choice_.buttons; ++item) {
    com::ComPtr<skin_window::SkinButton> button(new skin_window::SkinButton);
    button->SetObjectID(Bstr(ItemId(ButtonPart(choice_.set, item))).Get());
    button->SetSkin(skin_.Get());
    button->OnImageChanged();
    buttons_.push_back(std::move(button));
  }
}

MessageBoxDialog::~MessageBoxDialog() {
  // The buttons are reference counted, so dropping the pointers need not destroy them; their skin
  // is cleared explicitly.
  for (const auto& button : buttons_) button->SetSkin(nullptr);
}

std::u16string MessageBoxDialog::ItemId(std::u16string_view part) const {
  // Layouts run from 0 to 5, so one digit is enough: Yes/No with an icon is layout 3 and gives
  // "MessageBox4".
  std::u16string id = u"MessageBox" + std::u16string(1, static_cast<char16_t>(u'1' + choice_.layout));
  if (!part.empty()) id += u"." + std::u16string(part);
  return id;
}

int MessageBoxDialog::Run(HWND owner) {
  owner_ = owner;
  const INT_PTR result =
      DialogBoxIndirectParamW(0, TemplateOf(choice_), owner, &Procedure, reinterpret_cast<LPARAM>(this));
  // The dialog window no longer exists here, so the skin window must not keep its handle.
  skin_window_.SetWindow(0);
  return static_cast<int>(result);
}

INT_PTR MessageBoxDialog::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    reinterpret_cast<MessageBoxDialog*>(lparam)->dialog_ = dialog;
  }
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find zero here and get the
  // default handling.
  auto* self = reinterpret_cast<MessageBoxDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self ? self->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR MessageBoxDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // A dialog procedure returns only whether it handled a message; the message's own result has to
  // go through DWLP_MSGRESULT.
  auto answer = [this](LRESULT result) {
    SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, result);
    return TRUE;
  };
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_SHOWWINDOW:
      if (wparam && skin_) {
        RECT client{};
        GetClientRect(dialog_, &client);
        skin_->Resize(Bstr(ItemId()).Get(), &client);
      }
      return FALSE;
    case WM_PAINT: OnPaint(); return answer(0);
    case WM_NCHITTEST: {
      bool loaded = false;
      skin_window_.IsLoaded(&loaded);
      if (!loaded) return FALSE;
      // Screen coordinates are signed 16-bit values: left of the primary monitor 0xFFF6 means -10,
      // and without the casts it would read as 65526.
      POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ScreenToClient(dialog_, &at);
      const RECT body = BodyRect();
      // HTCAPTION makes the system move the box when it is dragged by anything outside the white
      // body.
      return answer(PtInRect(&body, at) ? HTCLIENT : HTCAPTION);
    }
    case WM_CTLCOLORSTATIC:
      // The texts lie over the skin and the white body.
      SetBkMode(static_cast<HDC>(wparam), TRANSPARENT);
      // Colour messages are an exception to answer(): the brush itself is the return value of the
      // dialog procedure.
      return static_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_COMMAND:
      // Esc arrives as IDCANCEL, which is 2, and so answers as item 2: IDNO in the Yes/No/Cancel
      // set. A result of 0 leaves the box open.
      if (const int result = ResultOf(choice_.set, LOWORD(wparam))) EndDialog(dialog_, result);
      return TRUE;
    default: {
      LRESULT result = 0;
      // The skin window has the first claim; only what it leaves is reflected to the control that
      // sent it.
      if (skin_window_.HandleMessage(message, wparam, lparam, &result)) return answer(result);
      if (user::ReflectNotification(dialog_, message, wparam, lparam, &result)) return answer(result);
      return FALSE;
    }
  }
}

BOOL MessageBoxDialog::OnInitDialog() {
  skin_window_.SetWindow(dialog_);
  // buttons_[i] belongs to dialog item i + 1. Without a skin the list is empty and no control is
  // subclassed.
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->Subclass(GetDlgItem(dialog_, static_cast<int>(i + 1)));
  SetDlgItemTextW(dialog_, kTitleStatic, title_.c_str());
  SetDlgItemTextW(dialog_, kMessageStatic, message_.c_str());
  user::CentreOverOwner(dialog_, owner_);
  // TRUE lets the dialog manager focus the first tab stop, here the only button. With more buttons
  // the focus is set below, and FALSE keeps the manager from moving it.
  if (choice_.buttons == 1) return TRUE;
  const int default_item = choice_.default_index + 1;
  SetFocus(GetDlgItem(dialog_, default_item));
  // An owner-drawn button cannot carry the default-button style as well, so the dialog is told
  // which item Enter presses.
  SendMessageW(dialog_, DM_SETDEFID, default_item, 0);
  return FALSE;
}

RECT MessageBoxDialog::BodyRect() {
  RECT body{};
  skin_window_.GetPartRect(Bstr(ItemId(u"BodyBase")).Get(), &body);
  return body;
}

void MessageBoxDialog::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog_, &paint);
  if (!dc) return;
  // The order is the stacking: the skin first, the white body over it, the icon last.
  skin_window_.Paint(dc);
  const RECT body = BodyRect();
  gdi::ScopedObject white(CreateSolidBrush(RGB(255, 255, 255)));
  FillRect(dc, &body, static_cast<HBRUSH>(white.get()));
  // The icon's place is fixed in client pixels. System icons from LoadIconW are shared and need no
  // DestroyIcon.
  if (choice_.icon) DrawIcon(dc, 30, 50, LoadIconW(0, MAKEINTRESOURCEW(choice_.icon)));
  EndPaint(dialog_, &paint);
}

}  // namespace tarkel_helper
