// The system message box: a modal dialog with the text and the buttons the
// type asks for, laid out to fit the text.
#include <base/no_destructor.h>
#include <gdi/dc.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/geometry.h>
#include <user/icon.h>
#include <user/input.h>
#include <user/paint.h>
#include <user/queue.h>

#include "dialog_impl.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Shows a modal message box built in memory and returns the id of the button that closed it.
// MessageBoxW first offers the call to an installed hook; without one it picks buttons, default
// and icon from the type bits, builds a template without positions and runs it. BoxProcedure
// receives a BoxParams on WM_INITDIALOG, has LayOut measure the text and place the items, and
// keeps the pointer for painting the icon and judging commands. The layout and params live on the
// caller's stack, which works because the dialog call blocks until the box ends.
struct ButtonChoice {
  int id;
  const char16_t* label;
};

struct BoxLayout {
  std::vector<ButtonChoice> buttons;
  int default_index;
};

constexpr ButtonChoice kOk{IDOK, u"OK"};
constexpr ButtonChoice kCancel{IDCANCEL, u"キャンセル"};
constexpr ButtonChoice kAbort{IDABORT, u"中止"};
constexpr ButtonChoice kRetry{IDRETRY, u"再試行"};
constexpr ButtonChoice kIgnore{IDIGNORE, u"無視"};
constexpr ButtonChoice kYes{IDYES, u"はい"};
constexpr ButtonChoice kNo{IDNO, u"いいえ"};

// The buttons of each type (any other type shows OK alone) and the one
// MB_DEFBUTTONn makes the default, when the box has it.
BoxLayout LayoutFor(UINT type) {
  // Indexed by the type value itself, MB_OK 0 to MB_RETRYCANCEL 5, so the order must not change.
  static const std::vector<ButtonChoice> kSets[] = {
      {kOk}, {kOk, kCancel}, {kAbort, kRetry, kIgnore}, {kYes, kNo, kCancel}, {kYes, kNo}, {kRetry, kCancel},
  };
  const UINT set = type & MB_TYPEMASK;
  BoxLayout layout{set < std::size(kSets) ? kSets[set] : kSets[0], 0};
  // MB_DEFBUTTON2 is 0x100, so the shift gives index 1: with MB_YESNO that is No. MB_DEFBUTTON3
  // gives 2, past the two buttons, and the default stays at Yes.
  const int wanted = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (wanted < static_cast<int>(layout.buttons.size())) layout.default_index = wanted;
  return layout;
}

// The sign each icon flag shows; any other value shows none.
HICON IconFor(UINT type) {
  static const std::pair<UINT, const char16_t*> kIcons[] = {
      {MB_ICONHAND, IDI_HAND},
      {MB_ICONQUESTION, IDI_QUESTION},
      {MB_ICONEXCLAMATION, IDI_EXCLAMATION},
      {MB_ICONASTERISK, IDI_ASTERISK},
  };
  // The whole field is compared, not single bits: MB_ICONEXCLAMATION is 0x30 and contains the bits
  // of both MB_ICONHAND, 0x10, and MB_ICONQUESTION, 0x20.
  for (const auto& [flag, name] : kIcons)
    if ((type & MB_ICONMASK) == flag) return LoadIconW(0, name);
  return 0;
}

constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 420;

struct BoxParams {
  const BoxLayout* layout;
  HWND owner;
  HICON icon;  // 0 for none
};

// The text's size when drawn with the dialog font, wrapped to the widest
// line a box allows.
SIZE TextSize(HWND dialog, HWND text_item) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(text_item)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(text_item, text.data(), static_cast<int>(text.size()))));
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  RECT rect{0, 0, kMaxTextWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{rect.right, rect.bottom};
}

