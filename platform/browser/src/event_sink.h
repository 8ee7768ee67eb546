// Events of our objects for the page: a sink advised on one of an object's
// connection points, whose events call the page's handler functions attached
// to them by name (`object.attachEvent(name, function)`).
#pragma once

#include <automation/dispatch.h>
#include <automation/dispatch_table.h>
#include <com/object.h>
#include <com/ptr.h>

#include <string>
#include <vector>

namespace browser {

class EventSink : public com::Object<IDispatch> {
 public:
  explicit EventSink(const automation::InterfaceInfo& events) : events_(events) {}

  // The event `name` (any case) as the interface spells it; empty when the
  // interface has no such event.
  static std::u16string EventName(const automation::InterfaceInfo& events, const std::u16string& name);

  // `handler` is the page's function with page object id `id`.
  void Attach(const std::u16string& event, int32_t id, IDispatch* handler);
  void Detach(const std::u16string& event, int32_t id);

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  // Calls each handler attached to the event, in attach order, with the
  // event's arguments.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  struct Handler {
    std::u16string event;
    int32_t id;
    com::ComPtr<IDispatch> function;
  };
  const automation::InterfaceInfo& events_;
  std::vector<Handler> handlers_;
};

}  // namespace browser
