/*
 * Carries traffic both ways between one HWND and its native Qt window. Outward, TakeSurface copies
 * window pixels into image_ and schedules a repaint, paintEvent draws from that copy alone, and
 * TakeShape turns the window region into a Qt mask. Inward, mouse and key events are injected with
 * screen positions and modifiers, while moves, activation, minimizing and closing are posted to
 * the window's thread. Those posted tasks compare the two sides when they run and act only on a
 * difference, so a change made by one side does not bounce back endlessly.
 */
#include "window_view.h"

#include <gdi/bitmap.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/scoped.h>
#include <kernel/thread.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/presenter.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <vector>

#include <user/qt_keys.h>

namespace user {
namespace {

POINT ScreenPoint(const QPointF& global) {
  const QPoint p = global.toPoint();
  return POINT{p.x(), p.y()};
}

// What the window system does on its own is told to the window manager
// from the window's queue, never from inside a Qt event handler.
void Later(HWND window, std::function<void()> task) {
  PostThreadTask(GetWindowThreadProcessId(window, nullptr), std::move(task));
}

}  // namespace

// The extended styles are read once, here, and become Qt window flags.
WindowView::WindowView(HWND window) : window_(window) {
  const LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (ex_style & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
  if (ex_style & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  if (ex_style & WS_EX_NOACTIVATE) {
    flags |= Qt::WindowDoesNotAcceptFocus;
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  setWindowFlags(flags);
  // paintEvent covers each rectangle it is asked for, so Qt need not erase first; with both
  // attributes set, any pixel it left out would show garbage.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, Qt reports moves only while a button is held, and plain hovering would not
  // reach the window manager.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  char16_t title[256] = {};
  GetWindowTextW(window, title, 256);
  setWindowTitle(QString::fromUtf16(title));
}

void WindowView::TakeSurface(const RECT& area) {
  DIBSECTION section{};
  const HBITMAP surface = GetWindowSurface(window_);
  // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
  // smaller size, and there are no bits to read.
  if (!surface || GetObject(surface, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return;
  const int width = section.dsBm.bmWidth, height = section.dsBm.bmHeight;
  // A new size drops the old pixels. Only `area` is copied below, so the rest stays black until a
  // later call brings it.
  if (image_.width() != width || image_.height() != height) {
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::black);
  }
  // Clips to the surface: an area from -5 to 50 on a surface 40 wide copies columns 0 to 39.
  const int left = std::max(0, static_cast<int>(area.left)), right = std::min(width, static_cast<int>(area.right));
  const int top = std::max(0, static_cast<int>(area.top)), bottom = std::min(height, static_cast<int>(area.bottom));
  if (left >= right || top >= bottom) return;
  const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  for (int y = top; y < bottom; ++y) {
    // The surface is bottom-up; Qt's image is top-down and wants the
    // unused byte of each pixel set.
    const auto* from = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(height - 1 - y) *
                                                                    static_cast<size_t>(section.dsBm.bmWidthBytes));
    // With height 100, row 0 of the image comes from row 99 of the surface. A pixel 0x00FF8040 is
    // stored as 0xFFFF8040.
    auto* to = reinterpret_cast<uint32_t*>(image_.scanLine(y));
    for (int x = left; x < right; ++x) to[x] = from[x] | 0xFF000000u;
  }
  update(QRect(left, top, right - left, bottom - top));
}

void WindowView::TakeShape() {
  // GetWindowRgn copies into a region that must already exist, hence the empty one. ERROR is its
  // answer for a window without a region, which is shown as a full rectangle.
  const gdi::ScopedObject region(CreateRectRgn(0, 0, 0, 0));
  if (GetWindowRgn(window_, region.get()) == ERROR) {
    clearMask();
    return;
  }
  const DWORD size = GetRegionData(region.get(), 0, nullptr);
  // RECT elements give the buffer suitable alignment, and the extra one rounds the size up. Three
  // rectangles need 32 + 48 = 80 bytes, so 6 elements or 96 bytes are allocated.
  std::vector<RECT> storage(size / sizeof(RECT) + 1);
  auto* data = reinterpret_cast<RGNDATA*>(storage.data());
  // On failure the mask set earlier stays in place.
  if (!size || GetRegionData(region.get(), size, data) != size) return;
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  QRegion shape;
  for (DWORD i = 0; i < data->rdh.nCount; ++i)
    shape += QRect(rects[i].left, rects[i].top, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top);
  // An empty mask would show the whole window; a window shaped to nothing
  // shows nothing.
  if (shape.isEmpty()) shape = QRegion(-1, -1, 1, 1);
  setMask(shape);
}

void WindowView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& rect : event->region()) {
    // The native window can be larger than the last surface taken, or have none yet. What the
    // image does not cover must still be painted, so black goes down first.
    if (!image_.rect().contains(rect)) painter.fillRect(rect, Qt::black);
    painter.drawImage(rect, image_, rect);
  }
}

void WindowView::Button(QMouseEvent* event, bool down) {
  MouseButton button;
  switch (event->button()) {
    case Qt::LeftButton: button = MouseButton::kLeft; break;
    case Qt::RightButton: button = MouseButton::kRight; break;
    case Qt::MiddleButton: button = MouseButton::kMiddle; break;
    // Other buttons are dropped without injecting anything.
    default: return;
  }
  InjectMouseButton(button, down, ScreenPoint(event->globalPosition()), ModifiersOf(event->modifiers()));
}

void WindowView::mousePressEvent(QMouseEvent* event) { Button(event, true); }
void WindowView::mouseReleaseEvent(QMouseEvent* event) { Button(event, false); }
// The window manager finds double clicks itself.
void WindowView::mouseDoubleClickEvent(QMouseEvent* event) { Button(event, true); }

void WindowView::mouseMoveEvent(QMouseEvent* event) {
  InjectMouseMove(ScreenPoint(event->globalPosition()), ModifiersOf(event->modifiers()));
}

void WindowView::wheelEvent(QWheelEvent* event) {
  // Only vertical turning is passed on; a purely horizontal one has a y delta of 0.
  const int delta = event->angleDelta().y();
  if (delta) InjectMouseWheel(delta, ScreenPoint(event->globalPosition()), ModifiersOf(event->modifiers()));
}

void WindowView::Key(QKeyEvent* event, bool down) {
  const UINT key = VirtualKeyOf(event->key(), event->modifiers());
  // Zero stands for a key without a virtual key code; its text is dropped with it.
  if (!key) return;
  const std::u16string text = down ? event->text().toStdU16String() : std::u16string();
  InjectKey(key, down, text, ModifiersOf(event->modifiers()));
}

void WindowView::keyPressEvent(QKeyEvent* event) { Key(event, true); }
void WindowView::keyReleaseEvent(QKeyEvent* event) { Key(event, false); }

void WindowView::FollowGeometry() {
  const QRect now = geometry();
  // The task captures copies, not `this`, because the view may be gone by the time the queue runs
  // it.
  const HWND window = window_;
  Later(window, [window, now] {
    RECT rect;
    // The window may have been destroyed or minimized since the event; a minimized window keeps
    // the position it has.
    if (!GetWindowRect(window, &rect) || IsIconic(window)) return;
    // Ends the echo: a move that began in the window manager comes back through moveEvent with the
    // same rectangle and needs no SetWindowPos.
    if (rect.left == now.x() && rect.top == now.y() && rect.right - rect.left == now.width() &&
        rect.bottom - rect.top == now.height())
      return;
    SetWindowPos(window, 0, now.x(), now.y(), now.width(), now.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

void WindowView::moveEvent(QMoveEvent*) {
  // Geometry set before the window is shown is not reported back.
  if (isVisible()) FollowGeometry();
}

void WindowView::resizeEvent(QResizeEvent*) {
  if (isVisible()) FollowGeometry();
}

void WindowView::changeEvent(QEvent* event) {
  const HWND window = window_;
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // The display may report an activation the window manager asked for
    // earlier, after a modal box disabled the window and took over: a
    // disabled window stays inactive.
    Later(window, [window] {
      // Checked when the task runs, not when Qt reports the activation, since the window may have
      // been disabled or destroyed in between.
      if (IsWindow(window) && IsWindowEnabled(window) && GetActiveWindow() != window) SetActiveWindow(window);
    });
  } else if (event->type() == QEvent::WindowStateChange) {
    const bool minimized = windowState() & Qt::WindowMinimized;
    Later(window, [window, minimized] {
      if (IsWindow(window) && minimized != static_cast<bool>(IsIconic(window)))
        ShowWindow(window, minimized ? SW_MINIMIZE : SW_RESTORE);
    });
  }
  QWidget::changeEvent(event);
}

// Closing from the window system is the window's own system command.
void WindowView::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the native window open; what happens next is up to whoever handles
  // the posted command.
  event->ignore();
  PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace user
