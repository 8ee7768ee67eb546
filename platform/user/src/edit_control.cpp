// The EDIT class, single-line: typed characters, the caret keys with Shift
// selecting, a click placing the caret, a limit, digits only with ES_NUMBER,
// and EN_CHANGE to the parent after each change the user makes.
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

// Runs a one-line text field: the window holds the text, and EditState holds the selection, limit,
// scroll, font and focus flag. EditProcedure finds the state and hands messages to Handle, which
// sends typing, deletion and EM_REPLACESEL through Replace, and caret keys and the mouse through
// MoveCaret. Both store new positions, scroll the caret into view and repaint; Replace also tells
// the parent. OnPaint and CharacterAt share the inset, the scroll and WidthOf, so changing the
// layout in one means changing the other.
constexpr int kInset = 3;  // pixels between the frame and the text
constexpr size_t kDefaultLimit = 30000;

struct EditState {
  // The anchor may lie after the caret when selecting leftwards, so code that needs a range takes
  // the min and max of the two. Equal values mean no selection.
  size_t anchor = 0;  // the selection runs from the anchor to the caret
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  int scroll = 0;  // pixels of text scrolled out on the left
  HFONT font = 0;
  bool focused = false;
};

std::u16string TextOf(HWND window) {
  // One extra character leaves room for the terminator; the resize then cuts the string to the
  // count really copied.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

void Notify(HWND window, WORD code) {
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), code),
               static_cast<LPARAM>(window));
}

