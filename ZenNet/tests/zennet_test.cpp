// The main program's own rules, tested without starting it: the web engine
// check, the lock's name, and the desktop's files checked by the desktop's
// own tools.
#include "browser_check.h"
#include "exit_status.h"
#include "file_types.h"
#include "program.h"

#include <instance/instance_lock.h>
#include <user/dialog.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace zennet {
namespace {

TEST(BrowserCheckTest, VersionsAreComparedFieldByField) {
  // The major number decides before the minor one counts, so 4.0xFFFFFFFF.0 stays unsupported and
  // 0xFFFFFFFF.0.0 passes, which signed or packed arithmetic could get wrong. No version at all
  // counts as unsupported.
  const struct {
    std::optional<BrowserVersion> version;
    bool supported;
  } cases[] = {
      {BrowserVersion{5, 0, 0}, true},
      {BrowserVersion{4, 72, 3110}, false},
      {BrowserVersion{6, 0, 0}, true},
      {BrowserVersion{5, 0, 1}, true},
      {BrowserVersion{4, 0xFFFFFFFF, 0}, false},
      {BrowserVersion{0xFFFFFFFF, 0, 0}, true},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version->major : 0);
    EXPECT_EQ(BrowserVersionSupported(c.version), c.supported);
  }
}

// A failing check shows its message and ends before the lock is taken.
TEST(BrowserCheckTest, AnUnsupportedEngineIsToldAndEndsTheProgramFirst) {
  zn_testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  std::vector<std::u16string> shown;
  // The hook holds a reference to `shown`, so it is taken out again before the test ends. Its IDOK
  // answers the box without a user.
  user::SetMessageBoxHookForTesting([&](HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
    EXPECT_EQ(owner, 0u);
    EXPECT_EQ(type, MB_OK);
    shown.push_back(std::u16string(text) + u"|" + std::u16string(caption));
    return IDOK;
  });
  const char* arguments[] = {"ZenNet", "-RegServer"};
  ProgramSetup setup;
  setup.arguments = arguments;
  setup.browser_probe = [] { return BrowserVersion{4, 72, 3110}; };
  EXPECT_EQ(RunProgram(setup), kExitBrowserUnsupported);
  user::SetMessageBoxHookForTesting(nullptr);
  // Text and caption are joined with a bar, so this one comparison also proves that exactly one
  // box appeared.
  EXPECT_EQ(shown,
            std::vector<std::u16string>{u"このバージョンのInternet Explorerには対応しておりません|Velmora ZendraNet"});
  EXPECT_TRUE(instance::InstanceLock::Acquire(BuildInstanceMutexName()));
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceNameTest, IsTheFourPartsJoined) {
  EXPECT_EQ(BuildInstanceMutexName(), "Velmora Corporation:ZendraNet:1.0:ZendraNet");
}

std::string ExecLine(const std::string& entry) {
  // Matching the line break too keeps a key such as TryExec= from being taken. The search for the
  // line's end starts past that break: in "\nExec=ab\n" the end is at 8, and 8 - 0 - 6 leaves the
  // two characters of the value. The entry needs an Exec line that isn't its first line.
  const size_t begin = entry.find("\nExec=");
  return entry.substr(begin + 6, entry.find('\n', begin + 1) - begin - 6);
}

TEST(DesktopEntryTest, TheProgramPathIsQuotedAsTheDesktopReadsIt) {
  // Two escapes lie on top of each other: inside the quotes a backslash goes before a quote,
  // backquote, dollar or backslash, and the entry file's string values then double each backslash.
  // So one backslash in the path becomes four. A percent sign is doubled because it starts field
  // codes such as %f.
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/zn/ZenNet", R"("/opt/zn/ZenNet" %f)"},
      {"/opt/地図 ソフト/ZenNet", R"("/opt/地図 ソフト/ZenNet" %f)"},
      {"/opt/100%/ZenNet", R"("/opt/100%%/ZenNet" %f)"},
      {"/opt/a\"b/ZenNet", R"("/opt/a\\"b/ZenNet" %f)"},
      {"/opt/$x`y`/ZenNet", R"("/opt/\\$x\\`y\\`/ZenNet" %f)"},
      {"/opt/a\\b/ZenNet", R"("/opt/a\\\\b/ZenNet" %f)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto entry = DesktopEntry(c.path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(ExecLine(*entry), c.exec);
  }
  EXPECT_FALSE(DesktopEntry("/opt/a\nb/ZenNet"));
  EXPECT_FALSE(DesktopEntry("ZenNet"));
}

// The desktop's own tools read what we write: desktop-file-validate (when
// installed) checks the entry, and update-mime-database builds the glob
// table the desktop matches file names with.
TEST(FileTypesTest, TheDesktopToolsAcceptTheEntryAndThePackage) {
  zn_testing::TempDir data;
  ASSERT_TRUE(ChangeFileTypes(FileTypeChange::kRegister, data.path(), "/opt/地図 100%/ZenNet"));
  const auto entry = data.path() / "applications" / kDesktopEntryName;
  if (std::system("command -v desktop-file-validate > /dev/null") == 0) {
    const auto said = data.path() / "validate.txt";
    const int status =
        std::system(("desktop-file-validate '" + entry.string() + "' > '" + said.string() + "' 2>&1").c_str());
    // A warning with exit status 0 fails the test too, since the output must be empty.
    EXPECT_EQ(status, 0) << zn_testing::ReadBytes(said);
    EXPECT_EQ(zn_testing::ReadBytes(said), "");
  }
  const std::string globs = zn_testing::ReadBytes(data.path() / "mime" / "globs2");
  // Lines of globs2 read weight:type:glob, so the search holds whatever the weight is.
  EXPECT_NE(globs.find(std::string(kShortcutType) + ":*.llx"), std::string::npos) << globs;
  EXPECT_NE(globs.find(std::string(kPaletteType) + ":*.plx"), std::string::npos) << globs;

  // The program path differs from the registered one, yet the entry must still go.
  ASSERT_TRUE(ChangeFileTypes(FileTypeChange::kUnregister, data.path(), "/opt/ZenNet"));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(zn_testing::ReadBytes(data.path() / "mime" / "globs2").find("zendranet"), std::string::npos);
}

}  // namespace
}  // namespace zennet
