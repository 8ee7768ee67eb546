// The object the bridge's tests hand to pages: a name, numbers, a child
// object, a collection of three items, a failing method and a listener it
// calls back, and events it fires (IBridgeTestEvents).
#pragma once

#include <automation/dispatch.h>
#include <automation/event_point.h>
#include <bridge_test/bridge_test.h>
#include <com/object.h>

#include <string>
#include <vector>

namespace browser_test {

class TestObject : public com::Object<automation::DualImpl<IBridgeTestObject>, com::ConnectionPointContainerImpl> {
 public:
  TestObject() { AddConnectionPoint(&events_); }

  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Ready(VARIANT_BOOL* ready) override;
  HRESULT get_Ratio(double* ratio) override;
  HRESULT Add(LONG a, LONG b, LONG* sum) override;
  HRESULT get_Child(IBridgeTestObject** child) override;
  HRESULT get_Items(IBridgeTestItems** items) override;
  HRESULT Fail() override;
  HRESULT put_Listener(IDispatch* listener) override;
  // Calls the listener's OnNote(text) and answers its result.
  HRESULT Notify(BSTR text, VARIANT* answer) override;
  HRESULT IsSelf(IDispatch* object, VARIANT_BOOL* same) override;

  const std::u16string& name() const { return name_; }
  // Fires OnTick(count, text) at the advised sinks.
  void Tick(LONG count, const char16_t* text);
  size_t EventSinks() const { return events_.SinkCount(); }

 private:
  std::u16string name_ = u"first";
  com::ComPtr<IDispatch> listener_;
  com::ComPtr<IBridgeTestObject> child_;
  automation::DispatchConnectionPoint events_{GetUnknown(), IBridgeTestEvents::iid};
};

}  // namespace browser_test
