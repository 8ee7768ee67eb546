/*
 * Carries the window manager's notifications to Qt widgets, one view for each top-level window.
 * The notifications go through OnDisplayThread, which runs them at once on the display's thread or
 * queues them there, so the maps they share need no lock. StartMoveOrSize, RunEvents, NativeWindow
 * and Flush make no such hop and work on the calling thread. A view is made when its window is
 * first shown or its widget is asked for, and goes when the window is destroyed or the presenter
 * ends. RunEvents does the waiting, and the wake object ends a wait from another thread.
 */
#include <base/mutex.h>
#include <kernel/thread.h>
#include <user/geometry.h>
#include <user/presenter.h>
#include <user/qt_presenter.h>
#include <user/window.h>
#include <user/window_state.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "qt_cursor.h"
#include "window_view.h"

namespace user {

namespace {

// Wakes the display thread's event dispatcher until the presenter detaches
// it, before the application that owns the dispatcher goes.
class DispatcherWake : public PresenterWake {
 public:
  explicit DispatcherWake(QAbstractEventDispatcher* dispatcher) : dispatcher_(dispatcher) {}
  void WakeUp() override {
    // Held across wakeUp, so that Detach cannot return, and the dispatcher cannot go, between the
    // test and the call.
    base::MutexLock guard(lock_);
    if (dispatcher_) dispatcher_->wakeUp();
  }
  // Waits for a wake under way.
  void Detach() {
    base::MutexLock guard(lock_);
    dispatcher_ = nullptr;
  }

 private:
  base::Mutex lock_;
  QAbstractEventDispatcher* dispatcher_ GUARDED_BY(lock_);
};

}  // namespace

// Registered with the window manager by raw pointer from the end of its constructor to the start
// of its destructor.
class QtPresenter::Impl : public Presenter {
 public:
  Impl();
  ~Impl() override;

  void WindowShown(HWND window, bool shown) override;
  void WindowMoved(HWND window, const RECT& rect) override;
  void WindowShapeChanged(HWND window) override;
  void SurfaceUpdated(HWND window, const RECT& area) override;
  void WindowDestroyed(HWND window) override;
  void CursorChanged(HCURSOR cursor) override;
  void WindowStateChanged(HWND window, bool minimized, bool maximized) override;
  void WindowActivated(HWND window) override;
  void WindowIconChanged(HWND window, HICON small_icon, HICON big_icon) override;
  void CaptureChanged(HWND window) override;
  bool StartMoveOrSize(HWND window, int edge) override;
  void RunEvents(DWORD milliseconds) override;
  // Shared, so that a holder may still call WakeUp after the presenter is gone; by then it is
  // detached and does nothing.
  std::shared_ptr<PresenterWake> Wake() override { return wake_; }

  uint64_t NativeWindow(HWND window) const;
  void Flush();
  // The view of a top-level window, made when `make`; null otherwise.
  WindowView* ViewOf(HWND window, bool make);

 private:
  // Raises the shown windows `owner` owns, and theirs, above it: an owned
  // window always stays above its owner.
  void RaiseOwned(HWND owner);
  // Gives the view the window's icons, when it has any.
  void TakeIcons(HWND window, WindowView* view);
  // Runs `call` now on the display's thread, or queues it there from any
  // other thread.
  template <class Call>
  void OnDisplayThread(Call call);

