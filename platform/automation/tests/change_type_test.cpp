// VariantChangeType conformance: tables of (input, target type) → (result, HRESULT).
#include <automation/dispatch.h>
#include <automation/variant.h>
#include <com/object.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "var.h"

namespace {

// One table row. Rows that expect a failure give `{}` for `out`, a default value that is not
// compared.
struct Case {
  Var in;
  VARTYPE to;
  HRESULT hr;
  Var out;  // checked when hr succeeds
  // Placed last so that rows without flags can leave it out; only the VARIANT_ALPHABOOL rows set
  // it.
  USHORT flags = 0;
};

void RunCases(const std::vector<Case>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A new destination for each row, so no result carries over and a failed conversion must leave
    // it VT_EMPTY.
    Var out;
    HRESULT hr = VariantChangeType(out.get(), c.in.get(), c.flags, c.to);
    // Table rows share one assertion line, so the index and input are what identify a failing row.
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.in << " -> vt " << c.to);
    EXPECT_EQ(hr, c.hr);
    // This branch follows the expected result and the next one the actual result, so a row that
    // fails unexpectedly still has its destination checked.
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(out, c.out);
    }
    if (FAILED(hr)) {
      EXPECT_EQ(out.vt(), VT_EMPTY) << "a failed conversion leaves dest alone";
    }
  }
}

// The two failures are kept apart: overflow is for a value that was understood but does not fit
// the target, mismatch for an input that has no meaning as that type.
constexpr HRESULT kOverflow = DISP_E_OVERFLOW;
constexpr HRESULT kMismatch = DISP_E_TYPEMISMATCH;

// Currency counts ten-thousandths, which explains its rows: 1.23456 is 12345.6 units and rounds to
// 12346, 0.00005 is half a unit and goes to the even 0, 0.00015 is 1.5 units and goes to 2.
// 922337203685477.5808 is 2^63 units, one too many for int64_t, while its negative is exactly the
// minimum. Too large a real is an overflow, but too small a one becomes zero, and never a negative
// zero.
TEST(ChangeType, TextToNumbers) {
  RunCases({
      {Var::Str(u" 12 "), VT_I4, S_OK, Var::I4(12)},
      {Var::Str(u"\t-7\r\n"), VT_I4, S_OK, Var::I4(-7)},
      {Var::Str(u"+5"), VT_I2, S_OK, Var::I2(5)},
      {Var::Str(u"007"), VT_UI1, S_OK, Var::UI1(7)},
      {Var::Str(u"1e3"), VT_I4, S_OK, Var::I4(1000)},
      {Var::Str(u"1.5E+2"), VT_I4, S_OK, Var::I4(150)},
      {Var::Str(u"12e-1"), VT_I4, S_OK, Var::I4(1)},
      {Var::Str(u"0.1"), VT_R8, S_OK, Var::R8(0.1)},
      {Var::Str(u".5"), VT_R8, S_OK, Var::R8(0.5)},
      {Var::Str(u"5."), VT_R8, S_OK, Var::R8(5)},
      {Var::Str(u"-0"), VT_I4, S_OK, Var::I4(0)},
      {Var::Str(u"-0"), VT_R8, S_OK, Var::R8(0)},
      {Var::Str(u"-1e-400"), VT_R8, S_OK, Var::R8(0)},
      {Var::Str(u"1e-400"), VT_R8, S_OK, Var::R8(0)},
      {Var::Str(u"0e999999999999"), VT_I4, S_OK, Var::I4(0)},
      {Var::Str(u"1.7976931348623157e308"), VT_R8, S_OK, Var::R8(1.7976931348623157e308)},
      {Var::Str(u"1e309"), VT_R8, kOverflow, {}},
      {Var::Str(u"3.4e38"), VT_R4, S_OK, Var::R4(3.4e38f)},
      {Var::Str(u"3.5e38"), VT_R4, kOverflow, {}},
      {Var::Str(u"1.23456"), VT_CY, S_OK, Var::Cy(12346)},
      {Var::Str(u"0.00005"), VT_CY, S_OK, Var::Cy(0)},
      {Var::Str(u"0.00015"), VT_CY, S_OK, Var::Cy(2)},
      {Var::Str(u"-922337203685477.5808"), VT_CY, S_OK, Var::Cy(std::numeric_limits<int64_t>::min())},
      {Var::Str(u"922337203685477.5808"), VT_CY, kOverflow, {}},
  });
}

