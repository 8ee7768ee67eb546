// What the map plot control's tests draw into and listen with: a 32-bit
// surface whose pixels can be read, and a sink that records the control's
// events in order.
#pragma once

#include <FenricMapCtrl/FenricMapCtrl.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/scoped.h>
#include <user/presenter.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fenric_map_test {

// A memory DC over a 32-bit bottom-up section.
class Surface {
 public:
  Surface(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<uint8_t*>(bits);
    dc_.reset(CreateCompatibleDC(0));
    selected_.emplace(dc_.get(), bitmap_.get());
  }
  HDC dc() const { return dc_.get(); }
  COLORREF Pixel(int x, int y) const {
    const uint8_t* p = bits_ + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
    return RGB(p[2], p[1], p[0]);
  }
  void Fill(COLORREF colour) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        uint8_t* p = bits_ + (static_cast<size_t>(y) * width_ + x) * 4;
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
      }
    }
  }
  // How many pixels of the rectangle have `colour`.
  int Count(const RECT& r, COLORREF colour) const {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) count += Pixel(x, y) == colour;
    }
    return count;
  }

 private:
  int width_;
  int height_;
  uint8_t* bits_ = nullptr;
  gdi::ScopedObject bitmap_;
  gdi::ScopedDC dc_;
  std::optional<gdi::ScopedSelection> selected_;
};

// A copy of a top-level window's surface, as the presenter would show it.
class WindowImage {
 public:
  explicit WindowImage(HWND window) {
    BITMAP info{};
    HBITMAP surface = user::GetWindowSurface(window);
    if (!surface || !GetObject(surface, sizeof info, &info) || info.bmBitsPixel != 32 || !info.bmBits) return;
    width_ = info.bmWidth;
    height_ = info.bmHeight;
    const auto* bits = static_cast<const uint8_t*>(info.bmBits);
    pixels_.assign(bits, bits + static_cast<size_t>(width_) * height_ * 4);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  // Sections are bottom-up: the first row in memory is the bottom one.
  COLORREF Pixel(int x, int y) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
    return RGB(p[2], p[1], p[0]);
  }
  int Count(const RECT& r, COLORREF colour) const {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) count += Pixel(x, y) == colour;
    }
    return count;
  }
  // Keeps the image as a binary PPM file, for people to look at.
  void WritePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const COLORREF c = Pixel(x, y);
        const char rgb[3] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
                             static_cast<char>(c >> 16 & 0xFF)};
        out.write(rgb, 3);
      }
    }
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Records each event as a line; `on_event` runs after each.
class EventRecorder : public com::Object<IMapPlotCtrlEvents> {
 public:
  HRESULT OnStartPaint(LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) override {
    return Add("StartPaint " + Numbers({lWest, lNorth, lEast, lSouth, lRealScale}));
  }
  HRESULT OnEndPaint() override { return Add("EndPaint"); }
  HRESULT OnPainting(LONG hdc, LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) override {
    return Add("Painting " + Numbers({hdc, lWest, lNorth, lEast, lSouth, lRealScale}));
  }
  HRESULT OnStartScreen() override { return Add("StartScreen"); }
  HRESULT OnEndScreen() override { return Add("EndScreen"); }

  std::vector<std::string> events;
  std::function<void(const std::string&)> on_event;

 private:
  static std::string Numbers(std::initializer_list<LONG> values) {
    std::string text;
    for (LONG v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
  }
  HRESULT Add(std::string event) {
    events.push_back(event);
    if (on_event) on_event(event);
    return S_OK;
  }
};

// Advises `sink` on the control's event connection point.
inline DWORD AdviseEvents(IUnknown* control, IMapPlotCtrlEvents* sink) {
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(control);
  com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (container && SUCCEEDED(container->FindConnectionPoint(IMapPlotCtrlEvents::iid, point.ReleaseAndGetAddressOf())))
    point->Advise(sink, &cookie);
  return cookie;
}

}  // namespace fenric_map_test