  // Set only when no application object existed; one made elsewhere outlives the presenter.
  std::unique_ptr<QApplication> own_application_;
  std::shared_ptr<DispatcherWake> wake_;
  std::unique_ptr<QTimer> wait_limit_;
  std::map<HWND, std::unique_ptr<WindowView>> views_;
  std::map<HWND, QIcon> icons_;    // of windows that were given icons
  std::optional<QCursor> cursor_;  // none until one is set
  // The top-level window whose view holds the mouse grab, 0 for none.
  HWND grabbing_ = 0;
};

namespace {

// Only Impl's constructor sets it to an object, which makes the cast in WindowWidget valid.
Presenter* g_presenter = nullptr;  // the Qt presenter, once made
// QApplication keeps referring to argc and argv, so they must live as long as it does.
int g_argc = 1;
char g_program[] = "zennet";
char* g_argv[] = {g_program, nullptr};

// QRect::right() is left + width - 1 while a RECT's right is exclusive: left 10 and width 100 must
// give 110, not 109.
RECT RectOf(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect QRectOf(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// WMSZ_ edges as the window system's edges.
Qt::Edges EdgesOf(int edge) {
  switch (edge) {
    case 1: return Qt::LeftEdge;
    case 2: return Qt::RightEdge;
    case 3: return Qt::TopEdge;
    case 4: return Qt::TopEdge | Qt::LeftEdge;
    case 5: return Qt::TopEdge | Qt::RightEdge;
    case 6: return Qt::BottomEdge;
    case 7: return Qt::BottomEdge | Qt::LeftEdge;
    case 8: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

}  // namespace

// The order matters: the scaling variable must be set before the application reads it, and the
// dispatcher, timer and screen need the application. A scaling value already in the environment is
// kept.
QtPresenter::Impl::Impl() {
  // Window coordinates are the display's pixels.
  if (!std::getenv("QT_ENABLE_HIGHDPI_SCALING")) setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  if (!QApplication::instance()) own_application_ = std::make_unique<QApplication>(g_argc, g_argv);
  QApplication::setQuitOnLastWindowClosed(false);
  wake_ = std::make_shared<DispatcherWake>(QAbstractEventDispatcher::instance());
  wait_limit_ = std::make_unique<QTimer>();
  wait_limit_->setSingleShot(true);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    SetScreen(RectOf(screen->geometry()), RectOf(screen->availableGeometry()));
  SetPresenter(this);
  g_presenter = this;
}

// Unregisters first, then detaches the wake while the dispatcher still exists, and destroys the
// widgets and the timer before the application they depend on.
QtPresenter::Impl::~Impl() {
  g_presenter = nullptr;
  SetPresenter(nullptr);
  wake_->Detach();
  views_.clear();
  wait_limit_.reset();
  own_application_.reset();
}

template <class Call>
void QtPresenter::Impl::OnDisplayThread(Call call) {
  // A queued call runs after this returns, so callers capture handles and rectangles by value and
  // look the view up inside the call, when the window may already be gone.
  if (QThread::currentThread() == QCoreApplication::instance()->thread())
    call();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

WindowView* QtPresenter::Impl::ViewOf(HWND window, bool make) {
  auto it = views_.find(window);
  if (it != views_.end()) return it->second.get();
  if (!make || !IsWindow(window)) return nullptr;
  auto view = std::make_unique<WindowView>(window);
  // CursorChanged reaches only existing views, so a new one takes the current cursor here.
  if (cursor_) view->setCursor(*cursor_);
  return views_.emplace(window, std::move(view)).first->second.get();
}

void QtPresenter::Impl::WindowShown(HWND window, bool shown) {
  OnDisplayThread([this, window, shown] {
    WindowView* view = ViewOf(window, shown);
    if (!view) return;
    if (!shown) {
      view->hide();
      return;
    }
    // Changes made while there was no view were not recorded here, so everything is fetched again
    // before the view appears. The surface area is relative to the window: a window at (100, 50)
    // to (400, 250) gives (0, 0, 300, 200).
    RECT rect;
    GetWindowRect(window, &rect);
    view->setGeometry(QRectOf(rect));
    view->TakeShape();
    view->TakeSurface(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    TakeIcons(window, view);
    if (IsIconic(window))
      view->showMinimized();
    else
      view->show();
    RaiseOwned(window);
  });
}

void QtPresenter::Impl::WindowIconChanged(HWND window, HICON small_icon, HICON big_icon) {
  // The pictures are taken now: the caller may destroy the icons later.
  QIcon icon;
  // A missing or unreadable icon is skipped; with neither, an empty QIcon replaces the earlier
  // one.
  for (const HICON handle : {small_icon, big_icon}) {
    const QImage picture = handle ? QtImageOfIcon(handle) : QImage();
    if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
  }
  OnDisplayThread([this, window, icon] {
    // Kept even without a view, so that WindowShown can apply it later.
    icons_[window] = icon;
    if (WindowView* view = ViewOf(window, false)) TakeIcons(window, view);
  });
}

void QtPresenter::Impl::TakeIcons(HWND window, WindowView* view) {
  auto it = icons_.find(window);
  if (it != icons_.end()) view->setWindowIcon(it->second);
}

void QtPresenter::Impl::RaiseOwned(HWND owner) {
  // Works depth first: if A owns B and B owns C, B is raised and then C above it. A hidden window
  // is skipped together with what it owns.
  for (auto& [window, view] : views_) {
    if (window == owner || !view->isVisible() || GetWindow(window, GW_OWNER) != owner) continue;
    view->raise();
    RaiseOwned(window);
  }
}

void QtPresenter::Impl::WindowMoved(HWND window, const RECT& rect) {
  OnDisplayThread([this, window, rect] {
    if (WindowView* view = ViewOf(window, false); view && view->geometry() != QRectOf(rect))
      view->setGeometry(QRectOf(rect));
  });
}

void QtPresenter::Impl::WindowShapeChanged(HWND window) {
  OnDisplayThread([this, window] {
    if (WindowView* view = ViewOf(window, false)) view->TakeShape();
  });
}

void QtPresenter::Impl::SurfaceUpdated(HWND window, const RECT& area) {
  OnDisplayThread([this, window, area] {
    if (WindowView* view = ViewOf(window, false)) view->TakeSurface(area);
  });
}

void QtPresenter::Impl::WindowDestroyed(HWND window) {
  OnDisplayThread([this, window] {
    icons_.erase(window);
    auto it = views_.find(window);
    if (it == views_.end()) return;
    if (grabbing_ == window) grabbing_ = 0;
    // The view may be inside one of its own event handlers.
    it->second->hide();
    // Ownership is released so that erasing the entry does not delete the widget; RunEvents
    // carries out the deferred deletion.
    it->second.release()->deleteLater();
    views_.erase(it);
  });
}

void QtPresenter::Impl::CursorChanged(HCURSOR cursor) {
  OnDisplayThread([this, cursor] {
    cursor_ = QtCursorOf(cursor);
    for (auto& [window, view] : views_) view->setCursor(*cursor_);
  });
}

void QtPresenter::Impl::WindowStateChanged(HWND window, bool minimized, bool) {
  // Maximizing is the window manager's own resize to the work area.
  OnDisplayThread([this, window, minimized] {
    WindowView* view = ViewOf(window, false);
    // Showing a hidden view minimized or normal would make it visible; WindowShown checks IsIconic
    // when its time comes.
    if (!view || !view->isVisible()) return;
    if (minimized)
      view->showMinimized();
    else if (view->isMinimized())
      view->showNormal();
  });
}

void QtPresenter::Impl::WindowActivated(HWND window) {
  OnDisplayThread([this, window] {
    if (WindowView* view = ViewOf(window, false); view && view->isVisible() && !view->isActiveWindow()) {
      view->raise();
      view->activateWindow();
      // Raising the owner may have covered the windows it owns.
      RaiseOwned(window);
    }
  });
}

void QtPresenter::Impl::CaptureChanged(HWND window) {
  OnDisplayThread([this, window] {
    if (WindowView* old = ViewOf(grabbing_, false)) old->releaseMouse();
    grabbing_ = 0;
    if (!window) return;
    // The capture may belong to a child window, but only top-level windows have views.
    const HWND top = GetAncestor(window, GA_ROOT);
    if (WindowView* view = ViewOf(top, false); view && view->isVisible()) {
      view->grabMouse();
      grabbing_ = top;
    }
  });
}

bool QtPresenter::Impl::StartMoveOrSize(HWND window, int edge) {
  WindowView* view = ViewOf(window, false);
  QWindow* native = view ? view->windowHandle() : nullptr;
  if (!native) return false;
  // Edge 0 asks for a move. False tells the caller that the window system did not take over the
  // drag.
  return edge ? native->startSystemResize(EdgesOf(edge)) : native->startSystemMove();
}

void QtPresenter::Impl::RunEvents(DWORD milliseconds) {
  if (milliseconds == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    // QTimer takes an int, so longer waits are cut to INT32_MAX; 3000000000 would otherwise turn
    // negative. INFINITE starts no timer, leaving only events and wakes to end the wait.
    if (milliseconds != INFINITE) wait_limit_->start(static_cast<int>(std::min<DWORD>(milliseconds, INT32_MAX)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A timer left running would cut a later wait short.
    wait_limit_->stop();
  }
  // processEvents alone does not deliver deferred deletions, so destroyed windows' views would
  // pile up.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

uint64_t QtPresenter::Impl::NativeWindow(HWND window) const {
  auto it = views_.find(window);
  // The visibility test comes first because winId() would create a native window for a view that
  // has none.
  return it == views_.end() || !it->second->isVisible() ? 0 : static_cast<uint64_t>(it->second->winId());
}

void QtPresenter::Impl::Flush() {
  // Delivers the calls queued by other threads first, so that their surface updates are in the
  // repaint below.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  for (auto& [window, view] : views_)
    if (view->isVisible()) view->repaint();
  // The focus query serves only as a round trip: the X server handles a connection's requests in
  // order, so its reply shows that the earlier ones were processed. The reply is discarded, and
  // without an X11 connection the step is skipped.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

QWidget* QtPresenter::WindowWidget(HWND window) {
  // ViewOf accepts any live window, so child windows must be turned away here.
  if (!g_presenter || !IsWindow(window) || GetAncestor(window, GA_ROOT) != window) return nullptr;
  return static_cast<Impl*>(g_presenter)->ViewOf(window, true);
}

QtPresenter::QtPresenter() : impl_(std::make_unique<Impl>()) {}
QtPresenter::~QtPresenter() = default;

uint64_t QtPresenter::NativeWindow(HWND window) const { return impl_->NativeWindow(window); }
void QtPresenter::Flush() { impl_->Flush(); }

}  // namespace user
