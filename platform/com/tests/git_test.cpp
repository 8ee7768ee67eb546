/*
 * Checks the global interface table, reached through its class identifier like any other class.
 * Two creations must give the same table, and an interface registered in it can be fetched by its
 * cookie on another thread. Once revoked, the cookie is refused for fetching and for a second
 * revocation.
 */
#include <com/activation.h>
#include <com/git.h>
#include <com/object.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

struct IValue : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x33333333, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
  using base_type = IUnknown;
  virtual LONG Get() = 0;
};

class Value : public com::Object<IValue> {
 public:
  LONG Get() override { return 42; }
};

TEST(GlobalInterfaceTable, IsOneTableCreatedByClassId) {
  com::ComPtr<IGlobalInterfaceTable> a, b;
  ASSERT_EQ(com::CreateInstance(CLSID_StdGlobalInterfaceTable, &a, CLSCTX_INPROC_SERVER), S_OK);
  ASSERT_EQ(com::CreateInstance(CLSID_StdGlobalInterfaceTable, &b, CLSCTX_INPROC_SERVER), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
}

TEST(GlobalInterfaceTable, HandsARegisteredPointerToOtherThreadsUntilRevoked) {
  com::ComPtr<IGlobalInterfaceTable> table;
  ASSERT_EQ(com::CreateInstance(CLSID_StdGlobalInterfaceTable, &table), S_OK);
  auto value = com::Make<Value>();
  DWORD cookie = 0;
  ASSERT_EQ(table->RegisterInterfaceInGlobal(value->GetUnknown(), IValue::iid, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  LONG seen = 0;
  // Joined within the same statement, so the captured locals outlive the thread and seen can be
  // read afterwards without a lock.
  std::thread([&] {
    com::ComPtr<IValue> got;
    // A failed fetch leaves seen at 0, which the check for 42 catches.
    if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, IValue::iid, got.ReleaseAndGetVoidAddress())))
      seen = got->Get();
  }).join();
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  com::ComPtr<IValue> gone;
  EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IValue::iid, gone.ReleaseAndGetVoidAddress()), E_INVALIDARG);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
}

}  // namespace
