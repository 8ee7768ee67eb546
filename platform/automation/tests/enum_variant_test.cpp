// The VARIANT enumerator: Next/Skip/Reset/Clone rules.
#include <automation/enum_variant.h>
#include <automation/variant.h>
#include <gtest/gtest.h>

#include "var.h"

namespace {

// Checks the variant enumerator through its COM interface, mostly on BSTR lists "1" to "n", so
// that an item's text shows which position was read. MakeNumbers moves its vector into the
// enumerator, and the tests do not free the source strings after that. What Next hands out are
// copies, which the tests clear themselves.
com::ComPtr<IEnumVARIANT> MakeNumbers(int n) {
  std::vector<VARIANT> items;
  for (int i = 1; i <= n; ++i) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(kernel::Utf8ToUtf16Lossy(std::to_string(i)).c_str());
    items.push_back(v);
  }
  return automation::MakeVariantEnumerator(std::move(items));
}

TEST(EnumVariant, NextCopiesAndReportsShortReads) {
  auto e = MakeNumbers(3);
  VARIANT out[4];
  ULONG fetched = 99;
  ASSERT_EQ(e->Next(2, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(automation::BstrView(out[0].bstrVal), u"1");
  EXPECT_EQ(automation::BstrView(out[1].bstrVal), u"2");
  VariantClear(&out[0]);
  VariantClear(&out[1]);

  // One item of three is left, so a request for four gives one copy, a count of 1 and S_FALSE.
  // Only out[0] was filled and needs clearing.
  EXPECT_EQ(e->Next(4, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(automation::BstrView(out[0].bstrVal), u"3");
  VariantClear(&out[0]);
  EXPECT_EQ(e->Next(1, out, nullptr), S_FALSE) << "celt 1 may omit the count";
  EXPECT_EQ(e->Next(0, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);

  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
  // With more than one item requested, a short read could not be told without the count, so a null
  // count is refused.
  EXPECT_EQ(e->Next(2, out, nullptr), E_POINTER);
}

TEST(EnumVariant, SkipResetAndCloneKeepPositions) {
  auto e = MakeNumbers(3);
  EXPECT_EQ(e->Skip(0), S_OK);
  EXPECT_EQ(e->Skip(1), S_OK);
  com::ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  // Only two items remain after Skip(1), so this runs off the end. The clone was taken at position
  // 1 and must not move along.
  EXPECT_EQ(e->Skip(5), S_FALSE);

  Var v;
  ASSERT_EQ(clone->Next(1, v.get(), nullptr), S_OK);
  EXPECT_EQ(v.text(), u"2") << "the clone starts where the original was";
  e.Reset();  // the clone keeps the items alive
  VariantClear(v.get());
  ASSERT_EQ(clone->Reset(), S_OK);
  ASSERT_EQ(clone->Next(1, v.get(), nullptr), S_OK);
  EXPECT_EQ(v.text(), u"1");
  EXPECT_EQ(clone->Clone(nullptr), E_POINTER);
}

TEST(EnumVariant, AFailedCopyClearsWhatThisCallFilled) {
  std::vector<VARIANT> items(3);
  for (auto& v : items) VariantInit(&v);
  items[0].vt = VT_BSTR;
  items[0].bstrVal = SysAllocString(u"first");
  items[1].vt = 0x0FFF;  // cannot be copied
  auto e = automation::MakeVariantEnumerator(std::move(items));
  VARIANT out[3];
  ULONG fetched = 99;
  // Item 0 is copied before item 1 fails, so Next has to free that copy and report 0, not 1.
  EXPECT_EQ(e->Next(3, out, &fetched), DISP_E_BADVARTYPE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(out[0].vt, VT_EMPTY);
  // The position did not move.
  ASSERT_EQ(e->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(automation::BstrView(out[0].bstrVal), u"first");
  VariantClear(&out[0]);
}

}  // namespace
