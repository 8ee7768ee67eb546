// A small custom interface shared by the test component and the tests.
#pragma once

#include <com/unknown.h>

struct ICounter : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x5C1E2A10, 0x7B3D, 0x4E21, 0x9A, 0x51, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
  using base_type = IUnknown;
  virtual HRESULT Increment(LONG* value) = 0;
};

inline constexpr CLSID CLSID_TestCounter{0x5C1E2A11, 0x7B3D, 0x4E21, {0x9A, 0x51, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
