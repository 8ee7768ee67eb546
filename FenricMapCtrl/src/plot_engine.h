// The plot engine behind the map plot control: it lays the units over a
// view, draws the pictures it holds and fills the rest with the background
// colour, keeps the queue of units to fetch in order, lets its worker thread
// fetch them from the provider, and repaints them as they arrive from a
// 300 ms timer on a hidden window.
//
// Layout, drawing, the timer and the screen events run on the thread that
// started the engine (the control's thread); requests and answers run on the
// worker thread.
#pragma once

#include "map_req_events.h"
#include "request_worker.h"
#include "unit_grid.h"

#include <com/ptr.h>
#include <gdi/scoped.h>
#include <user/message.h>

namespace fenric_map {

// What the engine asks its control to fire.
class ScreenEvents {
 public:
  // Units of a new screen started loading.
  virtual void FireStartScreen() = 0;
  // Nothing is pending any more.
  virtual void FireEndScreen() = 0;

 protected:
  ~ScreenEvents() = default;
};

inline constexpr COLORREF kDefaultBackColor = 0x00D1834E;
inline constexpr UINT_PTR kScreenTimerId = 200;
inline constexpr UINT kScreenTimerMs = 300;

class PlotEngine {
 public:
  explicit PlotEngine(ScreenEvents* events);
  PlotEngine(const PlotEngine&) = delete;
  PlotEngine& operator=(const PlotEngine&) = delete;
  ~PlotEngine();

  // Takes the site's provider (none when it has no IMapRequest), then
  // creates the hidden window and starts the worker. A running engine is
  // stopped first.
  HRESULT Start(IUnknown* site);
  // Stops the timer and the worker (serving incoming calls while it waits),
  // lets the provider go and destroys the hidden window.
  void Stop();
  bool running() const { return hidden_window_ != 0; }

  COLORREF back_color() const { return back_color_; }
  void set_back_color(COLORREF color) { back_color_ = color; }

  // Lays the units over `view`, draws them into `dc` and, when the view has
  // moved more than 32 pixels or changed its scale or rectangle since the
  // last re-sort, queues the visible units again in request order and starts
  // the screen timer. `window` is invalidated where units arrive later.
  // Nothing happens for a scale below 781.
  void Draw(HWND window, HDC dc, const View& view);
  // Every held picture becomes stale and the next Draw re-sorts, so the
  // visible units are asked again while their old pictures stay on screen.
  void MarkStale();
  // One tick of the screen timer.
  void OnScreenTimer();

  MapReqEvents& sink() { return *sink_; }
  HWND hidden_window() const { return hidden_window_; }

 private:
  static LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void DrawUnits(const UnitGrid& grid, PictureCache& cache, HDC dc);
  void SetScreenTimer();
  void InvalidateArrived();

  ScreenEvents* events_;
  com::ComPtr<MapReqEvents> sink_;
  RequestWorker worker_;
  gdi::ScopedDC memory_dc_;
  HWND hidden_window_ = 0;
  HWND drawing_window_ = 0;
  bool screen_started_ = false;
  COLORREF back_color_ = kDefaultBackColor;
  View current_{};
  View sorted_{};  // all zero until the first re-sort and after MarkStale
};

}  // namespace fenric_map
