// The history as a listener of the frame: it advises on the frame given as
// its site, adds places from AddHistory broadcasts, and steps back and
// forward by asking the frame for the entry's position and scale.
#include "history_fixture.h"

#include <frame_listener/application_listener.h>

#include <functional>

namespace {

using tarkel_history_test::HistoryTest;
using ::testing::ElementsAre;

// The quotients are what the expected call strings spell out: 125952000 and 32140800 for Tokyo,
// 122880000 and 31104000 for Osaka.
constexpr LONG kTokyoX = 503808000 / 4, kTokyoY = 128563200 / 4, kOsakaX = 491520000 / 4, kOsakaY = 124416000 / 4;

// A page listening after the history: runs `on_update` inside the
// UpdateHistory broadcast.
class Page : public com::Object<frame_listener::ApplicationListenerImpl> {
 public:
  std::function<void()> on_update;
  HRESULT OnUpdateHistory() override {
    if (on_update) on_update();
    return S_OK;
  }
};

// Holds the history's own listener interface, so a test can send it one notification directly and
// read the result, without going through a frame broadcast.
struct HistoryListenerTest : HistoryTest {
  automation::Bstr tokyo{u"Tokyo"}, osaka{u"Osaka"};
  com::ComPtr<IApplicationListener> listener;
  void SetUp() override {
    HistoryTest::SetUp();
    listener = com::QueryTo<IApplicationListener>(history.Get());
    ASSERT_TRUE(listener);
  }
};

// The listener counts on both frames show the advise following the site: setting the second frame
// takes the first from 1 to 0, and a null site empties the second. The window listener count of 0
// shows that the history registers for application events alone.
TEST_F(HistoryListenerTest, AdvisesOnItsSiteAndLeavesItWhenTheSiteChanges) {
  ASSERT_EQ(SiteOn(history), S_OK);
  EXPECT_EQ(frame->ApplicationListenerCount(), 1u);
  EXPECT_EQ(frame->WindowListenerCount(), 0u);

  auto other = com::Make<zn_fakes::FakeFrame>();
  auto site = com::QueryTo<IObjectWithSite>(history.Get());
  ASSERT_EQ(site->SetSite(other->site()), S_OK);
  EXPECT_EQ(frame->ApplicationListenerCount(), 0u);
  EXPECT_EQ(other->ApplicationListenerCount(), 1u);
  EXPECT_EQ(site->SetSite(nullptr), S_OK);
  EXPECT_EQ(other->ApplicationListenerCount(), 0u);
}

// A position collection serves as a site that isn't a frame. SetSite fails, yet GetSite still
// returns the object, and clearing the site afterwards succeeds although no advise was made.
TEST_F(HistoryListenerTest, SiteWithoutConnectionPointsIsKeptButRefused) {
  com::ComPtr<IPositionCollection> not_a_frame;
  ASSERT_EQ(com::CreateInstance(CLSID_PositionCollection, &not_a_frame), S_OK);
  auto site = com::QueryTo<IObjectWithSite>(history.Get());
  EXPECT_EQ(site->SetSite(not_a_frame.Get()), E_FAIL);
  com::ComPtr<IUnknown> kept;
  EXPECT_EQ(site->GetSite(IUnknown::iid, kept.ReleaseAndGetVoidAddress()), S_OK);
  // COM promises one stable pointer per object only for IUnknown, so both sides are compared
  // through that interface.
  EXPECT_EQ(kept.Get(), com::QueryTo<IUnknown>(not_a_frame.Get()).Get());
  EXPECT_EQ(site->SetSite(nullptr), S_OK);
}

TEST_F(HistoryListenerTest, AddHistoryBroadcastAddsAndAnnouncesTheChange) {
  ASSERT_EQ(SiteOn(history), S_OK);
  EXPECT_EQ(frame->AddHistory(kTokyoX, kTokyoY, 25000, tokyo.Get()), S_OK);
  // The frame logs its own AddHistory first; UpdateHistory follows because the history calls it
  // from inside the notification.
  EXPECT_THAT(frame->calls(), ElementsAre("AddHistory(125952000, 32140800, 25000, \"Tokyo\")", "UpdateHistory()"));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Tokyo"}));
  // This add goes straight to the listener, bypassing the frame, and still becomes the current
  // entry.
  EXPECT_EQ(listener->OnAddHistory(kOsakaX, kOsakaY, 50000, osaka.Get()), S_OK);
  EXPECT_EQ(Current(), u"Osaka");
}

TEST_F(HistoryListenerTest, BackAndForwardMoveTheMapToTheEntry) {
  ASSERT_EQ(SiteOn(history), S_OK);
  frame->AddHistory(kTokyoX, kTokyoY, 25000, tokyo.Get());
  frame->AddHistory(kOsakaX, kOsakaY, 50000, osaka.Get());
  // Drops the calls logged by the two adds, so the lists below begin with the steps. The index is
  // now 2.
  frame->ClearCalls();

  frame->BackHistory();
  frame->BackHistory();  // at the first entry: the frame is not asked
  EXPECT_THAT(frame->calls(),
              ElementsAre("BackHistory()", "SetPosition(125952000, 32140800)", "SetRealScale(25000)", "BackHistory()"));
  frame->ClearCalls();
  frame->ForwardHistory();
  frame->ForwardHistory();  // at the last entry
  EXPECT_THAT(frame->calls(), ElementsAre("ForwardHistory()", "SetPosition(122880000, 31104000)", "SetRealScale(50000)",
                                          "ForwardHistory()"));
  // The position and scale broadcasts add no entry.
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Tokyo", u"Osaka"}));
}

// Stepping answers S_FALSE whether or not the index moved: the first OnBackHistory goes from 2 to
// 1, the second stays at 1. Notifications the history doesn't override answer E_NOTIMPL.
TEST_F(HistoryListenerTest, AnswersOnlyTheNotificationsItHandles) {
  ASSERT_EQ(SiteOn(history), S_OK);
  EXPECT_EQ(listener->OnAddHistory(1, 2, 3, tokyo.Get()), S_OK);
  EXPECT_EQ(listener->OnAddHistory(4, 5, 6, osaka.Get()), S_OK);
  EXPECT_EQ(listener->OnBackHistory(), S_FALSE);
  EXPECT_EQ(listener->OnBackHistory(), S_FALSE);
  EXPECT_EQ(listener->OnForwardHistory(), S_FALSE);
  EXPECT_EQ(listener->ChangedPosition(1, 2), E_NOTIMPL);
  EXPECT_EQ(listener->ChangedRealScale(25000), E_NOTIMPL);
  EXPECT_EQ(listener->OnUpdateHistory(), E_NOTIMPL);
  EXPECT_EQ(listener->OnAddFavorite(1, 2, 3, tokyo.Get()), E_NOTIMPL);
  EXPECT_EQ(listener->OnProcessRunning(1), E_NOTIMPL);
}

TEST_F(HistoryListenerTest, WithoutTheFrameCommandsTheEntryIsStillAdded) {
  // Turned off before the site is set, so the history finds no command interface to call.
  frame->OfferApplicationCommand(false);
  ASSERT_EQ(SiteOn(history), S_OK);
  EXPECT_EQ(listener->OnAddHistory(1, 2, 3, tokyo.Get()), S_FALSE);
  EXPECT_EQ(listener->OnAddHistory(4, 5, 6, osaka.Get()), S_FALSE);
  EXPECT_EQ(listener->OnBackHistory(), S_FALSE);
  // The step back still moved the index from 2 to 1, although no map could follow it.
  EXPECT_EQ(Current(), u"Tokyo");
  EXPECT_THAT(frame->calls(), ElementsAre());
}

// Covers re-entry: the page steps back while the second AddHistory is still on the stack. This
// works because the history has already stored the entry and set its index before calling
// UpdateHistory.
TEST_F(HistoryListenerTest, PagesMayStepTheHistoryInsideItsAnnouncement) {
  ASSERT_EQ(SiteOn(history), S_OK);
  auto page = com::Make<Page>();
  DWORD cookie = 0;
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(com::QueryTo<IConnectionPointContainer>(frame->site())
                ->FindConnectionPoint(IApplicationListener::iid, point.GetAddressOf()),
            S_OK);
  ASSERT_EQ(point->Advise(page->GetUnknown(), &cookie), S_OK);

  std::vector<std::u16string> seen;
  page->on_update = [&] {
    seen.push_back(Current());
    // Stepping back announces no UpdateHistory, so this doesn't run the callback again and seen
    // stays at two titles.
    if (seen.size() == 2) frame->BackHistory();
  };
  frame->AddHistory(kTokyoX, kTokyoY, 25000, tokyo.Get());
  frame->AddHistory(kOsakaX, kOsakaY, 50000, osaka.Get());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Tokyo", u"Osaka"}));
  // The BackHistory group comes after the second UpdateHistory because it is made from within that
  // broadcast.
  EXPECT_THAT(frame->calls(), ElementsAre("AddHistory(125952000, 32140800, 25000, \"Tokyo\")", "UpdateHistory()",
                                          "AddHistory(122880000, 31104000, 50000, \"Osaka\")", "UpdateHistory()",
                                          "BackHistory()", "SetPosition(125952000, 32140800)", "SetRealScale(25000)"));
  EXPECT_EQ(Current(), u"Tokyo");
  // The callback refers to locals of this test, so the page must stop listening before they go out
  // of scope.
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

}  // namespace
