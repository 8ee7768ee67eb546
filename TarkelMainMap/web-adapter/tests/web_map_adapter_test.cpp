// The web map adapter as the overlay control uses it: its vtable, its
// conversions over the plot control, and the paint events it relays.
#include "fake_plot_control.h"

#include <web_adapter/web_map_adapter.h>

#include <automation/bstr.h>
#include <automation/variant.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ::testing::ElementsAre;
using web_adapter::WebMapAdapter;
using web_adapter_test::FakePlotControl;

// Calls vtable slot `slot` of `map` as a member taking `args`, through a
// pointer to member built from the slot number (Itanium C++ ABI: 1 + the
// slot's byte offset), so every slot is reached by number as a foreign caller
// reaches it.
template <class... Args>
HRESULT CallSlot(IWebMapControl* map, int slot, Args... args) {
  using Member = HRESULT (IWebMapControl::*)(Args...);
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep{1 + static_cast<std::uintptr_t>(slot) * sizeof(void*), 0};
  static_assert(sizeof(Member) == sizeof(Representation));
  Member member;
  std::memcpy(&member, &rep, sizeof member);
  return (map->*member)(args...);
}

// The number of long arguments of each slot the adapter does not serve.
int ArgumentCount(int slot) {
  if (slot == 57) return 5;
  if ((slot >= 58 && slot <= 60) || slot == 72) return 0;
  if (slot == 61) return 3;
  if (slot == 73 || slot == 80) return 4;
  if (slot >= 81 && slot <= 88) return 2;
  if (slot == 89) return 6;
  return 1;
}

HRESULT CallWithLongs(IWebMapControl* map, int slot) {
  switch (ArgumentCount(slot)) {
    case 0: return CallSlot(map, slot);
    case 1: return CallSlot(map, slot, LONG{1});
    case 2: return CallSlot(map, slot, LONG{1}, LONG{2});
    case 3: return CallSlot(map, slot, LONG{1}, LONG{2}, LONG{3});
    case 4: return CallSlot(map, slot, LONG{1}, LONG{2}, LONG{3}, LONG{4});
    case 5: return CallSlot(map, slot, LONG{1}, LONG{2}, LONG{3}, LONG{4}, LONG{5});
    default: return CallSlot(map, slot, LONG{1}, LONG{2}, LONG{3}, LONG{4}, LONG{5}, LONG{6});
  }
}

