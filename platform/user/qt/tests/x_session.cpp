/*
 * Runs GUI tests against a private Xvfb server and lets them call shell tools without stalling
 * their own message loop. The first call of Presenter starts the server, then the presenter on it,
 * and registers their teardown; later calls share that session. RunPumping puts a command on a
 * helper thread while the calling thread keeps dispatching messages, so windows can react to the
 * input the command sends. Screenshot builds on it, capturing to a file and reading the pixels
 * back as a Picture.
 */
#include "x_session.h"

#include <gtest/gtest.h>

#include <kernel/thread.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace x_testing {

// Success shows in display_, which stays empty when no display number arrives.
XServer::XServer(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // goes with the test, however it ends
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  // The parent must drop its write end, or the read below would block forever when Xvfb dies
  // without writing a number.
  close(fds[1]);
  // Xvfb writes the display number it took once it is ready for clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  display_ = ":" + number;
  // Both variables must be set before the presenter is created, since Qt picks its platform and
  // display at startup.
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XServer::~XServer() {
  // kill with 0 or -1 would signal a whole group of processes instead of one child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

struct Session {
  Session(int width, int height) : server(width, height) {
    if (!server.display().empty()) presenter = std::make_unique<user::QtPresenter>();
  }
  // Declared before the presenter because members are destroyed in reverse order: the presenter
  // must disconnect while its server still runs.
  XServer server;
  std::unique_ptr<user::QtPresenter> presenter;
};

std::unique_ptr<Session>& TheSession() {
  static std::unique_ptr<Session> session;
  return session;
}

// Ends the session before static objects go: the presenter before the
// server, both while the window manager still works.
class SessionEnd : public ::testing::Environment {
 public:
  void TearDown() override { TheSession().reset(); }
};

}  // namespace

// The size counts only in the call that creates the session.
user::QtPresenter& Presenter(int width, int height) {
  auto& session = TheSession();
  if (!session) {
    ::testing::AddGlobalTestEnvironment(new SessionEnd);
    session = std::make_unique<Session>(width, height);
  }
  if (!session->presenter) {
    // A reference must be returned, so there is no way to go on without a presenter.
    ADD_FAILURE() << "Xvfb did not start";
    std::abort();
  }
  return *session->presenter;
}

void PumpUntil(const std::function<bool()>& done) { user::RunModalLoop(done); }

namespace {

constexpr UINT kRunStep = WM_APP + 0x3A7;

LRESULT StepProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunStep) return DefWindowProcW(window, message, wparam, lparam);
  // Takes back the step allocated in PostStep, so it is freed even if it throws.
  const std::unique_ptr<std::function<void()>> step(reinterpret_cast<std::function<void()>*>(lparam));
  (*step)();
  return 0;
}

}  // namespace

void PostStep(std::function<void()> step) {
  // Each posting thread gets its own window on first use, so a step runs on the thread that posted
  // it, once that thread dispatches messages.
  thread_local const HWND window = CreateWindowExW(0, user::PrivateWindowClass("XTestSteps", &StepProcedure), u"",
                                                   WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  PostMessageW(window, kRunStep, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(step))));
}

std::string RunPumping(const std::string& command, int* status) {
  const DWORD thread = GetCurrentThreadId();
  MSG make_queue;
  // Peeking makes sure this thread has a queue before the runner posts to it.
  PeekMessageW(&make_queue, 0, 0, 0, PM_NOREMOVE);
  std::atomic<bool> finished{false};
  std::string output;
  int exit_status = -1;
  std::thread runner([&] {
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::array<char, 4096> buffer;
      for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
      // This is a wait status, not a plain exit code: a command exiting with 1 gives 256 on Linux.
      // It stays -1 if popen fails.
      exit_status = pclose(pipe);
    }
    // Set before the post: in the other order the loop could wake, still see false and go back to
    // waiting.
    finished = true;
    PostThreadMessageW(thread, WM_NULL, 0, 0);  // wakes the loop to see it
  });
  PumpUntil([&] { return finished.load(); });
  // After the join, output and exit_status can be read without a lock.
  runner.join();
  if (status) *status = exit_status;
  return output;
}

std::string WindowId(HWND window) { return std::to_string(Presenter().NativeWindow(window)); }

uint32_t Picture::At(int x, int y) const {
  // A point outside the picture (or a picture that could not be taken) has
  // no colour: callers waiting for a colour go on waiting.
  if (x < 0 || y < 0 || x >= width || y >= height || rgb.size() < static_cast<size_t>(width) * height * 3)
    return kNoColour;
  // Rows are packed, three bytes a pixel: in a picture 4 wide, point (1, 2) starts at byte (2 * 4
  // + 1) * 3 = 27.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
}

bool Picture::Only(uint32_t colour, const RECT& area) const {
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x)
      if (At(x, y) != colour) return false;
  // An empty area also ends here and counts as matching.
  return true;
}

Picture Screenshot(const std::filesystem::path& path, const RECT* area) {
  Presenter().Flush();
  std::string crop;
  if (area) {
    // An area with left 10, top 20, right 110, bottom 70 becomes 100x50+10+20.
    crop = " -crop " + std::to_string(area->right - area->left) + "x" + std::to_string(area->bottom - area->top) + "+" +
           std::to_string(area->left) + "+" + std::to_string(area->top) + " +repage";
  }
  int status = -1;
  RunPumping("import -window root" + crop + " '" + path.string() + "'", &status);
  Picture picture;
  if (status != 0) return picture;
  const std::string ppm = RunPumping("convert '" + path.string() + "' -depth 8 ppm:-");
  std::istringstream in(ppm);
  std::string magic;
  int max_value = 0;
  in >> magic >> picture.width >> picture.height >> max_value;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would eat
  // pixel bytes that happen to equal whitespace.
  in.get();
  if (magic != "P6" || max_value != 255 || picture.width <= 0 || picture.height <= 0) return Picture{};
  picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  // A short read gives an empty picture, for which At returns kNoColour everywhere.
  if (in.gcount() != static_cast<std::streamsize>(picture.rgb.size())) return Picture{};
  return picture;
}

std::filesystem::path ArtifactFolder(const std::string& name) {
  const char* binary = std::getenv("ZN_BINARY_DIR");
  // Falls back to the current directory when the variable is unset.
  std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "artifacts" / name;
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace x_testing
