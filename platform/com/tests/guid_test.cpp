/*
 * Checks the text form of GUIDs in both directions, and their order and hash. One sample value is
 * used throughout, so the tests can compare formatted and parsed results with each other.
 */
#include <com/guid.h>

#include <gtest/gtest.h>

namespace {

constexpr GUID kSample{0x4AD4D121, 0xB385, 0x4225, {0xAB, 0x98, 0x76, 0x9C, 0xA0, 0x62, 0x51, 0xD3}};

TEST(Guid, FormatsUpperCaseBraced) {
  EXPECT_EQ(com::FormatGuid(kSample), "{4AD4D121-B385-4225-AB98-769CA06251D3}");
  EXPECT_EQ(com::FormatGuidW(GUID_NULL), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ParsesEitherCaseAndRoundTrips) {
  EXPECT_EQ(com::ParseGuid("{4ad4d121-b385-4225-ab98-769ca06251d3}"), kSample);
  EXPECT_EQ(com::ParseGuid(u"{4AD4D121-B385-4225-AB98-769CA06251D3}"), kSample);
  EXPECT_EQ(com::ParseGuid(com::FormatGuid(kSample)), kSample);
}

TEST(Guid, RefusesMalformedText) {
  // These cover missing braces, digits and hyphens, a bad digit and trailing text. The "+" entry
  // has the right length, but a number parser such as strtoul would take the sign.
  for (const char* bad : {"", "4AD4D121-B385-4225-AB98-769CA06251D3", "{4AD4D121-B385-4225-AB98-769CA06251D3",
                          "{4AD4D121-B385-4225-AB98-769CA06251D}", "{4AD4D121B385-4225-AB98-769CA06251D3}",
                          "{4AD4D12G-B385-4225-AB98-769CA06251D3}", "{4AD4D121-B385-4225-AB98-769CA06251D3}x",
                          "{+AD4D121-B385-4225-AB98-769CA06251D3}"}) {
    EXPECT_FALSE(com::ParseGuid(bad)) << bad;
  }
}

TEST(Guid, StringFromGuid2NeedsRoomForTheTerminator) {
  char16_t buf[39];
  // The text has 32 digits, 4 hyphens and 2 braces, 38 in all, so the zero needs a 39th place. The
  // returned count includes it.
  EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0);
  EXPECT_EQ(StringFromGUID2(kSample, buf, 39), 39);
  EXPECT_EQ(std::u16string(buf), u"{4AD4D121-B385-4225-AB98-769CA06251D3}");
  CLSID back{};
  EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
  EXPECT_EQ(back, kSample);
  EXPECT_EQ(CLSIDFromString(u"nonsense", &back), CO_E_CLASSSTRING);
}

TEST(Guid, OrdersAndHashesByValue) {
  GUID a = kSample, b = kSample;
  // Only the last byte differs, D3 against D4, so the comparison has to go all the way to the end.
  b.Data4[7] = 0xD4;
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_NE(com::GuidHash()(a), com::GuidHash()(b));
}

}  // namespace