// Blank text is refused like any other text without digits, unlike a VT_EMPTY input, which
// converts to 0.
TEST(ChangeType, TextOutsideTheGrammarIsRefused) {
  // Grouping, currency, radix, bracketed and word forms mean different
  // things in different locales; all are refused.
  for (std::u16string_view text :
       {u"",   u"   ", u"1,000", u"&H10", u"&O17", u"$5",   u"5$",  u"(1)", u"5-",   u"--1",          u"+-1",
        u"1e", u"1e+", u"e5",    u".",    u"1 2",  u"1..2", u"Inf", u"NaN", u"0x10", u"\uFF11\uFF12", u"1_000"}) {
    Var out;
    // A double has the widest range of the numeric targets, so a refusal here comes from the
    // grammar and not from the size of the number.
    EXPECT_EQ(VariantChangeType(out.get(), Var::Str(text).get(), 0, VT_R8), kMismatch)
        << kernel::Utf16ToUtf8Lossy(text);
  }
  // The length is passed explicitly because a zero-terminated string would end after "1" and
  // convert. The zero unit is no digit, so reading stops before the end and the text is refused.
  const char16_t embedded_zero[] = {u'1', 0, u'2'};
  Var out;
  EXPECT_EQ(VariantChangeType(out.get(), Var::Str({embedded_zero, 3}).get(), 0, VT_I4), kMismatch);
}

// Most rows come in pairs, the last value that fits and the first that does not.
// 18446744073709551616 has 20 digits, so RoundDecimalText accepts it and only the range of the
// target can refuse it; the 30-digit text already exceeds the digit limit. Negative numbers do not
// wrap into unsigned types, and NaN counts as out of range. For dates, -657434.5 is still valid
// because the fraction is a time of day on the first day of the range, while -657435 is the day
// before it.
TEST(ChangeType, IntegerRangeEdges) {
  RunCases({
      {Var::Str(u"32767"), VT_I2, S_OK, Var::I2(32767)},
      {Var::Str(u"32768"), VT_I2, kOverflow, {}},
      {Var::Str(u"-32768"), VT_I2, S_OK, Var::I2(-32768)},
      {Var::Str(u"-32769"), VT_I2, kOverflow, {}},
      {Var::I4(32768), VT_I2, kOverflow, {}},
      {Var::Str(u"2147483647"), VT_I4, S_OK, Var::I4(2147483647)},
      {Var::Str(u"2147483648"), VT_I4, kOverflow, {}},
      {Var::Str(u"-2147483648"), VT_I4, S_OK, Var::I4(std::numeric_limits<int32_t>::min())},
      {Var::Str(u"-2147483649"), VT_INT, kOverflow, {}},
      {Var::I8(2147483648LL), VT_I4, kOverflow, {}},
      {Var::UI4(0xFFFFFFFFu), VT_I4, kOverflow, {}},
      {Var::I4(-1), VT_UI4, kOverflow, {}},
      {Var::Str(u"255"), VT_UI1, S_OK, Var::UI1(255)},
      {Var::Str(u"256"), VT_UI1, kOverflow, {}},
      {Var::Str(u"-1"), VT_UI1, kOverflow, {}},
      {Var::I4(-128), VT_I1, S_OK, Var::I1(-128)},
      {Var::I4(128), VT_I1, kOverflow, {}},
      {Var::Str(u"18446744073709551615"), VT_UI8, S_OK, Var::UI8(18446744073709551615ull)},
      {Var::Str(u"18446744073709551616"), VT_UI8, kOverflow, {}},
      {Var::Str(u"9223372036854775807"), VT_I8, S_OK, Var::I8(9223372036854775807LL)},
      {Var::Str(u"123456789012345678901234567890"), VT_I8, kOverflow, {}},
      {Var::R8(1e300), VT_I8, kOverflow, {}},
      {Var::R8(std::nan("")), VT_I4, kOverflow, {}},
      {Var::R8(3.5e38), VT_R4, kOverflow, {}},
      {Var::R8(-3.5e38), VT_R4, kOverflow, {}},
      {Var::R8(1e38), VT_R4, S_OK, Var::R4(1e38f)},
      {Var::I4(100000000), VT_DATE, kOverflow, {}},
      {Var::R8(2958465.5), VT_DATE, S_OK, Var::Date(2958465.5)},
      {Var::R8(-657434.5), VT_DATE, S_OK, Var::Date(-657434.5)},
      {Var::R8(-657435.0), VT_DATE, kOverflow, {}},
      {Var::I8(std::numeric_limits<int64_t>::max()), VT_CY, kOverflow, {}},
      {Var::I4(-7), VT_CY, S_OK, Var::Cy(-70000)},
  });
}

