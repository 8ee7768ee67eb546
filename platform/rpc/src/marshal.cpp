#include <rpc/marshal.h>

#include <automation/bstr.h>
#include <base/mutex.h>
#include <base/no_destructor.h>
#include <com/activation.h>
#include <memblock/blocks.h>

#include <cstring>
#include <map>

namespace rpc {

namespace {

struct MarshalerTable {
  base::Mutex lock;
  std::map<IID, InterfaceMarshaler> by_iid GUARDED_BY(lock);
};

MarshalerTable& Table() {
  static base::NoDestructor<MarshalerTable> table;
  return *table;
}

}  // namespace

void RegisterMarshalers(std::span<const InterfaceMarshaler> marshalers) {
  MarshalerTable& t = Table();
  base::MutexLock guard(t.lock);
  for (const InterfaceMarshaler& m : marshalers) t.by_iid[*m.iid] = m;
}

const InterfaceMarshaler* FindMarshaler(REFIID iid) {
  MarshalerTable& t = Table();
  base::MutexLock guard(t.lock);
  auto it = t.by_iid.find(iid);
  return it == t.by_iid.end() ? nullptr : &it->second;  // entries are never removed
}

HRESULT RemoteRef::QueryInterface(REFIID riid, void** ppv) const {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!FindMarshaler(riid)) return E_NOINTERFACE;
  std::vector<uint8_t> in, out;
  Writer(in).Guid(riid);
  HRESULT hr = Call(0, std::move(in), &out);
  if (FAILED(hr)) return hr;
  Reader r(out);
  hr = ReadInterface(r, connection_, riid, ppv);
  return SUCCEEDED(hr) && !*ppv ? E_NOINTERFACE : hr;
}

namespace {

// What an encoded interface reference stands for.
enum ReferenceKind : uint8_t {
  kNullReference = 0,
  kSendersObject = 1,    // the sender exported it; the receiver holds one reference
  kReceiversObject = 2,  // the receiver's own object, with one reference handed back
};

}  // namespace

bool WriteInterface(Writer& out, Connection& connection, IUnknown* object) {
  com::ComPtr<IRemoteObject> remote;
  if (object &&
      SUCCEEDED(object->QueryInterface(IRemoteObject::iid, reinterpret_cast<void**>(remote.GetAddressOf()))) &&
      remote->Target().connection().get() == &connection) {
    connection.HandBack(remote->Target().object());
    out.U8(kReceiversObject);
    out.U64(remote->Target().object());
    return true;
  }
  const uint64_t id = connection.Export(object);
  if (!id) {
    out.U8(kNullReference);
    return false;
  }
  out.U8(kSendersObject);
  out.U64(id);
  return true;
}

HRESULT ReadInterface(Reader& in, const std::shared_ptr<Connection>& connection, REFIID iid, void** ppv) {
  *ppv = nullptr;
  uint8_t kind = 0;
  uint64_t object = 0;
  if (!in.U8(&kind)) return RPC_E_INVALID_DATAPACKET;
  if (kind == kNullReference) return S_OK;
  if (!in.U64(&object)) return RPC_E_INVALID_DATAPACKET;
  if (kind == kReceiversObject) return connection->TakeBack(object, iid, ppv);
  if (kind != kSendersObject) return RPC_E_INVALID_DATAPACKET;
  const InterfaceMarshaler* marshaler = FindMarshaler(iid);
  if (!marshaler) {
    connection->ReleaseRemote(object, 1);  // the reference came with the message
    return E_NOINTERFACE;
  }
  return marshaler->make_proxy(connection, object, ppv);
}

HRESULT WriteMemoryBlock(Writer& out, IMemoryBlockObject* block) {
  if (!block) {
    out.U8(0);
    return S_OK;
  }
  // Read where they are when the block lends them, not copied out first.
  const memblock::BlockBytes bytes(block);
  if (!bytes.ok()) return bytes.result();
  // With room for the few small arguments that often follow a block, so
  // that they do not move its bytes again.
  constexpr size_t kRoomAfter = 256;
  out.Reserve(1 + 4 + bytes.size() + kRoomAfter);
  out.U8(1);
  out.Bytes(std::span<const uint8_t>(bytes.data(), bytes.size()));
  return S_OK;
}

HRESULT ReadMemoryBlock(Reader& in, com::ComPtr<IMemoryBlockObject>* block) {
  block->Reset();
  uint8_t present = 0;
  if (!in.U8(&present) || present > 1) return RPC_E_INVALID_DATAPACKET;
  if (!present) return S_OK;
  std::span<const uint8_t> bytes;
  if (!in.BytesView(&bytes)) return RPC_E_INVALID_DATAPACKET;
  // Written straight from the message into the new block.
  static base::NoDestructor<memblock::BlockMaker> maker(CLSCTX_INPROC_SERVER);  // outlives static destructors
  BYTE* storage = nullptr;
  HRESULT hr = maker->Make(bytes.size(), block, &storage);
  if (SUCCEEDED(hr) && !bytes.empty()) std::memcpy(storage, bytes.data(), bytes.size());
  return hr;
}

void WriteBstr(Writer& out, BSTR text) {
  if (!text)
    out.NullText();
  else
    out.Text(text, SysStringLen(text));
}

HRESULT ReadBstr(Reader& in, BSTR* text) {
  *text = nullptr;
  std::optional<std::u16string> value;
  if (!in.Text(&value)) return RPC_E_INVALID_DATAPACKET;
  if (!value) return S_OK;
  *text = SysAllocStringLen(value->data(), static_cast<UINT>(value->size()));
  return *text ? S_OK : E_OUTOFMEMORY;
}

}  // namespace rpc
