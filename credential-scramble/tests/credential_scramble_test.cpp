/*
 * Checks the credential scramble from outside, through ScrambleRecord and UnscrambleRecord, and
 * from inside, through its separate steps. The helpers make records, fix or seed the filler
 * generator and turn a refusal into an empty string. Round trips and known answers hold the format
 * still, Python and coreutils serve as outside judges of the Base64, and the refusal tests rebuild
 * a scrambled text step by step so that one part at a time can be broken. Most expected sizes
 * follow from one sum: record, fillers, one check byte and two length bytes, rounded up to groups
 * of three.
 */
#include "credential_scramble.h"

#include <gtest/gtest.h>
#include <zn_testing/oracle.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scramble_steps.h"

namespace {

using namespace scramble;

// ---- Helpers ----------------------------------------------------------------

FillerRandom Seeded(uint32_t seed, int* calls = nullptr) {
  // The generator is held by a shared pointer, so copies of the returned function continue one
  // sequence instead of each restarting it. The counter behind calls must outlive the function.
  auto generator = std::make_shared<std::mt19937>(seed);
  return [generator, calls] {
    if (calls) ++*calls;
    return static_cast<uint32_t>((*generator)());
  };
}

FillerRandom Always(uint32_t value) {
  // Every filler becomes the same Base64 character, the one at value modulo 64: 7 gives H and 62
  // gives +.
  return [value] { return value; };
}

// A record of n bytes from every single-byte character of the code page:
// ASCII, half-width katakana, and the unassigned single bytes.
std::string MakeRecord(size_t n, std::mt19937& generator) {
  std::string record;
  while (record.size() < n) {
    // The range is 1 to 255: a zero byte would end the record early when it is passed on as a C
    // string.
    const auto byte = static_cast<uint8_t>(1 + generator() % 255);
    if (!IsDoubleByteLead(byte)) record += static_cast<char>(byte);
  }
  return record;
}

// Scrambles into a large buffer; "" when refused.
std::string Scramble(const std::string& record, const FillerRandom& random) {
  // Room enough at every length, since Base64 adds about a third and the fixed parts are a few
  // bytes; a refusal here is therefore never for lack of space.
  std::vector<char> out(4 * record.size() + 64);
  const int n = ScrambleRecord(record.c_str(), out.data(), static_cast<int>(out.size()), random);
  return n < 0 ? std::string() : std::string(out.data(), n);
}

// Unscrambles with the smallest capacity allowed; "" when refused.
std::string Unscramble(const std::string& text) {
  std::vector<char> out(text.size() + 1);
  const int n = UnscrambleRecord(text.c_str(), out.data(), static_cast<int>(out.size()));
  return n < 0 ? std::string() : std::string(out.data(), n);
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    // Without the cast a byte from 0x80 up could be negative where char is signed, and the shift
    // would give a negative index.
    hex += kDigits[static_cast<uint8_t>(c) >> 4];
    hex += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return hex;
}

// Python's strict decoding of each text: hex of the bytes, or "invalid".
std::vector<std::string> PythonStrictDecode(const std::vector<std::string>& texts) {
  auto answers = zn_testing::AskOracle(std::string(ZN_PYTHON) + " " + BASE64_ORACLE, texts);
  EXPECT_EQ(answers.size(), texts.size());
  // A wrong count has already failed the test without stopping it, so the resize keeps the
  // callers' indexing in bounds.
  answers.resize(texts.size());
  return answers;
}

// The scramble's steps from a filled text on, so a test can break one of them.
std::string WhitenedWithCheck(std::string_view filled) {
  // Stops before the length bytes and the Base64, so a caller can damage the check byte and still
  // wrap the result in a correct length.
  std::string bytes = Interleave(filled);
  Whiten(bytes);
  AppendCheckByte(bytes);
  return bytes;
}

// ---- Round trips --------------------------------------------------------------

TEST(CredentialScrambleTest, RoundTripsEveryLengthWithExactCapacities) {
  std::mt19937 texts(7);
  for (size_t n = 1; n <= 300; ++n) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "length " << n << " seed " << seed);
      const std::string record = MakeRecord(n, texts);
      int fillers = 0;
      const std::string scrambled = Scramble(record, Seeded(seed, &fillers));
      // The bytes are the record, the fillers, one check byte and two length bytes. For n = 1 that
      // is 1 + 1 + 3 = 5 bytes, two groups of three, so 8 characters.
      ASSERT_EQ(scrambled.size(), (n + fillers + 3 + 2) / 3 * 4);

