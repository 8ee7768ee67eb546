// The tooltip class: tools, relayed pointer moves, and the delays before a
// tip shows and hides.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/tooltip.h>
#include <user/window.h>
#include <user/window_state.h>

#include "builtin_classes.h"
#include "control_support.h"

#include <base/mutex.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace user {
namespace {

// Ids of the timers on the tooltip's own window: the first shows a tip after the pointer reaches a
// tool, the second hides it again.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr UINT kDefaultInitial = 500;
constexpr int kPadding = 4;
constexpr int kBelowPointer = 20;
constexpr COLORREF kTipColor = RGB(255, 255, 225);

// With TTF_IDISHWND `id` is itself a window handle and the whole of that window is the tool;
// otherwise the tool is `rect`, in client coordinates of `window`.
struct Tool {
  UINT flags = 0;
  HWND window = 0;
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
};

// `hover` and `shown` are indexes into `tools`, -1 for none. Removing a tool shifts the ones after
// it, so TTM_DELTOOLW resets both.
struct TooltipState {
  std::vector<Tool> tools;
  bool active = true;
  UINT initial = kDefaultInitial;
  UINT autopop = kDefaultInitial * 10;
  UINT reshow = kDefaultInitial / 5;
  int hover = -1;           // the tool under the pointer
  int shown = -1;           // the tool whose tip shows
  bool suppressed = false;  // a press hid the tip until the pointer reaches another tool
  HFONT font = 0;
};

bool Same(const Tool& tool, const TOOLINFOW& info) { return tool.window == info.hwnd && tool.id == info.uId; }

// The window whose mouse messages tell where the pointer is over `tool`.
HWND PointerWindow(const Tool& tool) { return tool.flags & TTF_IDISHWND ? static_cast<HWND>(tool.id) : tool.window; }

// Windows whose mouse messages tooltips relay themselves (TTF_SUBCLASS): the
// procedure each had before, and the tooltips that listen.
struct Subclassed {
  WNDPROC previous = nullptr;
  std::set<HWND> tooltips;
};
base::Mutex subclassed_lock;
// Made on first use. The map and its entries are touched only with subclassed_lock held.
std::map<HWND, Subclassed>& SubclassedWindows() {
  static std::map<HWND, Subclassed> windows;
  return windows;
}

// Stands in for the window's own procedure: hands mouse messages to the listening tooltips first,
// then passes every message on to the procedure that was there before.
LRESULT SubclassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC previous = nullptr;
  std::set<HWND> tooltips;
  {
    base::MutexLock lock(subclassed_lock);
    auto found = SubclassedWindows().find(window);
    if (found == SubclassedWindows().end()) return DefWindowProcW(window, message, wparam, lparam);
    // Copied out so the lock is free during the calls below: a relayed message may end in Subclass
    // or Unsubclass, which take the same lock and may erase this entry.
    previous = found->second.previous;
    tooltips = found->second.tooltips;
    // The last message of a window drops its entry, so a later window given the same handle is
    // subclassed afresh. The copied `previous` still gets this message.
    if (message == WM_NCDESTROY) SubclassedWindows().erase(found);
  }
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG relayed{window, message, wparam, lparam, 0, {}};
    GetCursorPos(&relayed.pt);
    for (HWND tooltip : tooltips) SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

void Subclass(HWND window, HWND tooltip) {
  if (!IsWindow(window)) return;
  base::MutexLock lock(subclassed_lock);
  // Only the first tooltip installs the procedure. Installing it twice would store
  // SubclassProcedure as its own predecessor and make it call itself without end.
  auto [entry, added] = SubclassedWindows().try_emplace(window);
  if (added) {
    // The lock is held across the exchange, so a message arriving on another thread waits until
    // `previous` is stored.
    entry->second.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProcedure)));
  }
  entry->second.tooltips.insert(tooltip);
}

void Unsubclass(HWND window, HWND tooltip) {
  base::MutexLock lock(subclassed_lock);
  auto found = SubclassedWindows().find(window);
  if (found == SubclassedWindows().end()) return;
  found->second.tooltips.erase(tooltip);
  if (!found->second.tooltips.empty()) return;
  // Someone who subclassed the window after us holds our procedure as theirs.
  const bool ours = GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SubclassProcedure);
  // The entry stays, with no tooltips in it, because the later subclass still calls our procedure,
  // which needs `previous` to pass messages on. A tooltip added afterwards joins this entry.
  if (!ours) return;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.previous));
  SubclassedWindows().erase(found);
}

// Stops relaying for `tool` unless another subclassing tool of the tooltip
// has the same window.
void ForgetTool(HWND tooltip, const TooltipState& state, const Tool& tool) {
  if (!(tool.flags & TTF_SUBCLASS)) return;
  const HWND window = PointerWindow(tool);
  // Tools are told apart by address, so `tool` must be an element of state.tools and still in
  // place when this is called.
  for (const Tool& other : state.tools)
    if (&other != &tool && (other.flags & TTF_SUBCLASS) && PointerWindow(other) == window) return;
  Unsubclass(window, tooltip);
}

