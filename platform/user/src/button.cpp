// The BUTTON class: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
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

#include <algorithm>
#include <string>

namespace user {
namespace {

// Runs a button as a small state machine over one ButtonState per window. Mouse and Space input
// start a press, BM_SETSTATE moves the pushed look, and EndPress decides whether the release
// counts as a click, which may change the check mark and tell the parent. Most of these steps are
// messages the window sends to itself, so a procedure put in front of this one can watch or
// swallow them. State changes repaint at once, and the painting functions read the state and the
// window style afresh each time.
struct ButtonState {
  LRESULT check = BST_UNCHECKED;
  bool pushed = false;    // BST_PUSHED, driven by BM_SETSTATE
  bool focused = false;   // BST_FOCUS
  bool tracking = false;  // a press (mouse or Space) is in progress
  bool by_mouse = false;  // ... and it came from the mouse
  HFONT font = 0;
};

// The type is one number in the low style bits, not a set of flags, so it has to be compared with
// == rather than tested bit by bit.
DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }
bool IsRadioButton(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// Checks an automatic radio button and clears the other radio buttons of its
// group: the siblings from the nearest one marked WS_GROUP (at or before it)
// up to the next one marked so.
void CheckInGroup(HWND window) {
  HWND first = window;
  // Walks back until a window has WS_GROUP or there is no earlier sibling. With A (WS_GROUP), B,
  // C, D (WS_GROUP), a call for C stops at A; the loop below then clears A and B and ends at D.
  for (HWND previous; !(StyleOf(first) & WS_GROUP) && (previous = GetWindow(first, GW_HWNDPREV)) != 0;)
    first = previous;
  for (HWND sibling = first; sibling != 0; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    // The first window normally carries WS_GROUP itself, so it must not end the loop it starts.
    if (sibling != first && (StyleOf(sibling) & WS_GROUP)) break;
    // Asking for the dialog code finds radio buttons by their answer, not by their class, and
    // leaves other controls in the group alone.
    if (sibling != window && (SendMessageW(sibling, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
      SendMessageW(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
}

// Takes the client coordinates of a mouse message. They are read as signed numbers, because a
// captured mouse can be left of or above the window.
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
  // Tracking ends before the capture is released: ReleaseCapture brings WM_CAPTURECHANGED, which
  // would otherwise treat this press as cancelled.
  state.tracking = false;
  // Read before the next message, which clears it.
  const bool was_pushed = state.pushed;
  if (was_pushed) SendMessageW(window, BM_SETSTATE, FALSE, 0);
  if (by_mouse && GetCapture() == window) ReleaseCapture();
  if (!was_pushed || !inside) return;
  const DWORD type = TypeOf(window);
  // The current check is asked for by message, and any nonzero answer, not just BST_CHECKED, turns
  // into unchecked.
  if (type == BS_AUTOCHECKBOX)
    SendMessageW(window, BM_SETCHECK, SendMessageW(window, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
  if (type == BS_AUTORADIOBUTTON) CheckInGroup(window);
  if (type == BS_OWNERDRAW && by_mouse) return;
  const HWND parent = GetParent(window);
  // This comes last because the parent may destroy the button while answering; the state is not
  // touched afterwards. The low word carries the control's id and the high word BN_CLICKED.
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
  // The parent draws during this call. The structure lives on this stack frame, so its address is
  // good only until the call returns.
  if (parent) SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

std::u16string TextOf(HWND window) {
  // One more character than the text length leaves room for the terminator: for "Save" the buffer
  // is 5 long, GetWindowTextW answers 4, and the resize drops the terminator.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The caption in the control's font and text colour, transparent over what
// is under it.
void DrawCaption(HWND window, const ButtonState& state, HDC dc, RECT rect, UINT format) {
  const std::u16string text = TextOf(window);
  const HGDIOBJ old_font = SelectControlFont(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(window) ? kTextColor : kDisabledTextColor);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  // The control does not own its font, so it must not stay selected in the DC. The text colour and
  // background mode are left changed.
  SelectObject(dc, old_font);
}

// A framed face with the caption centred; pressed, or checked with
// BS_PUSHLIKE, it is darker.
void PaintPushButton(HWND window, const ButtonState& state, HDC dc, const RECT& client, bool looks_pushed) {
  RECT text_rect = client;
  if (looks_pushed) {
    const HBRUSH down = CreateSolidBrush(RGB(204, 228, 247));
    // One pixel in from each side, which leaves the edge to the frame drawn below.
    RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    FillRect(dc, &inner, down);
    DeleteObject(down);
    // The caption moves one pixel right and down with the pressed look.
    OffsetRect(&text_rect, 1, 1);
  }
  const DWORD type = TypeOf(window);
  const HBRUSH frame = CreateSolidBrush(state.focused || type == BS_DEFPUSHBUTTON ? kSelectedColor : kFrameColor);
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  DrawCaption(window, state, dc, text_rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

constexpr int kMarkSide = 13;  // the box of a check box, the circle of a radio button

// A box with a filled square when checked, or a circle with a dot, and the
// caption beside it.
void PaintMarkButton(HWND window, const ButtonState& state, HDC dc, const RECT& client, bool round) {
  const COLORREF frame = state.focused ? kSelectedColor : kFrameColor;
  // Centres the mark vertically with integer division: in a client area 25 high it runs from (25 -
  // 13) / 2 = 6 to 19.
  const RECT mark{0, (client.bottom - kMarkSide) / 2, kMarkSide, (client.bottom - kMarkSide) / 2 + kMarkSide};
  if (round) {
    const HPEN pen = CreatePen(PS_SOLID, 1, frame);
    const HBRUSH inside = CreateSolidBrush(RGB(255, 255, 255));
    const HGDIOBJ old_pen = SelectObject(dc, pen);
    const HGDIOBJ old_brush = SelectObject(dc, inside);
    Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
    if (state.check) {
      const HBRUSH dot = CreateSolidBrush(kTextColor);
      SelectObject(dc, dot);
      // Without a pen the dot is plain fill, with no outline in the frame colour.
      SelectObject(dc, GetStockObject(NULL_PEN));
      Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 3, mark.bottom - 3);
      // A brush still selected in a DC must not be deleted, so the dot's brush is swapped out
      // first. The pen and the white brush below follow the same order.
      SelectObject(dc, inside);
      DeleteObject(dot);
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(inside);
  } else {
    const HBRUSH frame_brush = CreateSolidBrush(frame);
    FrameRect(dc, &mark, frame_brush);
    DeleteObject(frame_brush);
    if (state.check) {
      // Three pixels in on each side leaves a 7 by 7 square inside the 13 by 13 box.
      RECT tick{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3};
      const HBRUSH tick_brush = CreateSolidBrush(kTextColor);
      FillRect(dc, &tick, tick_brush);
      DeleteObject(tick_brush);
    }
  }
  RECT text_rect = client;
  // The caption starts at x = 17, four pixels after the mark.
  text_rect.left = kMarkSide + 4;
  DrawCaption(window, state, dc, text_rect, DT_SINGLELINE | DT_VCENTER);
}

// A frame around the client area from the middle of the caption's line down,
// broken at the upper left by the caption; the inside is left to what lies
// under the box (the dialog and the controls it groups).
void PaintGroupBox(HWND window, const ButtonState& state, HDC dc, const RECT& client) {
  const std::u16string text = TextOf(window);
  const HGDIOBJ old_font = SelectControlFont(dc, state.font);
  RECT caption{8, 0, client.right - 8, 0};
  // DT_CALCRECT draws nothing; it sets the rectangle to the size of the text. The control's font
  // must be selected by now, or the gap in the frame would not fit the caption.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &caption, DT_SINGLELINE | DT_CALCRECT);
  SelectObject(dc, old_font);
  const int line_height = caption.bottom - caption.top;
  const RECT box{client.left, client.top + line_height / 2, client.right, client.bottom};
  const HBRUSH frame = CreateSolidBrush(kFrameColor);
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
  if (text.empty()) return;
  // The caption sits on the frame with a little of the face around it.
  RECT gap{caption.left - 2, caption.top, std::min(caption.right + 2, client.right - 1), caption.bottom};
  // Painted after the frame to wipe out the part of its top edge behind the caption, which is
  // drawn transparently.
  FillRect(dc, &gap, ControlBrush(window, WM_CTLCOLORSTATIC, dc));
  DrawCaption(window, state, dc, caption, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void PaintStandard(HWND window, const ButtonState& state, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  const DWORD style = static_cast<DWORD>(StyleOf(window));
  const DWORD type = style & BS_TYPEMASK;
  // Group boxes leave before the background fill, which would otherwise paint over the controls
  // inside them.
  if (type == BS_GROUPBOX) return PaintGroupBox(window, state, dc, client);
  FillRect(dc, &client, ControlBrush(window, WM_CTLCOLORBTN, dc));
  const bool push_like = (style & BS_PUSHLIKE) != 0;
  if (!push_like && (IsCheckBox(type) || IsRadioButton(type)))
    return PaintMarkButton(window, state, dc, client, IsRadioButton(type));
  // A push-like check box or radio button has no mark, so being checked shows as staying pressed.
  PaintPushButton(window, state, dc, client, state.pushed || (push_like && state.check));
}

LRESULT OnPaint(HWND window, ButtonState& state) {
  PAINTSTRUCT paint;
  // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
  const HDC dc = BeginPaint(window, &paint);
  if (TypeOf(window) == BS_OWNERDRAW)
    PaintOwnerDrawn(window, state, dc);
  else
    PaintStandard(window, state, dc);
  EndPaint(window, &paint);
  return 0;
}

// CheckInGroup relies on the DLGC_RADIOBUTTON answer. The type is read from the style each time,
// so BM_SETSTYLE changes the answer at once.
LRESULT DialogCode(HWND window) {
  switch (TypeOf(window)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, ButtonState& state) {
  if (const auto answer = HandleFontMessage(window, message, wparam, lparam, state.font)) return *answer;
  switch (message) {
    case WM_NCHITTEST:
      // A group box lets clicks through to what it groups.
      return TypeOf(window) == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcW(window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click;
    // handling it as a press makes both count.
    case WM_LBUTTONDBLCLK:
      SetCapture(window);
      SetFocus(window);
      state.tracking = true;
      state.by_mouse = true;
      SendMessageW(window, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lifts it and dragging back pushes it again, so a release outside
      // finds it unpushed and makes no click.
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
      // The tracking test drops the repeated WM_KEYDOWN of a held key, and also Space during a
      // mouse press.
      if (wparam == VK_SPACE && !state.tracking) {
        state.tracking = true;
        state.by_mouse = false;
        SendMessageW(window, BM_SETSTATE, TRUE, 0);
      }
      return 0;
    case WM_KEYUP:
      // A key has no position, so the release counts as inside.
      if (wparam == VK_SPACE && state.tracking && !state.by_mouse) EndPress(window, state, true);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the press ends without a click. A press by Space does
      // not depend on the capture and goes on.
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
        // Cleared first, so that the WM_CAPTURECHANGED from ReleaseCapture finds no press left to
        // cancel.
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
    // The check value and the flags use different bits: checked, pushed and focused gives 1 | 4 |
    // 8 = 13.
    case BM_GETSTATE: return state.check | (state.pushed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // An unchanged value costs no repaint, which matters because mouse moves send this message
      // over and over during a press.
      if (state.pushed != (wparam != 0)) {
        state.pushed = wparam != 0;
        RepaintNow(window);
      }
      return 0;
    case BM_SETSTYLE: {
      const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
      // Replaces the low 16 bits, where the button styles are, and keeps the window styles above
      // them: 0x50010000 with BS_DEFPUSHBUTTON (1) becomes 0x50010001.
      SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wparam & 0xFFFF)));
      if (lparam) RepaintNow(window);
      return 0;
    }
    // Plays a full press and release at client point (0, 0), so it also takes the focus and the
    // capture. With an empty client area that point is outside and no click follows.
    case BM_CLICK:
      SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(window, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_GETDLGCODE: return DialogCode(window);
    case WM_SETTEXT: {
      // The default procedure stores the text, so it has to run before the repaint.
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
  // The order matters at both ends of a window's life: WM_NCCREATE finds its new state just below,
  // while at WM_NCDESTROY the state is already deleted and its pointer zeroed, so the message goes
  // to the default procedure.
  KeepState<ButtonState>(window, message);
  ButtonState* state = StateOf<ButtonState>(window);
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
