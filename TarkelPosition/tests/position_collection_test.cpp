/*
 * Checks the collection directly through its C++ class: index rules, item lifetime, text storage
 * and enumeration. The fixture gives each test a fresh list, fills it with items whose title and
 * longitude reveal their original place, and reads the titles back as one string, so an order can
 * be compared at a glance. The enumerator tests go through get__NewEnum and own every VARIANT they
 * fetch, so they clear each one after use.
 */
#include "position_collection.h"

#include <automation/bstr.h>
#include <automation/enum_variant.h>
#include <automation/variant.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkel_position {
namespace {

using automation::Bstr;

struct Collection : ::testing::Test {
  com::ComPtr<PositionCollection> list = com::Make<PositionCollection>();

  // Fills the list with items titled "a", "b", ... at longitudes 1, 2, ...
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      Bstr title(std::u16string(1, static_cast<char16_t>(u'a' + i)));
      // The third item, for instance, gets the title "c" and longitude 3. Latitude and scale are
      // the same for all items, and the image file is null.
      ASSERT_EQ(list->Add(i + 1, 100, 25000, title.Get(), nullptr), S_OK);
    }
  }
  // Joins the titles in list order, so three filled items read "abc". It goes through get_Count
  // and get_Item, and therefore relies on both.
  std::u16string Titles() {
    LONG count = 0;
    list->get_Count(&count);
    std::u16string all;
    for (LONG i = 1; i <= count; ++i) {
      com::ComPtr<IPositionItem> item;
      list->get_Item(i, item.GetAddressOf());
      Bstr t;
      item->get_Title(t.ReleaseAndGetAddressOf());
      all += t.View();
    }
    return all;
  }
};

TEST_F(Collection, InsertPlacesBeforeTheIndexAndAppendsPastTheEnd) {
  struct Case {
    LONG index;
    HRESULT hr;
    std::u16string titles;
  } cases[] = {
      {0, E_INVALIDARG, u"abc"}, {-1, E_INVALIDARG, u"abc"}, {1, S_OK, u"xabc"},
      {3, S_OK, u"abxc"},        {4, S_OK, u"abcx"},         {100, S_OK, u"abcx"},
  };
  for (const Case& c : cases) {
    // Each case starts again from "abc", so an insertion by one case cannot shift the indexes of
    // the next.
    list->RemoveAll();
    Fill(3);
    Bstr x(u"x");
    EXPECT_EQ(list->Insert(c.index, 7, 8, 9, x.Get(), nullptr), c.hr) << c.index;
    EXPECT_EQ(Titles(), c.titles) << c.index;
  }
}

