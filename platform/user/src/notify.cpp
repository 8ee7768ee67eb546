#include "notify.h"

#include <atomic>

namespace user {
namespace {

std::atomic<Presenter*> presenter{nullptr};

template <class Call>
void Tell(Call&& call) {
  if (Presenter* p = presenter.load(std::memory_order_acquire)) call(*p);
}

}  // namespace

void SetPresenter(Presenter* p) { presenter.store(p, std::memory_order_release); }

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

}  // namespace user
