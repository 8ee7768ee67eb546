/*
 * Builds a private registry copy, folders and a report pipe, and starts the program among them.
 * Start tells each child the number of the pipe's writing end through the environment, and reports
 * come back through the reading end. NextReport and UnreadReports share one buffer, so text read
 * past a line waits for the next call.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

extern char** environ;

namespace zennet_testing {

ProgramWorld::ProgramWorld() {
  std::filesystem::create_directories(data());
  ::mkdir(runtime().c_str(), 0700);
  // The build tree's registry (the XML document among its classes), with the
  // fake frame registered as the frame.
  std::filesystem::copy(std::getenv("ZN_REGISTRY_ROOT"), registry(), std::filesystem::copy_options::recursive);
  const std::string command =
      std::string(ZN_REGSVR) + " --root '" + registry().string() + "' '" + ZENNET_FAKE_FRAME + "' > /dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  report_read_ = fds[0];
  report_write_ = fds[1];
}

ProgramWorld::~ProgramWorld() {
  ::close(report_read_);
  ::close(report_write_);
}

pid_t ProgramWorld::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  // The test's own variables first, then the world's, then the test
  // process's: the first of a name wins.
  std::vector<std::string> variables = environment;
  auto add_unless_set = [&](std::string_view entry) {
    // The name keeps its '=', so "XDG_DATA=" does not match "XDG_DATA_HOME=/x". An entry without
    // '=' gives npos + 1 = 0, an empty name that every variable starts with, and is dropped.
    const auto name = entry.substr(0, entry.find('=') + 1);
    for (const auto& variable : variables)
      if (variable.starts_with(name)) return;
    variables.emplace_back(entry);
  };
  for (const std::string& entry :
       {"ZN_REGISTRY_ROOT=" + registry().string(), "XDG_RUNTIME_DIR=" + runtime().string(),
        "XDG_DATA_HOME=" + data().string(), "ZN_FAKE_FRAME_REPORT_FD=" + std::to_string(report_write_)})
    add_unless_set(entry);
  for (char** entry = environ; *entry; ++entry) add_unless_set(*entry);
  std::vector<std::string> argv_text = {ZENNET_PROGRAM};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  // These pointers lead into argv_text and variables, so neither may change before posix_spawn
  // returns.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  // The report pipe's writing end goes to the program without close-on-exec.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Duplicating the descriptor onto itself clears the flag in the child alone and keeps the number
  // given in ZN_FAKE_FRAME_REPORT_FD.
  posix_spawn_file_actions_adddup2(&actions, report_write_, report_write_);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, ZENNET_PROGRAM, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int ProgramWorld::WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ProgramWorld::Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  const pid_t pid = Start(arguments, environment);
  // A failed start and a death by signal both give -1.
  return pid < 0 ? -1 : WaitForExit(pid);
}

std::string ProgramWorld::UnreadReports() {
  ::fcntl(report_read_, F_SETFL, ::fcntl(report_read_, F_GETFL) | O_NONBLOCK);
  char chunk[512];
  // Non-blocking, an empty pipe ends this loop instead of waiting; blocking is restored afterwards
  // because NextReport relies on it.
  for (ssize_t got; (got = ::read(report_read_, chunk, sizeof chunk)) > 0;)
    buffered_.append(chunk, static_cast<size_t>(got));
  ::fcntl(report_read_, F_SETFL, ::fcntl(report_read_, F_GETFL) & ~O_NONBLOCK);
  return std::exchange(buffered_, std::string());
}

std::string ProgramWorld::NextReport() {
  for (;;) {
    // If "created\nloop\n" arrives in one read, this call returns "created" and the next returns
    // "loop" without reading.
    if (const size_t end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    char chunk[512];
    // The world holds a writing end itself, so programs ending brings no end of file: this waits
    // until something is reported.
    const ssize_t got = ::read(report_read_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::exchange(buffered_, std::string());
    buffered_.append(chunk, static_cast<size_t>(got));
  }
}

std::filesystem::path ProgramWorld::WriteShortcut(const std::string& name, const std::string& bytes) {
  const auto path = root() / name;
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes with this statement, so the file is written out before the path is
  // returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace zennet_testing
