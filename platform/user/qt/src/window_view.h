// The native window of one top-level window: shows the window's surface and
// hands the pointer and the keys to the window manager as input.
#pragma once

#include <user/message.h>

#include <QImage>
#include <QWidget>

namespace user {

class WindowView : public QWidget {
 public:
  explicit WindowView(HWND window);

  HWND window() const { return window_; }
  // Copies `area` (window coordinates) of the window's surface and has it
  // painted.
  void TakeSurface(const RECT& area);
  // Applies the window's region as the native window's shape.
  void TakeShape();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Button(QMouseEvent* event, bool down);
  void Key(QKeyEvent* event, bool down);
  // Tells the window manager where the window system put the window, when
  // that is not where the window manager has it.
  void FollowGeometry();

  const HWND window_;
  QImage image_;  // the surface, top row first
};

}  // namespace user
