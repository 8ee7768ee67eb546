// A main map stand-in for the input tests: a plain top-level window at
// (100, 100), 640 x 480, whose procedure hands every message to the input
// first, over a flat map of 10 units per pixel centred on client (320, 240)
// (latitude grows upward), and the fake frame recording the input's requests.
#pragma once

#include <main_map_input/main_map_input.h>

#include <com/object.h>
#include <gdi/gdi.h>
#include <gtest/gtest.h>
#include <user/user.h>
#include <zn_fakes/fake_frame.h>

#include <functional>
#include <string>
#include <vector>

namespace main_map_input_test {

using map_window::MapPosition;

constexpr POINT kWindowOrigin{100, 100};
constexpr int kUnitsPerPixel = 10;
constexpr POINT kViewCentre{320, 240};
// A message of the test window that runs the step a test queued (from inside
// a modal loop, say).
constexpr UINT kRunStep = WM_APP + 1;

class FlatHost : public main_map_input::InputHost {
 public:
  HWND window = 0;
  MapPosition centre{128000000, 32000000};
  LONG real_scale = 12500;
  DWORD scale_mask = 0x3FFF;
  DWORD tick = 0;
  IApplicationCommand* commands = nullptr;
  // The clicks reported, as "left 420,240".
  std::vector<std::string> clicks;

  HWND Window() override { return window; }
  LONG RealScale() override { return real_scale; }
  MapPosition PositionAt(POINT client) override {
    return {centre.longitude + (client.x - kViewCentre.x) * kUnitsPerPixel,
            centre.latitude - (client.y - kViewCentre.y) * kUnitsPerPixel};
  }
  MapPosition Centre() override { return centre; }
  POINT PixelAt(MapPosition p) override {
    return {kViewCentre.x + (p.longitude - centre.longitude) / kUnitsPerPixel,
            kViewCentre.y - (p.latitude - centre.latitude) / kUnitsPerPixel};
  }
  IApplicationCommand* Commands() override { return commands; }
  DWORD ScaleMask() override { return scale_mask; }
  DWORD TickCount() override { return tick; }
  void Clicked(map_window::MouseButton button, POINT client) override {
    clicks.push_back(std::string(button == map_window::MouseButton::kLeft ? "left " : "right ") +
                     std::to_string(client.x) + "," + std::to_string(client.y));
  }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const ATOM registered = [] {
      WNDCLASSEXW info{};
      info.cbSize = sizeof info;
      info.lpfnWndProc = &Procedure;
      info.lpszClassName = u"MainMapInputTest";
      return RegisterClassExW(&info);
    }();
    ASSERT_NE(registered, 0);
    frame_ = com::Make<zn_fakes::FakeFrame>();
    host_.commands = frame_.Get();
    current_ = this;
    host_.window = CreateWindowExW(0, u"MainMapInputTest", u"map", WS_POPUP | WS_VISIBLE, kWindowOrigin.x,
                                   kWindowOrigin.y, 640, 480, 0, 0, 0, nullptr);
    ASSERT_NE(host_.window, 0u);
    input_.Attach();
    SetActiveWindow(host_.window);
    Drain();
    frame_->ClearCalls();
  }
  void TearDown() override {
    input_.Detach();
    DestroyWindow(host_.window);
    ReleaseCapture();
    Drain();
    current_ = nullptr;
  }

  static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (current_ && window == current_->host_.window) {
      if (message == kRunStep) {
        current_->steps_.at(wparam)();
        return 0;
      }
      if (auto answer = current_->input_.HandleMessage(message, wparam, lparam)) return *answer;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  static void Drain() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }

  // Runs `step` when the window's queue next comes to it.
  void During(std::function<void()> step) {
    steps_.push_back(std::move(step));
    PostMessageW(host_.window, kRunStep, steps_.size() - 1, 0);
  }

  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageW(host_.window, message, wparam, lparam);
  }
  static LPARAM At(POINT client) { return MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)); }
  static POINT Screen(POINT client) { return {kWindowOrigin.x + client.x, kWindowOrigin.y + client.y}; }
  // Whether the window's timer runs (killing it on the way).
  bool TimerRuns(UINT_PTR id) { return KillTimer(host_.window, id); }

  // What the frame was asked, its getters aside.
  std::vector<std::string> Requests() {
    std::vector<std::string> requests;
    for (const std::string& call : frame_->calls())
      if (call.rfind("get_", 0) != 0) requests.push_back(call);
    frame_->ClearCalls();
    return requests;
  }
  std::string Position(LONG dlon, LONG dlat) const {
    return "SetPosition(" + std::to_string(host_.centre.longitude + dlon) + ", " +
           std::to_string(host_.centre.latitude + dlat) + ")";
  }

  static inline InputTest* current_ = nullptr;
  FlatHost host_;
  com::ComPtr<zn_fakes::FakeFrame> frame_;
  main_map_input::MainMapInput input_{host_};
  std::vector<std::function<void()>> steps_;
};

}  // namespace main_map_input_test
