/*
 * Turns class identifiers and ProgIDs into factories and objects. CoCreateInstance gets a factory
 * from CoGetClassObject, which tries factories registered in this process, then the library the
 * registry names for the class, then an installable local activator. The registered factories,
 * loaded libraries and cached entry points live in one locked state object, while initialization
 * counts are kept per thread. The ProgID functions only read the registry and do not touch that
 * state.
 */
#include <com/activation.h>
#include <com/taskmem.h>

#include <base/no_destructor.h>
#include <kernel/codepage.h>
#include <registry/registry.h>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

struct RegisteredClass {
  CLSID clsid;
  com::ComPtr<IUnknown> factory;
  DWORD context;
};

// One mutex guards all the members. Calls into factories and the activator are made after it is
// released, because std::mutex is not recursive and such code may come back to these functions.
struct ActivationState {
  std::mutex lock;
  std::map<DWORD, RegisteredClass> registered;  // by cookie, in registration order
  DWORD next_cookie = 1;
  std::unordered_map<std::string, DllGetClassObjectFn> libraries;  // by path; never unloaded
  // Library entry points found for classes, valid while the registry's change
  // stamp stays the same, so creating a class does not read the registry
  // files each time.
  std::unordered_map<CLSID, DllGetClassObjectFn, com::GuidHash> class_entries;
  // Change stamp under which class_entries was filled; a different stamp empties the cache, but
  // not libraries.
  std::string class_entries_stamp;
  com::LocalServerActivator local_activator;
};

ActivationState& State() {
  static base::NoDestructor<ActivationState> state;  // outlives static destructors
  return *state;
}

// Nested initializations on this thread; t_init_model has meaning only while this is above zero.
thread_local int t_init_count = 0;
thread_local DWORD t_init_model = 0;

// The default (unnamed) text value of HKCR\<path>.
std::optional<std::string> ReadClassesText(const std::string& path) {
  return registry::ReadText(HKEY_CLASSES_ROOT, path);
}

// The DllGetClassObject of the library registered for the class, loading it
// the first time.
HRESULT FindInprocEntry(REFCLSID clsid, DllGetClassObjectFn* entry) {
  // The stamp is taken before the path is read, so if the registry changes in between, the entry
  // is filed under the older stamp and dropped once a newer one is seen.
  const std::string stamp = registry::ChangeStamp();
  ActivationState& s = State();
  {
    std::lock_guard guard(s.lock);
    if (s.class_entries_stamp != stamp) {
      s.class_entries.clear();
      s.class_entries_stamp = stamp;
    }
    auto known = s.class_entries.find(clsid);
    if (known != s.class_entries.end()) {
      *entry = known->second;
      return S_OK;
    }
  }
  // The registry is read without the lock, so two threads may both get here for one class; the
  // second then finds the library already in the map.
  auto path = ReadClassesText("CLSID\\" + com::FormatGuid(clsid) + "\\InprocServer32");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  std::lock_guard guard(s.lock);
  auto it = s.libraries.find(*path);
  if (it == s.libraries.end()) {
    // The handle is not kept, since the library is never closed and its entry point stays valid. A
    // failed load is not remembered, so the next request tries again.
    void* lib = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return CO_E_DLLNOTFOUND;
    auto found = reinterpret_cast<DllGetClassObjectFn>(dlsym(lib, "DllGetClassObject"));
    if (!found) return CO_E_ERRORINDLL;
    it = s.libraries.emplace(*path, found).first;
  }
  // Another thread may have moved the cache to a different stamp while the lock was free; the
  // result is then returned but not cached.
  if (s.class_entries_stamp == stamp) s.class_entries[clsid] = it->second;
  *entry = it->second;
  return S_OK;
}

HRESULT GetInprocClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  DllGetClassObjectFn entry = nullptr;
  HRESULT hr = FindInprocEntry(clsid, &entry);
  if (FAILED(hr)) return hr;
  return entry(clsid, riid, ppv);
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call on a thread sets the model and returns S_OK; a repeat with the same model returns
// S_FALSE and still counts, so it needs its own CoUninitialize. A different model is refused
// without counting. Once the count is back at zero, either model can be chosen.
HRESULT CoInitializeEx(void*, DWORD coinit) {
  if (t_init_count > 0) {
    if (t_init_model != coinit) return RPC_E_CHANGED_MODE;
    ++t_init_count;
    return S_FALSE;
  }
  t_init_model = coinit;
  t_init_count = 1;
  return S_OK;
}

