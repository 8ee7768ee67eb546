// What a component library exports: its class table and registration script.
//
//   const com::ClassEntry kClasses[] = {com::ClassEntry::Of<PositionCollection>(CLSID_PositionCollection)};
//   ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
//
// expands to DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer. Registration runs the script with %MODULE% replaced by
// the library's own path.
#pragma once

#include <com/class_factory.h>

#include <span>
#include <string_view>

namespace com {

struct ClassEntry {
  const CLSID* clsid;
  HRESULT (*create_factory)(REFIID riid, void** ppv);

  template <class T>
  static constexpr ClassEntry Of(const CLSID& id) {
    return {&id, [](REFIID riid, void** ppv) { return MakeAndQuery<ClassFactory<T>>(riid, ppv); }};
  }
};

HRESULT ModuleGetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv);
// Registers or unregisters; `anchor` is any address inside the library, which
// names the library's file for %MODULE%.
HRESULT ModuleRegister(std::string_view script, const void* anchor, bool do_register);

}  // namespace com

#define ZN_COMPONENT_MODULE(classes, script)                                                               \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, \
                                                                              void** ppv) {                \
    return ::com::ModuleGetClassObject(classes, clsid, riid, ppv);                                         \
  }                                                                                                        \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                            \
    return ::com::g_module_objects == 0 && ::com::g_module_locks == 0 ? S_OK : S_FALSE;                    \
  }                                                                                                        \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                          \
    return ::com::ModuleRegister(script, reinterpret_cast<const void*>(&DllGetClassObject), true);         \
  }                                                                                                        \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                        \
    return ::com::ModuleRegister(script, reinterpret_cast<const void*>(&DllGetClassObject), false);        \
  }
