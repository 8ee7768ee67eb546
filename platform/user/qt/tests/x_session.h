// Tests on a real X server: a private Xvfb for the test program with the Qt
// presenter on it, and X tools (xdotool, xwininfo, import) run while the
// test thread's message loop keeps the windows answering.
#pragma once

#include <user/qt_presenter.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace x_testing {

// Starts Xvfb on a display number it picks itself and points DISPLAY at it;
// stops it when it goes.
class XServer {
 public:
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The server and the presenter for the whole test program (Qt opens one
// display per process): made by the first call, gone at the program's end.
user::QtPresenter& Presenter(int width = 1920, int height = 1080);

// Runs a shell command on another thread while this thread's message loop
// runs; its standard output, and its exit status in `status`.
std::string RunPumping(const std::string& command, int* status = nullptr);

// Runs this thread's message loop until `done` answers true (asked after
// every message, so what it waits for must arrive as a message or wake the
// loop). There is no time limit: a test that never sees its event is stopped
// by the test runner's timeout.
void PumpUntil(const std::function<bool()>& done);

// Runs `step` from inside whatever loop takes this thread's messages next
// (a modal dialog's or a menu's loop included). Needs no X server.
void PostStep(std::function<void()> step);

// The X window id of a shown top-level window, as X tools take it.
std::string WindowId(HWND window);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first
  static constexpr uint32_t kNoColour = 0xFF000000;
  uint32_t At(int x, int y) const;  // 0xRRGGBB; kNoColour outside the picture
  // Whether every point of `area` (picture coordinates) has `colour`.
  bool Only(uint32_t colour, const RECT& area) const;
};

// Paints what is pending, then takes a picture of the screen (or of the
// rectangle given, screen coordinates) into `path` (PNG) and reads it back.
Picture Screenshot(const std::filesystem::path& path, const RECT* area = nullptr);

// Where a test keeps its pictures: <build folder of the test>/<name>/.
std::filesystem::path ArtifactFolder(const std::string& name);

}  // namespace x_testing
