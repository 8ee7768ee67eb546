/*
 * Checks conversion between UTF-16 and bytes, in code page 932 and UTF-8, at two levels. The
 * conversions in namespace kernel are held to being strict: input they cannot convert gives an
 * empty result. The Windows-style calls are held to their counts, last errors and replacement
 * characters. Expected values come from tables written here or, for the exhaustive tests and UTF-8
 * replacement, from a python3 process started through CommandOutput. Results are compared with
 * Python's as lowercase hex text, so a mismatch can be read in the failure message.
 */
#include <kernel/codepage.h>
#include <kernel/error.h>

#include "command_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads each byte as unsigned: a negative char would widen to ffffff83 and be cut to ff by the
// small buffer. The zero padding keeps two digits for each byte, as Python's hex() does.
std::string Hex(std::string_view bytes) {
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// The reverse of Hex, two digits at a time; an odd last digit is ignored.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Runs a Python program given on stdin and returns its output lines.
std::vector<std::string> PythonLines(const std::string& program) {
  // The quoted PYEOF keeps the shell from expanding anything in the program, so a \n inside a
  // Python string arrives as written.
  std::string command = "python3 - <<'PYEOF'\n" + program + "\nPYEOF";
  std::istringstream in(CommandOutput(command));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `round_trips` is false where two characters share one code: U+301C encodes to 8160, which
// decodes to U+FF5E.
struct Cp932Case {
  const char* what;
  std::u16string text;
  const char* bytes;  // what the text encodes to, hex
  bool round_trips;   // the bytes decode to the same text
};

TEST(Cp932, TrickyCharacters) {
  const Cp932Case cases[] = {
      {"full-width tilde", u"\uFF5E", "8160", true},
      {"wave dash (JIS mapping of the same character)", u"\u301C", "8160", false},
      {"full-width hyphen-minus", u"\uFF0D", "817c", true},
      {"minus sign (JIS mapping)", u"\u2212", "817c", false},
      {"not sign (JIS mapping)", u"\u00AC", "81ca", false},
      {"full-width not sign", u"\uFFE2", "81ca", true},
      {"full-width yen", u"\uFFE5", "818f", true},
      {"backslash stays 0x5C", u"\\", "5c", true},
      {"so: trail byte 0x5C", u"\u30BD", "835c", true},
      {"hyou: trail byte 0x5C", u"\u8868", "955c", true},
      {"half-width katakana", u"\uFF71\uFF9F", "b1df", true},
      {"circled one (NEC special)", u"\u2460", "8740", true},
      {"small roman one (IBM extension code)", u"\u2170", "fa40", true},
      {"because (JIS code of the duplicate)", u"\u2235", "81e6", true},
      {"user-defined area", u"\uE000", "f040", true},
      {"single-byte extras", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3", "80a0fdfeff", true},
      {"mixed", u"A\u5730\u56F3b", "41926e907d62", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = kernel::Utf16ToCp932(c.text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Hex(*bytes), c.bytes);
    auto back = kernel::Cp932ToUtf16(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back == c.text, c.round_trips);
  }
}

// These codes work in one direction: U+2235 encodes to 81e6 in the table above, yet 879a and fa5b
// decode to it as well.
TEST(Cp932, DuplicateCodesDecodeToOneCharacter) {
  // NEC-selected IBM extensions and the NEC row 13 duplicate JIS characters.
  EXPECT_EQ(kernel::Cp932ToUtf16(Unhex("eeef")), u"\u2170");
  EXPECT_EQ(kernel::Cp932ToUtf16(Unhex("879a")), u"\u2235");
  EXPECT_EQ(kernel::Cp932ToUtf16(Unhex("fa5b")), u"\u2235");
}

// One character without a code fails the whole text, as with the letter a before an emoji;
// unpaired surrogates fail too.
TEST(Cp932, LossIsDetectedNeverSubstituted) {
  for (std::u16string text : {u"\u00A5", u"\u203E", u"\u2014", u"a\U0001F600", u"\u00E9", u"x\xD800y", u"\xDC00"}) {
    EXPECT_FALSE(kernel::Utf16ToCp932(text))
        << Hex(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  }
}

// Lead bytes without a trail byte, and trail bytes outside the valid range. In 41ff81 the first
// two bytes are valid characters, so the lone 81 at the end is what makes it fail.
TEST(Cp932, InvalidBytesAreRefused) {
  for (const char* hex : {"81", "8120", "857f", "a0" /* valid */, "fc", "41ff81"}) {
    auto text = kernel::Cp932ToUtf16(Unhex(hex));
    if (std::string(hex) == "a0") {
      EXPECT_EQ(text, u"\uF8F0");
    } else {
      EXPECT_FALSE(text) << hex;
    }
  }
}

// Every one- and two-byte sequence decodes exactly as Python's cp932 codec
// decodes it (or is refused where Python refuses it).
TEST(Cp932, DecodingMatchesPythonForAllTwoByteInputs) {
  // The list holds the 256 single bytes first, then the pairs at 256 + first * 256 + second, so 83
  // 5c is entry 33884. A refused input is a dash, which no hex text can equal.
  auto expected = PythonLines(R"(
import sys
out = []
for n in range(256 + 65536):
    b = bytes([n]) if n < 256 else bytes([(n - 256) >> 8, (n - 256) & 255])
    try:
        out.append(b.decode('cp932').encode('utf-16-be').hex())
    except UnicodeDecodeError:
        out.append('-')
sys.stdout.write('\n'.join(out) + '\n'))");
  ASSERT_EQ(expected.size(), 256u + 65536u);
  int mismatches = 0;
  for (int n = 0; n < 256 + 65536; ++n) {
    std::string bytes = n < 256 ? std::string(1, static_cast<char>(n))
                                : std::string{static_cast<char>((n - 256) >> 8), static_cast<char>((n - 256) & 255)};
    auto text = kernel::Cp932ToUtf16(bytes);
    std::string got = "-";
    if (text) {
      got.clear();
      char four[5];
      for (char16_t c : *text) {
        std::snprintf(four, sizeof four, "%04x", static_cast<unsigned>(c));
        got += four;
      }
    }
    // Counts each mismatch but reports only the first ten, so a broken table does not flood the
    // output.
    if (got != expected[static_cast<size_t>(n)] && ++mismatches <= 10)
      ADD_FAILURE() << "bytes " << Hex(bytes) << ": got " << got << ", Python " << expected[static_cast<size_t>(n)];
  }
  EXPECT_EQ(mismatches, 0);
}

// Every BMP character is held exactly when Python's cp932 codec holds it. Where
// the code page has two codes for a character, both sides pick one that
// decodes back to it.
TEST(Cp932, EncodingMatchesPythonForTheWholeBmp) {
  auto expected = PythonLines(R"(
import sys
out = []
for c in range(65536):
    try:
        out.append(chr(c).encode('cp932').hex() if not 0xD800 <= c < 0xE000 else '-')
    except UnicodeEncodeError:
        out.append('-')
sys.stdout.write('\n'.join(out) + '\n'))");
  ASSERT_EQ(expected.size(), 65536u);
  int mismatches = 0;
  // The counter is wider than a UTF-16 unit because a char16_t would wrap to 0 and never reach
  // 0x10000.
  for (char32_t c = 0; c < 0x10000; ++c) {
    std::u16string text(1, static_cast<char16_t>(c));
    auto bytes = kernel::Utf16ToCp932(text);
    const std::string& python = expected[c];
    bool ok;
    // When either side refuses the character, both must.
    if (!bytes || python == "-") {
      ok = !bytes && python == "-";
    } else {
      ok = Hex(*bytes) == python ||
           (kernel::Cp932ToUtf16(*bytes) == text && kernel::Cp932ToUtf16(Unhex(python)) == text);
    }
    if (!ok && ++mismatches <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": got " << (bytes ? Hex(*bytes) : "-")
                    << ", Python " << python;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Cp932, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    // The gap from 0xA0 to 0xDF holds single bytes, among them the half-width katakana, and so do
    // 0xFD to 0xFF.
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(b)), lead ? TRUE : FALSE) << b;
  }
}

// Cp932Prefix gives the longest start of the text whose encoding fits in the byte limit, cut
// between whole characters. The letter a and two kanji take 1, 2 and 2 bytes, so limits 3 and 4
// both give two units and 5 gives all three.
TEST(Cp932, PrefixEndsBetweenCharacters) {
  struct Case {
    std::u16string text;
    size_t max_bytes;
    size_t units;  // of the prefix
  };
  const Case cases[] = {
      {u"abc", 2, 2},           {u"a\u5730\u56F3", 3, 2},  // the second kanji's lead byte would be byte 4
      {u"a\u5730\u56F3", 4, 2}, {u"a\u5730\u56F3", 5, 3},
      {u"\uFF71\uFF72x", 2, 2},                           // half-width katakana take one byte each
      {u"a\U0001F600b", 1, 1},                            // the pair becomes one "?", never half of it
      {u"a\U0001F600b", 2, 3},  {u"\u00E9\u00E9", 1, 1},  // not in the code page: "?"
      {u"abc", 0, 0},           {u"", 5, 0},
  };
  for (const Case& c : cases) {
    const std::u16string_view prefix = kernel::Cp932Prefix(c.text, c.max_bytes);
    EXPECT_EQ(prefix.size(), c.units) << c.max_bytes;
    // The prefix is a view into the given text, even when empty, so the text must outlive it.
    EXPECT_EQ(prefix.data(), c.text.data());
  }
}

TEST(Utf8, StrictConversions) {
  EXPECT_EQ(kernel::Utf8ToUtf16("a\xC3\xA9\xE5\x9C\xB0\xF0\x9F\x98\x80"), u"a\u00E9\u5730\U0001F600");
  EXPECT_EQ(kernel::Utf16ToUtf8(u"a\u00E9\u5730\U0001F600"), "a\xC3\xA9\xE5\x9C\xB0\xF0\x9F\x98\x80");
  // In order: a stray continuation byte, two overlong forms, an encoded surrogate, a value above
  // U+10FFFF, a cut sequence and a byte UTF-8 never uses.
  for (std::string bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE5\x9C", "\xFF"})
    EXPECT_FALSE(kernel::Utf8ToUtf16(bad)) << Hex(bad);
  for (std::u16string bad : {u"\xD800", u"a\xDC00",
                             u"\xD83D"
                             u"x"})
    EXPECT_FALSE(kernel::Utf16ToUtf8(bad));
  EXPECT_EQ(kernel::Utf8ToUtf16(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// Without MB_ERR_INVALID_CHARS, UTF-8 errors are replaced as Python's
// errors='replace' replaces them (one U+FFFD per maximal invalid subpart).
TEST(Utf8, ReplacementMatchesPython) {
  // The fifth input is joined from two strings because an A right after \x98 would be read as a
  // further hex digit.
  const std::vector<std::string> inputs = {"\x80",
                                           "a\xC3",
                                           "\xE0\x80\xAF",
                                           "\xF0\x9F\x98",
                                           std::string("\xF0\x9F\x98") + "A",
                                           "\xED\xA0\x80",
                                           "\xC0\xC1\xF5\xFF",
                                           "\xE5\x9C\xE5\x9C\xB0",
                                           "\xF4\x90\x80\x80"};
  std::string program =
      "import sys\nfor h in sys.argv[1:]:\n    print(bytes.fromhex(h).decode('utf-8', "
      "'replace').encode('utf-16-be').hex())\n";
  // The program sits in double quotes for the shell, so it may use only single quotes itself.
  // Inputs travel as hex because invalid UTF-8 would not pass reliably as arguments.
  std::string command = "python3 -c \"" + program + "\"";
  for (const auto& in : inputs) command += " " + Hex(in);
  std::istringstream out(CommandOutput(command));
  for (const auto& in : inputs) {
    std::string expected;
    std::getline(out, expected);
    char16_t wide[64];
    int n = MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), wide, 64);
    std::string got;
    char four[5];
    for (int i = 0; i < n; ++i) {
      std::snprintf(four, sizeof four, "%04x", static_cast<unsigned>(wide[i]));
      got += four;
    }
    EXPECT_EQ(got, expected) << Hex(in);
  }
}

TEST(MultiByteToWideChar, SizesBuffersAndErrors) {
  // -1 counts the terminating zero; a zero output size asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                "\x83\x5C"
                                "a",
                                -1, nullptr, 0),
            3);
  char16_t out[8] = {};
  EXPECT_EQ(MultiByteToWideChar(932, MB_PRECOMPOSED,
                                "\x83\x5C"
                                "a",
                                -1, out, 8),
            3);
  EXPECT_EQ(std::u16string(out), u"\u30BDa");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, out, 8), 3);

  // Cleared so that the code checked next can only come from the failing call.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // An undefined pair becomes one U+30FB, a lone lead byte at the end too.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x85\x40x\x81", 4, out, 8), 3);
  EXPECT_EQ(std::u16string(out, 3), u"\u30FBx\u30FB");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x85\x40", 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\xAF", 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

  // Each row has one fault in its arguments. MB_PRECOMPOSED is refused for UTF-8 although code
  // page 932 accepts it above.
  struct Bad {
    UINT code_page;
    DWORD flags;
    const char* text;
    int count;
    LONG error;
  } bad[] = {
      {1252, 0, "a", 1, ERROR_INVALID_PARAMETER},       {CP_UTF8, MB_PRECOMPOSED, "a", 1, ERROR_INVALID_FLAGS},
      {CP_ACP, 0x100, "a", 1, ERROR_INVALID_FLAGS},     {CP_ACP, 0, "a", 0, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, nullptr, 1, ERROR_INVALID_PARAMETER},
  };
  for (const auto& b : bad) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(b.code_page, b.flags, b.text, b.count, out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(b.error));
  }
}

TEST(WideCharToMultiByte, DefaultCharReportsLoss) {
  char out[16] = {};
  // Starts as TRUE so that the call has to clear it when nothing is lost.
  BOOL used = TRUE;
  // Two bytes for each kanji and one for the terminating zero, which -1 includes.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u5730\u56F3", -1, out, 16, nullptr, &used), 5);
  EXPECT_STREQ(out, "\x92\x6E\x90\x7D");
  EXPECT_EQ(used, FALSE);

  // Five units give four bytes because the surrogate pair becomes a single "?".
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u00A5b\U0001F600", 5, out, 16, nullptr, &used), 4);
  EXPECT_EQ(std::string(out, 4), "a?b?");
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u00A5", 1, out, 16, "\x81\x45", &used), 2);
  EXPECT_EQ(std::string(out, 2), "\x81\x45");

  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u5730", 1, nullptr, 0, nullptr, nullptr), 2);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u5730", 1, out, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // UTF-8 takes no default character; an unpaired surrogate becomes U+FFFD.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 16, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\xD800", 2, out, 16, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(out, 4), "a\xEF\xBF\xBD");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 1, u"a", 1, out, 16, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
