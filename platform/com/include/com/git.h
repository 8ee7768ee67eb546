// The process-wide interface table: a pointer registered once can be fetched
// by cookie from any thread of the process (the vector map object reaches the
// shared loader this way from plot and land-name workers).
#pragma once

#include <com/unknown.h>

struct IGlobalInterfaceTable : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000146, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) = 0;
  virtual HRESULT RevokeInterfaceFromGlobal(DWORD dwCookie) = 0;
  virtual HRESULT GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) = 0;
};

inline constexpr CLSID CLSID_StdGlobalInterfaceTable{
    0x00000323, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