// The first tool in the order of adding wins where tools overlap. PtInRect leaves out the right
// and bottom edges: a rect from 0 to 10 holds x = 9 but not x = 10.
int ToolAt(const TooltipState& state, const MSG& message) {
  const POINT client{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  for (size_t i = 0; i < state.tools.size(); ++i) {
    const Tool& tool = state.tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (static_cast<HWND>(tool.id) == message.hwnd) return static_cast<int>(i);
    } else if (tool.window == message.hwnd && PtInRect(&tool.rect, client)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Leaves `hover` and the show timer alone; callers that want a pending tip cancelled kill that
// timer themselves.
void Hide(HWND window, TooltipState& state) {
  KillTimer(window, kHideTimer);
  state.shown = -1;
  if (IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
}

SIZE TipSize(HWND window, const TooltipState& state, const std::u16string& text) {
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ old = SelectControlFont(dc, state.font);
  RECT rect{0, 0, 0, 0};
  const UINT prefix = GetWindowLongW(window, GWL_STYLE) & TTS_NOPREFIX ? DT_NOPREFIX : 0;
  // DT_CALCRECT draws nothing and only grows `rect` to fit the text. The prefix flag must match
  // the one in OnPaint, or the measured size would not fit what is drawn.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | prefix);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The padding goes on both sides: a text of 60 by 16 pixels makes a tip of 68 by 24.
  return SIZE{rect.right + 2 * kPadding, rect.bottom + 2 * kPadding};
}

// Shows the tool's tip under the pointer, inside the work area.
void Show(HWND window, TooltipState& state, int index) {
  const Tool& tool = state.tools[static_cast<size_t>(index)];
  // OnPaint draws the window text, so it is set before the window is shown.
  SetWindowTextW(window, tool.text.c_str());
  const SIZE size = TipSize(window, state, tool.text);
  POINT at;
  GetCursorPos(&at);
  at.y += kBelowPointer;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Pushed back from the right and bottom edges first, then from the left and top, so a tip larger
  // than the work area keeps its start visible. With a work area ending at 1920 and a tip 100
  // wide, a pointer at 1900 puts the tip at 1820.
  at.x = std::max<int>(work.left, std::min<int>(at.x, work.right - size.cx));
  at.y = std::max<int>(work.top, std::min<int>(at.y, work.bottom - size.cy));
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(window, nullptr, TRUE);
  state.shown = index;
  // Setting the timer again under the same id restarts it, so a tip shown anew after a text change
  // gets its full time.
  SetTimer(window, kHideTimer, state.autopop, nullptr);
}

void Relay(HWND window, TooltipState& state, const MSG& message) {
  if (message.message == WM_MOUSEMOVE) {
    const int tool = ToolAt(state, message);
    // Moves within one tool change nothing: the show delay counts from entering the tool, and a
    // tip that timed out or was hidden by a press stays away until the pointer leaves the tool.
    if (tool == state.hover) return;
    // Read before Hide clears `shown`. Going straight from a showing tip to the next tool uses the
    // short delay, 100 ms by default, instead of 500.
    const bool was_showing = state.shown >= 0;
    state.hover = tool;
    state.suppressed = false;
    Hide(window, state);
    KillTimer(window, kShowTimer);
    if (tool >= 0 && state.active) SetTimer(window, kShowTimer, was_showing ? state.reshow : state.initial, nullptr);
    return;
  }
  // The rest of the mouse range: presses, releases and the wheel. They cancel both a showing tip
  // and one still waiting for its delay.
  if (message.message > WM_MOUSEMOVE && message.message <= WM_MOUSELAST) {
    state.suppressed = true;
    KillTimer(window, kShowTimer);
    Hide(window, state);
  }
}

LRESULT OnTimer(HWND window, TooltipState& state, UINT_PTR timer) {
  // Window timers repeat, so each is killed when it fires and acts just once.
  KillTimer(window, timer);
  if (timer == kHideTimer) Hide(window, state);
  // Checked again here, since a timer message can still arrive after a press or after TTM_ACTIVATE
  // turned the tooltip off, which leaves the show timer running.
  if (timer == kShowTimer && state.hover >= 0 && !state.suppressed && state.active) Show(window, state, state.hover);
  return 0;
}

// A negative time restores the default of the delay named. TTDT_AUTOMATIC derives all three from
// one value: 200 gives 200 to show, 2000 to hide and 40 to show again.
void SetDelay(TooltipState& state, WPARAM which, LPARAM milliseconds) {
  const bool reset = milliseconds < 0;
  const UINT value = reset ? kDefaultInitial : static_cast<UINT>(milliseconds);
  switch (which) {
    case TTDT_AUTOMATIC:
      state.initial = value;
      state.autopop = value * 10;
      state.reshow = value / 5;
      break;
    case TTDT_INITIAL: state.initial = value; break;
    case TTDT_AUTOPOP: state.autopop = reset ? kDefaultInitial * 10 : value; break;
    case TTDT_RESHOW: state.reshow = reset ? kDefaultInitial / 5 : value; break;
  }
}

LRESULT GetDelay(const TooltipState& state, WPARAM which) {
  switch (which) {
    case TTDT_INITIAL: return state.initial;
    case TTDT_AUTOPOP: return state.autopop;
    case TTDT_RESHOW: return state.reshow;
    default: return 0;
  }
}

LRESULT OnPaint(HWND window, const TooltipState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillFramed(dc, client, kTipColor, kFrameColor);
  // One more than the length, as GetWindowTextW also writes a terminator; the resize then cuts the
  // string to the characters really copied.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  const HGDIOBJ old = SelectControlFont(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColor);
  RECT area{kPadding, kPadding, client.right - kPadding, client.bottom - kPadding};
  const UINT prefix = GetWindowLongW(window, GWL_STYLE) & TTS_NOPREFIX ? DT_NOPREFIX : 0;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, prefix);
  SelectObject(dc, old);
  EndPaint(window, &paint);
  return 0;
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, TooltipState& state) {
  // Holds a TOOLINFOW only for the tool messages; for others lparam means something else, so
  // `info` is looked into only in their cases.
  const auto* info = reinterpret_cast<const TOOLINFOW*>(lparam);
  const auto find = [&]() -> Tool* {
    if (!info) return nullptr;
    auto it = std::find_if(state.tools.begin(), state.tools.end(), [&](const Tool& t) { return Same(t, *info); });
    return it == state.tools.end() ? nullptr : &*it;
  };
  switch (message) {
    case TTM_ADDTOOLW:
      // A record one pointer shorter than the full structure is accepted too, for callers built
      // without its last field.
      if (!info || info->cbSize < sizeof(TOOLINFOW) - sizeof(void*)) return FALSE;
      // The text is copied, so the caller's buffer need not outlive the call. The pair of window
      // and id is not checked for duplicates; later lookups find the first.
      state.tools.push_back(Tool{info->uFlags, info->hwnd, info->uId, info->rect,
                                 info->lpszText ? std::u16string(info->lpszText) : std::u16string()});
      if (info->uFlags & TTF_SUBCLASS) Subclass(PointerWindow(state.tools.back()), window);
      return TRUE;
    case TTM_DELTOOLW:
      if (Tool* tool = find()) {
        Hide(window, state);
        KillTimer(window, kShowTimer);
        state.hover = -1;
        // Has to come before the erase, because `tool` points into the vector.
        ForgetTool(window, state, *tool);
        state.tools.erase(state.tools.begin() + (tool - state.tools.data()));
      }
      return 0;
    case TTM_NEWTOOLRECTW:
      if (Tool* tool = find()) tool->rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (Tool* tool = find()) {
        tool->text = info->lpszText ? info->lpszText : u"";
        // Showing it again measures the new text and moves the tip to the pointer's present place.
        if (state.shown == tool - state.tools.data()) Show(window, state, state.shown);
      }
      return 0;
    case TTM_RELAYEVENT:
      if (lparam) Relay(window, state, *reinterpret_cast<const MSG*>(lparam));
      return 0;
    case TTM_ACTIVATE:
      state.active = wparam != 0;
      if (!state.active) Hide(window, state);
      return 0;
    case TTM_POP: Hide(window, state); return 0;
    case TTM_SETDELAYTIME: SetDelay(state, wparam, lparam); return 0;
    case TTM_GETDELAYTIME: return GetDelay(state, wparam);
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(state.tools.size());
    case WM_TIMER: return OnTimer(window, state, wparam);
    case WM_DESTROY:
      // Tools sharing a window repeat the call, which does no harm: once the tooltip is out of the
      // entry, or the entry is gone, nothing more is undone.
      for (const Tool& tool : state.tools)
        if (tool.flags & TTF_SUBCLASS) Unsubclass(PointerWindow(tool), window);
      return DefWindowProcW(window, message, wparam, lparam);
    // Lets the mouse through to the window beneath, so a tip lying under the pointer does not take
    // the moves meant for the tool.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT: state.font = static_cast<HFONT>(wparam); return 0;
    case WM_GETFONT: return state.font;
    // OnPaint fills the whole client area itself; erasing first would only flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return OnPaint(window, state);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT TooltipProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KeepState<TooltipState>(window, message);
  TooltipState* state = StateOf<TooltipState>(window);
  // Without a state attached to the window there is nothing for Handle to work on.
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
