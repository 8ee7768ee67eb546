// The history as the frame and the pages use it: created by class identifier
// through the build tree's registry, its list a position collection created
// the same way.
#include "history_fixture.h"

#include <com/class_factory.h>
#include <registry/registry.h>
#include <zn_testing/script_call.h>
#include <zn_testing/temp_root.h>

namespace {

using tarkel_history_test::HistoryTest;
using tarkel_history_test::TitleOf;
using ::testing::ElementsAre;

TEST_F(HistoryTest, EmptyHistoryHasNothingToStepTo) {
  EXPECT_EQ(CanBack(), VARIANT_FALSE);
  EXPECT_EQ(CanForward(), VARIANT_FALSE);
  // Out values are left as they were.
  IPositionItem* const untouched = reinterpret_cast<IPositionItem*>(0x1);
  // The marker pointer is only compared, never dereferenced. A step that cleared its out value on
  // S_FALSE would fail here, so callers must go by the result and not by a null item.
  for (auto step : {&IMapHistory::GoBack, &IMapHistory::GoForward, &IMapHistory::GetCurrent}) {
    IPositionItem* item = untouched;
    EXPECT_EQ((history.Get()->*step)(&item), S_FALSE);
    EXPECT_EQ(item, untouched);
  }
  IPositionItem* item = untouched;
  // Index 1 is the first valid index once there is an entry; in the empty list it is already out
  // of range.
  EXPECT_EQ(history->GetAt(1, &item), S_FALSE);
  EXPECT_EQ(item, untouched);
}

TEST_F(HistoryTest, NullOutPointersAreRefused) {
  // With an entry present, GetCurrent and GetAt(1) have something to return, so the null pointer
  // alone explains their refusal. GoBack and GoForward have nowhere to go from a single entry and
  // must still answer E_POINTER, not S_FALSE.
  Add(u"A");
  EXPECT_EQ(history->GoBack(nullptr), E_POINTER);
  EXPECT_EQ(history->GoForward(nullptr), E_POINTER);
  EXPECT_EQ(history->GetCurrent(nullptr), E_POINTER);
  EXPECT_EQ(history->GetAt(1, nullptr), E_POINTER);
  EXPECT_EQ(history->CanBack(nullptr), E_POINTER);
  EXPECT_EQ(history->CanForward(nullptr), E_POINTER);
  EXPECT_EQ(history->GetPositions(nullptr), E_POINTER);
}

TEST_F(HistoryTest, StepsBackAndForwardThroughTheList) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  EXPECT_EQ(Current(), u"C");
  EXPECT_EQ(Back(), u"B");
  EXPECT_EQ(Back(), u"A");
  com::ComPtr<IPositionItem> item;
  EXPECT_EQ(history->GoBack(item.GetAddressOf()), S_FALSE);  // stays at the first entry
  EXPECT_EQ(Current(), u"A");
  EXPECT_EQ(CanBack(), VARIANT_FALSE);
  EXPECT_EQ(CanForward(), VARIANT_TRUE);
  EXPECT_EQ(Forward(), u"B");
  EXPECT_EQ(Forward(), u"C");
  // The last entry mirrors the first: the step answers S_FALSE and C stays current.
  EXPECT_EQ(history->GoForward(item.GetAddressOf()), S_FALSE);
  EXPECT_EQ(Current(), u"C");
}

TEST_F(HistoryTest, AddingDropsTheEntriesAfterTheCurrentOne) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  // Two steps back from C make A current, so adding D drops both B and C and leaves A, D.
  Back();
  Back();
  Add(u"D");
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A", u"D"}));
  EXPECT_EQ(Current(), u"D");
  EXPECT_EQ(CanForward(), VARIANT_FALSE);
  EXPECT_EQ(CanBack(), VARIANT_TRUE);
  // The same place twice is two entries.
  Add(u"D");
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"A", u"D", u"D"}));
}