// The width in pixels of the first `count` characters.
int WidthOf(HWND window, const EditState& state, const std::u16string& text, size_t count) {
  const HDC dc = GetDC(window);
  // Measuring needs the same font as painting, or the caret and clicks would drift from the drawn
  // text.
  const HGDIOBJ old = SelectControlFont(dc, state.font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(count), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

// Scrolls so the caret stays inside the client area.
void KeepCaretVisible(HWND window, EditState& state, const std::u16string& text) {
  RECT client;
  GetClientRect(window, &client);
  // At least 1, so a control narrower than its two insets still gets a usable width.
  const int room = std::max(1, static_cast<int>(client.right) - 2 * kInset);
  const int caret_x = WidthOf(window, state, text, state.caret);
  // With a room of 94 and the caret at 120, a scroll of 0 becomes 26, which puts the caret at the
  // right edge. The next line handles a caret left of the visible part.
  if (caret_x - state.scroll > room) state.scroll = caret_x - room;
  if (caret_x < state.scroll) state.scroll = caret_x;
}

// Puts `with` in place of the selection, or inserts it at the caret when nothing is selected. An
// empty `with` deletes the selection.
void Replace(HWND window, EditState& state, std::u16string_view with) {
  std::u16string text = TextOf(window);
  const size_t from = std::min(state.anchor, state.caret);
  const size_t to = std::max(state.anchor, state.caret);
  // The selected characters are about to go, so they don't count against the limit: with a limit
  // of 5 and 2 of 4 characters selected, 3 may come in. The inner min keeps the subtraction from
  // wrapping when the text is already over the limit; the room is then 0.
  const size_t room = state.limit - std::min(state.limit, text.size() - (to - from));
  const std::u16string_view inserted = with.substr(0, room);
  // Nothing removed and nothing inserted is no change, so the parent gets no EN_CHANGE, as for
  // Backspace at the start or typing at the limit.
  if (to == from && inserted.empty()) return;
  text.replace(from, to - from, inserted);
  // Goes straight to the default procedure because this control's own WM_SETTEXT case would reset
  // the caret and scroll to 0.
  DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  state.anchor = state.caret = from + inserted.size();
  KeepCaretVisible(window, state, text);
  RepaintNow(window);
  // Sent last, when text, caret and scroll agree, since the parent may query or change the control
  // from its handler.
  Notify(window, EN_CHANGE);
}

// Clamps `to` to the text length, so callers may pass a position past the end. With `extend` the
// anchor stays and the selection grows or shrinks; without it the selection collapses onto the
// caret.
void MoveCaret(HWND window, EditState& state, size_t to, bool extend) {
  const std::u16string text = TextOf(window);
  state.caret = std::min(to, text.size());
  if (!extend) state.anchor = state.caret;
  KeepCaretVisible(window, state, text);
  RepaintNow(window);
}

LRESULT OnKeyDown(HWND window, EditState& state, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const size_t length = static_cast<size_t>(GetWindowTextLengthW(window));
  switch (key) {
    case VK_LEFT: MoveCaret(window, state, state.caret == 0 ? 0 : state.caret - 1, shift); return 0;
    case VK_RIGHT: MoveCaret(window, state, state.caret + 1, shift); return 0;
    case VK_HOME: MoveCaret(window, state, 0, shift); return 0;
    case VK_END: MoveCaret(window, state, length, shift); return 0;
    case VK_DELETE:
      // Selects the character after the caret so that Replace removes it. At the end of the text
      // nothing gets selected and Replace returns without a change; Backspace mirrors this at the
      // start.
      if (state.anchor == state.caret && state.caret < length) state.anchor = state.caret + 1;
      Replace(window, state, u"");
      return 0;
    case VK_BACK:
      if (state.anchor == state.caret && state.caret > 0) state.anchor = state.caret - 1;
      Replace(window, state, u"");
      return 0;
    default: return 0;
  }
}

// Receives the characters TranslateMessage posts, and types each through Replace, so it overwrites
// a selection and obeys the limit.
LRESULT OnChar(HWND window, EditState& state, WPARAM code) {
  const char16_t c = static_cast<char16_t>(code);
  // Control characters type nothing; Backspace is its key's (some keyboards
  // send its character too, some do not).
  if (c < 0x20 || c == 0x7F) return 0;
  if ((StyleOf(window) & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
  Replace(window, state, std::u16string_view(&c, 1));
  return 0;
}

// The character boundary nearest to client x.
size_t CharacterAt(HWND window, const EditState& state, int x) {
  const std::u16string text = TextOf(window);
  // Undoes OnPaint's offset, turning client x into a distance from the start of the text.
  const int target = x - kInset + state.scroll;
  size_t best = 0;
  int best_distance = std::abs(target);
  for (size_t i = 1; i <= text.size(); ++i) {
    const int distance = std::abs(WidthOf(window, state, text, i) - target);
    // With boundaries at 0, 8 and 16 and a target of 11, the distances are 11, 3 and 5, so the
    // answer is 1. The strict comparison gives a tie to the left boundary.
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// Paints in layers: background and frame, the whole text, the selected part again over it, then
// the caret. Selection and caret show only while the control has the focus.
LRESULT OnPaint(HWND window, const EditState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const bool enabled = IsWindowEnabled(window);
  SetTextColor(dc, enabled ? kTextColor : kDisabledTextColor);
  SetBkColor(dc, RGB(255, 255, 255));
  static const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, enabled ? ControlBrush(window, WM_CTLCOLOREDIT, dc) : white);
  if (StyleOf(window) & WS_BORDER) FillFramed(dc, client, RGB(255, 255, 255), kFrameColor);
  const std::u16string text = TextOf(window);
  const HGDIOBJ old = SelectControlFont(dc, state.font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int top = (client.bottom - metrics.tmHeight) / 2;
  const int left = kInset - state.scroll;
  RECT inside{kInset, 1, client.right - kInset, client.bottom - 1};
  // Saved after the font is selected, so RestoreDC undoes the clip and the selection's colours but
  // leaves the font for SelectObject to put back.
  const int clip = SaveDC(dc);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, left, top, text.c_str(), static_cast<int>(text.size()));
  const size_t from = std::min(state.anchor, state.caret);
  const size_t to = std::max(state.anchor, state.caret);
  if (state.focused && from != to) {
    // The selection in white on the selection colour.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kSelectedColor);
    // Starts at the width of the text before the selection, so the redrawn characters land on the
    // ones already there.
    TextOutW(dc, left + WidthOf(window, state, text, from), top, text.c_str() + from, static_cast<int>(to - from));
  }
  if (state.focused) {
    const int x = left + WidthOf(window, state, text, state.caret);
    const RECT caret{x, top, x + 1, top + metrics.tmHeight};
    FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  RestoreDC(dc, clip);
  SelectObject(dc, old);
  EndPaint(window, &paint);
  return 0;
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, EditState& state) {
  if (const auto answer = HandleFontMessage(window, message, wparam, lparam, state.font)) return *answer;
  switch (message) {
    case WM_CREATE: state.anchor = state.caret = static_cast<size_t>(GetWindowTextLengthW(window)); return 0;
    // Doesn't ask for Tab or all keys, so IsDialogMessageW still handles Tab, Enter and Esc.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_CHAR: return OnChar(window, state, wparam);
    case WM_KEYDOWN: return OnKeyDown(window, state, wparam);
    case WM_LBUTTONDOWN:
      // Focus comes first because WM_SETFOCUS selects the whole text; MoveCaret then replaces that
      // with the clicked position. In the other order the click would be lost.
      SetFocus(window);
      MoveCaret(window, state, CharacterAt(window, state, GET_X_LPARAM(lparam)), GetKeyState(VK_SHIFT) < 0);
      SetCapture(window);
      return 0;
    case WM_MOUSEMOVE:
      // Holding the capture marks a drag, so the anchor stays where the button went down.
      if (GetCapture() == window) MoveCaret(window, state, CharacterAt(window, state, GET_X_LPARAM(lparam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_SETFOCUS:
      state.focused = true;
      // Focus by the keyboard selects everything, as dialogs do.
      state.anchor = 0;
      state.caret = static_cast<size_t>(GetWindowTextLengthW(window));
      RepaintNow(window);
      Notify(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state.focused = false;
      RepaintNow(window);
      Notify(window, EN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      const LRESULT answer = DefWindowProcW(window, message, wparam, lparam);
      // The old positions may lie beyond the new text, so they start over. No EN_CHANGE is sent on
      // this path.
      state.anchor = state.caret = 0;
      state.scroll = 0;
      InvalidateRect(window, nullptr, TRUE);
      return answer;
    }
    case EM_GETSEL: {
      const auto from = static_cast<DWORD>(std::min(state.anchor, state.caret));
      const auto to = static_cast<DWORD>(std::max(state.anchor, state.caret));
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = from;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = to;
      // Start in the low word, end in the high word: 2 and 5 give 0x00050002. Larger positions are
      // cut to 16 bits here, but the pointers receive them whole.
      return static_cast<LRESULT>((from & 0xFFFF) | (to & 0xFFFF) << 16);
    }
    case EM_SETSEL: {
      const size_t length = static_cast<size_t>(GetWindowTextLengthW(window));
      // A negative position means the end of the text, so 0 and -1 select everything.
      const auto clamp = [&](WPARAM v) { return static_cast<int64_t>(v) < 0 ? length : std::min<size_t>(v, length); };
      state.anchor = clamp(wparam);
      state.caret = clamp(static_cast<WPARAM>(lparam));
      RepaintNow(window);
      return 0;
    }
    case EM_REPLACESEL: Replace(window, state, reinterpret_cast<const char16_t*>(lparam)); return 0;
    // Zero restores the default. Text already longer stays as it is, since only Replace applies
    // the limit.
    case EM_SETLIMITTEXT: state.limit = wparam == 0 ? kDefaultLimit : static_cast<size_t>(wparam); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(state.limit);
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    // OnPaint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return OnPaint(window, state);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT EditProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KeepState<EditState>(window, message);
  EditState* state = StateOf<EditState>(window);
  // Without a state the message gets default handling, which lets Handle take a reference.
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
