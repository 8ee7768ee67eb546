// The program's command line: where the registration switches are found.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

using fenric_loader::JoinCommandLine;
using fenric_loader::ProgramAction;
using fenric_loader::ScanCommandLine;

// A switch counts only when nothing follows it: "-RegServer now" gives kServe, while "-Embedding
// /UnregServer" gives kUnregister because the scan goes on past the first mark. Letter case does
// not matter, and a word without '-' or '/' before it is no switch. The slashes of the program's
// own path are marks too, and must not be taken for a switch.
TEST(CommandLineTest, SwitchesAreFoundAfterEitherMarkToTheEndOfTheLine) {
  const struct {
    const char* line;
    ProgramAction action;
  } cases[] = {
      {"/opt/zn/bin/FenricLoaderProxy", ProgramAction::kServe},
      {"/opt/zn/bin/FenricLoaderProxy -Embedding", ProgramAction::kServe},
      {"/opt/zn/bin/FenricLoaderProxy -RegServer", ProgramAction::kRegister},
      {"/opt/zn/bin/FenricLoaderProxy /regserver", ProgramAction::kRegister},
      {"/opt/zn/bin/FenricLoaderProxy -UNREGSERVER", ProgramAction::kUnregister},
      {"/opt/zn/bin/FenricLoaderProxy -Embedding /UnregServer", ProgramAction::kUnregister},
      {"/opt/zn/bin/FenricLoaderProxy -RegServer now", ProgramAction::kServe},  // followed by more text
      {"/opt/zn/bin/FenricLoaderProxy -Foo", ProgramAction::kServe},
      {"/opt/zn/bin/FenricLoaderProxy RegServer", ProgramAction::kServe},
      {"", ProgramAction::kServe},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanCommandLine(c.line), c.action) << c.line;
}

// Joining adds no quotes, so "b c" can no longer be told from two arguments. A count of 0 gives an
// empty line although the array has entries.
TEST(CommandLineTest, ArgumentsJoinWithSingleSpaces) {
  const char* argv[] = {"/bin/prog", "-a", "b c"};
  EXPECT_EQ(JoinCommandLine(3, argv), "/bin/prog -a b c");
  EXPECT_EQ(JoinCommandLine(0, argv), "");
}

}  // namespace
