// The BUTTON class: push buttons, check boxes and owner-drawn buttons.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>

#include "builtin_classes.h"
#include "control_support.h"

#include <string>

namespace user {
namespace {

struct ButtonState {
  LRESULT check = BST_UNCHECKED;
  bool pushed = false;    // BST_PUSHED, driven by BM_SETSTATE
  bool focused = false;   // BST_FOCUS
  bool tracking = false;  // a press (mouse or Space) is in progress
  bool by_mouse = false;  // ... and it came from the mouse
  HFONT font = 0;
};

DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }

bool InsideClient(HWND window, LPARAM lparam) {
  RECT client;
  GetClientRect(window, &client);
  return PtInRect(&client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
}

// The release of a press: the click happens only when the pushed state
// survived, so a procedure that swallows BM_SETSTATE sees no toggle and no
// notification.
void EndPress(HWND window, ButtonState& state, bool inside) {
  const bool by_mouse = state.by_mouse;
  state.tracking = false;
  const bool was_pushed = state.pushed;
  if (was_pushed) SendMessageW(window, BM_SETSTATE, FALSE, 0);
  if (by_mouse && GetCapture() == window) ReleaseCapture();
  if (!was_pushed || !inside) return;
  const DWORD type = TypeOf(window);
  if (type == BS_AUTOCHECKBOX)
    SendMessageW(window, BM_SETCHECK, SendMessageW(window, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
  if (type == BS_OWNERDRAW && by_mouse) return;
  const HWND parent = GetParent(window);
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), BN_CLICKED), window);
}

void PaintOwnerDrawn(HWND window, const ButtonState& state, HDC dc) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (state.pushed ? ODS_SELECTED : 0) | (state.focused ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(window) ? 0 : ODS_DISABLED) | (state.check ? ODS_CHECKED : 0);
  item.hwndItem = window;
  item.hDC = dc;
  GetClientRect(window, &item.rcItem);
  const HWND parent = GetParent(window);
  if (parent) SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// Our own look: a framed face with the caption centred (pressed or
// checked push-like buttons darker), or a box with a tick and the caption.
void PaintStandard(HWND window, const ButtonState& state, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  const HBRUSH back = ControlBrush(window, WM_CTLCOLORBTN, dc);
  FillRect(dc, &client, back);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD type = style & BS_TYPEMASK;
  const bool looks_pushed = state.pushed || (IsCheckBox(type) && (style & BS_PUSHLIKE) && state.check);
  const HBRUSH frame = CreateSolidBrush(state.focused || type == BS_DEFPUSHBUTTON ? kSelectedColor : kFrameColor);
  RECT text_rect = client;
  UINT format = DT_SINGLELINE | DT_VCENTER;
  if (IsCheckBox(type) && !(style & BS_PUSHLIKE)) {
    const int side = 13;
    RECT box{0, (client.bottom - side) / 2, side, (client.bottom - side) / 2 + side};
    FrameRect(dc, &box, frame);
    if (state.check) {
      RECT tick{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
      const HBRUSH mark = CreateSolidBrush(kTextColor);
      FillRect(dc, &tick, mark);
      DeleteObject(mark);
    }
    text_rect.left = side + 4;
  } else {
    if (looks_pushed) {
      const HBRUSH down = CreateSolidBrush(RGB(204, 228, 247));
      RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
      FillRect(dc, &inner, down);
      DeleteObject(down);
      OffsetRect(&text_rect, 1, 1);
    }
    FrameRect(dc, &client, frame);
    format |= DT_CENTER;
  }
  DeleteObject(frame);
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  const HGDIOBJ old_font = SelectControlFont(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(window) ? kTextColor : kDisabledTextColor);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &text_rect, format);
  SelectObject(dc, old_font);
}

LRESULT OnPaint(HWND window, ButtonState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  if (TypeOf(window) == BS_OWNERDRAW)
    PaintOwnerDrawn(window, state, dc);
  else
    PaintStandard(window, state, dc);
  EndPaint(window, &paint);
  return 0;
}

LRESULT DialogCode(HWND window) {
  switch (TypeOf(window)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    default: return DLGC_BUTTON;
  }
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, ButtonState& state) {
  if (const auto answer = HandleFontMessage(window, message, wparam, lparam, state.font)) return *answer;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(window);
      SetFocus(window);
      state.tracking = true;
      state.by_mouse = true;
      SendMessageW(window, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (state.tracking && state.by_mouse && GetCapture() == window)
        SendMessageW(window, BM_SETSTATE, InsideClient(window, lparam), 0);
      return 0;
    case WM_LBUTTONUP:
      if (state.tracking && state.by_mouse)
        EndPress(window, state, InsideClient(window, lparam));
      else if (GetCapture() == window)
        ReleaseCapture();
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && !state.tracking) {
        state.tracking = true;
        state.by_mouse = false;
        SendMessageW(window, BM_SETSTATE, TRUE, 0);
      }
      return 0;
    case WM_KEYUP:
      if (wparam == VK_SPACE && state.tracking && !state.by_mouse) EndPress(window, state, true);
      return 0;
    case WM_CAPTURECHANGED:
      if (state.tracking && state.by_mouse && static_cast<HWND>(lparam) != window) {
        state.tracking = false;
        if (state.pushed) SendMessageW(window, BM_SETSTATE, FALSE, 0);
      }
      return 0;
    case WM_SETFOCUS:
      state.focused = true;
      RepaintNow(window);
      return 0;
    case WM_KILLFOCUS:
      state.focused = false;
      if (state.tracking) {
        state.tracking = false;
        if (state.pushed) SendMessageW(window, BM_SETSTATE, FALSE, 0);
        if (GetCapture() == window) ReleaseCapture();
      }
      RepaintNow(window);
      return 0;
    case WM_ENABLE: RepaintNow(window); return 0;
    case BM_GETCHECK: return state.check;
    case BM_SETCHECK:
      if (state.check != static_cast<LRESULT>(wparam)) {
        state.check = static_cast<LRESULT>(wparam);
        RepaintNow(window);
      }
      return 0;
    case BM_GETSTATE: return state.check | (state.pushed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (state.pushed != (wparam != 0)) {
        state.pushed = wparam != 0;
        RepaintNow(window);
      }
      return 0;
    case BM_SETSTYLE: {
      const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
      SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wparam & 0xFFFF)));
      if (lparam) RepaintNow(window);
      return 0;
    }
    case BM_CLICK:
      SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(window, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_GETDLGCODE: return DialogCode(window);
    case WM_SETTEXT: {
      const LRESULT answer = DefWindowProcW(window, message, wparam, lparam);
      RepaintNow(window);
      return answer;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return OnPaint(window, state);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KeepState<ButtonState>(window, message);
  ButtonState* state = StateOf<ButtonState>(window);
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
