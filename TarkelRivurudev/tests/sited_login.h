// The login component sited on a fake frame that hands it a fake message box,
// key profile and product information, with the steps tests take on it: a
// request, then the thread's messages run until the frame is told the result.
#pragma once

#include "login_fakes.h"
#include "zel_rivurudev.h"

#include <com/activation.h>
#include <user/user.h>
#include <zn_fakes/fake_frame.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkel_rivurudev_test {

class SitedLogin {
 public:
  SitedLogin() {
    frame->SetComponent(zn_fakes::FakeFrame::Component::HelperObj, box.Get());
    frame->SetComponent(zn_fakes::FakeFrame::Component::KeyProfile, profile.Get());
    frame->SetComponent(zn_fakes::FakeFrame::Component::ProductInfo, product.Get());
  }
  ~SitedLogin() { ReleaseLogin(); }

  void Create() {
    ASSERT_EQ(com::Construct(&login), S_OK);
    ASSERT_EQ(SetSite(frame->site()), S_OK);
  }
  // Clears the site (which waits for a running worker) and drops the
  // component. Fixtures call it first when they take away what a worker uses.
  void ReleaseLogin() {
    if (login) SetSite(nullptr);
    Drain();
    login.Reset();
  }
  HRESULT SetSite(IUnknown* site) { return com::QueryTo<IObjectWithSite>(login.Get())->SetSite(site); }

  // What the frame was told, in order.
  std::vector<std::string> Completions() {
    std::vector<std::string> told;
    for (const std::string& call : frame->calls())
      if (call.starts_with("CompletedRivurudev")) told.push_back(call);
    return told;
  }
  // Runs the thread's messages until the frame has been told `count` times.
  void PumpUntilCompletions(size_t count) {
    MSG message;
    while (Completions().size() < count && GetMessageW(&message, 0, 0, 0) > 0) DispatchMessageW(&message);
  }
  // Runs every message waiting now, timers that are due included.
  void Drain() {
    MSG message;
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  void Login() {
    frame->RequestRivurudev(VARIANT_TRUE);
    PumpUntilCompletions(Completions().size() + 1);
  }
  VARIANT_BOOL LoginState() {
    VARIANT_BOOL state = 1;
    EXPECT_EQ(login->get_bLoginStatus(&state), S_OK);
    return state;
  }
  std::u16string TempKey() {
    automation::Bstr key;
    EXPECT_EQ(login->get_TempKey(key.ReleaseAndGetAddressOf()), S_OK);
    return std::u16string(key.View());
  }

  com::ComPtr<FakeMsgBox> box = com::Make<FakeMsgBox>();
  com::ComPtr<FakeKeyProfile> profile = com::Make<FakeKeyProfile>();
  com::ComPtr<FakeProductInfo> product = com::Make<FakeProductInfo>();
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<tarkel_rivurudev::ZELRivurudev> login;
};

inline const std::string kLoggedIn = "CompletedRivurudev(-1)";
inline const std::string kLoggedOut = "CompletedRivurudev(0)";

}  // namespace tarkel_rivurudev_test