TEST_F(HistoryTest, EntriesKeepTheirPlaceAndHaveNoImage) {
  // A null title is accepted and reads back as an empty string, not as a failure of get_Title.
  EXPECT_EQ(history->AddHistory(128761088, 32836352, 25000, nullptr), S_OK);
  com::ComPtr<IPositionItem> item;
  ASSERT_EQ(history->GetCurrent(item.GetAddressOf()), S_OK);
  // The getters' results are not checked; a getter that wrote nothing would leave 0, which matches
  // none of the expected values.
  LONG longitude = 0, latitude = 0, scale = 0;
  item->get_Longitude(&longitude);
  item->get_Latitude(&latitude);
  item->get_RealScale(&scale);
  EXPECT_EQ(longitude, 128761088);
  EXPECT_EQ(latitude, 32836352);
  EXPECT_EQ(scale, 25000);
  EXPECT_EQ(TitleOf(item.Get()), u"");
  automation::Bstr image;
  ASSERT_EQ(item->get_ImageFile(image.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(image.View(), u"");
}

TEST_F(HistoryTest, GetAtReadsWithoutMoving) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  // Makes B, index 2, the current entry. No case below reads index 2, so a GetAt that moved the
  // current entry would show in the last check.
  Back();
  struct Case {
    LONG index;
    HRESULT hr;
    const char16_t* title;
  };
  // With three entries the valid indexes are 1 to 3, so 0, -1 and 4 fall outside on both sides. A
  // null title marks the cases that yield no item to read.
  for (const Case& c : {Case{0, S_FALSE, nullptr}, Case{-1, S_FALSE, nullptr}, Case{4, S_FALSE, nullptr},
                        Case{1, S_OK, u"A"}, Case{3, S_OK, u"C"}}) {
    SCOPED_TRACE(c.index);
    com::ComPtr<IPositionItem> item;
    EXPECT_EQ(history->GetAt(c.index, item.GetAddressOf()), c.hr);
    if (c.title) {
      EXPECT_EQ(TitleOf(item.Get()), c.title);
    }
  }
  EXPECT_EQ(Current(), u"B");
}

TEST_F(HistoryTest, PositionsAreTheLiveList) {
  Add(u"A");
  com::ComPtr<IPositionCollection> first, second;
  ASSERT_EQ(history->GetPositions(first.GetAddressOf()), S_OK);
  ASSERT_EQ(history->GetPositions(second.GetAddressOf()), S_OK);
  // Both calls hand out the same object, so whoever holds it shares one list with the history.
  EXPECT_EQ(first.Get(), second.Get());
  Add(u"B");
  LONG count = 0;
  // This pointer was fetched when the list held only A. Counting 2 through it shows that the list
  // is not a snapshot.
  first->get_Count(&count);
  EXPECT_EQ(count, 2);
}

// Pages hold the live list and may remove entries from it; the current index
// is brought back into the list before every step and test.
TEST_F(HistoryTest, CurrentIndexFollowsEntriesRemovedByPages) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  com::ComPtr<IPositionCollection> positions;
  ASSERT_EQ(history->GetPositions(positions.GetAddressOf()), S_OK);
  // C was current at index 3. With two entries left the index comes back to 2, which makes B
  // current with nothing ahead of it.
  ASSERT_EQ(positions->Remove(3), S_OK);
  EXPECT_EQ(CanForward(), VARIANT_FALSE);
  EXPECT_EQ(Current(), u"B");
  EXPECT_EQ(Back(), u"A");
  EXPECT_EQ(Forward(), u"B");

  // With no entries left there is nothing to clamp to, so steps and GetCurrent answer S_FALSE, as
  // in a new history.
  ASSERT_EQ(positions->RemoveAll(), S_OK);
  com::ComPtr<IPositionItem> item;
  EXPECT_EQ(history->GoBack(item.GetAddressOf()), S_FALSE);
  EXPECT_EQ(history->GetCurrent(item.GetAddressOf()), S_FALSE);
  EXPECT_EQ(CanBack(), VARIANT_FALSE);
  // Entries a page adds to the emptied list lie ahead: nothing is current
  // until the history steps forward onto them.
  automation::Bstr page_title(u"P");
  ASSERT_EQ(positions->Add(1, 2, 3, page_title.Get(), nullptr), S_OK);
  EXPECT_EQ(history->GetCurrent(item.GetAddressOf()), S_FALSE);
  EXPECT_EQ(CanForward(), VARIANT_TRUE);
  EXPECT_EQ(Forward(), u"P");
  // The step forward made P current, so D is placed after it and P is kept.
  Add(u"D");
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"P", u"D"}));
  EXPECT_EQ(Current(), u"D");
}

TEST_F(HistoryTest, StepCommandsOfTheInterfaceDoNothing) {
  Add(u"A");
  Add(u"B");
  EXPECT_EQ(history->BackHistory(), S_OK);
  EXPECT_EQ(history->ForwardHistory(), S_OK);
  EXPECT_EQ(Current(), u"B");
}

