// The map plot control as its owners reach it: created through the registry
// by its programmatic identifiers, with a site and an event connection
// point. The request sink has no class object of its own.
#include "plot_fixtures.h"

#include <FenricMapCtrl/FenricMapCtrl.h>
#include <com/activation.h>
#include <com/site.h>

#include <gtest/gtest.h>

namespace {

TEST(MapPlotCtrlComponent, CreatedByProgIdWithASiteAndAnEventConnectionPoint) {
  for (const char16_t* progid : {u"Vlr.Geodeck.Core.FenricMapCtrl", u"Vlr.Geodeck.Core.FenricMapCtrl.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_MapPlotCtrl);
    com::ComPtr<IMapPlotCtrl> control;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IMapPlotCtrl::iid, control.ReleaseAndGetVoidAddress()),
        S_OK);

    com::ComPtr<IObjectWithSite> with_site = com::QueryTo<IObjectWithSite>(control.Get());
    ASSERT_TRUE(with_site);
    com::ComPtr<IUnknown> site;
    EXPECT_EQ(with_site->GetSite(IUnknown::iid, site.ReleaseAndGetVoidAddress()), E_FAIL);
    EXPECT_FALSE(site);

    auto recorder = com::Make<fenric_map_test::EventRecorder>();
    EXPECT_NE(fenric_map_test::AdviseEvents(control.Get(), recorder.Get()), 0u);
    LONG scale = 1;
    EXPECT_EQ(control->get_RealScale(&scale), S_OK);
    EXPECT_EQ(scale, 0);
  }
  com::ComPtr<IUnknown> sink;
  EXPECT_NE(CoCreateInstance(CLSID_MapReqEvents, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                             sink.ReleaseAndGetVoidAddress()),
            S_OK);
}

}  // namespace
