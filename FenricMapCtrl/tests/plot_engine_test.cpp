// The plot engine with its window, timer and worker: screens start and end,
// arrived units are repainted, and the worker stops cleanly.
#include "map_plot_ctrl.h"
#include "plot_fixtures.h"
#include "test_window.h"
#include "unit_pictures.h"

#include <kernel/event.h>
#include <user/paint.h>
#include <user/queue.h>
#include <zn_fakes/fake_map_provider.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

namespace fenric_map {
namespace {

using fenric_map_test::AdviseEvents;
using fenric_map_test::EventRecorder;
using fenric_map_test::MakeUnitPicture;
using fenric_map_test::Surface;
using fenric_map_test::TestWindow;
using testing::ElementsAre;
using zn_fakes::FakeMapProvider;
using zn_fakes::MapAnswer;

constexpr LONG kX = 143052;
constexpr LONG kY = 54804;
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kPaleGreen = RGB(150, 220, 150);
constexpr RECT kBounds{80, 60, 720, 540};

com::ComPtr<FakeMapProvider> ProviderOfGreenUnits() {
  auto provider = com::Make<FakeMapProvider>();
  provider->ScriptDefault(FakeMapProvider::RequestKind::kUnit, MapAnswer::Picture(MakeUnitPicture(kGreen).Get(), 1));
  return provider;
}

size_t UnitRequests(const FakeMapProvider& provider) {
  size_t n = 0;
  for (const auto& call : provider.calls()) n += call.method == zn_fakes::MapProviderMethod::kRequestUnit;
  return n;
}

class PlotEngineTest : public testing::Test {
 protected:
  PlotEngineTest() {
    AdviseEvents(control_->GetUnknown(), recorder_.Get());
    control_->put_Longitude(kX * 900 + 450);  // a unit's centre: 3 x 3 units
    control_->put_Latitude(kY * 600 + 300);
    control_->put_RealScale(781);
  }
  ~PlotEngineTest() override { control_->SetSite(nullptr); }

  HRESULT Draw(HWND window, HDC dc) {
    RECT bounds = kBounds;
    return control_->MapDraw(static_cast<LONG>(window), static_cast<LONG>(dc), &bounds);
  }
  // Runs the thread's message loop until the control reports the end of a
  // screen.
  void RunUntilEndScreen() {
    recorder_->on_event = [](const std::string& event) {
      if (event == "EndScreen") PostQuitMessage(0);
    };
    MSG message;
    while (GetMessageW(&message, 0, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    recorder_->on_event = nullptr;
  }
  std::vector<std::string> ScreenEvents() const {
    std::vector<std::string> screen;
    for (const std::string& event : recorder_->events) {
      if (event.find("Screen") != std::string::npos) screen.push_back(event);
    }
    return screen;
  }

  Surface surface_{800, 600};
  com::ComPtr<MapPlotCtrl> control_ = com::Make<MapPlotCtrl>();
  com::ComPtr<EventRecorder> recorder_ = com::Make<EventRecorder>();
};

// Driven tick by tick: the first tick with work pending starts a screen, the
// tick that finds the queue and the arrived list empty ends it, after
// invalidating (without erasing) the visible part of every arrived unit.
TEST_F(PlotEngineTest, TimerTicksStartAndEndAScreenAndInvalidateArrivedUnits) {
  TestWindow window;
  auto provider = ProviderOfGreenUnits();
  control_->engine().sink().SetProvider(provider);
  ASSERT_EQ(Draw(window.get(), surface_.dc()), S_OK);
  ValidateRect(window.get(), nullptr);

  control_->engine().OnScreenTimer();
  EXPECT_THAT(ScreenEvents(), ElementsAre("StartScreen"));
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(window.get(), &update, FALSE));

  while (control_->engine().sink().QueueCount() > 0) control_->engine().sink().IssueNext();
  control_->engine().OnScreenTimer();
  EXPECT_THAT(ScreenEvents(), ElementsAre("StartScreen", "EndScreen"));
  ASSERT_TRUE(GetUpdateRect(window.get(), &update, FALSE));
  EXPECT_EQ(update.left, kBounds.left);
  EXPECT_EQ(update.top, kBounds.top);
  EXPECT_EQ(update.right, kBounds.right);
  EXPECT_EQ(update.bottom, kBounds.bottom);

  control_->engine().OnScreenTimer();
  EXPECT_EQ(ScreenEvents().size(), 2u);
  control_->engine().sink().SetProvider(nullptr);
}

// The whole loop: the window paints through MapDraw, the worker fetches the
// units, the timer has the window repaint them, and the screen ends. The
// window's surface is kept as map_plot_window.ppm.
TEST_F(PlotEngineTest, TheWorkerFetchesTheViewAndTheWindowRepaintsIt) {
  TestWindow window([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_PAINT) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window.get(), &paint);
    Draw(window.get(), dc);
    EndPaint(window.get(), &paint);
    *result = 0;
    return true;
  });
  // A chequerboard of the 3 x 3 units, so that the kept picture shows them.
  auto provider = ProviderOfGreenUnits();
  for (LONG x = kX - 1; x <= kX + 1; ++x) {
    for (LONG y = kY - 1; y <= kY + 1; ++y) {
      if ((x + y) % 2 == 0) provider->ScriptUnit(x, y, 781, MapAnswer::Picture(MakeUnitPicture(kPaleGreen).Get(), 1));
    }
  }
  ASSERT_EQ(control_->SetSite(provider->GetUnknown()), S_OK);
  control_->put_CenterMark(VARIANT_TRUE);
  UpdateWindow(window.get());
  EXPECT_EQ(fenric_map_test::WindowImage(window.get()).Count(kBounds, kDefaultBackColor), 640 * 480 - 63);