// An event sink that writes each call into a log shared with other sinks.
class LoggingSink : public com::Object<IDispatch> {
 public:
  LoggingSink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string entry = name_ + ":" + std::to_string(id) + (flags == DISPATCH_METHOD ? "" : " flags?") +
                        (lcid == 0x0400 ? "" : " lcid?") + "(";
    // Dispatch arguments come last first.
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& arg = params->rgvarg[i];
      entry += arg.vt == VT_I4 ? std::to_string(arg.lVal) : "vt" + std::to_string(arg.vt);
      if (i) entry += ",";
    }
    log_->push_back(entry + ")");
    return S_OK;
  }

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override {
    if (riid != _IWebMapControlEvents::iid) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IDispatch*>(this);
    return S_OK;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

struct AdapterTest : ::testing::Test {
  com::ComPtr<WebMapAdapter> adapter = com::Make<WebMapAdapter>();
  com::ComPtr<FakePlotControl> plot = com::Make<FakePlotControl>();
  IWebMapControl* map = adapter.Get();

  void SetUp() override { ASSERT_EQ(adapter->SetSite(plot->GetUnknown()), S_OK); }
  void TearDown() override { adapter->SetSite(nullptr); }

  com::ComPtr<IConnectionPoint> EventPoint() {
    com::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(adapter->FindConnectionPoint(_IWebMapControlEvents::iid, point.GetAddressOf()), S_OK);
    return point;
  }
};

TEST_F(AdapterTest, OnlyRepaintTheConversionsAndTheSlotAfterThemAct) {
  for (int slot = 7; slot <= 94; ++slot) {
    if (slot == 19 || (slot >= 74 && slot <= 77)) continue;
    EXPECT_EQ(CallWithLongs(map, slot), E_NOTIMPL) << "slot " << slot;
  }
  LONG scale = 12345;
  EXPECT_EQ(CallSlot(map, 19, &scale), E_NOTIMPL);
  EXPECT_EQ(scale, 12345);  // left as the caller set it
  EXPECT_EQ(CallSlot(map, 74), S_OK);
  EXPECT_EQ(CallSlot(map, 77), S_OK);
  EXPECT_TRUE(plot->conversions.empty());

  // Late-bound calls fail: no type information holds the interface.
  UINT count = 0;
  EXPECT_EQ(adapter->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  automation::Bstr name(u"Repaint");
  LPOLESTR names[] = {name.Get()};
  DISPID id = 0;
  EXPECT_TRUE(FAILED(adapter->GetIDsOfNames(GUID_NULL, names, 1, 0, &id)));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_TRUE(FAILED(adapter->Invoke(74, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr)));
}

TEST_F(AdapterTest, ConversionsUseTheViewRectangleAndTheCurrentScaleForZero) {
  RECT body{4, 30, 676, 450};
  ASSERT_EQ(adapter->SetViewRect(&body), S_OK);
  VARIANT first, second;
  VariantInit(&first);
  VariantInit(&second);
  // An owning value in an out VARIANT is cleared, not leaked (the leak
  // checker of the sanitized build sees it otherwise).
  first.vt = VT_BSTR;
  first.bstrVal = SysAllocString(u"stale");

  EXPECT_EQ(CallSlot(map, 75, LONG{10}, LONG{20}, LONG{0}, &first, &second), S_OK);
  EXPECT_EQ(first.vt, VT_I4);
  EXPECT_EQ(first.lVal, (10 + 4) * 25);
  EXPECT_EQ(second.lVal, (20 + 30) * 25);
  EXPECT_EQ(CallSlot(map, 76, LONG{7}, LONG{8}, LONG{2000}, &first, &second), S_OK);
  EXPECT_EQ(first.lVal, (7 + 4) * 2);
  EXPECT_EQ(second.lVal, (8 + 30) * 2);
  ASSERT_EQ(plot->conversions.size(), 2u);
  EXPECT_EQ(plot->conversions[0].scale, 25000);  // 0 became the control's scale
  EXPECT_EQ(plot->conversions[1].scale, 2000);
  EXPECT_EQ(plot->conversions[1].view.right, 676);
  EXPECT_EQ(plot->conversions[1].view.bottom, 450);

  // A failed conversion still answers S_OK, with zeros rather than garbage.
  plot->convert_result = S_FALSE;
  EXPECT_EQ(map->GetMapPoint(1, 2, 3000, &first, &second), S_OK);
  EXPECT_EQ(first.vt, VT_I4);
  EXPECT_EQ(first.lVal, 0);
  EXPECT_EQ(second.lVal, 0);
  EXPECT_EQ(map->GetViewPoint(1, 2, 3000, &first, nullptr), E_POINTER);
}

TEST_F(AdapterTest, RelaysPaintEventsAndClicksToEverySinkInAdviseOrder) {
  std::vector<std::string> log;
  auto first = com::Make<LoggingSink>("first", &log);
  auto second = com::Make<LoggingSink>("second", &log);
  auto point = EventPoint();
  DWORD first_cookie = 0, second_cookie = 0;
  ASSERT_EQ(point->Advise(first->GetUnknown(), &first_cookie), S_OK);
  ASSERT_EQ(point->Advise(second->GetUnknown(), &second_cookie), S_OK);

  plot->events.Fire([](IMapPlotCtrlEvents* sink) {
    sink->OnStartPaint(1, 2, 3, 4, 12500);
    sink->OnStartScreen();
    sink->OnPainting(77, 1, 2, 3, 4, 12500);
    sink->OnEndScreen();
    sink->OnEndPaint();
  });
  EXPECT_THAT(log, ElementsAre("first:1(1,2,3,4,12500)", "second:1(1,2,3,4,12500)", "first:3(77,1,2,3,4,12500)",
                               "second:3(77,1,2,3,4,12500)", "first:2()", "second:2()"));

  // Clicks from the window: left as ClickedPosition (8), right as
  // ContextMenu (9), pixel first, then the position.
  log.clear();
  adapter->RelayClick(false, {10, 20}, 300, 400);
  adapter->RelayClick(true, {11, 21}, 301, 401);
  EXPECT_THAT(log, ElementsAre("first:8(10,20,300,400)", "second:8(10,20,300,400)", "first:9(11,21,301,401)",
                               "second:9(11,21,301,401)"));

  log.clear();
  ASSERT_EQ(point->Unadvise(first_cookie), S_OK);
  plot->events.Fire([](IMapPlotCtrlEvents* sink) { sink->OnEndPaint(); });
  EXPECT_THAT(log, ElementsAre("second:2()"));
  ASSERT_EQ(point->Unadvise(second_cookie), S_OK);
}

TEST_F(AdapterTest, HasOneConnectionPointForTheMapEvents) {
  auto point = EventPoint();
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, _IWebMapControlEvents::iid);
  com::ComPtr<IConnectionPoint> other;
  EXPECT_EQ(adapter->FindConnectionPoint(IVectorAreaDraw::iid, other.GetAddressOf()), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(adapter->FindConnectionPoint(IMapPlotCtrlEvents::iid, other.GetAddressOf()), CONNECT_E_NOCONNECTION);
  com::ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(adapter->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  points->Next(2, listed, &fetched);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0], point.Get());
  listed[0]->Release();
}

TEST_F(AdapterTest, LeavesThePlotControlWhenTheSiteIsCleared) {
  EXPECT_EQ(plot->events.SinkCount(), 1u);
  com::ComPtr<IMapPlotCtrl> got;
  ASSERT_EQ(adapter->GetSite(IMapPlotCtrl::iid, reinterpret_cast<void**>(got.GetAddressOf())), S_OK);
  EXPECT_EQ(got.Get(), static_cast<IMapPlotCtrl*>(plot.Get()));
  got.Reset();

  ASSERT_EQ(adapter->SetSite(nullptr), S_OK);
  EXPECT_EQ(plot->events.SinkCount(), 0u);
  VARIANT x, y;
  VariantInit(&x);
  VariantInit(&y);
  EXPECT_EQ(map->GetViewPoint(1, 2, 3000, &x, &y), S_OK);
  EXPECT_EQ(x.lVal, 0);
  EXPECT_TRUE(plot->conversions.empty());

  // A site that is no plot control is refused.
  auto not_a_map = com::Make<LoggingSink>("x", nullptr);
  EXPECT_TRUE(FAILED(adapter->SetSite(not_a_map->GetUnknown())));
}

}  // namespace
