// A skin manager with no skin loaded that counts the skinned windows and
// controls advised on it and, like the real one, tells them of every layout
// it is asked for. Tests see from it which skin a component's parts follow.
#pragma once

#include <zn_fakes/interface_stubs.h>

#include <automation/bstr.h>
#include <com/connection_point.h>
#include <com/object.h>

#include <string>
#include <vector>

namespace zn_fakes {

class CountingSkin : public com::Object<ITarkelSkinStub, com::ConnectionPointContainerImpl> {
 public:
  CountingSkin() { AddConnectionPoint(&events_); }

  // The sinks advised now.
  size_t advised() const { return events_.SinkCount(); }
  // The window items laid out, in order.
  const std::vector<std::u16string>& resized() const { return resized_; }

  HRESULT Resize(BSTR bstrOwnerObjectID, RECT*) override {
    resized_.emplace_back(automation::BstrView(bstrOwnerObjectID));
    events_.Fire([&](ITarkelSkinEvents* sink) { sink->OnLayoutChanged(bstrOwnerObjectID); });
    return S_OK;
  }

 private:
  com::ConnectionPoint<ITarkelSkinEvents> events_{GetUnknown()};
  std::vector<std::u16string> resized_;
};

}  // namespace zn_fakes