// Rounding comes before the range check, which decides the rows at the edges. 32767.5 goes to the
// even 32768 and overflows, but -32768.5 goes to the even -32768 and fits; 255.5 becomes 256 and
// overflows, while -0.5 becomes 0 and fits an unsigned byte. Currency follows the same rule on its
// scaled value: 25000 is 2.5 and gives 2, whereas 15001 is just above 1.5 and gives 2 because it
// is no tie.
TEST(ChangeType, RealsAndCurrencyRoundHalfToEven) {
  RunCases({
      {Var::R8(2.5), VT_I4, S_OK, Var::I4(2)},
      {Var::R8(3.5), VT_I4, S_OK, Var::I4(4)},
      {Var::R8(-2.5), VT_I4, S_OK, Var::I4(-2)},
      {Var::R8(-3.5), VT_I4, S_OK, Var::I4(-4)},
      {Var::R8(0.5), VT_I4, S_OK, Var::I4(0)},
      {Var::R8(2.4999999), VT_I4, S_OK, Var::I4(2)},
      {Var::R8(2.5000001), VT_I4, S_OK, Var::I4(3)},
      {Var::R4(1.5f), VT_UI1, S_OK, Var::UI1(2)},
      {Var::R8(32767.49), VT_I2, S_OK, Var::I2(32767)},
      {Var::R8(32767.5), VT_I2, kOverflow, {}},
      {Var::R8(-32768.5), VT_I2, S_OK, Var::I2(-32768)},
      {Var::R8(255.5), VT_UI1, kOverflow, {}},
      {Var::R8(-0.5), VT_UI1, S_OK, Var::UI1(0)},
      {Var::Date(1.75), VT_I4, S_OK, Var::I4(2)},
      {Var::Cy(25000), VT_I4, S_OK, Var::I4(2)},
      {Var::Cy(35000), VT_I4, S_OK, Var::I4(4)},
      {Var::Cy(-25000), VT_I4, S_OK, Var::I4(-2)},
      {Var::Cy(-35000), VT_I4, S_OK, Var::I4(-4)},
      {Var::Cy(15001), VT_I4, S_OK, Var::I4(2)},
      {Var::R8(-1.5), VT_CY, S_OK, Var::Cy(-15000)},
      {Var::Str(u"2.5"), VT_I4, S_OK, Var::I4(2)},
      {Var::Str(u"3.5"), VT_I4, S_OK, Var::I4(4)},
      {Var::Str(u"-2.5"), VT_I4, S_OK, Var::I4(-2)},
      {Var::Str(u"0.5"), VT_I4, S_OK, Var::I4(0)},
      {Var::Str(u"0.05"), VT_I4, S_OK, Var::I4(0)},
      // Text is rounded exactly, not through a double (which would give 2).
      {Var::Str(u"2.50000000000000000001"), VT_I4, S_OK, Var::I4(3)},
      {Var::Str(u"25e-1"), VT_I4, S_OK, Var::I4(2)},
      {Var::Str(u"32767.5"), VT_I2, kOverflow, {}},
  });
}

