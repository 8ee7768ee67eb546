// The XDG documents folder through xdg-user-dir.
#include <shell/folders.h>

#include <kernel/unique_fd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace shell {

namespace {

// Standard output of `argv` (searched in PATH), or nothing when it cannot
// run or does not exit with 0.
std::optional<std::string> Output(char* const argv[]) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  kernel::UniqueFd read_end(pipe_fds[0]);
  kernel::UniqueFd write_end(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  write_end.reset();
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(read_end.get(), buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  read_end.reset();  // a child still writing gets SIGPIPE instead of blocking the wait
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace

std::string DocumentsFolder() {
  char program[] = "xdg-user-dir";
  char name[] = "DOCUMENTS";
  char* const argv[] = {program, name, nullptr};
  if (auto out = Output(argv)) {
    while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
    if (!out->empty()) return *out;
  }
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

}  // namespace shell