      std::vector<char> exact(scrambled.size() + 1);
      // A fresh generator with the same seed repeats the same fillers; reusing the first one would
      // give another text.
      ASSERT_EQ(ScrambleRecord(record.c_str(), exact.data(), static_cast<int>(exact.size()), Seeded(seed)),
                static_cast<int>(scrambled.size()));
      EXPECT_EQ(std::string(exact.data()), scrambled);
      EXPECT_EQ(ScrambleRecord(record.c_str(), exact.data(), static_cast<int>(exact.size()) - 1, Seeded(seed)), -1);

      // The limit for unscrambling follows the scrambled text, not the record: for n = 1 the text
      // has 8 characters, and a capacity of 7 is refused although the record and its zero need
      // only 2.
      std::vector<char> restored(scrambled.size());
      ASSERT_EQ(UnscrambleRecord(scrambled.c_str(), restored.data(), static_cast<int>(restored.size())),
                static_cast<int>(n));
      EXPECT_EQ(std::string(restored.data()), record);
      EXPECT_EQ(UnscrambleRecord(scrambled.c_str(), restored.data(), static_cast<int>(restored.size()) - 1), -1);
    }
  }
}

// Known answers, checked once against a separate rewrite of the scramble in
// Python. Stored records must stay readable: a change here changes the format.
TEST(CredentialScrambleTest, KnownAnswersStayStable) {
  struct Case {
    const char* record;
    uint32_t filler;
    const char* scrambled;
  };
  // The row for "A" can be followed by hand. With the filler A the text is AA, which whitens to 34
  // 8A; their sum gives the check byte BE, and the total of 5 goes in as 05 and 00. The bytes 34
  // 05 8A 00 BE are then encoded.
  const Case cases[] = {
      {"ABCD-1234:secret", 7, "7FWa2J+qYozt9s/brFSrpeeK9sKbqz=="},
      {"\xB1\xB2\xB3\xB4\xB5:\xCA\xDF\xBD\xDC\xB0\xC4\xDE", 40, "nZ6frpgT3SuR5uoApkPw2OjyFA=="},
      {"A", 0, "NAWKAL4="},
      {"pw", 63, "1Af7AB2RfQ=="},
      {"\x80\xA0\xFD\xFE\xFF~ ", 12, "j3efDZ+frAB/igAjuw=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scramble(c.record, Always(c.filler)), c.scrambled);
    EXPECT_EQ(Unscramble(c.scrambled), c.record);
  }
}

TEST(CredentialScrambleTest, DefaultGeneratorRoundTrips) {
  char out[64];
  // No generator is passed, so the text may differ from run to run and only the round trip can be
  // checked.
  const int n = ScrambleRecord("ABCD-1234:secret", out, sizeof out);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Unscramble(out), "ABCD-1234:secret");
}

TEST(CredentialScrambleTest, OtherFillersGiveOtherTextsOfTheSameRecord) {
  const std::string record = "KEY0123:pass word";
  const std::string first = Scramble(record, Always(0));
  const std::string second = Scramble(record, Always(1));
  EXPECT_NE(first, second);
  EXPECT_EQ(Unscramble(first), record);
  EXPECT_EQ(Unscramble(second), record);
}

