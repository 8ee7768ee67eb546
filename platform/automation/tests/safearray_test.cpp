// SAFEARRAY bounds, element access, locking and copying.
#include <automation/safearray.h>
#include <automation/variant.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "var.h"

namespace {

// Checks the SAFEARRAY functions by comparing what the accessors return with the raw descriptor
// and data. ArrayDeleter lets a unique_ptr destroy an array when a test ends, even when an
// assertion leaves early. It ignores the result of SafeArrayDestroy, which refuses a locked array,
// so a test that locks has to unlock before the pointer goes. The locking test holds a plain
// pointer instead, because destruction is what it checks.
struct ArrayDeleter {
  void operator()(SAFEARRAY* psa) const { SafeArrayDestroy(psa); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

TEST(SafeArray, BoundsPerDimension) {
  const SAFEARRAYBOUND bounds[] = {{3, -1}, {4, 10}};  // dimension 1: -1..1, dimension 2: 10..13
  Array a(SafeArrayCreate(VT_I4, 2, bounds));
  ASSERT_TRUE(a);
  EXPECT_EQ(SafeArrayGetDim(a.get()), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a.get()), 4u);
  LONG lo = 0, hi = 0;
  ASSERT_EQ(SafeArrayGetLBound(a.get(), 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(a.get(), 1, &hi), S_OK);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
  ASSERT_EQ(SafeArrayGetLBound(a.get(), 2, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(a.get(), 2, &hi), S_OK);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 13);
  EXPECT_EQ(a->rgsabound[0].lLbound, 10) << "the descriptor stores the last dimension first";
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 0, &lo), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 3, &hi), DISP_E_BADINDEX);

  // Dimension 1 varies fastest in memory.
  const LONG index[] = {0, 11};
  LONG value = 77;
  ASSERT_EQ(SafeArrayPutElement(a.get(), index, &value), S_OK);
  // The offset counts from the lower bounds: (0 - -1) + 3 * (11 - 10) = 4. Dimension 1 has three
  // elements, so one step in dimension 2 moves three places.
  EXPECT_EQ(static_cast<LONG*>(a->pvData)[1 + 3 * 1], 77);
  LONG read = 0;
  ASSERT_EQ(SafeArrayGetElement(a.get(), index, &read), S_OK);
  EXPECT_EQ(read, 77);
  // Each pair breaks one bound by a single step: -2 and 2 lie around -1..1, 14 and 9 around
  // 10..13.
  for (const auto& bad : {std::array<LONG, 2>{-2, 10}, std::array<LONG, 2>{2, 10}, std::array<LONG, 2>{0, 14},
                          std::array<LONG, 2>{0, 9}}) {
    EXPECT_EQ(SafeArrayGetElement(a.get(), bad.data(), &read), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(a.get(), bad.data(), &value), DISP_E_BADINDEX);
  }
}

TEST(SafeArray, EmptyAndRefusedShapes) {
  // A vector without elements is still a valid array. Its upper bound is 0 + 0 - 1 = -1, below the
  // lower bound, so even index 0 is refused.
  Array empty(SafeArrayCreateVector(VT_VARIANT, 0, 0));
  ASSERT_TRUE(empty);
  LONG hi = 5;
  ASSERT_EQ(SafeArrayGetUBound(empty.get(), 1, &hi), S_OK);
  EXPECT_EQ(hi, -1);
  LONG index = 0;
  VARIANT v;
  EXPECT_EQ(SafeArrayGetElement(empty.get(), &index, &v), DISP_E_BADINDEX);

  // Three dimensions of 2^31 make 2^93 elements, more than 64 bits can count even before the
  // element size is applied.
  const SAFEARRAYBOUND huge[] = {{0x80000000u, 0}, {0x80000000u, 0}, {0x80000000u, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr) << "a size that overflows is refused";
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, huge), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, LockingBlocksDestruction) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 2);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  EXPECT_EQ(data, a->pvData);
  // SafeArrayAccessData already took one lock, so this is the second. Both must be undone before
  // the array can be destroyed.
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED) << "more unlocks than locks";
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
}

TEST(SafeArray, ElementsOfOwningTypesAreCopied) {
  Array a(SafeArrayCreateVector(VT_VARIANT, 1, 2));
  ASSERT_TRUE(a);
  VARTYPE vt = 0;
  ASSERT_EQ(SafeArrayGetVartype(a.get(), &vt), S_OK);
  EXPECT_EQ(vt, VT_VARIANT);
  EXPECT_EQ(SafeArrayGetElemsize(a.get()), 16u);
  EXPECT_TRUE(a->fFeatures & FADF_VARIANT);

  Var in = Var::Str(u"first");
  LONG index = 1;
  ASSERT_EQ(SafeArrayPutElement(a.get(), &index, in.get()), S_OK);
  ASSERT_EQ(SafeArrayPutElement(a.get(), &index, in.get()), S_OK) << "replacing frees the old element";
  Var out;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, out.get()), S_OK);
  EXPECT_EQ(out, in);
  // Equal text at another address shows that the element was copied, so the array and both Vars
  // can each free their own string.
  EXPECT_NE(out->bstrVal, in->bstrVal);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(a.get(), &copy), S_OK);
  // Takes ownership before the next assertion, which would otherwise leak the copy if it failed.
  Array owned(copy);
  Var from_copy;
  ASSERT_EQ(SafeArrayGetElement(copy, &index, from_copy.get()), S_OK);
  EXPECT_EQ(from_copy, in);
  // The raw data counts from 0, so slot 0 holds the element with index 1, the lower bound.
  EXPECT_NE(static_cast<VARIANT*>(copy->pvData)[0].bstrVal, static_cast<VARIANT*>(a->pvData)[0].bstrVal);
  LONG lo = 0;
  ASSERT_EQ(SafeArrayGetLBound(copy, 1, &lo), S_OK);
  EXPECT_EQ(lo, 1);

  // The earlier array belongs to `owned` by now, so overwriting this pointer loses nothing.
  ASSERT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
  EXPECT_EQ(copy, nullptr);

  // BSTR elements take the string itself; null is the empty text.
  Array strings(SafeArrayCreateVector(VT_BSTR, 0, 1));
  index = 0;
  ASSERT_EQ(SafeArrayPutElement(strings.get(), &index, nullptr), S_OK);
  OLECHAR junk[] = u"junk";
  // Starts as non-null so the check proves that null is written. This text was not allocated as a
  // BSTR, so the call must overwrite the pointer without freeing it.
  BSTR s = junk;
  ASSERT_EQ(SafeArrayGetElement(strings.get(), &index, &s), S_OK);
  EXPECT_EQ(s, nullptr);
}

}  // namespace
