// The component as the frame creates it: by class identifier or by its
// programmatic identifier, answering the interfaces the frame and the other
// components ask it for.
#include <TarkelMainMap/TarkelMainMap.h>
#include <interfaces/command_hub.h>
#include <interfaces/map_engine.h>
#include <interfaces/map_window.h>

#include <com/activation.h>
#include <com/connection_point.h>
#include <com/site.h>

#include <gtest/gtest.h>

namespace {

TEST(MainMapClass, IsCreatedByItsIdentifiersAndAnswersItsInterfaces) {
  for (const char16_t* progid :
       {u"Vlr.ZendraNet.App.TarkelMainMapWindow", u"Vlr.ZendraNet.App.TarkelMainMapWindow.1"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TarkelMainMapWindow);
  }
  com::ComPtr<IApplicationListener> map;
  ASSERT_EQ(com::CreateInstance(CLSID_TarkelMainMapWindow, &map), S_OK);
  for (const IID* iid :
       {&IUnknown::iid, &IDispatch::iid, &IWindowListener::iid, &IObjectWithSite::iid, &ITarkelMapWindow::iid,
        &IWindowHandle::iid, &IConnectionPointContainer::iid, &IMapPlotCtrlEvents::iid}) {
    com::ComPtr<IUnknown> answer;
    EXPECT_EQ(map->QueryInterface(*iid, reinterpret_cast<void**>(answer.GetAddressOf())), S_OK);
  }
  // Pages find the map window's properties by name on its IDispatch.
  com::ComPtr<IDispatch> dispatch;
  ASSERT_EQ(map.As(&dispatch), S_OK);
  LPOLESTR name = const_cast<LPOLESTR>(u"CacheSize");
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 14);
  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(map.As(&container), S_OK);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(ITarkelMapWindowEvents::iid, point.GetAddressOf()), S_OK);
  // A site that is no frame offers nothing to listen to.
  com::ComPtr<IObjectWithSite> sited;
  ASSERT_EQ(map.As(&sited), S_OK);
  EXPECT_EQ(sited->SetSite(static_cast<IUnknown*>(point.Get())), E_FAIL);
  EXPECT_EQ(sited->SetSite(nullptr), S_OK);
}

}  // namespace
