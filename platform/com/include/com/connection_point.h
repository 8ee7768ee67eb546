// Connection points: how an object fires events at the sinks advised on it.
//
// Sinks live in slots; an advise takes the first free slot (so a sink advised
// after an unadvise fires where the old one did) and firing goes in slot
// order, which is advise order while nothing was unadvised. Cookies are 32-bit
// numbers handed out once each (never 0, never a pointer). A firing walks the
// live slots by index: a sink unadvised during the firing is not called after
// that, and a sink advised during the firing is called when its slot lies
// after the one being fired.
#pragma once

#include <base/mutex.h>
#include <com/enumerator.h>
#include <com/object.h>

#include <mutex>
#include <vector>

struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT Next(ULONG celt, CONNECTDATA* rgcd, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPoint : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT Next(ULONG celt, IConnectionPoint** ppCP, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

namespace com {

// A connection point embedded in its owner: its reference count is the
// owner's, so it lives exactly as long as the object it belongs to.
class ConnectionPointBase : public IConnectionPoint {
 public:
  ConnectionPointBase(IUnknown* owner, const IID& sink_iid) : owner_(owner), sink_iid_(sink_iid) {}
  ConnectionPointBase(const ConnectionPointBase&) = delete;
  ConnectionPointBase& operator=(const ConnectionPointBase&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT Unadvise(DWORD dwCookie) override;
  HRESULT EnumConnections(IEnumConnections** ppEnum) override;

  const IID& sink_iid() const { return sink_iid_; }
  size_t SinkCount() const;
  // Releases every sink (when the owner shuts down).
  void UnadviseAll();

 protected:
  // The sink in slot `index` with a new reference, or null for an empty slot;
  // false past the last slot.
  bool SinkAt(size_t index, ComPtr<IUnknown>* sink) const;

 private:
  struct Slot {
    DWORD cookie = 0;
    ComPtr<IUnknown> sink;  // queried for the sink interface
  };
  IUnknown* owner_;
  IID sink_iid_;
  mutable base::Mutex lock_;
  std::vector<Slot> slots_ GUARDED_BY(lock_);
};

// The typed form: `Fire` calls `f(Sink*)` for each advised sink in slot order.
template <class Sink>
class ConnectionPoint : public ConnectionPointBase {
 public:
  explicit ConnectionPoint(IUnknown* owner) : ConnectionPointBase(owner, Sink::iid) {}

  template <class F>
  void Fire(F&& f) const {
    ComPtr<IUnknown> sink;
    for (size_t i = 0; SinkAt(i, &sink); ++i) {
      if (sink) f(static_cast<Sink*>(sink.Get()));
    }
  }
};

// IConnectionPointContainer over the connection points an object embeds.
class ConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  using interface_type = IConnectionPointContainer;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

 protected:
  void AddConnectionPoint(ConnectionPointBase* point) { points_.push_back(point); }

 private:
  std::vector<ConnectionPointBase*> points_;
};

}  // namespace com
