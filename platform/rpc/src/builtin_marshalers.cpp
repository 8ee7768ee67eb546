// The runtime's own interfaces across processes: IUnknown (a sink passed as
// such), IClassFactory (what activation returns), and the connection-point
// pair through which a client advises a sink. Enumerating connections or
// connection points is not carried (E_NOTIMPL).
#include <rpc/marshal.h>

#include <com/connection_point.h>

namespace rpc {

namespace {

// Carries calls on four COM interfaces between processes. A proxy method packs its arguments into
// bytes, sends them through `ref_` under a method number and unpacks the reply; the stub for the
// same interface unpacks the arguments in the object's process, calls the real object and packs
// what it returned. Proxy and stub must agree on the numbers and on the order and width of the
// values. The table at the end ties each interface id to its two halves and is registered during
// static initialisation.
HRESULT Invalid() { return RPC_E_INVALID_DATAPACKET; }

// Reads an interface the reply carries into `ppv`; a null one is E_NOINTERFACE.
HRESULT ReadResult(const std::vector<uint8_t>& reply, const RemoteRef& ref, REFIID iid, void** ppv) {
  Reader r(reply);
  HRESULT hr = ReadInterface(r, ref.connection(), iid, ppv);
  // The stubs do not check whether WriteInterface wrote a null reference, so a successful reply
  // can still carry none, as from a process that is stopping. Turning that into a failure keeps
  // callers from using a null pointer after S_OK.
  return SUCCEEDED(hr) && !*ppv ? E_NOINTERFACE : hr;
}

template <class T, class I>
HRESULT MakeProxy(const std::shared_ptr<Connection>& connection, uint64_t object, void** ppv) {
  // The new proxy's RemoteRef takes over one reference to `object` and gives it back to the peer
  // when the proxy is destroyed.
  return com::MakeAndQuery<T>(I::iid, ppv, connection, object);
}

// --- IUnknown: nothing beyond QueryInterface, which every proxy has.
using UnknownProxy = Proxy<IUnknown>;

HRESULT UnknownStub(IUnknown*, uint32_t, Reader&, Writer&, const std::shared_ptr<Connection>&) { return Invalid(); }

// --- IClassFactory
enum : uint32_t { kCreateInstance = 3, kLockServer = 4 };

class ClassFactoryProxy : public Proxy<IClassFactory> {
 public:
  using Proxy::Proxy;

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only `riid` is sent, so an outer object could not take part; it is refused before any call
    // is made.
    if (outer) return CLASS_E_NOAGGREGATION;
    std::vector<uint8_t> in, out;
    Writer(in).Guid(riid);
    HRESULT hr = ref_.Call(kCreateInstance, std::move(in), &out);
    return FAILED(hr) ? hr : ReadResult(out, ref_, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    std::vector<uint8_t> in;
    Writer(in).I32(lock);
    // No output vector is passed because the HRESULT is the whole answer.
    return ref_.Call(kLockServer, std::move(in), nullptr);
  }
};

HRESULT ClassFactoryStub(IUnknown* object, uint32_t method, Reader& in, Writer& out,
                         const std::shared_ptr<Connection>& connection) {
  // The cast asks the object nothing, so `object` must already point to the interface this stub is
  // registered for.
  auto* factory = static_cast<IClassFactory*>(object);
  switch (method) {
    case kCreateInstance: {
      IID riid{};
      // The payload must be exactly one 16-byte id: 15 bytes fail the read, 17 fail AtEnd.
      if (!in.Guid(&riid) || !in.AtEnd()) return Invalid();
      // Checked before the factory runs, so no object is created that could not be sent back.
      if (!FindMarshaler(riid)) return E_NOINTERFACE;
      com::ComPtr<IUnknown> created;
      // `created` holds a `riid` pointer typed as IUnknown, which works because every COM
      // interface begins with IUnknown's methods.
      HRESULT hr = factory->CreateInstance(nullptr, riid, reinterpret_cast<void**>(created.ReleaseAndGetAddressOf()));
      if (FAILED(hr)) return hr;
      WriteInterface(out, *connection, created.Get());
      return hr;
    }
    case kLockServer: {
      int32_t lock = 0;
      if (!in.I32(&lock) || !in.AtEnd()) return Invalid();
      return factory->LockServer(lock);
    }
    default: return Invalid();
  }
}

// --- IConnectionPointContainer
enum : uint32_t { kEnumConnectionPoints = 3, kFindConnectionPoint = 4 };

class ContainerProxy : public Proxy<IConnectionPointContainer> {
 public:
  using Proxy::Proxy;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    // Answered here without a round trip; the stub gives the same answer to a peer that sends the
    // call anyway.
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    std::vector<uint8_t> in, out;
    Writer(in).Guid(riid);
    HRESULT hr = ref_.Call(kFindConnectionPoint, std::move(in), &out);
    return FAILED(hr) ? hr : ReadResult(out, ref_, IConnectionPoint::iid, reinterpret_cast<void**>(ppCP));
  }
};

HRESULT ContainerStub(IUnknown* object, uint32_t method, Reader& in, Writer& out,
                      const std::shared_ptr<Connection>& connection) {
  // Method 3 is known but not carried, so it gives E_NOTIMPL; 4 goes on; any other number, such as
  // 9, is a malformed request.
  if (method != kFindConnectionPoint) return method == kEnumConnectionPoints ? E_NOTIMPL : Invalid();
  IID riid{};
  if (!in.Guid(&riid) || !in.AtEnd()) return Invalid();
  com::ComPtr<IConnectionPoint> point;
  HRESULT hr =
      static_cast<IConnectionPointContainer*>(object)->FindConnectionPoint(riid, point.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  WriteInterface(out, *connection, point.Get());
  return hr;
}

// --- IConnectionPoint
enum : uint32_t {
  // Numbers follow the interface's method order after IUnknown's three, 0 to 2. They travel in the
  // request, so changing one breaks calls between processes built with different values.
  kGetConnectionInterface = 3,
  kGetConnectionPointContainer = 4,
  kAdvise = 5,
  kUnadvise = 6,
  kEnumConnections = 7,
};

class ConnectionPointProxy : public Proxy<IConnectionPoint> {
 public:
  using Proxy::Proxy;

  HRESULT GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    std::vector<uint8_t> out;
    HRESULT hr = ref_.Call(kGetConnectionInterface, {}, &out);
    if (FAILED(hr)) return hr;
    Reader r(out);
    // A reply too short for an id turns the call's success into RPC_E_INVALID_DATAPACKET.
    return r.Guid(pIID) ? hr : Invalid();
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
    if (!ppCPC) return E_POINTER;
    *ppCPC = nullptr;
    std::vector<uint8_t> out;
    HRESULT hr = ref_.Call(kGetConnectionPointContainer, {}, &out);
    return FAILED(hr) ? hr : ReadResult(out, ref_, IConnectionPointContainer::iid, reinterpret_cast<void**>(ppCPC));
  }
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pUnkSink || !pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    std::vector<uint8_t> in, out;
    Writer w(in);
    // The sink goes out as a reference the peer holds, so the server's later calls on it travel
    // back over this same connection.
    WriteInterface(w, *ref_.connection(), pUnkSink);
    HRESULT hr = ref_.Call(kAdvise, std::move(in), &out);
    if (FAILED(hr)) return hr;
    Reader r(out);
    // The cookie is the real connection point's own, kept unchanged, so Unadvise can send it back
    // without any lookup here.
    return r.U32(pdwCookie) ? hr : Invalid();
  }
  HRESULT Unadvise(DWORD dwCookie) override {
    std::vector<uint8_t> in;
    Writer(in).U32(dwCookie);
    return ref_.Call(kUnadvise, std::move(in), nullptr);
  }
  HRESULT EnumConnections(IEnumConnections** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return E_NOTIMPL;
  }
};