// True is stored as -1, so it converts to -1 in signed and real types and overflows an unsigned
// byte. Going to Boolean, the test is for non-zero without rounding: 0.1 is true although it would
// round to 0, and so is a currency of 1, which is 0.0001. Text may be a number or one of the two
// words, but the words are understood only for a Boolean target. VARIANT_ALPHABOOL changes the
// text written from "-1" and "0" to the words.
TEST(ChangeType, Booleans) {
  RunCases({
      {Var::Str(u"True"), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::Str(u" false "), VT_BOOL, S_OK, Var::Bool(false)},
      {Var::Str(u"TRUE"), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::Str(u"tRuE"), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::Str(u"0"), VT_BOOL, S_OK, Var::Bool(false)},
      {Var::Str(u"0.0e5"), VT_BOOL, S_OK, Var::Bool(false)},
      {Var::Str(u"-2"), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::Str(u"yes"), VT_BOOL, kMismatch, {}},
      {Var::Str(u"Truth"), VT_BOOL, kMismatch, {}},
      {Var::Str(u"True"), VT_I4, kMismatch, {}},
      {Var::I4(0), VT_BOOL, S_OK, Var::Bool(false)},
      {Var::I4(5), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::R8(0.1), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::Cy(1), VT_BOOL, S_OK, Var::Bool(true)},
      {Var::Bool(true), VT_I4, S_OK, Var::I4(-1)},
      {Var::Bool(true), VT_R8, S_OK, Var::R8(-1)},
      {Var::Bool(false), VT_UI1, S_OK, Var::UI1(0)},
      {Var::Bool(true), VT_UI1, kOverflow, {}},
      {Var::Bool(true), VT_BSTR, S_OK, Var::Str(u"-1")},
      {Var::Bool(false), VT_BSTR, S_OK, Var::Str(u"0")},
      {Var::Bool(true), VT_BSTR, S_OK, Var::Str(u"True"), VARIANT_ALPHABOOL},
      {Var::Bool(false), VT_BSTR, S_OK, Var::Str(u"False"), VARIANT_ALPHABOOL},
  });
}

// The form changes at the exponent limits of FormatReal: 123456789012345 has exponent 14 and is
// written plainly, 1e15 has 15 and is not; 1e-5 is plain and 1.5e-6 is not. 0.30000000000000004
// needs all its digits to read back as the same double. The float 0.1f must be written as a float,
// since the nearest double to it would give 0.10000000149011612. The lowest int64_t and currency
// values check that the sign is split off without overflow.
TEST(ChangeType, NumbersToText) {
  RunCases({
      {Var::I4(-3), VT_BSTR, S_OK, Var::Str(u"-3")},
      {Var::UI8(18446744073709551615ull), VT_BSTR, S_OK, Var::Str(u"18446744073709551615")},
      {Var::I8(std::numeric_limits<int64_t>::min()), VT_BSTR, S_OK, Var::Str(u"-9223372036854775808")},
      {Var::R8(1.5), VT_BSTR, S_OK, Var::Str(u"1.5")},
      {Var::R8(-3), VT_BSTR, S_OK, Var::Str(u"-3")},
      {Var::R8(0.1), VT_BSTR, S_OK, Var::Str(u"0.1")},
      {Var::R8(1e20), VT_BSTR, S_OK, Var::Str(u"1E+20")},
      {Var::R8(1e-5), VT_BSTR, S_OK, Var::Str(u"0.00001")},
      {Var::R8(1.5e-6), VT_BSTR, S_OK, Var::Str(u"1.5E-06")},
      {Var::R8(123456789012345), VT_BSTR, S_OK, Var::Str(u"123456789012345")},
      {Var::R8(1e15), VT_BSTR, S_OK, Var::Str(u"1E+15")},
      {Var::R8(-1.7976931348623157e308), VT_BSTR, S_OK, Var::Str(u"-1.7976931348623157E+308")},
      {Var::R8(5e-324), VT_BSTR, S_OK, Var::Str(u"5E-324")},
      {Var::R8(0.30000000000000004), VT_BSTR, S_OK, Var::Str(u"0.30000000000000004")},
      {Var::R4(0.1f), VT_BSTR, S_OK, Var::Str(u"0.1")},
      {Var::R4(16777216.0f), VT_BSTR, S_OK, Var::Str(u"16777216")},
      {Var::Cy(15000), VT_BSTR, S_OK, Var::Str(u"1.5")},
      {Var::Cy(-30000), VT_BSTR, S_OK, Var::Str(u"-3")},
      {Var::Cy(1), VT_BSTR, S_OK, Var::Str(u"0.0001")},
      {Var::Cy(std::numeric_limits<int64_t>::min()), VT_BSTR, S_OK, Var::Str(u"-922337203685477.5808")},
      {Var::R8(std::nan("")), VT_BSTR, S_OK, Var::Str(u"NaN")},
      {Var::R8(-INFINITY), VT_BSTR, S_OK, Var::Str(u"-Infinity")},
  });
}

