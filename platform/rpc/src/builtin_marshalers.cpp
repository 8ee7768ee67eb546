// IClassFactory across processes: what a client holds after activation.
#include <rpc/marshal.h>

namespace rpc {

namespace {

enum : uint32_t { kCreateInstance = 3, kLockServer = 4 };

class ClassFactoryProxy : public Proxy<IClassFactory> {
 public:
  using Proxy::Proxy;

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    std::vector<uint8_t> in, out;
    Writer(in).Guid(riid);
    HRESULT hr = ref_.Call(kCreateInstance, in, &out);
    if (FAILED(hr)) return hr;
    Reader r(out);
    hr = ReadInterface(r, ref_.connection(), riid, ppv);
    return SUCCEEDED(hr) && !*ppv ? E_NOINTERFACE : hr;
  }
  HRESULT LockServer(BOOL lock) override {
    std::vector<uint8_t> in;
    Writer(in).I32(lock);
    return ref_.Call(kLockServer, in, nullptr);
  }
};

HRESULT MakeProxy(const std::shared_ptr<Connection>& connection, uint64_t object, void** ppv) {
  return com::MakeAndQuery<ClassFactoryProxy>(IClassFactory::iid, ppv, connection, object);
}

HRESULT Stub(IUnknown* object, uint32_t method, Reader& in, Writer& out,
             const std::shared_ptr<Connection>& connection) {
  auto* factory = static_cast<IClassFactory*>(object);
  switch (method) {
    case kCreateInstance: {
      IID riid{};
      if (!in.Guid(&riid) || !in.AtEnd()) return RPC_E_INVALID_DATAPACKET;
      if (!FindMarshaler(riid)) return E_NOINTERFACE;
      com::ComPtr<IUnknown> created;
      HRESULT hr = factory->CreateInstance(nullptr, riid, reinterpret_cast<void**>(created.ReleaseAndGetAddressOf()));
      if (FAILED(hr)) return hr;
      WriteInterface(out, *connection, created.Get());
      return hr;
    }
    case kLockServer: {
      int32_t lock = 0;
      if (!in.I32(&lock) || !in.AtEnd()) return RPC_E_INVALID_DATAPACKET;
      return factory->LockServer(lock);
    }
    default:
      return RPC_E_INVALID_DATAPACKET;
  }
}

const InterfaceMarshaler kClassFactory[] = {{&IClassFactory::iid, &MakeProxy, &Stub}};

// The layer's own interfaces are known before any generated table is added.
[[maybe_unused]] const bool kRegistered = (RegisterMarshalers(kClassFactory), true);

}  // namespace

}  // namespace rpc
