/*
 * Keeps the event sinks connected to an object and lets clients list them. The container finds a
 * point by its sink interface; Advise then stores a sink in a slot and returns the cookie that
 * Unadvise needs. A mutex guards the slots, and enumerators work on a snapshot, so later changes
 * do not affect them.
 */
#include <com/connection_point.h>

#include <atomic>

namespace com {
namespace {

// Skips 0 when the counter wraps, because Advise reports 0 on failure and Unadvise writes it into
// a freed slot.
DWORD NextCookie() {
  static std::atomic<DWORD> next{1};
  DWORD c;
  do {
    c = next.fetch_add(1);
  } while (c == 0);
  return c;
}

struct Connection {
  ComPtr<IUnknown> sink;
  DWORD cookie;
};

struct ConnectionTraits {
  using Out = CONNECTDATA;
  // Takes a reference for the receiver. The sink must not be null, which EnumConnections ensures
  // by skipping empty slots.
  static HRESULT Copy(const Connection& from, CONNECTDATA* to) {
    to->pUnk = from.sink.Get();
    to->pUnk->AddRef();
    to->dwCookie = from.cookie;
    return S_OK;
  }
  static void Clear(CONNECTDATA* cd) {
    if (cd->pUnk) cd->pUnk->Release();
    cd->pUnk = nullptr;
  }
};
using ConnectionsEnumerator = SnapshotEnumerator<IEnumConnections, Connection, ConnectionTraits>;

// Each listed point holds a reference on the container it is embedded in.
struct PointTraits {
  using Out = IConnectionPoint*;
  static HRESULT Copy(const ComPtr<IConnectionPoint>& from, IConnectionPoint** to) { return from.CopyTo(to); }
  static void Clear(IConnectionPoint** p) {
    if (*p) (*p)->Release();
    *p = nullptr;
  }
};
using PointsEnumerator = SnapshotEnumerator<IEnumConnectionPoints, ComPtr<IConnectionPoint>, PointTraits>;

}  // namespace

HRESULT ConnectionPointBase::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IUnknown::iid || riid == IConnectionPoint::iid) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPointBase::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = sink_iid_;
  return S_OK;
}

HRESULT ConnectionPointBase::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  return owner_->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(ppCPC));
}

HRESULT ConnectionPointBase::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  if (!pUnkSink) return E_POINTER;
  ComPtr<IUnknown> sink;
  // Queried before the lock is taken, so the sink's code does not run under it. What is stored is
  // the pointer for sink_iid_, although its type is IUnknown.
  if (FAILED(pUnkSink->QueryInterface(sink_iid_, reinterpret_cast<void**>(sink.ReleaseAndGetAddressOf()))))
    return CONNECT_E_CANNOTCONNECT;
  base::MutexLock guard(lock_);
  Slot* slot = nullptr;
  for (Slot& s : slots_) {
    if (!s.sink) {
      slot = &s;
      break;
    }
  }
  // The list grows only when no slot is free; slots emptied by Unadvise stay in place, so the
  // other sinks keep their indexes.
  if (!slot) slot = &slots_.emplace_back();
  slot->cookie = NextCookie();
  slot->sink = std::move(sink);
  *pdwCookie = slot->cookie;
  return S_OK;
}

HRESULT ConnectionPointBase::Unadvise(DWORD dwCookie) {
  ComPtr<IUnknown> released;  // released after the lock is dropped
  base::MutexLock guard(lock_);
  for (Slot& s : slots_) {
    if (s.sink && s.cookie == dwCookie) {
      released = std::move(s.sink);
      s.cookie = 0;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPointBase::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  auto items = std::make_shared<std::vector<Connection>>();
  {
    base::MutexLock guard(lock_);
    for (const Slot& s : slots_) {
      if (s.sink) items->push_back({s.sink, s.cookie});
    }
  }
  // The snapshot is complete and the lock released by now. Detach below passes the enumerator's
  // single reference to the caller.
  auto e = Make<ConnectionsEnumerator>(std::move(items));
  if (!e) return E_OUTOFMEMORY;
  *ppEnum = e.Detach();
  return S_OK;
}

size_t ConnectionPointBase::SinkCount() const {
  base::MutexLock guard(lock_);
  size_t n = 0;
  for (const Slot& s : slots_) n += s.sink ? 1 : 0;
  return n;
}

void ConnectionPointBase::UnadviseAll() {
  // Declared before the guard so it is destroyed after it: the sinks are released once the lock is
  // dropped.
  std::vector<Slot> released;
  base::MutexLock guard(lock_);
  released.swap(slots_);
}

// False means the index is past the end. A freed slot gives true with a null sink, so a caller
// walking the indexes must test the sink and go on.
bool ConnectionPointBase::SinkAt(size_t index, ComPtr<IUnknown>* sink) const {
  base::MutexLock guard(lock_);
  if (index >= slots_.size()) return false;
  *sink = slots_[index].sink;
  return true;
}

HRESULT ConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  // Building the ComPtr elements takes a reference on each point, held as long as the snapshot
  // lives.
  auto items = std::make_shared<std::vector<ComPtr<IConnectionPoint>>>(points_.begin(), points_.end());
  auto e = Make<PointsEnumerator>(std::move(items));
  if (!e) return E_OUTOFMEMORY;
  *ppEnum = e.Detach();
  return S_OK;
}

HRESULT ConnectionPointContainerImpl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  for (ConnectionPointBase* p : points_) {
    if (p->sink_iid() == riid) {
      p->AddRef();
      *ppCP = p;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace com