// VT_EMPTY acts as the zero of the target type, while VT_NULL converts to nothing but itself, not
// even to VT_EMPTY. An error code is no number in either direction. The last three rows name
// targets that are not permitted at all, and these are told apart from a mismatch by
// DISP_E_BADVARTYPE.
TEST(ChangeType, EmptyNullAndError) {
  RunCases({
      {Var(), VT_I4, S_OK, Var::I4(0)},
      {Var(), VT_R8, S_OK, Var::R8(0)},
      {Var(), VT_BSTR, S_OK, Var::Str(u"")},
      {Var(), VT_BOOL, S_OK, Var::Bool(false)},
      {Var(), VT_DATE, S_OK, Var::Date(0)},
      {Var(), VT_CY, S_OK, Var::Cy(0)},
      {Var(), VT_NULL, S_OK, Var::Null()},
      {Var::Null(), VT_NULL, S_OK, Var::Null()},
      {Var::Null(), VT_I4, kMismatch, {}},
      {Var::Null(), VT_BSTR, kMismatch, {}},
      {Var::Null(), VT_EMPTY, kMismatch, {}},
      {Var::I4(1), VT_NULL, kMismatch, {}},
      {Var::I4(1), VT_EMPTY, S_OK, Var()},
      {Var::Error(DISP_E_PARAMNOTFOUND), VT_I4, kMismatch, {}},
      {Var::I4(0), VT_ERROR, kMismatch, {}},
      {Var::I4(0), VT_VARIANT, DISP_E_BADVARTYPE, {}},
      {Var::I4(0), VT_BYREF | VT_I4, DISP_E_BADVARTYPE, {}},
      {Var::I4(0), 15, DISP_E_BADVARTYPE, {}},
  });
}

