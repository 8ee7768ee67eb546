/*
 * Checks which WM_COPYDATA texts are accepted and what an accepted one makes the frame do. Some
 * tests send the message to the fixture's window and compare the recorded requests; the others
 * call HandOverText directly to see the text it returns. Shortcut files live in a temporary folder
 * that belongs to the test object.
 */
#include "input_fixture.h"

#include "hand_over.h"

#include <map_shortcut/map_shortcut.h>
#include <zn_testing/temp_root.h>

#include <filesystem>

namespace main_map_input_test {
namespace {

// The structure points into the string instead of copying it, so the string must outlive every use
// of the result.
COPYDATASTRUCT Data(const std::string& text) {
  return {0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
}

// A shortcut file whose quoted path makes a hand-over text of exactly
// `length` bytes, in a folder named to fill the length.
class HandOverTest : public InputTest {
 protected:
  std::string QuotedShortcutOfLength(size_t length) {
    const std::string base = dir_.path().string() + "/";
    const std::string file = "/Place.llx";
    // The 2 is for the quotes. With a base of 20 bytes and the 10 of the file name, a length of
    // 260 leaves 228 for the folder. The length must exceed the other parts, or the unsigned
    // subtraction wraps.
    const size_t folder_length = length - 2 - base.size() - file.size();
    const std::string folder = base + std::string(folder_length, 'f');
    std::filesystem::create_directories(folder);
    const std::string path = folder + file;
    EXPECT_EQ(map_shortcut::WriteNew(path, {128761088, 32836352, 25000}), S_OK);
    const std::string quoted = "\"" + path + "\"";
    EXPECT_EQ(quoted.size(), length);
    return quoted;
  }

  zn_testing::TempDir dir_;
};

// The numbers are those QuotedShortcutOfLength writes into the file; the comparison also fixes the
// order of position, scale and history.
const std::vector<std::string> kPlaceRequests = {"SetPosition(128761088, 32836352)", "SetRealScale(25000)",
                                                 "AddHistory(128761088, 32836352, 25000, \"\")"};

TEST_F(HandOverTest, TextsUpToTheLimitAreReadWholeAndLongerOnesAreRefused) {
  // Both files exist and are readable, so the length alone decides. Requests empties the record,
  // which lets the second round start clean.
  for (size_t length : {size_t{260}, size_t{261}}) {
    const std::string text = QuotedShortcutOfLength(length);
    COPYDATASTRUCT data = Data(text);
    EXPECT_EQ(Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    EXPECT_EQ(Requests(), length == 260 ? kPlaceRequests : std::vector<std::string>{}) << length;
  }
}

TEST_F(HandOverTest, TheLimitCountsJapaneseCodePageBytes) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::string kana = "\xE3\x81\x82";  // one character: 3 bytes of UTF-8, 2 in the code page
  std::string kana_130;
  for (int i = 0; i < 130; ++i) kana_130 += kana;
  const Case cases[] = {
      {std::string(260, 'a'), true},
      {std::string(261, 'a'), false},
      {kana_130, true},  // 390 bytes of UTF-8, 260 in the code page
      {kana_130 + "a", false},
      {"\xE3\x81", false},              // not UTF-8
      {std::string("ab\0c", 4), true},  // read up to the zero byte
      {"", true},
  };
  for (const Case& c : cases) {
    const COPYDATASTRUCT data = Data(c.text);
    const auto text = main_map_input::HandOverText(&data);
    EXPECT_EQ(text.has_value(), c.accepted) << c.text.size();
  }
  // The explicit length of 4 keeps the zero byte and the c; built from the literal alone, the
  // string would stop at ab.
  const std::string with_zero("ab\0c", 4);
  const COPYDATASTRUCT zero_cut = Data(with_zero);
  EXPECT_EQ(main_map_input::HandOverText(&zero_cut), "ab");
  // A count of 5 without a buffer must be refused, unlike the empty text above, which is accepted.
  const COPYDATASTRUCT no_bytes{0, 5, nullptr};
  EXPECT_FALSE(main_map_input::HandOverText(&no_bytes));
  EXPECT_FALSE(main_map_input::HandOverText(nullptr));
}

TEST_F(HandOverTest, AShortcutThatDoesNotReadChangesNothing) {
  const std::string missing = "\"" + (dir_.path() / "missing.llx").string() + "\"";
  const std::filesystem::path broken = dir_.path() / "broken.llx";
  {
    std::FILE* f = std::fopen(broken.c_str(), "w");
    std::fputs("<MapShortcut><Longitude>1</Longitude>", f);
    // Closing flushes the unfinished XML to disk before the message makes the input read it.
    std::fclose(f);
  }
  // Quoted and bare paths are both tried, and a web address; each message is still answered with
  // 0.
  for (const std::string& text : {missing, broken.string(), std::string("https://localhost/a.llx")}) {
    COPYDATASTRUCT data = Data(text);
    EXPECT_EQ(Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    EXPECT_EQ(Requests(), std::vector<std::string>{}) << text;
  }
}

}  // namespace
}  // namespace main_map_input_test
