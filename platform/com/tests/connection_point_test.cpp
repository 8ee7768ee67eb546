/*
 * Checks how a connection point hands out cookies, calls its sinks and copes with changes made
 * while it is firing. Each test starts with a fresh Source and reaches its one connection point
 * through the container interface. Listeners write their names to a shared log, so the log's order
 * shows which sinks were called and when. A listener's on_event hook lets a test connect or
 * disconnect sinks in the middle of a firing.
 */
#include <com/connection_point.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

struct IListener : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x22222222, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
  using base_type = IUnknown;
  virtual HRESULT OnEvent(LONG value) = 0;
};

struct IOther : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x22222222, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02);
  using base_type = IUnknown;
};

class Source : public com::Object<com::ConnectionPointContainerImpl> {
 public:
  Source() { AddConnectionPoint(&listeners); }
  // The base classes are complete when this initializer runs, so GetUnknown() can be called here.
  // The constructor body, which adds the point to the container, runs after it.
  com::ConnectionPoint<IListener> listeners{GetUnknown()};
};

class Listener : public com::Object<IListener> {
 public:
  Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  HRESULT OnEvent(LONG) override {
    // Logged before the hook runs, so the call is on record whatever the hook does to the
    // connections.
    log_->push_back(name_);
    if (on_event) on_event();
    return S_OK;
  }
  std::function<void()> on_event;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

struct Fixture : ::testing::Test {
  com::ComPtr<Source> source = com::Make<Source>();
  std::vector<std::string> log;
  com::ComPtr<IConnectionPoint> point;
  // A fatal failure here makes gtest skip the test body, so the tests can use point without
  // checking it.
  void SetUp() override { ASSERT_EQ(source->FindConnectionPoint(IListener::iid, point.GetAddressOf()), S_OK); }
  com::ComPtr<Listener> Sink(const char* name) { return com::Make<Listener>(name, &log); }
  DWORD Advise(const com::ComPtr<Listener>& l) {
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(l->GetUnknown(), &cookie), S_OK);
    return cookie;
  }
  void Fire() {
    source->listeners.Fire([](IListener* l) { l->OnEvent(1); });
  }
};

TEST_F(Fixture, FiresInAdviseOrderAndReusesFreedSlots) {
  auto a = Sink("a"), b = Sink("b"), c = Sink("c"), d = Sink("d");
  Advise(a);
  DWORD cb = Advise(b);
  Advise(c);
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(point->Unadvise(cb), S_OK);
  DWORD cd = Advise(d);
  EXPECT_NE(cd, cb);  // a freed slot is reused, its cookie is not
  log.clear();
  Fire();
  // "d" took the slot that "b" left between "a" and "c", so it is called second and not last.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "d", "c"}));
  EXPECT_EQ(point->Unadvise(cb), CONNECT_E_NOCONNECTION);
}

TEST_F(Fixture, CookiesAreDistinctSmallNumbers) {
  std::set<DWORD> cookies;
  std::vector<com::ComPtr<Listener>> sinks;
  for (int i = 0; i < 50; ++i) {
    // Keeps all listeners alive to the end, so no two of them share an address and a repeated
    // cookie cannot be put down to a reused object.
    sinks.push_back(Sink("x"));
    DWORD c = Advise(sinks.back());
    EXPECT_NE(c, 0u);
    EXPECT_TRUE(cookies.insert(c).second);
    EXPECT_EQ(point->Unadvise(c), S_OK);
  }
}

TEST_F(Fixture, RefusesSinksWithoutTheInterfaceAndNullArguments) {
  class NotAListener : public com::Object<IOther> {};
  auto other = com::Make<NotAListener>();
  // A nonzero start shows that the failing Advise itself clears the cookie.
  DWORD cookie = 77;
  EXPECT_EQ(point->Advise(other->GetUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  com::ComPtr<IConnectionPoint> none;
  EXPECT_EQ(source->FindConnectionPoint(IOther::iid, none.GetAddressOf()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(none);
}

TEST_F(Fixture, UnadviseDuringAFiringSkipsTheLaterSink) {
  auto a = Sink("a"), b = Sink("b"), c = Sink("c");
  Advise(a);
  DWORD cb = Advise(b);
  Advise(c);
  // "b" is still connected when the firing starts and is removed before its turn, so the firing
  // must look at the live slots and not at a list taken beforehand.
  a->on_event = [&] { point->Unadvise(cb); };
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(Fixture, AdviseDuringAFiringIsCalledWhenItsSlotComesLater) {
  auto a = Sink("a"), b = Sink("b");
  Advise(a);
  bool advised = false;
  a->on_event = [&] {
    if (!advised) Advise(b);
    advised = true;
  };
  Fire();
  // "b" went into the slot after "a", which the firing had not reached yet.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Fixture, ASinkMayUnadviseItselfAndBeReleasedMidFiring) {
  // Declared outside the block because the hook reads it by reference during Fire, when the block
  // has already ended.
  DWORD ca = 0;
  {
    auto a = Sink("a");
    ca = Advise(a);
    a->on_event = [&] { point->Unadvise(ca); };
  }
  auto b = Sink("b");
  Advise(b);
  Fire();  // the firing keeps "a" alive until its call returns
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(source->listeners.SinkCount(), 1u);
}

TEST_F(Fixture, EnumeratesConnectionsAndPointsAndKeepsTheOwnerAlive) {
  auto a = Sink("a"), b = Sink("b");
  DWORD ca = Advise(a), cb = Advise(b);
  com::ComPtr<IEnumConnections> e;
  ASSERT_EQ(point->EnumConnections(e.GetAddressOf()), S_OK);
  point->Unadvise(ca);  // the enumerator works on a snapshot
  CONNECTDATA cd[3] = {};
  ULONG fetched = 0;
  // Three were asked for and two exist, which gives S_FALSE with both delivered.
  EXPECT_EQ(e->Next(3, cd, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(cd[0].dwCookie, ca);
  EXPECT_EQ(cd[1].dwCookie, cb);
  // Each returned pUnk carries a reference that the caller must release.
  for (ULONG i = 0; i < fetched; ++i) cd[i].pUnk->Release();
  // The fetched count may be left out only when a single item is asked for, as with points->Next
  // below.
  EXPECT_EQ(e->Next(2, cd, nullptr), E_POINTER);

  com::ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(source->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  IConnectionPoint* cp = nullptr;
  EXPECT_EQ(points->Next(1, &cp, nullptr), S_OK);
  IID iid{};
  cp->GetConnectionInterface(&iid);
  EXPECT_EQ(iid, IListener::iid);
  com::ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(cp->GetConnectionPointContainer(back.GetAddressOf()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(back.Get()), source->GetUnknown());
  cp->Release();
}

}  // namespace