// A collection whose Add always fails, standing in for the position list.
class FailingCollection : public com::Object<automation::DualImpl<IPositionCollection>> {
 public:
  // A distinctive error code, so the test can recognise it when AddHistory passes it on.
  HRESULT Add(LONG, LONG, LONG, BSTR, BSTR) override { return E_OUTOFMEMORY; }
  HRESULT Insert(LONG, LONG, LONG, LONG, BSTR, BSTR) override { return E_OUTOFMEMORY; }
  HRESULT Remove(LONG) override { return E_INVALIDARG; }
  HRESULT RemoveAll() override { return S_OK; }
  // The count stays 0, in keeping with an Add that stores nothing, so the history over this list
  // never has a current entry.
  HRESULT get_Count(LONG* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT get_Item(LONG, IPositionItem**) override { return E_FAIL; }
  HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

TEST_F(HistoryTest, FailedAdditionIsReportedAndNotAnnounced) {
  // The history creates its position list while it is itself being created, so the substitute
  // factory has to be registered only around that one CreateInstance call.
  auto factory = com::Make<com::ClassFactory<FailingCollection>>();
  DWORD cookie = 0;
  ASSERT_EQ(
      CoRegisterClassObject(CLSID_PositionCollection, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
      S_OK);
  com::ComPtr<IMapHistory> failing;
  HRESULT created = com::CreateInstance(CLSID_TarkelMapHistory, &failing);
  // Revoked before the result is asserted: a failed ASSERT returns from the test at once and would
  // leave the failing factory registered for later tests.
  CoRevokeClassObject(cookie);
  ASSERT_EQ(created, S_OK);

  automation::Bstr title(u"A");
  // A direct caller gets the list's own error code back unchanged.
  EXPECT_EQ(failing->AddHistory(1, 2, 3, title.Get()), E_OUTOFMEMORY);
  SiteOn(failing);
  EXPECT_EQ(frame->AddHistory(1, 2, 3, title.Get()), S_OK);
  // Called as a listener, the history answers S_OK for the same failure. That the addition failed
  // shows only in the frame's call log, which has no UpdateHistory, and in GetCurrent's S_FALSE
  // below.
  EXPECT_EQ(com::QueryTo<IApplicationListener>(failing.Get())->OnAddHistory(1, 2, 3, title.Get()), S_OK);
  EXPECT_THAT(frame->calls(), ElementsAre("AddHistory(1, 2, 3, \"A\")"));  // no UpdateHistory
  com::ComPtr<IPositionItem> item;
  EXPECT_EQ(failing->GetCurrent(item.GetAddressOf()), S_FALSE);
  // TearDown clears the site of the fixture's own history only, so this second one must be unsited
  // here to break its reference cycle with the frame.
  SiteOff(failing);
}

TEST(HistoryCreation, FailsWhenThePositionListCannotBeCreated) {
  zn_testing::ScopedRegistryRoot root(true);
  // Only the position collection loses its registration. The history's class is still found, so
  // the error below comes from creating its list and is passed on as it is.
  ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, ("CLSID\\" + com::FormatGuid(CLSID_PositionCollection)).c_str()),
            ERROR_SUCCESS);
  com::ComPtr<IMapHistory> history;
  EXPECT_EQ(com::CreateInstance(CLSID_TarkelMapHistory, &history), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(history);
}

// Goes through IDispatch alone, as a script would: from ProgID to class, then methods and
// properties by name. It uses no frame, so the history works unsited.
TEST(HistoryScriptAccess, PagesReachTheHistoryByName) {
  // The name with a version suffix and the one without must both lead to the same class.
  for (const char16_t* progid : {u"Vlr.ZendraNet.App.TarkelHistory", u"Vlr.ZendraNet.App.TarkelHistory.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TarkelMapHistory);
    com::ComPtr<IDispatch> disp;
    ASSERT_EQ(com::CreateInstance(clsid, &disp), S_OK);
    zn_testing::ScriptObject history(disp);
    EXPECT_EQ(history.Call(u"AddHistory", {503808000, 128563200, 25000, u"Tokyo"}).hr, S_OK);
    // The lower-case spelling must reach the same method: name lookup ignores case.
    EXPECT_EQ(history.Call(u"addhistory", {491520000, 124416000, 50000, u"Osaka"}).hr, S_OK);
    // Two entries were added and Osaka is current, so there is one to go back to, Tokyo.
    EXPECT_EQ(history.Call(u"CanBack").value.AsInt(), VARIANT_TRUE);
    zn_testing::ScriptResult back = history.Call(u"GoBack");
    ASSERT_EQ(back.hr, S_OK);
    // The item handed back is itself open to scripts, which read its title by name.
    EXPECT_EQ(zn_testing::ScriptObject(back.value.AsObject()).Get(u"Title").value.AsText(), u"Tokyo");
    zn_testing::ScriptObject positions(history.Call(u"GetPositions").value.AsObject());
    EXPECT_EQ(positions.Get(u"Count").value.AsInt(), 2);
    // Index 7 is past the two entries. The script call sees S_FALSE, a success code, and not an
    // error.
    EXPECT_EQ(history.Call(u"GetAt", {7}).hr, S_FALSE);
  }
}

}  // namespace
