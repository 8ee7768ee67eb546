// Creating objects by class identifier or programmatic identifier.
//
// A class is found, in this order, among the class objects registered in this
// process (CoRegisterClassObject: built-in classes, a local server's own
// classes), in HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 (a shared library
// that is loaded and asked through DllGetClassObject), and through the
// local-server activator when one is installed.
#pragma once

#include <base/clsctx.h>
#include <com/ptr.h>
#include <com/unknown.h>

#include <functional>
#include <string>

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

// Per-thread initialisation; S_FALSE when the thread was already initialised.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);

// Registers a class object for this process; the cookie is never a pointer.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// ProgID → CLSID, following CurVer from a version-independent ProgID.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);
// CLSID → its ProgID in task memory (the caller frees it with CoTaskMemFree).
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);

namespace com {

// Typed forms for our own code.
template <class I>
HRESULT CreateInstance(REFCLSID clsid, ComPtr<I>* out, DWORD context = CLSCTX_ALL) {
  return CoCreateInstance(clsid, nullptr, context, I::iid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}
HRESULT ClsidFromProgId(const std::string& progid, CLSID* clsid);

// Installed by the cross-process layer to start or reach a local server.
using LocalServerActivator = std::function<HRESULT(REFCLSID clsid, REFIID riid, void** ppv)>;
void SetLocalServerActivator(LocalServerActivator activator);

}  // namespace com
