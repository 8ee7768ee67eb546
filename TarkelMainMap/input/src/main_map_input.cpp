/*
 * Routes the window's messages to the drag, autoscroll, continuous move, menu and hand-over
 * helpers. The drag object works out what should happen and returns requests, which Apply carries
 * out as calls to the frame, the glide timer, the capture and the cursor; autoscroll and the
 * continuous move make such calls themselves. Drag and autoscroll share the mouse capture, so a
 * left or right press or release first goes through StopDragAndAutoscroll. Attach must run before
 * the arrow keys and the menu work, and Detach undoes it at WM_DESTROY.
 */
#include <main_map_input/main_map_input.h>

#include "autoscroll.h"
#include "context_menu.h"
#include "continuous_move.h"
#include "frame_commands.h"
#include "hand_over.h"
#include "keyboard_hook.h"
#include "map_steps.h"

#include <map_window/cursors.h>
#include <map_window/window_parameters.h>

#include <kernel/time.h>
#include <user/cursor.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/timer.h>

namespace main_map_input {
namespace {

constexpr int kContinuousStart = 1;
constexpr int kContinuousStop = 3;

POINT ClientPoint(LPARAM lparam) { return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

}  // namespace

DWORD InputHost::TickCount() { return GetTickCount(); }

MainMapInput::MainMapInput(InputHost& host)
    : host_(host),
      autoscroll_(std::make_unique<AutoScroll>(host)),
      continuous_(std::make_unique<ContinuousMove>(host)) {}

// The window is gone by now (Detach ran at WM_DESTROY) and the host may be
// half destroyed: only the process-wide hook is left to remove.
MainMapInput::~MainMapInput() {
  if (hooked_) UnhookArrowKeys();
}

void MainMapInput::Attach() {
  if (!menu_) menu_ = std::make_unique<ContextMenu>();
  // hooked_ stays false when another object already holds the hook, so this one never removes a
  // hook it did not set.
  if (!hooked_) hooked_ = HookArrowKeys(host_.Window());
}

void MainMapInput::Detach() {
  if (hooked_) UnhookArrowKeys();
  hooked_ = false;
  // This comes before drag_ is reset, because Tracking asks drag_ whether a drag still has to be
  // ended.
  StopDragAndAutoscroll();
  drag_ = {};
  // Resetting drag_ yields no request for Apply, so the glide timer is killed directly.
  KillTimer(host_.Window(), IDT_CLICKMOVE);
  continuous_->End();
  menu_.reset();
}

bool MainMapInput::Tracking() const { return drag_.dragging() || autoscroll_->active(); }

std::optional<LRESULT> MainMapInput::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: OnButtonDown(ClientPoint(lparam)); return 0;
    case WM_LBUTTONUP: OnButtonUp(map_window::MouseButton::kLeft, ClientPoint(lparam)); return 0;
    case WM_RBUTTONUP: OnButtonUp(map_window::MouseButton::kRight, ClientPoint(lparam)); return 0;
    case WM_MOUSEMOVE: Apply(drag_.Move(ClientPoint(lparam), host_)); return 0;
    case WM_MBUTTONDOWN: return 0;
    case WM_MBUTTONUP: OnMiddleButtonUp(); return 0;
    case WM_MOUSEWHEEL: TurnWheel(host_, wparam); return 0;
    case WM_TIMER: OnTimer(wparam); return 0;
    case WM_MAP_ARROWKEY:
      // The arrow keys that move through the open context menu leave the map.
      if (!menu_open_) StepForArrowKey(host_, wparam);
      return 0;
    case WM_GETMINMAXINFO: LimitSize(reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
    case WM_SYSCOMMAND: return RunSystemCommand(host_.Window(), host_.Commands(), wparam);
    case WM_COPYDATA: TakeHandOver(host_.Commands(), reinterpret_cast<const COPYDATASTRUCT*>(lparam)); return 0;
  }
  if (IsMenuCommand(message)) {
    RunMenuCommand(host_.Commands(), message);
    return 0;
  }
  return std::nullopt;
}

void MainMapInput::OnMoveMap(LONG angle, LONG distance, LONG action) {
  // Other actions are ignored; action 2, for instance, changes nothing.
  if (action == kContinuousStart)
    continuous_->Start(angle, distance);
  else if (action == kContinuousStop)
    continuous_->Stop();
}

void MainMapInput::OnButtonDown(POINT client) {
  // Autoscroll ends first, since its timer would otherwise go on moving the centre during the new
  // drag.
  StopDragAndAutoscroll();
  Apply(drag_.Press(client, host_));
}

void MainMapInput::OnButtonUp(map_window::MouseButton button, POINT client) {
  StopDragAndAutoscroll();
  // Asked before Release gets to work on drag_, so that the answer is about the gesture that just
  // ended.
  const bool clicked = !drag_.moved();
  Apply(drag_.Release(button, client, host_.TickCount(), host_));
  if (clicked) host_.Clicked(button, client);
  if (button == map_window::MouseButton::kRight) ShowContextMenu();
}

void MainMapInput::OnMiddleButtonUp() {
  const bool was_tracking = Tracking();
  // The release has to come before Start, which takes the capture for the autoscroll.
  ReleaseCapture();
  if (was_tracking)
    StopDragAndAutoscroll();
  else
    autoscroll_->Start();
}

void MainMapInput::OnTimer(UINT_PTR id) {
  switch (id) {
    case IDT_CLICKMOVE: Apply(drag_.Tick(host_.TickCount())); break;
    case IDT_AUTOSCROLL: autoscroll_->Tick(); break;
    case IDT_CONTINUOUSMOVE: continuous_->Tick(); break;
  }
}

// Ends a drag or autoscroll, whichever is on: the capture is released and
// the arrow cursor comes back. Nothing when neither is on.
void MainMapInput::StopDragAndAutoscroll() {
  // The early return keeps a capture taken for something else from being released.
  if (!Tracking()) return;
  drag_.StopDrag();
  autoscroll_->Stop();
  ReleaseCapture();
  SetCursor(LoadCursorW(0, IDC_ARROW));
}

void MainMapInput::Apply(const map_window::DragGlideRequests& requests) {
  const HWND window = host_.Window();
  if (requests.set_position) {
    // Without a frame the move is dropped, but the timer, capture and cursor requests below are
    // still carried out.
    if (IApplicationCommand* commands = host_.Commands())
      commands->SetPosition(requests.set_position->longitude, requests.set_position->latitude);
  }
  switch (requests.glide_timer) {
    case map_window::TimerRequest::kStart:
      SetTimer(window, IDT_CLICKMOVE, map_window::DragGlide::kGlideTickMs, nullptr);
      break;
    case map_window::TimerRequest::kKill: KillTimer(window, IDT_CLICKMOVE); break;
    case map_window::TimerRequest::kNone: break;
  }
  switch (requests.capture) {
    case map_window::CaptureRequest::kTake:
      ReleaseCapture();
      SetCapture(window);
      break;
    case map_window::CaptureRequest::kRelease: ReleaseCapture(); break;
    case map_window::CaptureRequest::kNone: break;
  }
  switch (requests.cursor) {
    case map_window::CursorRequest::kGrab:
      SetCursor(map_window::MapCursor(map_window::kMainMapWindow.drag_cursor));
      break;
    case map_window::CursorRequest::kArrow: SetCursor(LoadCursorW(0, IDC_ARROW)); break;
    case map_window::CursorRequest::kNone: break;
  }
}

void MainMapInput::ShowContextMenu() {
  // There is no menu before Attach or after Detach.
  if (!menu_) return;
  menu_->Prepare(host_.ScaleMask(), host_.Commands(), host_.RealScale());
  POINT cursor{};
  GetCursorPos(&cursor);
  // Track runs the menu's own message loop, in which the keyboard hook can still send
  // WM_MAP_ARROWKEY; the flag makes HandleMessage drop those presses until the menu closes.
  menu_open_ = true;
  menu_->Track(host_.Window(), cursor);
  menu_open_ = false;
}

}  // namespace main_map_input
