// The map access object as a program reaches it: created through the registry
// by its programmatic identifiers, with its own local map provider and vector
// map object behind its sites.
#include <FenricAccessCtrl/FenricAccessCtrl.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/site.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

namespace {

TEST(MapAccessComponent, CreatedByProgIdWithBothProvidersBehindItsSites) {
  for (const char16_t* progid : {u"Vlr.Geodeck.Core.FenricAccessCtrl", u"Vlr.Geodeck.Core.FenricAccessCtrl.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_MapAccessCtrl);
  }
  com::ComPtr<IMapRequest> access;
  ASSERT_EQ(com::CreateInstance(CLSID_MapAccessCtrl, &access, CLSCTX_INPROC_SERVER), S_OK);
  com::ComPtr<IMapAccessCtrl> settings = com::QueryTo<IMapAccessCtrl>(access.Get());
  ASSERT_TRUE(settings);

  // The local provider's settings, and its folder read back.
  com::ComPtr<IKRTAccessCtrl> local;
  ASSERT_EQ(settings->GetKRTSite(IKRTAccessCtrl::iid, local.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(local->put_KRTFolder(automation::Bstr(u"/nowhere").Get()), S_OK);
  BSTR folder = nullptr;
  ASSERT_EQ(local->get_KRTFolder(&folder), S_OK);
  EXPECT_EQ(automation::BstrView(folder), u"/nowhere");
  SysFreeString(folder);
  // The vector map object's settings and its site, the loader.
  com::ComPtr<IVectorAccessCtrl> vector;
  EXPECT_EQ(settings->GetVectorSite(IVectorAccessCtrl::iid, vector.ReleaseAndGetVoidAddress()), S_OK);
  com::ComPtr<IObjectWithSite> loader_site;
  EXPECT_EQ(settings->GetVectorSite(IObjectWithSite::iid, loader_site.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(settings->GetKRTSite(IVectorAccessCtrl::iid, vector.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
  com::ComPtr<IUnknown> gif;
  EXPECT_EQ(settings->GetGifSite(IUnknown::iid, gif.ReleaseAndGetVoidAddress()), E_NOTIMPL);
}

// Without its vector map object's class the object cannot be created, and
// the failure is that class's.
TEST(MapAccessComponent, CreationFailsWithTheFirstProviderFailure) {
  zn_testing::ScopedRegistryRoot root(true);
  ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\{47892710-2A65-49C7-B9DB-22A4D67EFBD9}"), ERROR_SUCCESS);
  com::ComPtr<IUnknown> vector;
  const HRESULT missing =
      com::CreateInstance(CLSID{0x47892710, 0x2A65, 0x49C7, {0xB9, 0xDB, 0x22, 0xA4, 0xD6, 0x7E, 0xFB, 0xD9}}, &vector,
                          CLSCTX_INPROC_SERVER);
  ASSERT_TRUE(FAILED(missing));
  com::ComPtr<IMapRequest> access;
  EXPECT_EQ(com::CreateInstance(CLSID_MapAccessCtrl, &access, CLSCTX_INPROC_SERVER), missing);
  EXPECT_FALSE(access);
}

}  // namespace
