// Numbers ↔ text against Python's float repr (shortest round-trip digits) and
// its decimal module (half-to-even rounding of exact decimal values).
#include <automation/variant.h>
#include <gtest/gtest.h>

#include <cstring>

#include "reference.h"
#include "var.h"

namespace {

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(NumberText, RealsWriteShortestDigitsAndReadBack) {
  const auto rows = RunReference("reals", 5000, 11);
  ASSERT_GT(rows.size(), 5000u) << "reference.py did not run";
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    const uint64_t bits = std::stoull(r[0]);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    Var text;
    ASSERT_EQ(VariantChangeType(text.get(), Var::R8(x).get(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(kernel::Utf16ToUtf8Lossy(text.text()), r[1]) << r[2];
    // Both our text and Python's repr read back to the same bits.
    for (const std::string& s : {r[1], r[2]}) {
      Var back;
      ASSERT_EQ(VariantChangeType(back.get(), Var::Str(Widen(s)).get(), 0, VT_R8), S_OK) << s;
      EXPECT_EQ(back, Var::R8(x)) << s;
    }
  }
}

TEST(NumberText, DecimalTextRoundsHalfToEvenLikePythonDecimal) {
  const auto rows = RunReference("decimals", 5000, 3);
  ASSERT_EQ(rows.size(), 5000u) << "reference.py did not run";
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 2u);
    Var out;
    const HRESULT hr = VariantChangeType(out.get(), Var::Str(Widen(r[0])).get(), 0, VT_I8);
    if (r[1] == "overflow") {
      EXPECT_EQ(hr, DISP_E_OVERFLOW) << r[0];
    } else {
      ASSERT_EQ(hr, S_OK) << r[0];
      EXPECT_EQ(out->llVal, std::stoll(r[1])) << r[0];
    }
  }
}

}  // namespace
