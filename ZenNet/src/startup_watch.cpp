/*
 * Reports the steps of the start-up and can ask the program to close at one of them.
 * CreatingFrame, FrameCreated and the listener on the frame's connection point all end in Reached,
 * which appends the line and posts the close. FrameCreated subscribes before it reports its own
 * step; Stop undoes the subscription.
 */
#include "startup_watch.h"

#include "program.h"

#include <com/object.h>
#include <frame_listener/application_listener.h>
#include <interfaces/command_hub.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace zennet {
namespace {

struct StepName {
  StartupStep step;
  std::string_view name;
};
constexpr std::array<StepName, 3> kStepNames{{
    {StartupStep::kCreating, "creating"},
    {StartupStep::kCreated, "created"},
    {StartupStep::kDrawn, "drawn"},
}};

std::string_view NameOf(StartupStep step) {
  for (const StepName& entry : kStepNames)
    if (entry.step == step) return entry.name;
  return {};
}

}  // namespace

// Hears the frame's broadcasts; the first end of a screen means the map has
// drawn everything it asked for.
class StartupWatch::Listener : public com::Object<frame_listener::ApplicationListenerImpl> {
 public:
  explicit Listener(StartupWatch* watch) : watch_(watch) {}
  HRESULT OnProcessRunning(LONG on) override {
    if (on == 0 && watch_) watch_->Reached(StartupStep::kDrawn);
    return S_OK;
  }
  // The listener is reference counted and may outlive the watch; once the pointer is cleared, a
  // late broadcast does nothing.
  void Detach() { watch_ = nullptr; }

 private:
  StartupWatch* watch_;
};

std::optional<StartupStep> StepNamed(std::string_view name) {
  for (const StepName& entry : kStepNames)
    if (entry.name == name) return entry.step;
  return std::nullopt;
}

std::unique_ptr<StartupWatch> StartupWatch::FromEnvironment(std::chrono::steady_clock::time_point started) {
  const char* report = std::getenv("ZN_STARTUP_REPORT");
  const char* quit = std::getenv("ZN_QUIT_WHEN");
  // A variable set to an empty text counts as unset.
  if (!(report && *report) && !(quit && *quit)) return nullptr;
  return std::make_unique<StartupWatch>(report ? report : "", quit ? StepNamed(quit) : std::nullopt, started);
}

StartupWatch::StartupWatch(std::filesystem::path report, std::optional<StartupStep> quit_at,
                           std::chrono::steady_clock::time_point started)
    : report_(std::move(report)), quit_at_(quit_at), started_(started) {}

StartupWatch::~StartupWatch() { Stop(); }

void StartupWatch::CreatingFrame() { Reached(StartupStep::kCreating); }

void StartupWatch::FrameCreated(IUnknown* frame) {
  if (auto container = com::QueryTo<IConnectionPointContainer>(frame)) {
    listener_ = com::Make<Listener>(this);
    if (FAILED(container->FindConnectionPoint(IID_IApplicationListener, point_.GetAddressOf())) || !point_ ||
        FAILED(point_->Advise(listener_->GetUnknown(), &cookie_))) {
      // Without a subscription kDrawn is never reached, but the created step below is still
      // reported.
      point_.Reset();
      listener_.Reset();
    }
  }
  Reached(StartupStep::kCreated);
}

// A second call, such as the destructor's, finds both pointers empty and does nothing.
void StartupWatch::Stop() {
  if (point_) point_->Unadvise(cookie_);
  point_.Reset();
  if (listener_) listener_->Detach();
  listener_.Reset();
}

void StartupWatch::Reached(StartupStep step) {
  // exchange returns the old value: false the first time, true for every later screen, which is
  // dropped here.
  if (step == StartupStep::kDrawn && std::exchange(drawn_, true)) return;
  if (!report_.empty()) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    // The stream lives for this statement only, so the file is closed again before the next step.
    std::ofstream(report_, std::ios::app) << NameOf(step) << ' ' << elapsed.count() << '\n';
  }
  // An empty quit_at_ equals no step.
  if (quit_at_ == step) {
    if (const HWND window = FindWindowW(kMainWindowClass, nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace zennet
