/*
 * Answers class object requests from a caller's table of class entries, and runs a registration
 * script with MODULE set to the path of the binary that contains a given address.
 */
#include <com/module.h>

#include <registry/registrar.h>

#include <dlfcn.h>

#include <map>
#include <string>

namespace com {

HRESULT ModuleGetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const ClassEntry& entry : classes) {
    if (*entry.clsid == clsid) return entry.create_factory(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ModuleRegister(std::string_view script, const void* anchor, bool do_register) {
  Dl_info info{};
  if (!dladdr(anchor, &info) || !info.dli_fname) return E_UNEXPECTED;
  return Guarded([&] {
    char resolved[4096];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    std::map<std::string, std::string, std::less<>> variables{{"MODULE", path}};
    HRESULT hr = registry::RunRegistrationScript(script, variables, do_register);
    // Any failure of the script reaches the caller as SELFREG_E_CLASS; success codes pass through
    // unchanged.
    return FAILED(hr) ? SELFREG_E_CLASS : hr;
  });
}

}  // namespace com