// The whole part counts days from 1899-12-30 and the fraction is a time that runs forward even for
// negative values: -1.25 is one day back, 1899-12-29, plus a quarter of a day, 06:00. A time of
// midnight is left out of the text. Reading is strict: months and days need two digits, the day
// must exist in that month, and hour 24 is refused. A plain number such as "45000" is not taken as
// a date, although the number 45000 itself would be in range.
TEST(ChangeType, DatesAsText) {
  RunCases({
      {Var::Date(45351.572916666664), VT_BSTR, S_OK, Var::Str(u"2024-02-29 13:45:00")},
      {Var::Date(0), VT_BSTR, S_OK, Var::Str(u"1899-12-30")},
      {Var::Date(-1.25), VT_BSTR, S_OK, Var::Str(u"1899-12-29 06:00:00")},
      {Var::Date(2958466.5), VT_BSTR, kOverflow, {}},
      {Var::Str(u" 1899-12-29 06:00:00 "), VT_DATE, S_OK, Var::Date(-1.25)},
      {Var::Str(u"1900-01-01 12:00"), VT_DATE, S_OK, Var::Date(2.5)},
      {Var::Str(u"1899-12-30"), VT_DATE, S_OK, Var::Date(0)},
      {Var::Str(u"2023-02-29"), VT_DATE, kMismatch, {}},
      {Var::Str(u"2023-11-31"), VT_DATE, kMismatch, {}},
      {Var::Str(u"2023-01-01 24:00:00"), VT_DATE, kMismatch, {}},
      {Var::Str(u"2023-1-1"), VT_DATE, kMismatch, {}},
      {Var::Str(u"45000"), VT_DATE, kMismatch, {}},
      {Var::Str(u"0099-12-31"), VT_DATE, kMismatch, {}},
  });
  // Any date of the range reads back from its text to the same second.
  for (double d : {-657434.0, -1.9999, 0.0001, 36526.999988, 2958465.99998}) {
    // The samples include values close to both ends of the range, some just before midnight, and a
    // negative date whose fraction is nearly a whole day.
    Var text, back;
    ASSERT_EQ(VariantChangeType(text.get(), Var::Date(d).get(), 0, VT_BSTR), S_OK);
    ASSERT_EQ(VariantChangeType(back.get(), text.get(), 0, VT_DATE), S_OK);
    // The text keeps whole seconds, so the value may move by half a second, expressed here in
    // days; the small extra term allows for floating-point error.
    EXPECT_NEAR(back->date, d, 1.0 / 86400 / 2 + 1e-9) << kernel::Utf16ToUtf8Lossy(text.text());
  }
}

TEST(ChangeType, ReferencesAreFollowedAndInPlaceConversionFreesTheSource) {
  int32_t x = 42;
  Var out;
  // The destination gets the converted value itself, not a reference to `x`.
  ASSERT_EQ(VariantChangeType(out.get(), Var::Ref(VT_I4, &x).get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(out.text(), u"42");

  Var inner = Var::Str(u"17");
  // Two steps are needed: the reference leads to a VARIANT, and the string in it is then read as a
  // number. The destination still holds the text of the previous conversion, which the success
  // replaces.
  ASSERT_EQ(VariantChangeType(out.get(), Var::Ref(VT_VARIANT, inner.get()).get(), 0, VT_I2), S_OK);
  EXPECT_EQ(out, Var::I2(17));
  EXPECT_EQ(inner.text(), u"17") << "the referenced value is left as it was";

  Var v = Var::Str(u" 99 ");
  // Source and destination are the same VARIANT, so the string has to be read before the
  // destination is cleared.
  ASSERT_EQ(VariantChangeType(v.get(), v.get(), 0, VT_UI1), S_OK);
  EXPECT_EQ(v, Var::UI1(99));

  // A failure keeps the destination's old value.
  Var kept = Var::Str(u"kept");
  // Unlike the check in RunCases, this one starts from a destination with a value, so clearing it
  // before the failure would show.
  EXPECT_EQ(VariantChangeType(kept.get(), Var::Str(u"x").get(), 0, VT_I4), kMismatch);
  EXPECT_EQ(kept.text(), u"kept");
  EXPECT_EQ(VariantChangeType(nullptr, kept.get(), 0, VT_I4), E_INVALIDARG);
}

// An object whose default member returns a fixed value.
class ValueObject : public com::Object<IDispatch> {
 public:
  explicit ValueObject(const Var& value) : value_(value) {}
  // Counts the calls, so a test can tell whether a conversion asked the object at all.
  int invokes = 0;
  // These three refuse, so a conversion succeeds only if it needs nothing but Invoke with the
  // fixed id.
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
    ++invokes;
    // Only a property read of DISPID_VALUE without arguments is answered; a call built in another
    // way makes the conversion fail.
    if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || dp->cArgs != 0) return DISP_E_MEMBERNOTFOUND;
    // VariantCopy clears its destination first, so the caller must pass an initialised `result`.
    return VariantCopy(result, value_.get());
  }

 private:
  // Holds its own copy; when that is an object, it keeps a reference and so keeps the inner object
  // alive.
  Var value_;
};