TEST(CredentialScrambleTest, HalfWidthKatakanaAndNegativeByteSumsRoundTrip) {
  // "ｱｲｳｴｵ:ﾊﾟｽﾜｰﾄﾞ" in the Japanese code page: every byte negative when signed.
  const std::string katakana = "\xB1\xB2\xB3\xB4\xB5:\xCA\xDF\xBD\xDC\xB0\xC4\xDE";
  EXPECT_EQ(Unscramble(Scramble(katakana, Seeded(3))), katakana);

  // Find records whose whitened bytes sum to a negative value as signed bytes.
  int negativeSums = 0;
  for (size_t n = 1; n <= 40; ++n) {
    // The prefix runs from 1 to 13 katakana record bytes and n letters follow, so the loop varies
    // both the length and the mix of high and low bytes.
    const std::string record = katakana.substr(0, n % katakana.size() + 1) + std::string(n, 'z');
    // Repeats the scramble's first steps with the same filler value as the call below, so the sum
    // is taken over the very bytes that its check byte covers.
    std::string bytes = Interleave(InsertFillers(record, Always(5)));
    Whiten(bytes);
    int sum = 0;
    for (char c : bytes) sum += static_cast<int8_t>(c);
    if (sum >= 0) continue;
    ++negativeSums;
    EXPECT_EQ(Unscramble(Scramble(record, Always(5))), record) << "length " << record.size();
  }
  // Without this the test would pass even if no record had reached the round trip above.
  EXPECT_GT(negativeSums, 0);
}

// ---- Steps -----------------------------------------------------------------

TEST(CredentialScrambleTest, FillerCountsByLength) {
  // The generator is called once for each filler. Lengths 1 and 2 have too few characters for
  // three fillers; from 3 on the cap decides, as at 11, where b = 2 would otherwise allow five.
  const std::pair<size_t, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {7, 3}, {8, 3}, {11, 3}, {12, 3}, {255, 3}};
  for (auto [length, expected] : cases) {
    int calls = 0;
    const std::string record(length, 'k');
    EXPECT_FALSE(Scramble(record, Seeded(1, &calls)).empty());
    EXPECT_EQ(calls, expected) << "length " << length;
  }
}

TEST(CredentialScrambleTest, FillersFollowEveryBthCharacterAndAreRemovedByPosition) {
  // Value 62 makes each filler a +, which shows where it landed. Thirteen characters have b = 3,
  // so fillers follow the 3rd, 6th and 9th; the filled 16 give back every 4th position.
  const std::pair<const char*, const char*> cases[] = {
      {"A", "A+"},
      {"AB", "A+B+"},
      {"ABC", "A+B+C+"},
      {"ABCDEFGH", "AB+CD+EF+GH"},
      {"ABCDEFGHIJKLM", "ABC+DEF+GHI+JKLM"},
      {"ABCDEFGHIJKLMNOP", "ABCD+EFGH+IJKL+MNOP"},
  };
  for (auto [text, filled] : cases) {
    EXPECT_EQ(InsertFillers(text, Always(62)), filled);
    EXPECT_EQ(RemoveFillers(filled), text);
  }
  EXPECT_EQ(InsertFillers("A", Always(64 + 1)), "AB");  // the value is taken modulo 64
}

TEST(CredentialScrambleTest, InterleaveAndWhiteningAreUndone) {
  std::mt19937 generator(11);
  // Lengths below 23, the largest whitening step, make the moving position wrap within a single
  // step, which the way back has to follow.
  for (size_t n = 1; n <= 70; ++n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(generator());
    std::string changed = Interleave(bytes);
    Whiten(changed);
    Unwhiten(changed);
    EXPECT_EQ(Deinterleave(changed), bytes) << "length " << n;
  }
}

// ---- Base64 ----------------------------------------------------------------

TEST(CredentialScrambleTest, OutputIsStrictBase64ForPythonAndCoreutils) {
  std::vector<std::string> texts;
  std::mt19937 records(5);
  for (size_t n = 1; n <= 40; ++n) texts.push_back(Scramble(MakeRecord(n, records), Seeded(static_cast<uint32_t>(n))));
  const auto python = PythonStrictDecode(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const auto ours = DecodeBase64(texts[i]);
    ASSERT_TRUE(ours);
    EXPECT_EQ(python[i], Hex(*ours));
    // Single quotes are enough for the shell because Base64 text contains no quote, and printf
    // '%s' adds no newline.
    const std::string coreutils = zn_testing::RunCommand("printf '%s' '" + texts[i] + "' | base64 -d");
    EXPECT_EQ(Hex(coreutils), Hex(*ours));
    EXPECT_EQ(EncodeBase64(*ours), texts[i]);
  }
}

