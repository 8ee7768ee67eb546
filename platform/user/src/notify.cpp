#include "notify.h"

#include <kernel/thread.h>

#include <atomic>

namespace user {
namespace {

std::atomic<Presenter*> presenter{nullptr};
std::atomic<DWORD> presenter_thread{0};

template <class Call>
void Tell(Call&& call) {
  if (Presenter* p = presenter.load(std::memory_order_acquire)) call(*p);
}

}  // namespace

void SetPresenter(Presenter* p) {
  presenter_thread.store(p ? GetCurrentThreadId() : 0, std::memory_order_release);
  presenter.store(p, std::memory_order_release);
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
void NotifyCaptureChanged(HWND window) {
  Tell([&](Presenter& p) { p.CaptureChanged(window); });
}
bool AskStartMoveOrSize(HWND window, int edge) {
  Presenter* p = presenter.load(std::memory_order_acquire);
  return p && p->StartMoveOrSize(window, edge);
}

bool RunPresenterEvents(DWORD thread, DWORD milliseconds) {
  Presenter* p = presenter.load(std::memory_order_acquire);
  if (!p || presenter_thread.load(std::memory_order_acquire) != thread) return false;
  p->RunEvents(milliseconds);
  return true;
}

void WakePresenter(DWORD thread) {
  Presenter* p = presenter.load(std::memory_order_acquire);
  if (p && presenter_thread.load(std::memory_order_acquire) == thread) p->WakeUp();
}

}  // namespace user
