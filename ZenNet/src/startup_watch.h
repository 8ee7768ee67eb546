// What the program tells of its own start-up when the environment asks, for
// the checks of an installation, the run command's picture and the start-up
// benchmark:
//
//   ZN_STARTUP_REPORT=<file>    one line per step is appended to the file:
//                               "creating <ms>" before the frame is created,
//                               "created <ms>" once it is, "drawn <ms>" when
//                               the map first has nothing left to load; ms
//                               counted from the program's start
//   ZN_QUIT_WHEN=created|drawn  at that step the main map window is asked to
//                               close, which quits the program the usual way
//
// Without either variable nothing is watched.
#pragma once

#include <com/connection_point.h>
#include <com/ptr.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace zennet {

enum class StartupStep { kCreating, kCreated, kDrawn };

class StartupWatch {
 public:
  // Nothing when neither variable is set; a ZN_QUIT_WHEN naming no step is
  // ignored.
  static std::unique_ptr<StartupWatch> FromEnvironment(std::chrono::steady_clock::time_point started);
  StartupWatch(std::filesystem::path report, std::optional<StartupStep> quit_at,
               std::chrono::steady_clock::time_point started);
  ~StartupWatch();

  void CreatingFrame();
  // Listens on the frame's broadcasts for the end of the first screen.
  void FrameCreated(IUnknown* frame);
  // Stops listening; called before the frame is released.
  void Stop();

  // Reached by the listener; public for it only.
  void Reached(StartupStep step);

 private:
  class Listener;

  std::filesystem::path report_;
  std::optional<StartupStep> quit_at_;
  std::chrono::steady_clock::time_point started_;
  com::ComPtr<Listener> listener_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  bool drawn_ = false;
};

// The step a ZN_QUIT_WHEN text names.
std::optional<StartupStep> StepNamed(std::string_view name);

}  // namespace zennet
