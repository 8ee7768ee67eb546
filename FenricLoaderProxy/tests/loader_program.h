// For the tests that run the real loader program: a private runtime folder
// per test (so every test has a loader of its own, started on demand), the
// loader processes serving it, and running a program to its end.
#pragma once

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace loader_testing {

// The loader programs of the build tree serving this process's runtime
// folder ($XDG_RUNTIME_DIR).
std::vector<pid_t> LoaderPids();

// Runs a program to its end with its standard output in a file (not a pipe:
// a loader program started by it outlives it); the exit code, or -1.
int RunProgram(std::vector<std::string> args, const std::filesystem::path& out_path);

// Starts a program with its standard output in a file; its process id, or -1.
pid_t StartProgram(std::vector<std::string> args, const std::filesystem::path& out_path);
// Waits for a started program; its exit code, or -1.
int WaitProgram(pid_t pid);

std::vector<std::string> ReadLines(const std::filesystem::path& file);

// Waits until `path` is removed: at once when it is missing, else woken by
// the removal itself. False when its folder cannot be watched.
bool WaitUntilRemoved(const std::filesystem::path& path);

template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A test whose process is a client of the loader program: a runtime folder
// of its own, the loader's interfaces marshalled, creation by class
// identifier reaching the local server. A loader still running at the end is
// killed.
class LoaderProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  zn_testing::TempDir runtime_;
};

// A client whose main thread runs a window message loop, as the viewer's
// does: the loader's calls to the objects it hands out (the cache's
// warnings) run on that thread.
class WindowLoaderProgramTest : public LoaderProgramTest {
 protected:
  void SetUp() override;
};

}  // namespace loader_testing