  RunUntilEndScreen();
  UpdateWindow(window.get());
  const fenric_map_test::WindowImage image(window.get());
  image.WritePpm("map_plot_window.ppm");
  EXPECT_EQ(UnitRequests(*provider), 9u);
  EXPECT_EQ(image.Count(kBounds, kGreen) + image.Count(kBounds, kPaleGreen), 640 * 480 - 63);
  EXPECT_EQ(image.Count(kBounds, RGB(255, 0, 0)), 63);
  EXPECT_THAT(ScreenEvents(), ElementsAre("StartScreen", "EndScreen"));
  EXPECT_EQ(control_->SetSite(nullptr), S_OK);
}

// Setting a new site stops the engine and starts it again with the new
// provider; the old one is let go and asked nothing more.
TEST_F(PlotEngineTest, ANewSiteRestartsTheEngineWithItsProvider) {
  auto first = ProviderOfGreenUnits();
  auto second = ProviderOfGreenUnits();
  ASSERT_EQ(control_->SetSite(first->GetUnknown()), S_OK);
  ASSERT_EQ(Draw(0, surface_.dc()), S_OK);
  RunUntilEndScreen();
  EXPECT_EQ(UnitRequests(*first), 9u);

  ASSERT_EQ(control_->SetSite(second->GetUnknown()), S_OK);
  first->AddRef();
  EXPECT_EQ(first->Release(), 1u);  // only this test holds it
  control_->Reload();
  ASSERT_EQ(Draw(0, surface_.dc()), S_OK);
  RunUntilEndScreen();
  EXPECT_EQ(UnitRequests(*first), 9u);
  EXPECT_EQ(UnitRequests(*second), 9u);
  EXPECT_THAT(ScreenEvents(), ElementsAre("StartScreen", "EndScreen", "StartScreen", "EndScreen"));
}

// A provider that, like the loader, calls back into the control's thread
// while it serves a request.
class CallingBackProvider : public FakeMapProvider {
 public:
  CallingBackProvider(HWND window, HANDLE entered) : window_(window), entered_(entered) {}
  HRESULT RequestUnit(LONG id, LONG x, LONG y, LONG scale, IMapRequestCallback* callback) override {
    SetEvent(entered_);
    SendMessageW(window_, WM_USER, 0, 0);
    return FakeMapProvider::RequestUnit(id, x, y, scale, callback);
  }

 private:
  HWND window_;
  HANDLE entered_;
};

TEST_F(PlotEngineTest, StoppingServesTheCallsTheWorkerWaitsFor) {
  std::atomic<int> served{0};
  TestWindow window([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_USER) return false;
    ++served;
    *result = 0;
    return true;
  });
  HANDLE entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto provider = com::Make<CallingBackProvider>(window.get(), entered);
  ASSERT_EQ(control_->SetSite(provider->GetUnknown()), S_OK);
  ASSERT_EQ(Draw(0, surface_.dc()), S_OK);
  ASSERT_EQ(WaitForSingleObject(entered, INFINITE), WAIT_OBJECT_0);
  // The worker is in its request, about to wait for this thread.
  EXPECT_EQ(control_->SetSite(nullptr), S_OK);
  EXPECT_GE(served, 1);
  CloseHandle(entered);
}

}  // namespace
}  // namespace fenric_map
