// The second start on a real X server: the first instance shows its windows
// on Xvfb, and a second start hands its shortcut over to it and ends with 0.
#include "exit_status.h"
#include "program_runner.h"

#include <x_session.h>

#include <gtest/gtest.h>

namespace zennet {
namespace {

using zennet_testing::ProgramWorld;

TEST(XHandOverTest, ASecondStartHandsItsShortcutToTheFirst) {
  x_testing::XServer server(1024, 768);
  ASSERT_FALSE(server.display().empty());
  ProgramWorld world;
  const pid_t first =
      world.Start({}, {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb", "ZN_FAKE_FRAME_QUIT_ON_COPYDATA=1"});
  ASSERT_GT(first, 0);
  EXPECT_EQ(world.NextReport(), "created");
  EXPECT_EQ(world.NextReport(), "loop");

  // Started as a file manager starts it: the path one argument, with a blank.
  const auto shortcut = world.WriteShortcut("地図 place.llx", "<MapShortcut/>");
  EXPECT_EQ(world.Run({shortcut.string()}, {"DISPLAY=" + server.display()}), kExitSuccess);
  // Exactly the second start's command line, quotes included; the window
  // was shown before it took the message.
  EXPECT_EQ(world.NextReport(), "copydata 0 1 \"" + shortcut.string() + "\"");
  EXPECT_EQ(ProgramWorld::WaitForExit(first), kExitSuccess);
}

}  // namespace
}  // namespace zennet
