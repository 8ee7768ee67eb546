// The interface table is a built-in class: created by CLSID like any other,
// and every creation hands out the one table of the process.
#include <base/mutex.h>
#include <com/activation.h>
#include <com/class_factory.h>
#include <com/git.h>

#include <map>

namespace com {
namespace {

// Maps cookies to interface pointers. Each entry holds one reference until it is revoked, so a
// registered object stays alive even if its creator lets go.
class GlobalInterfaceTable : public Object<IGlobalInterfaceTable> {
 public:
  HRESULT RegisterInterfaceInGlobal(IUnknown* unk, REFIID riid, DWORD* cookie) override {
    if (!cookie) return E_INVALIDARG;
    *cookie = 0;
    if (!unk) return E_INVALIDARG;
    ComPtr<IUnknown> held;
    HRESULT hr = unk->QueryInterface(riid, reinterpret_cast<void**>(held.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) return hr;
    base::MutexLock guard(lock_);
    DWORD c = next_++;
    // Cookie 0 is skipped on wrap because a failed registration reports 0.
    if (next_ == 0) next_ = 1;
    entries_[c] = Entry{std::move(held), riid};
    *cookie = c;
    return S_OK;
  }
  HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
    // Declared before the guard, so the last release, which may run the object's destructor,
    // happens after the lock is dropped.
    ComPtr<IUnknown> released;
    base::MutexLock guard(lock_);
    auto it = entries_.find(cookie);
    if (it == entries_.end()) return E_INVALIDARG;
    released = std::move(it->second.unk);
    entries_.erase(it);
    return S_OK;
  }
  HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** ppv) override {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    ComPtr<IUnknown> unk;
    {
      base::MutexLock guard(lock_);
      auto it = entries_.find(cookie);
      if (it == entries_.end()) return E_INVALIDARG;
      // The copy holds a reference, so a revoke on another thread cannot destroy the object before
      // the query, which runs unlocked.
      unk = it->second.unk;
    }
    return unk->QueryInterface(riid, ppv);
  }

 private:
  struct Entry {
    ComPtr<IUnknown> unk;
    IID iid;
  };
  base::Mutex lock_;
  std::map<DWORD, Entry> entries_ GUARDED_BY(lock_);
  DWORD next_ GUARDED_BY(lock_) = 1;
};

// Registered when the layer is loaded, never revoked.
const bool kRegistered = [] {
  auto factory = Make<SingletonClassFactory<GlobalInterfaceTable>>();
  DWORD cookie = 0;
  // Works during static initialization because the activation state is built on first use. The
  // class table keeps its own reference after the local factory pointer goes.
  CoRegisterClassObject(CLSID_StdGlobalInterfaceTable, factory->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                        &cookie);
  return true;
}();

}  // namespace
}  // namespace com