HRESULT ConnectionPointStub(IUnknown* object, uint32_t method, Reader& in, Writer& out,
                            const std::shared_ptr<Connection>& connection) {
  auto* point = static_cast<IConnectionPoint*>(object);
  switch (method) {
    case kGetConnectionInterface: {
      // This method takes no arguments, so any payload at all is malformed.
      if (!in.AtEnd()) return Invalid();
      IID iid{};
      HRESULT hr = point->GetConnectionInterface(&iid);
      if (SUCCEEDED(hr)) out.Guid(iid);
      return hr;
    }
    case kGetConnectionPointContainer: {
      if (!in.AtEnd()) return Invalid();
      com::ComPtr<IConnectionPointContainer> container;
      HRESULT hr = point->GetConnectionPointContainer(container.ReleaseAndGetAddressOf());
      if (SUCCEEDED(hr)) WriteInterface(out, *connection, container.Get());
      return hr;
    }
    case kAdvise: {
      com::ComPtr<IUnknown> sink;
      if (HRESULT hr = ReadInterface(in, connection, &sink); FAILED(hr)) return hr;
      // Checked before Advise, so a malformed request never leaves a subscription behind whose
      // cookie the client would not learn.
      if (!in.AtEnd()) return Invalid();
      DWORD cookie = 0;
      // `sink` drops its reference on return; the connection point has to hold one of its own to
      // go on calling it.
      HRESULT hr = point->Advise(sink.Get(), &cookie);
      if (SUCCEEDED(hr)) out.U32(cookie);
      return hr;
    }
    case kUnadvise: {
      uint32_t cookie = 0;
      if (!in.U32(&cookie) || !in.AtEnd()) return Invalid();
      return point->Unadvise(cookie);
    }
    case kEnumConnections: return E_NOTIMPL;
    default: return Invalid();
  }
}

// In each row the id, the interface given to MakeProxy and the stub must belong together, since
// the stubs cast without checking.
const InterfaceMarshaler kBuiltins[] = {
    {&IUnknown::iid, &MakeProxy<UnknownProxy, IUnknown>, &UnknownStub},
    {&IClassFactory::iid, &MakeProxy<ClassFactoryProxy, IClassFactory>, &ClassFactoryStub},
    {&IConnectionPointContainer::iid, &MakeProxy<ContainerProxy, IConnectionPointContainer>, &ContainerStub},
    {&IConnectionPoint::iid, &MakeProxy<ConnectionPointProxy, IConnectionPoint>, &ConnectionPointStub},
};

// The runtime's interfaces are known before any generated table is added.
[[maybe_unused]] const bool kRegistered = (RegisterMarshalers(kBuiltins), true);

}  // namespace

}  // namespace rpc
