/*
 * Keeps lists of advise sinks for an object and passes its events on to them. Two COM holders, one
 * for data changes and one for rename, save and close, each own a connection list that hands out
 * cookies, removes by cookie and enumerates a copy. Sending walks a snapshot of that list, so
 * sinks can change it from inside a callback. For a data change, the holder builds a fresh format
 * and medium for each sink, fetches the data unless told not to, and frees both after the call.
 */
#include <com/enumerator.h>
#include <com/taskmem.h>
#include <ole/advise_holder.h>
#include <ole/stream.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One connection, kept by value: the target device is held as its bytes so
// that connections (and enumerator snapshots of them) copy freely.
struct Connection {
  FORMATETC format{};  // ptd always null here
  std::vector<BYTE> device;
  DWORD advf = 0;
  com::ComPtr<IAdviseSink> sink;
  DWORD cookie = 0;
};

// Returns a new task-memory block that the caller frees with CoTaskMemFree. Null means either no
// device or a failed allocation, so a caller that must tell them apart checks whether the vector
// was empty.
DVTARGETDEVICE* CopyDevice(const std::vector<BYTE>& device) {
  if (device.empty()) return nullptr;
  auto* copy = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(device.size()));
  if (copy) std::memcpy(copy, device.data(), device.size());
  return copy;
}

// Turns a stored connection into the STATDATA an enumerator hands out. Each copy carries its own
// device block and its own sink reference, which the receiver gives back as Clear does.
struct StatDataTraits {
  using Out = STATDATA;
  static HRESULT Copy(const Connection& from, STATDATA* to) {
    to->formatetc = from.format;
    to->formatetc.ptd = CopyDevice(from.device);
    if (!from.device.empty() && !to->formatetc.ptd) return E_OUTOFMEMORY;
    to->advf = from.advf;
    to->pAdvSink = from.sink.Get();
    if (to->pAdvSink) to->pAdvSink->AddRef();
    to->dwConnection = from.cookie;
    return S_OK;
  }
  static void Clear(STATDATA* data) {
    CoTaskMemFree(data->formatetc.ptd);
    if (data->pAdvSink) data->pAdvSink->Release();
  }
};

using StatDataEnumerator = com::SnapshotEnumerator<IEnumSTATDATA, Connection, StatDataTraits>;

// The connection list both holders share.
class Connections {
 public:
  HRESULT Add(Connection connection, DWORD* cookie) {
    // Advise has already set a non-null cookie to 0, so a refused connection leaves 0 there, a
    // value outside the cookies counted up from 1.
    if (!connection.sink || !cookie) return E_INVALIDARG;
    connection.cookie = *cookie = next_cookie_++;
    list_.push_back(std::move(connection));
    return S_OK;
  }
  HRESULT Remove(DWORD cookie) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if (it->cookie == cookie) {
        list_.erase(it);
        return S_OK;
      }
    }
    return OLE_E_NOCONNECTION;
  }
  bool Has(DWORD cookie) const {
    for (const Connection& connection : list_) {
      if (connection.cookie == cookie) return true;
    }
    return false;
  }
  HRESULT Enumerate(IEnumSTATDATA** out) const {
    if (!out) return E_POINTER;
    auto enumerator = com::Make<StatDataEnumerator>(std::make_shared<const std::vector<Connection>>(list_));
    *out = enumerator.Detach();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // Calls `f` for each connection in advise order. Sinks may advise and
  // unadvise while they are told: the walk goes over the connections there
  // were when it began, skipping those that ended since.
  template <class F>
  void ForEach(F&& f) const {
    // The copied connections hold their own sink references, so a sink that unadvises itself
    // during its call stays alive until the walk ends. Connections added meanwhile are not told in
    // this walk.
    const std::vector<Connection> snapshot = list_;
    for (const Connection& connection : snapshot) {
      if (Has(connection.cookie)) f(connection);
    }
  }

 private:
  std::vector<Connection> list_;
  DWORD next_cookie_ = 1;
};

