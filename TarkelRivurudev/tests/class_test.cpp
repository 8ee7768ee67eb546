// The login component as the frame creates it: by class identifier, with the
// interfaces and names the frame and the pages use.
#include "login_fakes.h"

#include <TarkelRivurudev/TarkelRivurudev.h>
#include <com/activation.h>
#include <com/site.h>
#include <zn_fakes/fake_frame.h>

#include <gtest/gtest.h>

namespace tarkel_rivurudev_test {
namespace {

// Checks the component from outside: what it answers without a frame, then what SetSite returns
// and does to the frame's listener list. Siting creates the login client through this class
// identifier, so the tests choose the outcome by registering their own factory under it. A
// registration ends with its scope, so SetSite has to run inside the block that holds it.
constexpr CLSID kClientClass{0xBAE80BBD, 0xBED4, 0x11D4, {0xAF, 0x63, 0x00, 0x90, 0x99, 0x23, 0xD1, 0xF0}};

// Fails with a code other than the E_FAIL expected for a site that is no frame, so the test can
// tell that the factory's own error reaches the caller.
class NoClientFactory : public com::ClassFactoryBase {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_OUTOFMEMORY;
  }
};

// Registers `factory` as the login client's class for the life of the object.
class ScopedClientClass {
 public:
  explicit ScopedClientClass(IUnknown* factory) {
    // The cookie is what the destructor needs to revoke this registration; REGCLS_MULTIPLEUSE lets
    // one registration serve repeated creations.
    CoRegisterClassObject(kClientClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~ScopedClientClass() { CoRevokeClassObject(cookie_); }

 private:
  DWORD cookie_ = 0;
};

TEST(LoginClass, AnswersItsInterfacesAndPropertyNames) {
  com::ComPtr<IZELRivurudev> login;
  ASSERT_EQ(com::CreateInstance(CLSID_ZELRivurudev, &login), S_OK);
  for (const IID* iid :
       {&IUnknown::iid, &IDispatch::iid, &IZELRivurudev::iid, &IApplicationListener::iid, &IObjectWithSite::iid}) {
    com::ComPtr<IUnknown> answer;
    EXPECT_EQ(login->QueryInterface(*iid, reinterpret_cast<void**>(answer.GetAddressOf())), S_OK);
  }
  const std::pair<const char16_t*, DISPID> names[] = {{u"bLoginStatus", 1}, {u"TEMPKEY", 2}};
  for (const auto& [name, expected] : names) {
    LPOLESTR text = const_cast<LPOLESTR>(name);
    DISPID id = 0;
    EXPECT_EQ(login->GetIDsOfNames(GUID_NULL, &text, 1, 0, &id), S_OK);
    EXPECT_EQ(id, expected);
  }
  // Starts at 1, which is neither VARIANT_FALSE (0) nor VARIANT_TRUE (-1), so a getter that wrote
  // nothing would fail the next check.
  VARIANT_BOOL state = 1;
  EXPECT_EQ(login->get_bLoginStatus(&state), S_OK);
  EXPECT_EQ(state, VARIANT_FALSE);
  EXPECT_EQ(login->get_bLoginStatus(nullptr), E_POINTER);
  EXPECT_EQ(login->get_TempKey(nullptr), E_POINTER);
}

TEST(LoginClass, SiteFailuresAreReturned) {
  com::ComPtr<IObjectWithSite> login;
  ASSERT_EQ(com::CreateInstance(CLSID_ZELRivurudev, &login), S_OK);
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
  {
    auto failing = com::Make<NoClientFactory>();
    ScopedClientClass no_client(failing.Get());
    EXPECT_EQ(login->SetSite(frame->site()), E_OUTOFMEMORY);
  }
  {
    auto factory = com::Make<FakeClientFactory>(com::Make<FakeClient>());
    ScopedClientClass client(factory.Get());
    // The object whose SetSite has just failed is used again: a failed siting must not keep it
    // from a later frame.
    EXPECT_EQ(login->SetSite(frame->site()), S_OK);
    EXPECT_EQ(frame->ApplicationListenerCount(), 1u);
    EXPECT_EQ(login->SetSite(nullptr), S_OK);
    EXPECT_EQ(frame->ApplicationListenerCount(), 0u);
  }
  com::ComPtr<FakeMsgBox> not_a_frame = com::Make<FakeMsgBox>();
  EXPECT_EQ(login->SetSite(not_a_frame.Get()), E_FAIL);
}

}  // namespace
}  // namespace tarkel_rivurudev_test
