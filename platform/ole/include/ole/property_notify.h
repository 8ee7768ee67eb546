// The sink through which an object tells its clients that a property changed
// or asks them whether it may change.
#pragma once

#include <com/unknown.h>

struct IPropertyNotifySink : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x9BFBBC02, 0xEFF1, 0x101A, 0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT OnChanged(DISPID dispID) = 0;
  // S_OK allows the change; S_FALSE refuses it.
  virtual HRESULT OnRequestEdit(DISPID dispID) = 0;
};