// Sizes the box to its icon, text and buttons, centres it, and gives the
// default button the focus. The icon sits at the top left, the text beside it.
void LayOut(HWND dialog, const BoxParams& params) {
  const HWND text_item = GetDlgItem(dialog, kTextId);
  const SIZE text = TextSize(dialog, text_item);
  const int icon_room = params.icon ? kIconSize + kMargin : 0;
  const int count = static_cast<int>(params.layout->buttons.size());
  // For Yes and No with an icon and text of 200 by 30, the row is 2 * 80 + 8 = 168, the width
  // max(44 + 200, 168) + 24 = 268 and the height 12 + 32 + 12 + 24 + 12 = 92. The buttons then
  // start at (268 - 168) / 2 = 50 and at 138.
  const int row = count * kButtonWidth + (count - 1) * kButtonGap;
  const int width = std::max<int>(icon_room + text.cx, row) + 2 * kMargin;
  const int content = std::max<int>(text.cy, params.icon ? kIconSize : 0);
  const int height = kMargin + content + kMargin + kButtonHeight + kMargin;
  SetWindowPos(dialog, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(text_item, 0, kMargin + icon_room, kMargin, text.cx, text.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  int x = (width - row) / 2;
  for (const ButtonChoice& choice : params.layout->buttons) {
    SetWindowPos(GetDlgItem(dialog, choice.id), 0, x, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    x += kButtonWidth + kButtonGap;
  }
  user::CentreOverOwner(dialog, params.owner);
}

bool Has(const BoxLayout& layout, int id) {
  return std::any_of(layout.buttons.begin(), layout.buttons.end(), [id](const ButtonChoice& c) { return c.id == id; });
}

INT_PTR BoxProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* params = reinterpret_cast<const BoxParams*>(lparam);
    // Later messages do not carry the pointer, so it is stored here; a message that finds it null
    // falls through to FALSE.
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    LayOut(dialog, *params);
    const int default_id = params->layout->buttons[static_cast<size_t>(params->layout->default_index)].id;
    SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(default_id), 0);
    SetFocus(GetDlgItem(dialog, default_id));
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose the
    // control itself.
    return FALSE;
  }
  const auto* params = reinterpret_cast<const BoxParams*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_PAINT && params && params->icon) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(dialog, &paint);
    DrawIcon(dc, kMargin, kMargin, params->icon);
    EndPaint(dialog, &paint);
    return TRUE;
  }
  if (message != WM_COMMAND || !params) return FALSE;
  const int id = LOWORD(wparam);
  // Esc arrives as IDCANCEL. A box with Cancel returns it, while Yes/No or Abort/Retry/Ignore
  // stays open because it has no such answer.
  if (Has(*params->layout, id)) {
    EndDialog(dialog, id);
  } else if (id == IDCANCEL && params->layout->buttons.size() == 1) {
    EndDialog(dialog, params->layout->buttons[0].id);  // Esc closes a box with OK alone
  }
  return TRUE;
}

struct Hook {
  std::mutex lock;
  user::MessageBoxHook hook;
};

Hook& TheHook() {
  static base::NoDestructor<Hook> hook;
  return *hook;
}

}  // namespace

namespace user {

void SetMessageBoxHookForTesting(MessageBoxHook hook) {
  Hook& the_hook = TheHook();
  std::lock_guard guard(the_hook.lock);
  the_hook.hook = std::move(hook);
}

}  // namespace user

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  user::MessageBoxHook hook;
  {
    Hook& the_hook = TheHook();
    std::lock_guard guard(the_hook.lock);
    // Copied under the lock and called after it is released, so a hook may itself call MessageBoxW
    // or replace the hook without deadlock.
    hook = the_hook.hook;
  }
  const std::u16string_view shown_text = text ? text : u"";
  const std::u16string_view shown_caption = caption ? caption : u"エラー";
  if (hook) return hook(owner, shown_text, shown_caption, type);

  const BoxLayout layout = LayoutFor(type);
  DialogTemplate box;
  box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  box.title = shown_caption;
  box.font_face = u"ＭＳ Ｐゴシック";
  box.point_size = 9;
  box.items.push_back(DialogItem{u"Static", std::u16string(shown_text), kTextId, SS_LEFT | SS_NOPREFIX | WS_VISIBLE});
  for (size_t i = 0; i < layout.buttons.size(); ++i) {
    const ButtonChoice& choice = layout.buttons[i];
    // WS_GROUP on the first button alone makes the row one group for the arrow keys. BoxProcedure
    // marks the default later, so none is created as one.
    box.items.push_back(DialogItem{u"Button", choice.label, choice.id,
                                   WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | BS_PUSHBUTTON});
  }
  // A child window passed as owner is replaced by its top-level window, which both owns the box
  // and serves for centring it.
  const HWND root_owner = owner ? GetAncestor(owner, GA_ROOT) : 0;
  BoxParams params{&layout, root_owner, IconFor(type)};
  const INT_PTR result = DialogBoxIndirectParamW(0, box, root_owner, BoxProcedure, reinterpret_cast<LPARAM>(&params));
  return static_cast<int>(result);
}
