// Running the main program as the user would, in a world of a test's own:
// its own registry (the build tree's, with the fake frame registered as the
// frame), runtime folder and data folder, and a pipe on which the fake frame
// reports what happens in the program.
#pragma once

#include <zn_testing/temp_root.h>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zennet_testing {

class ProgramWorld {
 public:
  ProgramWorld();
  ~ProgramWorld();

  // Starts the program with `arguments` after its name and `environment`
  // ("NAME=value") added to the world's; its process id.
  pid_t Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
  // Waits for the program to end; its exit status, or -1 when a signal ended it.
  static int WaitForExit(pid_t pid);
  // Starts the program and waits for it to end.
  int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

  // The next line the fake frame reported, waiting for it.
  std::string NextReport();
  // Whatever was reported and not yet read, without waiting: for a test
  // whose programs have all ended.
  std::string UnreadReports();

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path registry() const { return dir_.path() / "registry"; }
  std::filesystem::path runtime() const { return dir_.path() / "run"; }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  // Writes a map shortcut file at `name` in the world; its path.
  std::filesystem::path WriteShortcut(const std::string& name, const std::string& bytes);

 private:
  zn_testing::TempDir dir_;
  int report_read_ = -1;
  int report_write_ = -1;  // the programs' end of the report pipe
  std::string buffered_;
};

}  // namespace zennet_testing
