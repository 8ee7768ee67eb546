// The program started as the user starts it, with the fake frame as its
// frame, on Qt's offscreen display: registering, opening a shortcut, second
// starts handed over to the first, and the failures' exit statuses.
#include "exit_status.h"
#include "file_types.h"
#include "program_runner.h"

#include <instance/instance_lock.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

namespace zennet {
namespace {

using zennet_testing::ProgramWorld;

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

std::vector<std::string> With(std::vector<std::string> environment, const std::string& more) {
  environment.push_back(more);
  return environment;
}

constexpr char kShortcut[] =
    "<MapShortcut><Longitude>128761088</Longitude><Latitude>32836352</Latitude>"
    "<RealScale>25000</RealScale></MapShortcut>";

// The default value of an HKEY_CLASSES_ROOT key in the world's registry, or
// of its value `name`; nothing when the key or value is missing.
std::optional<std::string> ClassesValue(const ProgramWorld& world, const char* key, const char* name = nullptr) {
  zn_testing::ScopedRegistryRoot scoped;
  registry::SetRoot(world.registry().string());
  HKEY opened = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  const LONG result = RegQueryValueEx(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return std::string(buffer);
}

TEST(ProgramTest, RegistrationWritesTheFileTypesAndRemovesThemAgain) {
  ProgramWorld world;
  ASSERT_EQ(world.Run({"-RegServer"}, kOffscreen), kExitSuccess);
  const std::string program = ZENNET_PROGRAM;
  EXPECT_EQ(ClassesValue(world, "AppID\\{6EADC33B-AC43-4F15-9B4E-81A5AE57CC05}"), "Vlr ZenNet");
  EXPECT_EQ(ClassesValue(world, "AppID\\ZenNet.EXE", "AppID"), "{6EADC33B-AC43-4F15-9B4E-81A5AE57CC05}");
  EXPECT_EQ(ClassesValue(world, ".llx"), "llxFile");
  EXPECT_EQ(ClassesValue(world, "llxFile"), "マップ ショートカット");
  EXPECT_EQ(ClassesValue(world, "llxFile", "NeverShowExt"), "");
  EXPECT_EQ(ClassesValue(world, "llxFile\\DefaultIcon"), program + ",1");
  EXPECT_EQ(ClassesValue(world, "llxFile\\shell\\open\\command"), "\"" + program + "\" \"%1\"");
  EXPECT_EQ(ClassesValue(world, ".plx"), "plxFile");
  EXPECT_EQ(ClassesValue(world, "plxFile\\DefaultIcon"), program + ",2");
  EXPECT_EQ(ClassesValue(world, "TypeLib\\{402AFB4B-EB0C-431C-AB59-0183595DED0E}\\1.0"), "ZenNet 1.0 ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ");
  EXPECT_TRUE(std::filesystem::exists(world.data() / "applications" / kDesktopEntryName));
  EXPECT_NE(zn_testing::ReadBytes(world.data() / "mime" / "globs2").find("*.llx"), std::string::npos);

  // Any letter case, after '/' as well; the registration ends the program
  // without a frame.
  ASSERT_EQ(world.Run({"/unregSERVER"}, kOffscreen), kExitSuccess);
  for (const char* key :
       {"AppID\\ZenNet.EXE", ".llx", "llxFile", ".plx", "plxFile", "TypeLib\\{402AFB4B-EB0C-431C-AB59-0183595DED0E}"})
    EXPECT_FALSE(ClassesValue(world, key)) << key;
  EXPECT_FALSE(std::filesystem::exists(world.data() / "applications" / kDesktopEntryName));
  EXPECT_FALSE(std::filesystem::exists(world.data() / "mime" / "packages" / kMimePackageName));
  EXPECT_EQ(world.UnreadReports(), "");  // no frame was made
}

// The first start opens its shortcut, refreshes only its own desktop entry
// and, once its loop runs, takes a second start's command line, a
// registration switch included, which registers nothing.
TEST(ProgramTest, ASecondStartIsHandedOverAndRegistersNothing) {
  ProgramWorld world;
  const auto shortcut = world.WriteShortcut("place.llx", kShortcut);
  const pid_t first = world.Start({shortcut.string()}, With(kOffscreen, "ZN_FAKE_FRAME_QUIT_ON_COPYDATA=1"));
  ASSERT_GT(first, 0);
  EXPECT_EQ(world.NextReport(), "created");
  EXPECT_EQ(world.NextReport(), "SetPosition(128761088, 32836352)");
  EXPECT_EQ(world.NextReport(), "SetRealScale(25000)");
  EXPECT_EQ(world.NextReport(), "AddHistory(128761088, 32836352, 25000, \"\")");
  EXPECT_EQ(world.NextReport(), "loop");
  EXPECT_TRUE(std::filesystem::exists(world.data() / "applications" / kDesktopEntryName));
  EXPECT_FALSE(std::filesystem::exists(world.data() / "mime" / "packages" / kMimePackageName));

  EXPECT_EQ(world.Run({"-RegServer"}, kOffscreen), kExitSuccess);
  EXPECT_EQ(world.NextReport(), "copydata 0 1 -RegServer");
  EXPECT_EQ(ProgramWorld::WaitForExit(first), kExitSuccess);
  EXPECT_FALSE(std::filesystem::exists(world.data() / "mime" / "packages" / kMimePackageName));
}

TEST(ProgramTest, AShortcutWithAnotherRootMovesNothing) {
  ProgramWorld world;
  const auto shortcut = world.WriteShortcut(
      "other.llx", "<Place><Longitude>1</Longitude><Latitude>2</Latitude><RealScale>3</RealScale></Place>");
  const pid_t first =
      world.Start({"\"" + shortcut.string() + "\""}, With(kOffscreen, "ZN_FAKE_FRAME_QUIT_ON_COPYDATA=1"));
  EXPECT_EQ(world.NextReport(), "created");
  EXPECT_EQ(world.NextReport(), "loop");  // no command came before the loop
  EXPECT_EQ(world.Run({}, kOffscreen), kExitSuccess);
  EXPECT_EQ(world.NextReport(), "copydata 0 1 ");
  EXPECT_EQ(ProgramWorld::WaitForExit(first), kExitSuccess);
}

TEST(ProgramTest, FailuresEndWithTheirOwnStatus) {
  ProgramWorld world;
  EXPECT_EQ(world.Run({}, With(kOffscreen, "ZN_FAKE_FRAME_FAIL=1")), kExitFrameFailed);

  // The lock held by a process that shows no window: nothing to hand over to.
  ::setenv("XDG_RUNTIME_DIR", world.runtime().c_str(), 1);
  auto held = instance::InstanceLock::Acquire("Velmora Corporation:ZendraNet:1.0:ZendraNet");
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(held);
  EXPECT_EQ(world.Run({"x.llx"}, kOffscreen), kExitSuccess);
  held.reset();

  // A data folder that cannot be made (a file stands in its place).
  const auto blocked = world.WriteShortcut("not-a-folder", "");
  EXPECT_EQ(world.Run({"-RegServer"}, With(kOffscreen, "XDG_DATA_HOME=" + blocked.string())), kExitRegistrationFailed);

  EXPECT_EQ(world.UnreadReports(), "");  // no frame was ever made
}

}  // namespace
}  // namespace zennet