class DataAdviseHolder : public com::Object<IDataAdviseHolder> {
 public:
  HRESULT Advise(IDataObject* pDataObject, FORMATETC* pFetc, DWORD advf, IAdviseSink* pAdvise,
                 DWORD* pdwConnection) override {
    if (pdwConnection) *pdwConnection = 0;
    if (!pFetc) return E_INVALIDARG;
    Connection connection;
    connection.format = *pFetc;
    connection.format.ptd = nullptr;
    if (pFetc->ptd) {
      const auto* bytes = reinterpret_cast<const BYTE*>(pFetc->ptd);
      // Copies the whole block by its own tdSize, so the caller may free its device once Advise
      // returns.
      connection.device.assign(bytes, bytes + pFetc->ptd->tdSize);
    }
    connection.advf = advf;
    connection.sink = pAdvise;
    const HRESULT hr = connections_.Add(connection, pdwConnection);
    if (SUCCEEDED(hr) && (advf & ADVF_PRIMEFIRST) && pDataObject) {
      // Add took the connection by value, so this local copy still has cookie 0. Without the real
      // cookie, Notify could not remove an ADVF_ONLYONCE connection. With ADVF_PRIMEFIRST and
      // ADVF_ONLYONCE together, the connection has ended by the time Advise returns its cookie.
      connection.cookie = *pdwConnection;
      Notify(pDataObject, connection, 0);
    }
    return hr;
  }
  HRESULT Unadvise(DWORD dwConnection) override { return connections_.Remove(dwConnection); }
  HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) override { return connections_.Enumerate(ppenumAdvise); }
  HRESULT SendOnDataChange(IDataObject* pDataObject, DWORD, DWORD advf) override {
    connections_.ForEach([&](const Connection& connection) { Notify(pDataObject, connection, advf); });
    return S_OK;
  }

 private:
  // The connection must not be an element of the live list, since the removal at the end would
  // destroy it; callers pass a snapshot element or a local copy.
  void Notify(IDataObject* data, const Connection& connection, DWORD advf) {
    FORMATETC format = connection.format;
    format.ptd = CopyDevice(connection.device);
    STGMEDIUM medium{};
    // ADVF_NODATA counts from either side: a connection with ADVF_ONLYONCE (4) sent with
    // ADVF_NODATA (1) gives 5, so the sink gets an empty medium and the connection then ends. A
    // failed GetData also yields an empty medium, and the sink is still called.
    if (!((connection.advf | advf) & ADVF_NODATA) && data && FAILED(data->GetData(&format, &medium)))
      medium = STGMEDIUM{};
    connection.sink->OnDataChange(&format, &medium);
    ReleaseStgMedium(&medium);
    CoTaskMemFree(format.ptd);
    if (connection.advf & ADVF_ONLYONCE) connections_.Remove(connection.cookie);
  }

  Connections connections_;
};

class OleAdviseHolder : public com::Object<IOleAdviseHolder> {
 public:
  HRESULT Advise(IAdviseSink* pAdvise, DWORD* pdwConnection) override {
    if (pdwConnection) *pdwConnection = 0;
    Connection connection;
    connection.sink = pAdvise;
    return connections_.Add(connection, pdwConnection);
  }
  HRESULT Unadvise(DWORD dwConnection) override { return connections_.Remove(dwConnection); }
  HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) override { return connections_.Enumerate(ppenumAdvise); }
  HRESULT SendOnRename(IMoniker* pmk) override {
    connections_.ForEach([&](const Connection& c) { c.sink->OnRename(pmk); });
    return S_OK;
  }
  HRESULT SendOnSave() override {
    connections_.ForEach([](const Connection& c) { c.sink->OnSave(); });
    return S_OK;
  }
  HRESULT SendOnClose() override {
    connections_.ForEach([](const Connection& c) { c.sink->OnClose(); });
    return S_OK;
  }

 private:
  Connections connections_;
};

template <class Holder, class I>
HRESULT CreateHolder(I** out) {
  if (!out) return E_INVALIDARG;
  *out = com::Make<Holder>().Detach();
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Emptying the medium afterwards makes a second call on it do nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->tymed == TYMED_ISTREAM && medium->pstm) medium->pstm->Release();
  if (medium->pUnkForRelease) medium->pUnkForRelease->Release();
  *medium = STGMEDIUM{};
}

HRESULT CreateDataAdviseHolder(IDataAdviseHolder** ppDAHolder) { return CreateHolder<DataAdviseHolder>(ppDAHolder); }
HRESULT CreateOleAdviseHolder(IOleAdviseHolder** ppOAHolder) { return CreateHolder<OleAdviseHolder>(ppOAHolder); }