void CoUninitialize() {
  if (t_init_count > 0) --t_init_count;
}

// The table holds its own reference on the factory until CoRevokeClassObject is called with the
// cookie. Registering a class twice gives two entries, and the one with the lower cookie is found
// first.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD, DWORD* cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  ActivationState& s = State();
  std::lock_guard guard(s.lock);
  DWORD c = s.next_cookie++;
  s.registered.emplace(c, RegisteredClass{clsid, com::ComPtr<IUnknown>(factory), context});
  *cookie = c;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  com::ComPtr<IUnknown> released;  // released outside the lock
  ActivationState& s = State();
  std::lock_guard guard(s.lock);
  auto it = s.registered.find(cookie);
  if (it == s.registered.end()) return E_INVALIDARG;
  released = std::move(it->second.factory);
  s.registered.erase(it);
  return S_OK;
}

// Clears *ppv first, so a failure before any factory is asked leaves it null.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  com::ComPtr<IUnknown> factory;
  com::LocalServerActivator local;
  {
    ActivationState& s = State();
    std::lock_guard guard(s.lock);
    // Any shared context bit is enough for a match. The factory is copied with a reference, so a
    // revoke on another thread cannot destroy it before the query below.
    for (auto& [cookie, entry] : s.registered) {
      if (entry.clsid == clsid && (entry.context & context)) {
        factory = entry.factory;
        break;
      }
    }
    local = s.local_activator;
  }
  if (factory) return factory->QueryInterface(riid, ppv);
  HRESULT hr = REGDB_E_CLASSNOTREG;
  if (context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) {
    hr = GetInprocClassObject(clsid, riid, ppv);
    // Only "not registered" falls through to the local activator; a library that is registered but
    // fails to load reports its own error.
    if (hr != REGDB_E_CLASSNOTREG) return hr;
  }
  if ((context & CLSCTX_LOCAL_SERVER) && local) {
    // The activator is asked for IClassFactory whatever the caller wants, and riid is then queried
    // from that factory.
    com::ComPtr<IClassFactory> remote;
    hr = local(clsid, IClassFactory::iid, reinterpret_cast<void**>(remote.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr)) hr = remote->QueryInterface(riid, ppv);
  }
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  com::ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::iid,
                                reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, riid, ppv);
}

namespace com {

// Follows CurVer from name to name, then parses the CLSID text of the last one. Each hop uses one
// of the eight rounds, so at most seven hops can still reach a CLSID. On failure *clsid stays
// GUID_NULL.
HRESULT ClsidFromProgId(const std::string& progid, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = GUID_NULL;
  std::string name = progid;
  // A version-independent ProgID names its current version in CurVer; the
  // chain is bounded so a looping registry cannot hang the caller.
  for (int depth = 0; depth < 8; ++depth) {
    if (name.empty()) return CO_E_CLASSSTRING;
    // A CurVer that is empty or names the key itself ends the chain, and the CLSID is read from
    // this key.
    if (auto cur = ReadClassesText(name + "\\CurVer"); cur && !cur->empty() && *cur != name) {
      name = *cur;
      continue;
    }
    auto text = ReadClassesText(name + "\\CLSID");
    if (!text) return CO_E_CLASSSTRING;
    auto g = ParseGuid(*text);
    if (!g) return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
  }
  return CO_E_CLASSSTRING;
}

// Replaces the previous activator; calls already under way keep using the copy they took.
void SetLocalServerActivator(LocalServerActivator activator) {
  ActivationState& s = State();
  std::lock_guard guard(s.lock);
  s.local_activator = std::move(activator);
}

}  // namespace com

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  auto utf8 = kernel::Utf16ToUtf8(std::u16string_view(progid));
  if (!utf8) return CO_E_CLASSSTRING;
  return com::ClsidFromProgId(*utf8, clsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
  if (!progid) return E_INVALIDARG;
  *progid = nullptr;
  auto text = ReadClassesText("CLSID\\" + com::FormatGuid(clsid) + "\\ProgID");
  if (!text) return REGDB_E_CLASSNOTREG;
  auto wide = kernel::Utf8ToUtf16(*text);
  if (!wide) return REGDB_E_CLASSNOTREG;
  // The caller owns the buffer and frees it with CoTaskMemFree. The extra unit is for the
  // terminator: a ProgID of 3 units takes 4.
  auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((wide->size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  wide->copy(out, wide->size());
  out[wide->size()] = 0;
  *progid = out;
  return S_OK;
}
