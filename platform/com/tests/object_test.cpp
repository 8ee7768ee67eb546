/*
 * Checks what com::Object supplies to a class: interface lookup along each base_type chain, one
 * identity, reference counting and the count of live module objects. Duck implements two separate
 * chains, IBird over IAnimal and ISwimmer, and reports its destruction through a flag. Sited
 * records the calls made to it when its site changes, with a Duck serving as the site.
 */
#include <com/object.h>
#include <com/site.h>

#include <gtest/gtest.h>

namespace {

struct IAnimal : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x11111111, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
  using base_type = IUnknown;
  virtual HRESULT Legs(LONG* n) = 0;
};

struct IBird : IAnimal {
  COM_DECLARE_INTERFACE_ID(0x11111111, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02);
  using base_type = IAnimal;
  virtual HRESULT Fly() = 0;
};

struct ISwimmer : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x11111111, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03);
  using base_type = IUnknown;
  virtual HRESULT Dive() = 0;
};

struct IUnrelated : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x11111111, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04);
  using base_type = IUnknown;
};

class Duck : public com::Object<IBird, ISwimmer> {
 public:
  // The flag must outlive the object, whose destructor writes to it. The tests therefore declare
  // it before the smart pointers.
  explicit Duck(bool* destroyed) : destroyed_(destroyed) {}
  ~Duck() override { *destroyed_ = true; }
  HRESULT Legs(LONG* n) override {
    *n = 2;
    return S_OK;
  }
  HRESULT Fly() override { return S_OK; }
  // Differs from the S_OK of Fly, so the test can tell that a call through ISwimmer landed here.
  HRESULT Dive() override { return S_FALSE; }

 private:
  bool* destroyed_;
};

TEST(Object, AnswersEveryInterfaceInTheChainsWithOneIdentity) {
  bool destroyed = false;
  {
    auto duck = com::Make<Duck>(&destroyed);
    ASSERT_TRUE(duck);
    auto animal = com::QueryTo<IAnimal>(duck.Get()->GetUnknown());
    auto bird = com::QueryTo<IBird>(animal.Get());
    auto swimmer = com::QueryTo<ISwimmer>(bird.Get());
    ASSERT_TRUE(animal && bird && swimmer);
    EXPECT_EQ(swimmer->Dive(), S_FALSE);
    // IUnknown from any interface is the same pointer.
    auto u1 = com::QueryTo<IUnknown>(swimmer.Get());
    auto u2 = com::QueryTo<IUnknown>(bird.Get());
    EXPECT_EQ(u1.Get(), u2.Get());
    // A start value other than null shows that the failed query clears the pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(duck->QueryInterface(IUnrelated::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(duck->QueryInterface(IUnrelated::iid, nullptr), E_POINTER);
  }
  EXPECT_TRUE(destroyed);
}

TEST(Object, CountsReferencesAndModuleObjects) {
  bool destroyed = false;
  // The count covers the whole module, so the test compares with its value at the start and does
  // not assume zero.
  long before = com::g_module_objects;
  IBird* raw = nullptr;
  {
    auto duck = com::Make<Duck>(&destroyed);
    EXPECT_EQ(com::g_module_objects, before + 1);
    // Gives raw a reference of its own. When the block ends it is the only one left, so the AddRef
    // below returns 2 and the two releases return 1 and 0.
    duck.CopyTo(&raw);
  }
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(com::g_module_objects, before);
}

class Sited : public com::Object<com::ObjectWithSiteImpl> {
 public:
  // Plain pointers without references, kept only for comparison. They stay valid because the test
  // holds the site to its end.
  std::vector<std::pair<IUnknown*, IUnknown*>> changes;

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override {
    changes.emplace_back(previous, current);
    return S_OK;
  }
};

TEST(ObjectWithSite, KeepsTheSiteAndReportsChanges) {
  bool destroyed = false;
  auto site = com::Make<Duck>(&destroyed);
  auto obj = com::Make<Sited>();
  com::ComPtr<IBird> got;
  // No site has been set yet, which is reported as E_FAIL and not as a missing interface.
  EXPECT_EQ(obj->GetSite(IBird::iid, got.ReleaseAndGetVoidAddress()), E_FAIL);
  EXPECT_EQ(obj->SetSite(site->GetUnknown()), S_OK);
  EXPECT_EQ(obj->GetSite(IBird::iid, got.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(obj->SetSite(nullptr), S_OK);
  ASSERT_EQ(obj->changes.size(), 2u);
  EXPECT_EQ(obj->changes[0].second, site->GetUnknown());
  // Removing the site still reports the old one as previous, with null as the new one.
  EXPECT_EQ(obj->changes[1].first, site->GetUnknown());
  EXPECT_EQ(obj->changes[1].second, nullptr);
}

}  // namespace
