/*
 * Ties the view, the request sink and the worker together. Draw lays out the grid, refills the
 * queue when the view has changed enough, and paints from the cache. Answers from the worker
 * gather on the arrived list until the screen timer turns them into invalidated rectangles, so
 * that the window paints them. The same timer pairs the start and end events through
 * screen_started_.
 */
#include "plot_engine.h"

#include "request_order.h"

#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/timer.h>
#include <user/window.h>

#include <string>

namespace fenric_map {

namespace {

RECT ToRect(const Rect64& r) {
  return {static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right), static_cast<LONG>(r.bottom)};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

PlotEngine::PlotEngine(ScreenEvents* events)
    : events_(events), sink_(com::Make<MapReqEvents>()), memory_dc_(CreateCompatibleDC(0)) {}

PlotEngine::~PlotEngine() {
  // The worker must have ended before the clearing, or a late answer could fill the cache again.
  Stop();
  sink_->ClearQueue();
  sink_->ClearCache();
}

HRESULT PlotEngine::Start(IUnknown* site) {
  Stop();
  // The provider is set before the worker that reads it exists.
  sink_->SetProvider(com::QueryTo<IMapRequest>(site));
  hidden_window_ =
      CreateWindowExW(0, user::PrivateWindowClass("ATL", &HiddenWindowProc), u"", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, this);
  if (!hidden_window_ || !worker_.Start(sink_)) {
    // Also cleans up a half-made start: without a thread the worker's Stop returns at once, and a
    // window already created is destroyed.
    Stop();
    sink_->SetProvider(nullptr);
    return E_FAIL;
  }
  return S_OK;
}

void PlotEngine::Stop() {
  if (hidden_window_) KillTimer(hidden_window_, kScreenTimerId);
  // The worker reads the provider without a lock, so it has to end before the provider is let go.
  worker_.Stop();
  sink_->SetProvider(nullptr);
  if (hidden_window_) DestroyWindow(hidden_window_);
  hidden_window_ = 0;
}

void PlotEngine::Draw(HWND window, HDC dc, const View& view) {
  std::optional<UnitGrid> grid = UnitGrid::Of(view);
  if (!grid) return;
  drawing_window_ = window;
  current_ = view;
  // Scale is compared first because MovedFar needs equal scales. Moves are measured from the last
  // re-sort, not the last draw: two moves of 20 pixels the same way re-sort on the second, at 40.
  const bool resort = view.scale != sorted_.scale || !SameRect(view.rect, sorted_.rect) || MovedFar(view, sorted_);
  // One hold of the cache lock spans ranking and painting, so the worker cannot replace or trim a
  // picture while its bitmap is being drawn.
  sink_->WithCache([&](PictureCache& cache) {
    cache.SetGridUnits(grid->count());
    if (resort) {
      // Looking a unit up for its rank counts as a use of its picture.
      sink_->Requeue(RequestOrder(*grid, [&cache](const UnitAddress& unit) {
        const PictureCache::Entry* entry = cache.Use(unit);
        return entry && entry->picture;
      }));
      sorted_ = view;
    }
    DrawUnits(*grid, cache, dc);
  });
  if (resort) SetScreenTimer();
}

void PlotEngine::DrawUnits(const UnitGrid& grid, PictureCache& cache, HDC dc) {
  gdi::ScopedObject background(CreateSolidBrush(back_color_));
  for (int64_t row = 0; row < grid.rows(); ++row) {
    for (int64_t column = 0; column < grid.columns(); ++column) {
      const RECT rect = ToRect(grid.RectAt(column, row));
      const PictureCache::Entry* entry = cache.Use(grid.UnitAt(column, row));
      OLE_HANDLE bitmap = 0;
      if (entry && entry->picture && SUCCEEDED(entry->picture->get_Handle(&bitmap))) {
        gdi::ScopedSelection selected(memory_dc_.get(), bitmap);
        if (selected) {
          BitBlt(dc, rect.left, rect.top, kUnitWidth, kUnitHeight, memory_dc_.get(), 0, 0, SRCCOPY);
          continue;
        }
      }
      // Reached when any step above fails: no entry, a null picture, no handle, or a bitmap that
      // cannot be selected.
      FillRect(dc, &rect, background.get());
    }
  }
}

void PlotEngine::MarkStale() {
  sink_->MarkAllStale();
  // A zero scale differs from every scale that Draw can lay out, which forces the next re-sort.
  sorted_ = View{};
}

void PlotEngine::SetScreenTimer() {
  // Setting a timer that already runs under this identifier restarts its interval.
  if (hidden_window_) SetTimer(hidden_window_, kScreenTimerId, kScreenTimerMs, nullptr);
}

void PlotEngine::OnScreenTimer() {
  // Arrived units count too, so a screen answered entirely before the first tick still fires its
  // start event, and then its end event in the same tick.
  if (!screen_started_ && (sink_->QueueCount() > 0 || sink_->ArrivedCount() > 0)) {
    screen_started_ = true;
    events_->FireStartScreen();
  }
  InvalidateArrived();
  if (hidden_window_) KillTimer(hidden_window_, kScreenTimerId);
  SetScreenTimer();
  // The queue is read before the arrived list. An answer adds to the list before leaving the
  // queue, so a unit gone from the queue is already seen there; read the other way round, it could
  // be missed.
  if (screen_started_ && sink_->QueueCount() == 0 && sink_->ArrivedCount() == 0) {
    // Flag and timer are settled before the event fires, so a Draw made by its handler can start a
    // new timer that stays running.
    screen_started_ = false;
    if (hidden_window_) KillTimer(hidden_window_, kScreenTimerId);
    events_->FireEndScreen();
  }
}

// Each unit answered since the last tick is repainted where it lies in the
// current view; units of another view are only taken off the list.
void PlotEngine::InvalidateArrived() {
  std::optional<UnitGrid> grid = UnitGrid::Of(current_);
  while (std::optional<UnitAddress> unit = sink_->TakeArrived()) {
    if (!grid || !drawing_window_) continue;
    std::optional<Rect64> rect = grid->RectOf(*unit);
    if (!rect) continue;
    const Rect64 visible = Intersect(*rect, grid->view_rect());
    if (visible.Empty()) continue;
    const RECT part = ToRect(visible);
    // No background erase, so the old pixels stay until the unit is painted over.
    InvalidateRect(drawing_window_, &part, FALSE);
  }
}

LRESULT PlotEngine::HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // The engine pointer is stored at creation for later timer messages; the message still goes on
    // to DefWindowProcW, whose result lets creation continue.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_TIMER && wparam == kScreenTimerId) {
    if (auto* engine = reinterpret_cast<PlotEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      engine->OnScreenTimer();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace fenric_map
