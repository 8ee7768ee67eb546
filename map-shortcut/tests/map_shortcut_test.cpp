// Map shortcut files through the XML document object: what we write meets
// Python's xml.etree, what other programs write is read, and hostile or
// broken files give no values rather than wrong ones.
#include <map_shortcut/map_shortcut.h>

#include <kernel/error.h>
#include <kernel/file.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace map_shortcut {
// The test library finds this by argument-dependent lookup, so it must stay in the namespace of
// Fields. A failed comparison then prints, for example, {1, absent, 3}.
void PrintTo(const Fields& f, std::ostream* out) {
  auto text = [](const std::optional<int32_t>& v) { return v ? std::to_string(*v) : std::string("absent"); };
  *out << "{" << text(f.longitude) << ", " << text(f.latitude) << ", " << text(f.real_scale) << "}";
}
}  // namespace map_shortcut

namespace {

namespace fs = std::filesystem;
using map_shortcut::Fields;

// The interpreter and its script; callers append the verb and a quoted path.
std::string Oracle() { return std::string(ZN_PYTHON) + " " + SHORTCUT_ORACLE; }

using zn_testing::ReadBytes;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// code being tested opens it.
void WriteBytes(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Names
// starting with a dot are included, which is how a leftover temporary file would show up.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Fields Values(int32_t longitude, int32_t latitude, int32_t real_scale) { return {longitude, latitude, real_scale}; }

// The test library builds a new fixture for each test, so the folder listings can be compared
// exactly.
struct MapShortcutTest : ::testing::Test {
  zn_testing::TempDir dir;
  std::string Path(const std::string& name) { return (dir.path() / name).string(); }
};

TEST_F(MapShortcutTest, WrittenFilesAreReadByPythonAndByUs) {
  // The name holds a space and characters whose second byte in Shift_JIS is a backslash, which a
  // bytewise search for separators in that encoding would take for a folder boundary.
  const std::string path = Path("東京駅 ソ表.llx");
  ASSERT_EQ(map_shortcut::WriteNew(path, {128761088, 32836352, 25000}), S_OK);
  std::string bytes = ReadBytes(path);
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test.
  EXPECT_EQ(bytes.rfind("<MapShortcut>", 0), 0u) << bytes;  // no declaration
  EXPECT_EQ(bytes.find("<?xml"), std::string::npos);
  // The children stand in this order.
  EXPECT_LT(bytes.find("<Longitude>"), bytes.find("<Latitude>"));
  EXPECT_LT(bytes.find("<Latitude>"), bytes.find("<RealScale>"));
  // The quotes keep the space in the name from splitting the argument.
  EXPECT_EQ(zn_testing::RunCommand(Oracle() + " read '" + path + "'"), "128761088\n32836352\n25000\n");
  EXPECT_EQ(map_shortcut::Read(path), Values(128761088, 32836352, 25000));
  // Only the file itself is left in the folder.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"東京駅 ソ表.llx"});

  const std::string extremes = Path("extremes.llx");
  // INT32_MIN is the one value whose magnitude does not fit in 32 bits, so it exercises the wider
  // arithmetic in ParseNumber.
  ASSERT_EQ(map_shortcut::WriteNew(extremes, {INT32_MIN, -1, INT32_MAX}), S_OK);
  EXPECT_EQ(zn_testing::RunCommand(Oracle() + " read '" + extremes + "'"), "-2147483648\n-1\n2147483647\n");
  EXPECT_EQ(map_shortcut::Read(extremes), Values(INT32_MIN, -1, INT32_MAX));
}

TEST_F(MapShortcutTest, WritingNeverReplacesAnExistingFile) {
  const std::string path = Path("Home.llx");
  WriteBytes(path, "theirs");
  EXPECT_EQ(map_shortcut::WriteNew(path, {1, 2, 3}), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadBytes(path), "theirs");
  // A folder also takes the name: GetFileAttributes answers for it, so WriteNew returns before it
  // saves anything.
  fs::create_directory(Path("Folder.llx"));
  EXPECT_EQ(map_shortcut::WriteNew(Path("Folder.llx"), {1, 2, 3}), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Folder.llx", "Home.llx"}));
}

TEST_F(MapShortcutTest, FailedWritesLeaveNothingBehind) {
  // Nothing exists at this path, so the existence check passes and it is the save into the missing
  // folder that fails.
  EXPECT_TRUE(FAILED(map_shortcut::WriteNew(Path("missing/Home.llx"), {1, 2, 3})));
  fs::create_directory(Path("locked"));
  // Without write permission the folder can still be entered and listed, but no file can be
  // created in it.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  if (access(Path("locked").c_str(), W_OK) != 0) {  // a privileged user writes anyway
    EXPECT_TRUE(FAILED(map_shortcut::WriteNew(Path("locked/Home.llx"), {1, 2, 3})));
  }
  // Write permission is given back so that the folder can be cleaned up like any other.
  fs::permissions(Path("locked"), fs::perms::owner_all);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"locked"});
}

