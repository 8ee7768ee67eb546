// The library as an installer meets it: loaded by path, functions found by
// their plain names.
#include <credential_scramble.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using ShellFunction = int (*)(uint32_t, const char*, const char*, uint16_t, int, const char*);
using SetAttributes = int (*)(const char*, uint32_t);
using GetAttributes = uint32_t (*)(const char*);
using MoveEx = int (*)(const char*, const char*, uint32_t);
using SetLevel = int (*)(int);
using GetLevel = int (*)();
using Decode = int (*)(const char*, char*, int);

constexpr uint16_t kQuiet = 0x4 | 0x10 | 0x400;  // silent, no questions, no error boxes

// The library is loaded once for the whole suite while each test has its own `dir_`, so state
// inside the library, such as the debug level, carries over from one test to the next.
class InstAide : public ::testing::Test {
 protected:
  // A failed load only leaves the handle null here; the tests assert on it before they look
  // anything up.
  static void SetUpTestSuite() { library_ = dlopen(INST_AIDE_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
  template <typename Function>
  static Function Find(const char* name) {
    // The cast checks nothing: the alias given as Function must match the export's real signature,
    // and a missing name comes back as null.
    return reinterpret_cast<Function>(dlsym(library_, name));
  }
  std::string At(const std::string& name) const { return (dir_.path() / name).string(); }
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(At(name)).parent_path());
    std::ofstream(At(name)) << text;
  }
  // The shell reads a list of names, each ended by a null, with one more null closing the list; a
  // plain string would leave the list without its end.
  static std::string List(const std::string& name) { return name + '\0' + '\0'; }

  static void* library_;
  zn_testing::TempDir dir_;
};

void* InstAide::library_ = nullptr;

TEST_F(InstAide, ShellOperationsAnswerOneOrZero) {
  ASSERT_NE(library_, nullptr) << dlerror();
  const auto copy = Find<ShellFunction>("SHFileCopy");
  const auto move = Find<ShellFunction>("SHFileMove");
  const auto rename = Find<ShellFunction>("SHFileRename");
  const auto remove = Find<ShellFunction>("SHFileDelete");
  ASSERT_TRUE(copy && move && rename && remove);
  Write("src/a.txt", "A");
  Write("src/sub/b.txt", "B");

  // The steps build on each other: `copy` does not exist yet, so it becomes a twin of `src`, which
  // the move, rename and delete below then use up. The temporary strings live until the call
  // returns, so the c_str() pointers stay valid.
  EXPECT_EQ(copy(0, List(At("src")).c_str(), List(At("copy")).c_str(), kQuiet, 0, "copy"), 1);
  EXPECT_EQ(std::system(("diff -r '" + At("src") + "' '" + At("copy") + "'").c_str()), 0);
  // A missing source makes the shell operation fail, which the library answers with 0 and not with
  // the shell's own error code.
  EXPECT_EQ(copy(0, List(At("missing")).c_str(), List(At("x")).c_str(), kQuiet, 0, "copy"), 0);
  EXPECT_EQ(move(0, List(At("copy")).c_str(), List(At("moved")).c_str(), kQuiet, 0, nullptr), 1);
  EXPECT_EQ(rename(0, List(At("moved/a.txt")).c_str(), List(At("moved/z.txt")).c_str(), kQuiet, 0, nullptr), 1);
  EXPECT_TRUE(fs::exists(At("moved/z.txt")));
  EXPECT_EQ(remove(0, List(At("moved")).c_str(), nullptr, kQuiet, 0, nullptr), 1);
  EXPECT_FALSE(fs::exists(At("moved")));
}

TEST_F(InstAide, AttributesMovesAndDebugLevel) {
  ASSERT_NE(library_, nullptr) << dlerror();
  Write("f", "F");
  Write("g", "G");
  EXPECT_NE(Find<SetAttributes>("setFileAttributes")(At("f").c_str(), 0x1), 0);
  // Only 0x1 was set, yet 0x21 is read back.
  EXPECT_EQ(Find<GetAttributes>("getFileAttributes")(At("f").c_str()), 0x1u | 0x20u);  // read-only, archive
  EXPECT_EQ(Find<GetAttributes>("getFileAttributes")(At("missing").c_str()), 0xFFFFFFFFu);

  const auto move = Find<MoveEx>("moveFileEx");
  // The refused move must leave `g` in place, as the next call moves the same file.
  EXPECT_EQ(move(At("g").c_str(), At("h").c_str(), 0x4), 0);  // no moves at the next start
  EXPECT_NE(move(At("g").c_str(), At("h").c_str(), 0x1), 0);
  EXPECT_TRUE(fs::exists(At("h")));

  const auto set_level = Find<SetLevel>("SetDebugLevel");
  // The setter answers the level it replaces: 0 at first, then the 3 just stored. The first answer
  // needs a process in which nothing has set the level before.
  EXPECT_EQ(set_level(3), 0);
  EXPECT_EQ(set_level(3), 3);
  EXPECT_EQ(Find<GetLevel>("GetDebugLevel")(), 3);
}

TEST_F(InstAide, CryptDecodeRestoresTheStoredRecord) {
  ASSERT_NE(library_, nullptr) << dlerror();
  const auto decode = Find<Decode>("CryptDecode");
  ASSERT_NE(decode, nullptr);
  char scrambled[128];
  ASSERT_GT(ScrambleRecord("KEY123:pass word", scrambled, sizeof scrambled), 0);

  char out[128];
  // 16 is the length without the terminator: 6 for the key, 1 for the colon, 9 for the rest.
  EXPECT_EQ(decode(scrambled, out, sizeof out), 16);
  EXPECT_STREQ(out, "KEY123:pass word");

  struct Refused {
    const char* name;
    std::string text;
  };
  // The first text has 8 bytes (4 + 2 + 2), so its length cannot be what gets it refused; the
  // second drops one character of a good record to spoil the length.
  const Refused refused[] = {
      {"a double-byte character", std::string("QUJD\x82\xA0RA")},
      {"a length that is not a multiple of 4", std::string(scrambled).substr(1)},
      {"nothing", std::string()},
  };
  for (const Refused& r : refused) EXPECT_EQ(decode(r.text.c_str(), out, sizeof out), -1) << r.name;

  // A buffer too small is refused and nothing is written past it.
  char small[8 + 4];
  // The decoder is told of 8 of the 12 bytes; the last 4 are a guard that must still hold x
  // afterwards.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(decode(scrambled, small, 8), -1);
  EXPECT_EQ(std::string(small + 8, 4), "xxxx");
}

}  // namespace