// An object without IDispatch.
class PlainObject : public com::Object<IClassFactory> {
 public:
  // Both methods are stubs. The interface is there only to give the object something other than
  // IDispatch.
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST(ChangeType, ObjectsGiveTheirDefaultValue) {
  auto obj = com::Make<ValueObject>(Var::Str(u"42"));
  const Var disp = Var::Object(VT_DISPATCH, obj.Get());
  Var out;
  // The default value is text, so the object is asked first and its answer "42" is then converted
  // like any other string.
  ASSERT_EQ(VariantChangeType(out.get(), disp.get(), 0, VT_I4), S_OK);
  EXPECT_EQ(out, Var::I4(42));
  ASSERT_EQ(VariantChangeType(out.get(), disp.get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(out.text(), u"42");
  EXPECT_EQ(VariantChangeType(out.get(), disp.get(), VARIANT_NOVALUEPROP, VT_I4), kMismatch);
  // Two conversions asked the object. The count shows that VARIANT_NOVALUEPROP kept the third from
  // calling it.
  EXPECT_EQ(obj->invokes, 2);

  // Through IUnknown too, which is first asked for IDispatch.
  ASSERT_EQ(VariantChangeType(out.get(), Var::Object(VT_UNKNOWN, obj.Get()).get(), 0, VT_R8), S_OK);
  EXPECT_EQ(out, Var::R8(42));

  // A default value that is itself an object is not asked again.
  auto outer = com::Make<ValueObject>(disp);
  // `outer` answers with `disp`, which would give 42 if it were asked as well.
  EXPECT_EQ(VariantChangeType(out.get(), Var::Object(VT_DISPATCH, outer.Get()).get(), 0, VT_I4), kMismatch);

  auto failing = com::Make<ValueObject>(Var::Str(u"x"));
  // The object answers, but its text is not a number, so the failure is that of the text.
  EXPECT_EQ(VariantChangeType(out.get(), Var::Object(VT_DISPATCH, failing.Get()).get(), 0, VT_I4), kMismatch);
  // A null object has no default value to give and is a mismatch, not the zero that VT_EMPTY
  // gives.
  EXPECT_EQ(VariantChangeType(out.get(), Var::Object(VT_DISPATCH, nullptr).get(), 0, VT_I4), kMismatch);
}

TEST(ChangeType, InterfacesConvertByQueryInterface) {
  auto obj = com::Make<ValueObject>(Var::I4(1));
  Var out;
  ASSERT_EQ(VariantChangeType(out.get(), Var::Object(VT_DISPATCH, obj.Get()).get(), 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(out.vt(), VT_UNKNOWN);
  // COM gives an object one IUnknown pointer for its whole life, so equal pointers mean the same
  // object.
  EXPECT_EQ(out->punkVal, obj->GetUnknown());
  // Converted in place: the destination's IUnknown reference is replaced by one to IDispatch on
  // the same object.
  ASSERT_EQ(VariantChangeType(out.get(), out.get(), 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(out->pdispVal, static_cast<IDispatch*>(obj.Get()));

  auto plain = com::Make<PlainObject>();
  // Asking for an interface passes on the E_NOINTERFACE of the object, while asking for a number
  // reports a mismatch for the same object.
  EXPECT_EQ(VariantChangeType(out.get(), Var::Object(VT_UNKNOWN, plain.Get()).get(), 0, VT_DISPATCH), E_NOINTERFACE);
  EXPECT_EQ(VariantChangeType(out.get(), Var::Object(VT_UNKNOWN, plain.Get()).get(), 0, VT_I4), kMismatch);

  // VT_EMPTY becomes a null interface pointer, in line with the zero it gives for numbers. A
  // number or VT_NULL has no interface to offer and is refused below.
  ASSERT_EQ(VariantChangeType(out.get(), Var().get(), 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(out.vt(), VT_DISPATCH);
  EXPECT_EQ(out->pdispVal, nullptr);
  EXPECT_EQ(VariantChangeType(out.get(), Var::I4(1).get(), 0, VT_UNKNOWN), kMismatch);
  EXPECT_EQ(VariantChangeType(out.get(), Var::Null().get(), 0, VT_DISPATCH), kMismatch);
}

}  // namespace
