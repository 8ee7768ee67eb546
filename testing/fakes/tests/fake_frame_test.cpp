// The fake frame broadcasts as the frame does: advise order, sinks removed
// during a broadcast skipped, sinks added during it not called, nested scale
// broadcasts cut short, positions clamped.
#include <zn_fakes/fake_frame.h>

#include <automation/bstr.h>
#include <frame_listener/application_listener.h>
#include <kernel/codepage.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using zn_fakes::FakeFrame;

// Logs the notifications it handles as "<name> <method>(args)"; `on_scale`
// and `on_position` run inside the notification.
class Listener : public com::Object<frame_listener::ApplicationListenerImpl, automation::DualImpl<IWindowListener>> {
 public:
  // The log is not owned and must outlive the last notification.
  Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  std::function<void(LONG)> on_scale;
  std::function<void()> on_position;

  HRESULT ChangedPosition(LONG x, LONG y) override {
    Log("ChangedPosition(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    // Runs after the entry is logged, so whatever the hook triggers is logged after its cause.
    if (on_position) on_position();
    return S_OK;
  }
  HRESULT ChangedRealScale(LONG scale) override {
    Log("ChangedRealScale(" + std::to_string(scale) + ")");
    if (on_scale) on_scale(scale);
    return S_OK;
  }
  HRESULT OnAddHistory(LONG, LONG, LONG, BSTR title) override {
    Log("OnAddHistory(" + kernel::Utf16ToUtf8Lossy(automation::BstrView(title)) + ")");
    return S_OK;
  }
  HRESULT OnShow(BSTR id) override {
    Log("OnShow(" + kernel::Utf16ToUtf8Lossy(automation::BstrView(id)) + ")");
    return S_OK;
  }

  // The remaining notifications log nothing, so a broadcast of one of them would leave no trace in
  // the log.
  HRESULT OnCreate(BSTR, UINT) override { return E_NOTIMPL; }
  HRESULT OnDestroy(BSTR) override { return E_NOTIMPL; }
  HRESULT OnHide(BSTR) override { return E_NOTIMPL; }
  HRESULT OnMove(BSTR, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnResize(BSTR, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnMaximize() override { return E_NOTIMPL; }
  HRESULT OnMinimize() override { return E_NOTIMPL; }
  HRESULT OnRestore() override { return E_NOTIMPL; }

 private:
  // All listeners of a test write to one log, so the order of its entries also shows the order of
  // calls between sinks.
  void Log(const std::string& what) { log_->push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>* log_;
};

struct FakeFrameTest : ::testing::Test {
  com::ComPtr<FakeFrame> frame = com::Make<FakeFrame>();
  std::vector<std::string> log;

  // Finds the connection point for `iid` through the site and advises a new listener there. A
  // listener implements both interfaces, so `iid` decides which broadcasts it gets. The checks are
  // EXPECT, not ASSERT, because a fatal assertion needs a function that returns void.
  com::ComPtr<Listener> Advise(const char* name, const IID& iid = IApplicationListener::iid,
                               DWORD* cookie_out = nullptr) {
    auto listener = com::Make<Listener>(name, &log);
    com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(frame->site());
    com::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(iid, point.GetAddressOf()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(listener->GetUnknown(), &cookie), S_OK);
    if (cookie_out) *cookie_out = cookie;
    return listener;
  }
  // Looks up the application listener point, so the cookie must come from an Advise with the
  // default `iid`.
  void Unadvise(DWORD cookie) {
    com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(frame->site());
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IApplicationListener::iid, point.GetAddressOf()), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
  }
};

TEST_F(FakeFrameTest, RecordsCommandsAndBroadcastsThemInAdviseOrder) {
  auto a = Advise("a"), b = Advise("b");
  automation::Bstr title(u"東京");
  EXPECT_EQ(frame->AddHistory(1, 2, 3, title.Get()), S_OK);
  EXPECT_EQ(frame->SetPosition(0, 0), S_OK);
  // calls() keeps the arguments as given, while listeners get clamped ones, each axis on its own:
  // (130000000, 70000000) arrives as (130000000, 59596800), x being in range and y above its
  // maximum.
  EXPECT_EQ(frame->SetPosition(200000000, 70000000), S_OK);
  EXPECT_EQ(frame->SetPosition(130000000, 70000000), S_OK);
  EXPECT_EQ(frame->Quit(), S_OK);
  EXPECT_THAT(frame->calls(),
              ElementsAre("AddHistory(1, 2, 3, \"東京\")", "SetPosition(0, 0)", "SetPosition(200000000, 70000000)",
                          "SetPosition(130000000, 70000000)", "Quit()"));
  EXPECT_THAT(log, ElementsAre("a OnAddHistory(東京)", "b OnAddHistory(東京)", "a ChangedPosition(112435200, 10444800)",
                               "b ChangedPosition(112435200, 10444800)", "a ChangedPosition(141926400, 59596800)",
                               "b ChangedPosition(141926400, 59596800)", "a ChangedPosition(130000000, 59596800)",
                               "b ChangedPosition(130000000, 59596800)"));
}

TEST_F(FakeFrameTest, ScaleSetDuringAScaleBroadcastReachesEverySinkAndStopsTheOuterOne) {
  auto a = Advise("a"), b = Advise("b"), c = Advise("c");
  b->on_scale = [&](LONG scale) {
    // The test for 50000 ends the recursion: the nested broadcast reaches b with 25000 and sets
    // nothing.
    if (scale == 50000) frame->SetRealScale(25000);
  };
  frame->SetRealScale(50000);
  // a and b get 50000, then the nested call runs through a, b and c with 25000. Back in the outer
  // broadcast c is not called, so it never sees the outdated 50000 after the newer scale.
  EXPECT_THAT(log, ElementsAre("a ChangedRealScale(50000)", "b ChangedRealScale(50000)", "a ChangedRealScale(25000)",
                               "b ChangedRealScale(25000)", "c ChangedRealScale(25000)"));
  // The next broadcast starts afresh.
  log.clear();
  b->on_scale = nullptr;
  frame->SetRealScale(0);
  EXPECT_THAT(log, ElementsAre("a ChangedRealScale(0)", "b ChangedRealScale(0)", "c ChangedRealScale(0)"));
}

TEST_F(FakeFrameTest, SinksRemovedDuringABroadcastAreSkippedAndNewOnesWait) {
  DWORD cookie_b = 0;
  auto a = Advise("a");
  auto b = Advise("b", IApplicationListener::iid, &cookie_b);
  com::ComPtr<Listener> late;
  a->on_position = [&] {
    if (!late) late = Advise("late");  // a new slot, after those the broadcast visits
    // b was advised when the broadcast began but has not been reached yet, so its removal must
    // take effect at once.
    Unadvise(cookie_b);
  };
  frame->SetPosition(120000000, 30000000);
  EXPECT_THAT(log, ElementsAre("a ChangedPosition(120000000, 30000000)"));
  // These are a and late: the new sink is connected although it missed this broadcast, and b is
  // gone.
  EXPECT_EQ(frame->ApplicationListenerCount(), 2u);
}

TEST_F(FakeFrameTest, WindowCommandsReachWindowListenersAndTrackTheSubMap) {
  auto w = Advise("w", IWindowListener::iid);
  automation::Bstr sub_map(u"TarkelSubMap"), other_case(u"tarkelsubmap");
  VARIANT_BOOL shown = VARIANT_FALSE;
  // The id is matched by case: this one is broadcast like the other but leaves the indication
  // false.
  frame->Show(other_case.Get());
  ASSERT_EQ(frame->get_SubMapIndication(&shown), S_OK);
  EXPECT_EQ(shown, VARIANT_FALSE);
  frame->Show(sub_map.Get());
  ASSERT_EQ(frame->get_SubMapIndication(&shown), S_OK);
  EXPECT_EQ(shown, VARIANT_TRUE);
  EXPECT_THAT(log, ElementsAre("w OnShow(tarkelsubmap)", "w OnShow(TarkelSubMap)"));
  EXPECT_EQ(frame->WindowListenerCount(), 1u);
  // w implements IApplicationListener too, but the counts go by the connection point it was
  // advised on.
  EXPECT_EQ(frame->ApplicationListenerCount(), 0u);
}

TEST_F(FakeFrameTest, SiteAndGetters) {
  // The site is the frame's IWindowCommand; the frame can pretend to lack
  // IApplicationCommand.
  EXPECT_EQ(frame->site(), static_cast<IUnknown*>(static_cast<IWindowCommand*>(frame.Get())));
  EXPECT_TRUE(com::QueryTo<IApplicationCommand>(frame->site()));
  frame->OfferApplicationCommand(false);
  EXPECT_FALSE(com::QueryTo<IApplicationCommand>(frame->site()));
  EXPECT_TRUE(com::QueryTo<IConnectionPointContainer>(frame->site()));

  com::ComPtr<IUnknown> history;
  EXPECT_EQ(frame->get_History(history.GetAddressOf()), S_OK);
  // A component that was not set gives S_OK with a null pointer, so S_OK alone does not mean there
  // is an object.
  EXPECT_FALSE(history);
  // Any object will do as the component; with its own site the frame holds a reference to itself
  // until the slot is cleared below.
  frame->SetComponent(FakeFrame::Component::History, frame->site());
  EXPECT_EQ(frame->get_History(history.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(history.Get(), frame->site());
  EXPECT_EQ(frame->get_Favorites(nullptr), E_POINTER);
  frame->SetComponent(FakeFrame::Component::History, nullptr);  // no cycle left behind
}

}  // namespace