TEST(CredentialScrambleTest, Base64DecodingAgreesWithPythonStrictDecoding) {
  // QR== and QUJ= carry nonzero bits after their last whole byte. Those bits are dropped, so they
  // decode like QQ== and QUI=.
  const std::vector<std::string> texts = {
      "QQ==", "QUI=", "QUJD", "QUJDRA==", "+/+/", "QR==", "QUJ=",  // accepted
      "Q===", "====", "QQ=A", "QQ==QUJD", "=QUJ", "QUJ",  "QUJDR", "*UJD", "QU JD", "QUJD\t", "QUJ-", "QUJ_",
  };
  const auto python = PythonStrictDecode(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto ours = DecodeBase64(texts[i]);
    EXPECT_EQ(ours ? Hex(*ours) : "invalid", python[i]) << '"' << texts[i] << '"';
  }
  // Stricter than Python: a whole group of padding after the data.
  EXPECT_EQ(PythonStrictDecode({"QUJD===="})[0], "414243");
  EXPECT_FALSE(DecodeBase64("QUJD===="));
  EXPECT_FALSE(DecodeBase64(""));
}

// ---- Refusals --------------------------------------------------------------

TEST(CredentialScrambleTest, ScrambleRefusals) {
  struct Case {
    const char* why;
    const char* text;
    bool withBuffer;
    int capacity;
  };
  // Each row has one reason to be refused. Capacity 10 is below even the 8 + 3 bytes of its
  // record, while 20 holds all the characters but not the closing zero.
  const Case cases[] = {
      {"null text", nullptr, true, 64},
      {"empty text", "", true, 64},
      {"null buffer", "abc", false, 64},
      {"capacity 0", "abc", true, 0},
      {"negative capacity", "abc", true, -5},
      {"capacity below length + 3", "abcdefgh", true, 10},
      {"no room for the zero", "abcdefgh", true, 20},  // 8 + 3 fillers + 3 = 14 bytes, 20 characters
      {"hiragana", "\x82\xA0", true, 64},
      {"full-width space", "key:\x81\x40", true, 64},
      {"lead byte 0x9F", "ab\x9F\x40", true, 64},
      {"lead byte 0xE0", "\xE0\x40", true, 64},
      {"lead byte 0xFC", "x\xFC\xFC", true, 64},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(ScrambleRecord(c.text, c.withBuffer ? out : nullptr, c.capacity, Always(0)), -1) << c.why;
  }
  char out[64];
  // The smallest capacity that works for 8 characters, one above the refused 20; the result does
  // not count the zero.
  EXPECT_EQ(ScrambleRecord("abcdefgh", out, 21, Always(0)), 20);
  EXPECT_EQ(ScrambleRecord("abc", out, sizeof out, FillerRandom()), -1);
}

TEST(CredentialScrambleTest, RecordsBeyondTheLengthFieldAreRefused) {
  // n + 3 fillers + check byte + 2 length bytes may reach 32,767 and no more.
  const std::string longest(32761, 'w');
  // 32761 + 3 + 1 + 2 is exactly 32767. One more byte would read back as -32768, and 70000 would
  // total 70006, whose low 16 bits are a harmless-looking 4470, so the limit has to be tested on
  // the full total.
  const std::string scrambled = Scramble(longest, Seeded(9));
  ASSERT_FALSE(scrambled.empty());
  EXPECT_EQ(Unscramble(scrambled), longest);
  EXPECT_TRUE(Scramble(longest + "w", Seeded(9)).empty());
  EXPECT_TRUE(Scramble(std::string(70000, 'w'), Seeded(9)).empty());
}

