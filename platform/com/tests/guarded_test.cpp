/*
 * Checks that exceptions and failures inside a component come out as result codes at three
 * boundaries: a guarded method, a class factory and a singleton factory. The tests choose an
 * outcome in g_next, which Probe reads through Perform during FinalConstruct or Act. Probe's
 * constructor and destructor keep g_live, so a leaked object shows up as a nonzero count. The
 * singleton factory is also checked for retrying after a failure and then sharing one object.
 */
#include <com/class_factory.h>
#include <com/guarded.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct IProbe : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x22222222, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
  using base_type = IUnknown;
  virtual HRESULT Act() = 0;
};

// What the next FinalConstruct or Act does.
enum class Outcome { kSucceeds, kFails, kThrowsBadAlloc, kThrowsOther };
// Global because the factories construct the probe themselves and the tests pass them no outcome.
// It has to be set before the call under test.
Outcome g_next = Outcome::kSucceeds;
int g_live = 0;

HRESULT Perform(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSucceeds: return S_OK;
    case Outcome::kFails: return E_ACCESSDENIED;
    case Outcome::kThrowsBadAlloc: throw std::bad_alloc();
    case Outcome::kThrowsOther: throw std::runtime_error("thrown");
  }
  // Reached only with a value outside the enumeration, since each named case returns or throws.
  return E_FAIL;
}

class Probe : public com::Object<IProbe> {
 public:
  Probe() { ++g_live; }
  ~Probe() override { --g_live; }
  HRESULT FinalConstruct() { return Perform(g_next); }
  HRESULT Act() override {
    return com::Guarded([] { return Perform(g_next); });
  }
};

enum class Boundary { kMethod, kFactory, kSingletonFactory };

HRESULT Attempt(Boundary boundary, Outcome outcome) {
  void* out = &g_live;  // a creation that fails must clear it
  HRESULT hr = S_OK;
  switch (boundary) {
    case Boundary::kMethod: {
      // Made before the outcome is set, so only Act meets it.
      auto probe = com::Make<Probe>();
      g_next = outcome;
      return probe->Act();
    }
    case Boundary::kFactory:
      g_next = outcome;
      hr = com::Make<com::ClassFactory<Probe>>()->CreateInstance(nullptr, IProbe::iid, &out);
      break;
    case Boundary::kSingletonFactory:
      g_next = outcome;
      // The temporary factory goes away at the end of this statement and gives up its hold on the
      // shared object, so the Release below can bring g_live to zero without ReleaseInstance.
      hr = com::Make<com::SingletonClassFactory<Probe>>()->CreateInstance(nullptr, IProbe::iid, &out);
      break;
  }
  // The pointer was asked for as IProbe, so it must be cast back to exactly that type before the
  // release.
  if (SUCCEEDED(hr))
    static_cast<IProbe*>(out)->Release();
  else
    EXPECT_EQ(out, nullptr);
  return hr;
}

TEST(Guarded, EveryBoundaryTurnsExceptionsIntoOnePolicyAndKeepsNothing) {
  const struct {
    Boundary boundary;
    Outcome outcome;
    HRESULT expected;
  } kCases[] = {
      {Boundary::kMethod, Outcome::kSucceeds, S_OK},
      {Boundary::kMethod, Outcome::kFails, E_ACCESSDENIED},
      {Boundary::kMethod, Outcome::kThrowsBadAlloc, E_OUTOFMEMORY},
      {Boundary::kMethod, Outcome::kThrowsOther, E_UNEXPECTED},
      {Boundary::kFactory, Outcome::kSucceeds, S_OK},
      {Boundary::kFactory, Outcome::kFails, E_ACCESSDENIED},
      {Boundary::kFactory, Outcome::kThrowsBadAlloc, E_OUTOFMEMORY},
      {Boundary::kFactory, Outcome::kThrowsOther, E_UNEXPECTED},
      {Boundary::kSingletonFactory, Outcome::kSucceeds, S_OK},
      {Boundary::kSingletonFactory, Outcome::kFails, E_ACCESSDENIED},
      {Boundary::kSingletonFactory, Outcome::kThrowsBadAlloc, E_OUTOFMEMORY},
      {Boundary::kSingletonFactory, Outcome::kThrowsOther, E_UNEXPECTED},
  };
  for (const auto& c : kCases) {
    // Names the failing row, because all rows share the same check line.
    SCOPED_TRACE(testing::Message() << "boundary " << static_cast<int>(c.boundary) << ", outcome "
                                    << static_cast<int>(c.outcome));
    EXPECT_EQ(Attempt(c.boundary, c.outcome), c.expected);
    EXPECT_EQ(g_live, 0);  // a failed construction leaves no object behind
  }
}

TEST(SingletonClassFactory, TriesAgainAfterAFailedConstructionThenSharesOneObject) {
  auto factory = com::Make<com::SingletonClassFactory<Probe>>();
  com::ComPtr<IProbe> first, second;
  g_next = Outcome::kFails;
  EXPECT_EQ(factory->CreateInstance(nullptr, IProbe::iid, reinterpret_cast<void**>(first.GetAddressOf())),
            E_ACCESSDENIED);
  // The same factory is used again: the failed attempt must not be remembered as its result.
  g_next = Outcome::kSucceeds;
  ASSERT_EQ(factory->CreateInstance(nullptr, IProbe::iid, reinterpret_cast<void**>(first.GetAddressOf())), S_OK);
  g_next = Outcome::kFails;  // not run again: the object exists
  ASSERT_EQ(factory->CreateInstance(nullptr, IProbe::iid, reinterpret_cast<void**>(second.GetAddressOf())), S_OK);
  EXPECT_EQ(first, second);
  first.Reset();
  second.Reset();
  // The factory holds a reference of its own. With first and second reset it is the last one, so
  // the probe is destroyed here.
  factory->ReleaseInstance();
  EXPECT_EQ(g_live, 0);
}

}  // namespace
