/*
 * Passes window changes on to the one registered presenter and drops them when there is none.
 * SetPresenter runs on the presenter's own thread and publishes the pointer, that thread's id and
 * a shared wake object. Notifications call the presenter directly on whichever thread reports the
 * change, while its events run only on its own thread. Other threads interrupt its wait through
 * the wake object alone, and kernel signals do so only while handle waiting is switched on.
 */
#include "notify.h"

#include <base/mutex.h>
#include <kernel/handle.h>
#include <kernel/thread.h>

#include <atomic>
#include <memory>

namespace user {
namespace {

std::atomic<Presenter*> presenter{nullptr};
std::atomic<DWORD> presenter_thread{0};
// Other threads copy the wake under the lock and call it outside, so the
// presenter can go while a wake is under way.
base::Mutex wake_lock;
std::shared_ptr<PresenterWake> presenter_wake GUARDED_BY(wake_lock);
// While the presenter's thread waits for kernel handles as well, any signal
// wakes it to look at them.
std::atomic<bool> waiting_for_handles{false};

// The kernel calls this as its signal listener; the flag spares the presenter a wake when it
// watches no handles.
void WakeForSignal() {
  if (waiting_for_handles.load(std::memory_order_acquire))
    WakePresenter(presenter_thread.load(std::memory_order_acquire));
}

template <class Call>
void Tell(Call&& call) {
  // The pointer is loaded once, so the test and the call use the same presenter.
  if (Presenter* p = presenter.load(std::memory_order_acquire)) call(*p);
}

}  // namespace

void SetPresenter(Presenter* p) {
  std::shared_ptr<PresenterWake> wake = p ? p->Wake() : nullptr;
  {
    base::MutexLock guard(wake_lock);
    // After the swap `wake` holds the old object, which is then let go outside the lock.
    presenter_wake.swap(wake);
  }
  // The thread id is stored before the pointer, so whoever sees a new presenter also sees its
  // thread.
  presenter_thread.store(p ? GetCurrentThreadId() : 0, std::memory_order_release);
  presenter.store(p, std::memory_order_release);
  kernel::SetSignalListener(p ? &WakeForSignal : nullptr);
}

void NotifyShown(HWND window, bool shown) {
  Tell([&](Presenter& p) { p.WindowShown(window, shown); });
}
void NotifyMoved(HWND window, const RECT& rect) {
  Tell([&](Presenter& p) { p.WindowMoved(window, rect); });
}
void NotifyShapeChanged(HWND window) {
  Tell([&](Presenter& p) { p.WindowShapeChanged(window); });
}
void NotifySurfaceUpdated(HWND window, const RECT& area) {
  Tell([&](Presenter& p) { p.SurfaceUpdated(window, area); });
}
void NotifyDestroyed(HWND window) {
  Tell([&](Presenter& p) { p.WindowDestroyed(window); });
}
void NotifyCursorChanged(HCURSOR cursor) {
  Tell([&](Presenter& p) { p.CursorChanged(cursor); });
}

void NotifyStateChanged(HWND window, bool minimized, bool maximized) {
  Tell([&](Presenter& p) { p.WindowStateChanged(window, minimized, maximized); });
}
void NotifyActivated(HWND window) {
  Tell([&](Presenter& p) { p.WindowActivated(window); });
}
void NotifyIconChanged(HWND window, HICON small_icon, HICON big_icon) {
  Tell([&](Presenter& p) { p.WindowIconChanged(window, small_icon, big_icon); });
}
void NotifyCaptureChanged(HWND window) {
  Tell([&](Presenter& p) { p.CaptureChanged(window); });
}
bool AskStartMoveOrSize(HWND window, int edge) {
  Presenter* p = presenter.load(std::memory_order_acquire);
  // Without a presenter the answer is false, and DefaultSysCommand tracks the drag itself.
  return p && p->StartMoveOrSize(window, edge);
}

bool IsPresenterThread(DWORD thread) {
  return presenter.load(std::memory_order_acquire) && presenter_thread.load(std::memory_order_acquire) == thread;
}

bool RunPresenterEvents(DWORD thread, DWORD milliseconds) {
  Presenter* p = presenter.load(std::memory_order_acquire);
  // False tells the caller that no events were run.
  if (!p || presenter_thread.load(std::memory_order_acquire) != thread) return false;
  p->RunEvents(milliseconds);
  return true;
}

void WakePresenterForSignals(bool on) { waiting_for_handles.store(on, std::memory_order_release); }

void WakePresenter(DWORD thread) {
  if (presenter_thread.load(std::memory_order_acquire) != thread) return;
  std::shared_ptr<PresenterWake> wake;
  {
    base::MutexLock guard(wake_lock);
    wake = presenter_wake;
  }
  // The wake is null while no presenter is set.
  if (wake) wake->WakeUp();
}

}  // namespace user
