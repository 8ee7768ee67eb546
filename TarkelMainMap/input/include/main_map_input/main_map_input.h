// The main map window's input: dragging with the left or right button, the
// click glide, Shift+wheel scrolling and Ctrl+wheel zooming, the arrow keys
// (through a keyboard hook of the window's thread), the middle button's
// autoscroll with its origin marker, the continuous moves other components
// ask for, the context menu and its commands, the size limits, the system
// commands and the hand-over of a second start's shortcut. Every movement is
// a request to the frame (SetPosition, SetRealScale); the map moves when the
// frame's broadcast comes back.
//
// The window routes each of its messages through HandleMessage once and
// falls back to its default processing when that answers nothing.
#pragma once

#include <main_map_input/input_host.h>

#include <map_window/drag_glide.h>

#include <memory>
#include <optional>

namespace main_map_input {

// Sent by the keyboard hook: wParam the arrow key, lParam the key's flags.
inline constexpr UINT WM_MAP_ARROWKEY = 0x466;

// The window's input timers.
inline constexpr UINT_PTR IDT_CLICKMOVE = 105;       // click glide, 50 ms
inline constexpr UINT_PTR IDT_AUTOSCROLL = 106;      // autoscroll, 35 ms
inline constexpr UINT_PTR IDT_CONTINUOUSMOVE = 107;  // continuous move, 30 ms

class AutoScroll;
class ContextMenu;
class ContinuousMove;

class MainMapInput {
 public:
  explicit MainMapInput(InputHost& host);
  ~MainMapInput();
  MainMapInput(const MainMapInput&) = delete;
  MainMapInput& operator=(const MainMapInput&) = delete;

  // At WM_CREATE: builds the context menu and hooks the thread's keyboard
  // for the arrow keys (one main map per process).
  void Attach();
  // At WM_DESTROY: removes the hook, ends every movement (drag, autoscroll
  // with its marker, glide, continuous move) and destroys the menu.
  void Detach();

  // A message of the main map window: its answer when the input handles it,
  // nothing when it goes on to the window's default processing.
  std::optional<LRESULT> HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // IApplicationListener::OnMoveMap: action 1 starts a continuous move of
  // `distance` pixels per tick toward the compass bearing `angle` (0 north,
  // 90 east, ... in steps of 45), action 3 stops it after one more step.
  // The move also stops once the window that held the mouse capture when it
  // started lets go of it (its button's release was lost).
  void OnMoveMap(LONG angle, LONG distance, LONG action);

  // Whether a drag or autoscroll holds the mouse (the window's hit-testing
  // then leaves the cursor alone).
  bool Tracking() const;

 private:
  void OnButtonDown(POINT client);
  void OnButtonUp(map_window::MouseButton button, POINT client);
  void OnMiddleButtonUp();
  void OnTimer(UINT_PTR id);
  void StopDragAndAutoscroll();
  void Apply(const map_window::DragGlideRequests& requests);
  void ShowContextMenu();

  InputHost& host_;
  map_window::DragGlide drag_;
  std::unique_ptr<AutoScroll> autoscroll_;
  std::unique_ptr<ContinuousMove> continuous_;
  std::unique_ptr<ContextMenu> menu_;
  bool hooked_ = false;
  bool menu_open_ = false;
};

}  // namespace main_map_input
