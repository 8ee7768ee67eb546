// Unscrambling of unit bodies. Agreement with the map service's scrambling is
// checked by the round trip against the test map service.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "unit_scramble.h"

namespace fenric_vector {

TEST(DescrambleUnitData, BodiesShorterThanTheHeaderTableAreRefusedUntouched) {
  for (size_t length : {0, 1, 4, 10}) {
    std::vector<uint8_t> body(length + 1, 0xEE);  // one guard byte past the body
    EXPECT_FALSE(DescrambleUnitData(body.data(), length)) << length;
    EXPECT_EQ(body, std::vector<uint8_t>(length + 1, 0xEE)) << length;
  }
  EXPECT_FALSE(DescrambleUnitData(nullptr, 20));
}

TEST(DescrambleUnitData, WritesOnlyInsideTheBody) {
  for (size_t length : {11, 12, 64, 1000}) {
    std::vector<uint8_t> body(length + 8, 0);
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<uint8_t>(i * 37 + 5);
    ASSERT_TRUE(DescrambleUnitData(body.data(), length));
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + length, body.end()), std::vector<uint8_t>(8, 0)) << length;
  }
}

TEST(DescrambleUnitData, KeysAreTheBytesBeforeAnythingChanges) {
  // Two bodies with the same keys unscramble their payload the same way,
  // whatever the payload holds: the passes depend on the keys alone.
  std::vector<uint8_t> a(300, 0x00), b(300, 0xFF);
  for (size_t i = 0; i < 4; ++i) a[i] = b[i] = static_cast<uint8_t>(0x91 + i * 13);
  ASSERT_TRUE(DescrambleUnitData(a.data(), a.size()));
  ASSERT_TRUE(DescrambleUnitData(b.data(), b.size()));
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i] ^ b[i], i < 4 ? 0 : 0xFF) << i;
}

}  // namespace fenric_vector