TEST(CredentialScrambleTest, UnscrambleRefusals) {
  const std::string valid = Scramble("ABCD-1234:secret", Always(7));
  ASSERT_EQ(Unscramble(valid), "ABCD-1234:secret");
  const std::string filled = InsertFillers("ABCD-1234:secret", Always(7));
  // Shows that the steps put together by hand equal the real scramble; otherwise the damaged texts
  // below could be refused for some other reason.
  ASSERT_EQ(EncodeBase64(InsertLength(WhitenedWithCheck(filled))), valid);

  std::string badCheck = WhitenedWithCheck(filled);
  badCheck.back() ^= 1;
  std::string badLength = InsertLength(WhitenedWithCheck(filled));
  // The total is 16 + 3 + 1 + 2 = 22, so q is 6: this byte goes from 22 to 23, and the high byte
  // changed below is at 13.
  badLength[(badLength.size() - 2) / 3] += 1;  // the low length byte
  std::string negativeLength = InsertLength(WhitenedWithCheck(filled));
  negativeLength[2 * ((negativeLength.size() - 2) / 3) + 1] = '\x80';  // the high length byte
  std::string withZero = filled;
  // Index 3 holds the D of the record. The fillers are at 4, 9 and 14, and a zero put there would
  // vanish with them.
  withZero[3] = '\0';

  // QQ== decodes to a single byte, too few for a length field. The bytes 03 Z 00 state their
  // length correctly but leave only Z, which cannot be both data and check byte. The last row is
  // sound in every step and fails only on the restored text.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"star", valid.substr(0, 4) + "*" + valid.substr(5)},
      {"length not a multiple of 4", valid.substr(0, valid.size() - 1)},
      {"= in the middle", valid.substr(0, 2) + "=" + valid.substr(3)},
      {"====", "===="},
      {"= group then more", "QQ==" + valid},
      {"double-byte character", "\x82\xA0" + valid.substr(2)},
      {"changed check byte", EncodeBase64(InsertLength(badCheck))},
      {"wrong length field", EncodeBase64(badLength)},
      {"negative length field", EncodeBase64(negativeLength)},
      {"too short for a length field", "QQ=="},
      {"no check byte left", EncodeBase64(std::string("\x03Z\x00", 3))},
      {"zero byte after un-whitening", EncodeBase64(InsertLength(WhitenedWithCheck(withZero)))},
      {"double-byte text restored",
       EncodeBase64(InsertLength(WhitenedWithCheck(InsertFillers("pw\x82\xA0", Always(3)))))},
  };
  for (const auto& [why, text] : cases) {
    char out[128];
    EXPECT_EQ(UnscrambleRecord(text.c_str(), out, sizeof out), -1) << why;
  }

  char out[128];
  EXPECT_EQ(UnscrambleRecord(nullptr, out, sizeof out), -1);
  EXPECT_EQ(UnscrambleRecord(valid.c_str(), nullptr, sizeof out), -1);
  EXPECT_EQ(UnscrambleRecord(valid.c_str(), out, 0), -1);
  EXPECT_EQ(UnscrambleRecord(valid.c_str(), out, -1), -1);
  EXPECT_EQ(UnscrambleRecord(valid.c_str(), out, static_cast<int>(valid.size()) - 1), -1);
}

// Four bytes carry their length bytes at both ends (fewer than three between);
// the scramble never makes such a record, but it is well formed.
TEST(CredentialScrambleTest, ShortRecordCarriesItsLengthAtBothEnds) {
  // Between the length bytes, the second A is the check byte, equal to the sum of the first. One
  // byte is changed by neither interleaving nor whitening, and RemoveFillers drops nothing before
  // position 2, so A comes back.
  EXPECT_EQ(Unscramble(EncodeBase64(std::string("\x04"
                                                "AA"
                                                "\x00",
                                                4))),
            "A");
  EXPECT_EQ(Unscramble(EncodeBase64(std::string("\x04"
                                                "AB"
                                                "\x00",
                                                4))),
            "");  // check byte differs
  EXPECT_EQ(InsertLength("xy"), std::string("\x04"
                                            "xy"
                                            "\x00",
                                            4));
}

}  // namespace
