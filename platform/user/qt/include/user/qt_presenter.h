// Shows the window manager's top-level windows on a display through Qt:
// each one a frameless native window that shows its surface, is shaped by
// its window region, follows its position, show state and activation, and
// turns the pointer and the keys into input messages. The thread that makes
// the presenter runs the display's events from its message loop.
#pragma once

#include <user/message.h>

#include <cstdint>
#include <memory>

class QWidget;

namespace user {

class QtPresenter {
 public:
  // Opens the display Qt chooses (QT_QPA_PLATFORM, DISPLAY), making the
  // application object when there is none, takes the screen's size and work
  // area, and installs itself on the calling thread. Make it before the
  // windows it is to show.
  QtPresenter();
  // Uninstalls itself and closes the native windows.
  ~QtPresenter();
  QtPresenter(const QtPresenter&) = delete;
  QtPresenter& operator=(const QtPresenter&) = delete;

  // The native window of a shown top-level window (an X window id on X11),
  // 0 when it has none.
  uint64_t NativeWindow(HWND window) const;
  // Paints what is pending and waits until the display has taken every
  // request sent so far, so that other clients see the result.
  void Flush();

  // The widget that shows top-level window `window` on the display of the
  // presenter of this thread, made now when the window has none yet, so that
  // a native widget (a web view) can live inside it; it goes when the window
  // is destroyed. Null for a window that is not top-level, or without a
  // presenter.
  static QWidget* WindowWidget(HWND window);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace user