TEST_F(Collection, ItemAndRemoveCheckTheirIndexes) {
  com::ComPtr<IPositionItem> item;
  EXPECT_EQ(list->get_Item(1, item.GetAddressOf()), E_FAIL);  // empty list
  Fill(3);
  LONG lon = 0;
  // Indexes below one are not errors for get_Item: 0 and -5 yield the same first item as 1, unlike
  // in Insert and Remove.
  for (LONG n : {0, -5, 1}) {
    ASSERT_EQ(list->get_Item(n, item.ReleaseAndGetAddressOf()), S_OK) << n;
    item->get_Longitude(&lon);
    EXPECT_EQ(lon, 1) << n;
  }
  EXPECT_EQ(list->get_Item(4, item.ReleaseAndGetAddressOf()), E_FAIL);
  // The failed call leaves the pointer null instead of still holding the item fetched in the loop.
  EXPECT_FALSE(item);
  EXPECT_EQ(list->get_Item(1, nullptr), E_POINTER);
  EXPECT_EQ(list->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(list->Remove(0), E_INVALIDARG);
  EXPECT_EQ(list->Remove(4), E_INVALIDARG);
  EXPECT_EQ(list->Remove(2), S_OK);
  EXPECT_EQ(Titles(), u"ac");
}

TEST_F(Collection, ARemovedItemStaysValidForItsHolder) {
  Fill(2);
  com::ComPtr<IPositionItem> held;
  list->get_Item(1, held.GetAddressOf());
  // This drops the list's reference, so only held keeps the item alive for the read below.
  list->RemoveAll();
  Bstr title;
  EXPECT_EQ(held->get_Title(title.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(title.View(), u"a");
}

TEST_F(Collection, NullTextsReadBackEmptyAndTextsKeepEmbeddedZeros) {
  ASSERT_EQ(list->Add(1, 2, 3, nullptr, nullptr), S_OK);
  com::ComPtr<IPositionItem> item;
  list->get_Item(1, item.GetAddressOf());
  Bstr title, image;
  ASSERT_EQ(item->get_Title(title.ReleaseAndGetAddressOf()), S_OK);
  // A null title reads back as an allocated BSTR of length 0, not as a null pointer.
  ASSERT_NE(title.Get(), nullptr);
  EXPECT_EQ(title.Length(), 0u);
  ASSERT_EQ(item->get_ImageFile(image.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(image.Length(), 0u);
  // The explicit length 3 is needed, since a view built from the bare literal would end at the
  // embedded zero.
  Bstr zeros(std::u16string_view(u"a\0b", 3));
  item->put_ImageFile(zeros.Get());
  item->get_ImageFile(image.ReleaseAndGetAddressOf());
  EXPECT_EQ(image.View(), std::u16string_view(u"a\0b", 3));
  EXPECT_EQ(item->get_Title(nullptr), E_POINTER);
}

com::ComPtr<IEnumVARIANT> NewEnum(PositionCollection* list) {
  com::ComPtr<IUnknown> unk;
  EXPECT_EQ(list->get__NewEnum(unk.GetAddressOf()), S_OK);
  return com::QueryTo<IEnumVARIANT>(unk.Get());
}

// Reads the longitude through a reference of its own and leaves the VARIANT untouched, so the
// caller still has to clear it. The initial -1 matches no filled item.
LONG LongitudeOf(const VARIANT& v) {
  EXPECT_EQ(v.vt, VT_DISPATCH);
  auto item = com::QueryTo<IPositionItem>(v.pdispVal);
  LONG lon = -1;
  item->get_Longitude(&lon);
  return lon;
}

TEST_F(Collection, EnumeratorStepsResetsAndClones) {
  Fill(3);
  auto e = NewEnum(list.Get());
  ASSERT_TRUE(e);
  VARIANT v[2];
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(2, v, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(LongitudeOf(v[0]), 1);
  EXPECT_EQ(LongitudeOf(v[1]), 2);
  VariantClear(&v[0]);
  VariantClear(&v[1]);
  com::ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(clone.GetAddressOf()), S_OK);
  // One item is left after the first two, so a request for two returns S_FALSE with a count of
  // one.
  EXPECT_EQ(e->Next(2, v, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(LongitudeOf(v[0]), 3);
  VariantClear(&v[0]);
  EXPECT_EQ(clone->Next(1, v, nullptr), S_OK);  // the clone kept the position
  EXPECT_EQ(LongitudeOf(v[0]), 3);
  VariantClear(&v[0]);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(3), S_OK);
  EXPECT_EQ(e->Skip(0), S_OK);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  // The count pointer may be null only when a single element is requested, as in the clone's call
  // above.
  EXPECT_EQ(e->Next(2, v, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
}

TEST_F(Collection, EnumeratorWorksOnASnapshotWhateverTheListDoes) {
  Fill(3);
  auto e = NewEnum(list.Get());
  // The list now holds one item, yet the enumerator must still deliver longitudes 1, 2 and 3: its
  // snapshot holds references of its own to the removed items.
  list->RemoveAll();
  Fill(1);
  VARIANT v[3];
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(3, v, &fetched), S_OK);
  ASSERT_EQ(fetched, 3u);
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(LongitudeOf(v[i]), static_cast<LONG>(i + 1));
    VariantClear(&v[i]);
  }
}

}  // namespace
}  // namespace tarkel_position
