/*
 * Starts, finds and ends the real loader program for the tests. SetUp points XDG_RUNTIME_DIR at
 * the fixture's own folder before it installs the activator; a loader started from then on carries
 * that value in its environment, which is how LoaderPids tells this test's loaders from others and
 * how TearDown knows which to kill. StartProgram and WaitProgram are the two halves of RunProgram,
 * so a test can also leave a program running and wait for it later.
 */
#include "loader_program.h"

#include <com/activation.h>
#include <rpc/activation.h>
#include <rpc/call_queue.h>
#include <rpc/loader_rpc.h>
#include <rpc/transport.h>
#include <rpc/window_call_queue.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace loader_testing {

namespace {

// Entries in a /proc environ file end with a NUL, not a newline. Comparing whole entries keeps a
// folder whose path only begins with ours from matching. A file that cannot be opened gives false.
bool HasEnvironmentEntry(const std::filesystem::path& environ_file, const std::string& entry) {
  std::ifstream in(environ_file, std::ios::binary);
  for (std::string line; std::getline(in, line, '\0');)
    if (line == entry) return true;
  return false;
}

}  // namespace

std::vector<pid_t> LoaderPids() {
  std::vector<pid_t> pids;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string ours = std::string("XDG_RUNTIME_DIR=") + (runtime ? runtime : "");
  const auto program = std::filesystem::canonical(LOADER_PROGRAM);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    // The error code keeps the walk going over entries without a readable exe, such as
    // /proc/meminfo or a process that has just ended. /proc/self leads to the test process, not
    // the loader, so stoi below does not meet that name.
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (!error && exe == program && HasEnvironmentEntry(entry.path() / "environ", ours))
      pids.push_back(std::stoi(entry.path().filename().string()));
  }
  return pids;
}

pid_t StartProgram(std::vector<std::string> args, const std::filesystem::path& out_path) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // Returns an error number instead of setting errno, and does not search PATH, so args[0] must be
  // a path.
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

int WaitProgram(pid_t pid) {
  int status = 0;
  // The test for a negative pid is needed because waitpid(-1) would wait for any child.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(std::vector<std::string> args, const std::filesystem::path& out_path) {
  return WaitProgram(StartProgram(std::move(args), out_path));
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool WaitUntilRemoved(const std::filesystem::path& path) {
  rpc::UniqueFd watch(::inotify_init1(IN_CLOEXEC));
  // The folder is watched, not the path, which may already be gone. Being renamed away counts as
  // removal.
  if (!watch || ::inotify_add_watch(watch.get(), path.parent_path().c_str(), IN_DELETE | IN_MOVED_FROM) < 0)
    return false;
  const std::string name = path.filename().string();
  if (!std::filesystem::exists(path)) return true;  // checked after the watch began: no removal is missed
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watch.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      // Records vary in length: the fixed header, then len bytes of name padded with NULs.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void LoaderProgramTest::SetUp() {
  ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
}

void LoaderProgramTest::TearDown() {
  rpc::SetThreadCallQueue(nullptr);
  com::SetLocalServerActivator({});
  // This still finds the test's loaders because XDG_RUNTIME_DIR keeps the value from SetUp.
  for (pid_t pid : LoaderPids()) ::kill(pid, SIGKILL);
}

void WindowLoaderProgramTest::SetUp() {
  LoaderProgramTest::SetUp();
  rpc::ServeCallsOnThisThread();
}

}  // namespace loader_testing
