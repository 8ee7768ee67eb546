// The main program: one running instance per user, which builds the whole
// user interface by creating the frame object and then runs the message loop
// in which the frame sees every message first. A second start hands its
// command line to the running instance's main map window and ends; the
// registration switches register or unregister and end. Exit statuses are in
// exit_status.h.
#pragma once

#include "browser_check.h"
#include "startup_watch.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace zennet {

// The class of the running instance's main map window.
inline constexpr char16_t kMainWindowClass[] = u"ZendraNet";

// "Velmora Corporation:ZendraNet:1.0:ZendraNet": the name of the lock that
// makes one running instance per user.
std::string BuildInstanceMutexName();

struct ProgramSetup {
  std::span<const char* const> arguments;  // as main has them, program first
  std::filesystem::path program;           // the program's own file
  std::filesystem::path data_folder;       // where the desktop's files go
  BrowserVersionProbe browser_probe;       // empty: no web engine to check
  // Called before the first window, when windows are to be shown.
  std::function<void()> start_display;
  std::chrono::milliseconds shutdown_wait{1000};
  // Told of the start-up's steps when the environment asks (startup_watch.h).
  StartupWatch* startup_watch = nullptr;
};

int RunProgram(const ProgramSetup& setup);

}  // namespace zennet