TEST_F(MapShortcutTest, FilesWrittenByOtherProgramsAreRead) {
  zn_testing::RunCommand(Oracle() + " write '" + dir.path().string() + "'");
  for (const char* name : {"reordered.llx", "spaced.llx", "sjis.llx", "utf16.llx"}) {
    SCOPED_TRACE(name);
    // The command's output is not looked at, so this check stops the test at a file that was not
    // produced, instead of reporting wrong values.
    ASSERT_TRUE(fs::exists(Path(name)));
    EXPECT_EQ(map_shortcut::Read(Path(name)), Values(128761088, 32836352, 25000));
  }
}

// An expected nullopt means the document was refused as a whole; an empty Fields means it loaded
// but held no usable number. The two compare unequal, so each case also fixes which of them
// happens.
TEST_F(MapShortcutTest, BrokenAndHostileFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Fields> expected;
  };
  // Spaces inside the root are well-formed XML, so only the size can cause a refusal.
  const std::string big(9 * 1024 * 1024, ' ');
  std::string attributes, deep = "<Longitude>1</Longitude>";
  // The names a0, a1 and so on differ because a repeated attribute is not well-formed and would be
  // refused for that reason instead.
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=''";
  // Sixteen wrappers put Longitude at level 18, counting the root. If the document were accepted,
  // Longitude would not be a direct child and the result would be an empty Fields, so nullopt
  // shows that the nesting was refused.
  for (int i = 0; i < 16; ++i) deep = "<x>" + deep + "</x>";
  const Case cases[] = {
      {"not XML", "Longitude=1", std::nullopt},
      {"empty", "", std::nullopt},
      {"unclosed root", "<MapShortcut><Longitude>1</Longitude>", std::nullopt},
      {"other root", "<Place><Longitude>1</Longitude></Place>", Fields{}},
      {"missing element", "<MapShortcut><Longitude>1</Longitude><RealScale>3</RealScale></MapShortcut>",
       Fields{1, std::nullopt, 3}},
      {"bad numbers",
       "<MapShortcut><Longitude>12abc</Longitude><Latitude>2147483648</Latitude><RealScale></RealScale>"
       "</MapShortcut>",
       Fields{}},
      {"first of two wins",
       "<MapShortcut><Longitude>1</Longitude><Longitude>9</Longitude><Latitude>2</Latitude>"
       "<RealScale>3</RealScale></MapShortcut>",
       Values(1, 2, 3)},
      {"nested elsewhere", "<MapShortcut><x><Longitude>5</Longitude></x></MapShortcut>", Fields{}},
      {"attributes ignored", "<MapShortcut Longitude=\"5\"><Latitude a=\"b\">-2</Latitude></MapShortcut>",
       Fields{std::nullopt, -2, std::nullopt}},
      {"entity declared",
       "<!DOCTYPE MapShortcut [<!ENTITY n \"7\">]><MapShortcut><Longitude>&n;</Longitude></MapShortcut>", std::nullopt},
      {"external entity",
       "<!DOCTYPE MapShortcut [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
       "<MapShortcut><Longitude>&x;</Longitude></MapShortcut>",
       std::nullopt},
      {"too large", "<MapShortcut>" + big + "</MapShortcut>", std::nullopt},
      // Beyond what a settings file holds: refused before parsing, at once.
      {"larger than a settings file", "<MapShortcut>" + std::string(256 * 1024, ' ') + "</MapShortcut>", std::nullopt},
      {"attributes by the thousand", "<MapShortcut" + attributes + "/>", std::nullopt},
      {"deeply nested", "<MapShortcut>" + deep + "</MapShortcut>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is used throughout; opening it for writing cuts it to nothing first, so no
    // bytes remain from a longer case before.
    WriteBytes(Path("case.llx"), c.bytes);
    EXPECT_EQ(map_shortcut::Read(Path("case.llx")), c.expected);
  }
}

