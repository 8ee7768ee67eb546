// What proxies and stubs are made of: the table of marshalled interfaces, the
// remote reference a proxy holds, and the encoding of interface pointers and
// memory blocks. Generated proxies and stubs use only this header.
#pragma once

#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/wire.h>

#include <com/object.h>

#include <memblock/memblock.h>

#include <cstring>
#include <memory>
#include <type_traits>

namespace rpc {

// Runs one method of an interface on a local object from its encoded [in]
// arguments, writing the [out] ones; the result is the method's HRESULT.
using StubFunction = HRESULT (*)(IUnknown* object, uint32_t method, Reader& in, Writer& out,
                                 const std::shared_ptr<Connection>& connection);
// Makes a proxy that owns one reference to the peer's `object`.
using ProxyFactory = HRESULT (*)(const std::shared_ptr<Connection>& connection, uint64_t object, void** ppv);

struct InterfaceMarshaler {
  const IID* iid;
  ProxyFactory make_proxy;
  StubFunction stub;
};

// Adds interfaces that can cross processes (the layer's own IClassFactory is
// always known).
void RegisterMarshalers(std::span<const InterfaceMarshaler> marshalers);
const InterfaceMarshaler* FindMarshaler(REFIID iid);

// The peer's object as one reference: released when this goes.
class RemoteRef {
 public:
  RemoteRef(std::shared_ptr<Connection> connection, uint64_t object, const IID& iid)
      : connection_(std::move(connection)), object_(object), iid_(iid) {}
  ~RemoteRef() { connection_->ReleaseRemote(object_, 1); }
  RemoteRef(const RemoteRef&) = delete;
  RemoteRef& operator=(const RemoteRef&) = delete;

  HRESULT Call(uint32_t method, std::vector<uint8_t> in, std::vector<uint8_t>* out) const {
    return connection_->Call(object_, iid_, method, std::move(in), out);
  }
  // For a method whose result callers ignore: see Connection::CallBatchable.
  HRESULT CallBatchable(uint32_t method, std::vector<uint8_t> in) const {
    return connection_->CallBatchable(object_, iid_, method, std::move(in));
  }
  // For a call given up after its arguments were written: `hr`, once the
  // references the arguments handed back are forgotten.
  HRESULT Abandon(HRESULT hr) const {
    connection_->DropHandedBack();
    return hr;
  }
  // Asks the peer's object for another interface.
  HRESULT QueryInterface(REFIID riid, void** ppv) const;
  const std::shared_ptr<Connection>& connection() const { return connection_; }
  uint64_t object() const { return object_; }

 private:
  std::shared_ptr<Connection> connection_;
  uint64_t object_;
  IID iid_;
};

// Answered by every proxy, in its own process only: the peer's object it
// stands for, so that a reference going back to that peer is its own object
// again.
struct IRemoteObject : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x3F1C2B7E, 0x94D0, 0x4C61, 0x8A, 0x5B, 0x6E, 0x27, 0xD1, 0x40, 0xB9, 0x83);
  using base_type = IUnknown;
  virtual const RemoteRef& Target() = 0;
};

// The base of every proxy: the interface I answered locally, anything else
// asked of the peer.
template <class I>
using ProxyObject =
    std::conditional_t<std::is_same_v<I, IUnknown>, com::Object<IRemoteObject>, com::Object<I, IRemoteObject>>;
template <class I>
class Proxy : public ProxyObject<I> {
 public:
  Proxy(const std::shared_ptr<Connection>& connection, uint64_t object) : ref_(connection, object, I::iid) {}
  const RemoteRef& Target() override { return ref_; }

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override { return ref_.QueryInterface(riid, ppv); }
  RemoteRef ref_;
};

// Numbers and enumerations travel as their bytes.
template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void WriteValue(Writer& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (uint8_t b : bytes) out.U8(b);
}
template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
bool ReadValue(Reader& in, T* value) {
  uint8_t bytes[sizeof(T)];
  for (uint8_t& b : bytes)
    if (!in.U8(&b)) return false;
  std::memcpy(value, bytes, sizeof(T));
  return true;
}

// Encodes an interface pointer as a reference the receiver holds: a proxy of
// the receiver's own object goes back as that object. False when it wrote a
// null reference: for a null pointer, or when this process no longer hands
// out references (it is stopping).
bool WriteInterface(Writer& out, Connection& connection, IUnknown* object);
// Decodes a reference into a proxy for `iid`, or into our own object when it
// came back (null for a null reference).
HRESULT ReadInterface(Reader& in, const std::shared_ptr<Connection>& connection, REFIID iid, void** ppv);
template <class I>
HRESULT ReadInterface(Reader& in, const std::shared_ptr<Connection>& connection, com::ComPtr<I>* out) {
  return ReadInterface(in, connection, I::iid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}

// Memory blocks travel by value: the receiver gets a block of its own.
HRESULT WriteMemoryBlock(Writer& out, IMemoryBlockObject* block);
HRESULT ReadMemoryBlock(Reader& in, com::ComPtr<IMemoryBlockObject>* block);

// Texts as BSTRs: a null BSTR travels as null.
void WriteBstr(Writer& out, BSTR text);
HRESULT ReadBstr(Reader& in, BSTR* text);

}  // namespace rpc