// None of these can be loaded as a document, so all give nullopt rather than an empty Fields.
TEST_F(MapShortcutTest, PathsThatAreNotFiles) {
  EXPECT_EQ(map_shortcut::Read(Path("missing.llx")), std::nullopt);
  fs::create_directory(Path("folder.llx"));
  EXPECT_EQ(map_shortcut::Read(Path("folder.llx")), std::nullopt);
  EXPECT_EQ(map_shortcut::Read(""), std::nullopt);
}

}  // namespace

namespace {

// A command line naming a shortcut: quotes anywhere are taken out, and only a
// whole, complete MapShortcut gives a place; an over-long path is refused.
TEST_F(MapShortcutTest, CommandLinesNamingAShortcut) {
  const std::string good =
      "<MapShortcut><Longitude>1</Longitude><Latitude>-2</Latitude>"
      "<RealScale>3</RealScale></MapShortcut>";
  WriteBytes(Path("a b.llx"), good);
  // All three numbers are present here, so only the root's name can make the command line fail.
  WriteBytes(Path("other root.llx"),
             "<Place><Longitude>1</Longitude><Latitude>2</Latitude>"
             "<RealScale>3</RealScale></Place>");
  WriteBytes(Path("no scale.llx"), "<MapShortcut><Longitude>1</Longitude><Latitude>2</Latitude></MapShortcut>");
  // A path of exactly the longest length is read; one byte more is refused
  // even when the file exists (cutting it would name the shorter one).
  const size_t fill = map_shortcut::kMaxCommandPath - (dir.path().string().size() + 1 + 4);
  // `fill` leaves room for the separator (1) and the extension (4). With a limit of 100 and a
  // folder path of 20 bytes it would be 75, and 20 + 1 + 75 + 4 = 100.
  const std::string longest = Path(std::string(fill, 'x') + ".llx");
  const std::string too_long = Path(std::string(fill + 1, 'x') + ".llx");
  // If this sum were off, the two boundary cases below would test other lengths without anyone
  // noticing.
  ASSERT_EQ(longest.size(), map_shortcut::kMaxCommandPath);
  WriteBytes(longest, good);
  WriteBytes(too_long, good);

  // The quoted form of `longest` is two bytes over the limit as typed, yet is expected to work,
  // since quotes do not count towards the length.
  const struct {
    std::string text;
    std::optional<map_shortcut::Place> place;
  } cases[] = {
      {"\"" + Path("a b.llx") + "\"", map_shortcut::Place{1, -2, 3}},
      {Path("a b.llx"), map_shortcut::Place{1, -2, 3}},
      {"\"" + Path("a \"b.llx"), map_shortcut::Place{1, -2, 3}},
      {Path("other root.llx"), std::nullopt},
      {Path("no scale.llx"), std::nullopt},
      {Path("missing.llx"), std::nullopt},
      {"\"\"", std::nullopt},
      {longest, map_shortcut::Place{1, -2, 3}},
      {"\"" + longest + "\"", map_shortcut::Place{1, -2, 3}},
      {too_long, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto place = map_shortcut::ReadCommandLinePath(c.text);
    // This must be an ASSERT: the comparisons below dereference the expected place, which has to
    // exist whenever a place was read.
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (place) {
      EXPECT_EQ(place->longitude, c.place->longitude);
      EXPECT_EQ(place->latitude, c.place->latitude);
      EXPECT_EQ(place->real_scale, c.place->real_scale);
    }
  }
}

}  // namespace
