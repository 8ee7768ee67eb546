// The call core over a socket pair inside one process: bootstrap, references
// and their release, malformed requests, and a peer that goes away.
#include <memblock/blocks.h>
#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/loader_rpc.h>
#include <rpc/marshal.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/taskmem.h>
#include <interfaces/loader.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>

namespace rpc {
namespace {

using namespace std::chrono_literals;

class Port : public com::Object<ILoaderProxy> {
 public:
  HRESULT GetINetSite(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetCacheSite(REFIID riid, void** ppv) override { return QueryInterface(riid, ppv); }
  HRESULT get_NetworkConnect(VARIANT_BOOL* v) override { return *v = connect_, S_OK; }
  HRESULT put_NetworkConnect(VARIANT_BOOL v) override { return connect_ = v, S_OK; }
  HRESULT get_WholeUpdateDate(DATE* v) override { return *v = 45000.25, S_OK; }
  HRESULT put_WholeUpdateDate(DATE) override { return E_NOTIMPL; }

 private:
  VARIANT_BOOL connect_ = 0;
};

// A cache double that keeps one entry, to carry every parameter shape of
// ICacheAccessCtrl through the generated proxy and stub.
class OneEntryCache : public com::Object<ICacheAccessCtrl> {
 public:
  HRESULT Write(BSTR url, IMemoryBlockObject* header, IMemoryBlockObject* body) override {
    url_ = url ? std::u16string(url, SysStringLen(url)) : u"(null)";
    header_ = header;
    body_ = body;
    return S_OK;
  }
  HRESULT Read(BSTR, IMemoryBlockObject** header, IMemoryBlockObject** body) override {
    if (!header_) return S_FALSE;
    header_.CopyTo(header);
    body_.CopyTo(body);
    return S_OK;
  }
  HRESULT Delete(BSTR) override { return E_NOTIMPL; }
  HRESULT GetInfo(BSTR, CacheEntryInfo* info) override { return *info = info_, S_OK; }
  HRESULT PutInfo(BSTR, CacheEntryInfo* info) override { return info_ = *info, S_OK; }
  HRESULT Clear(tagCLEARTYPE condition, DATE from, DATE to) override {
    cleared_ = {condition, from, to};
    return condition > ModifiedDate ? E_INVALIDARG : S_OK;
  }
  HRESULT ClearAll() override { return S_OK; }
  HRESULT ContinueCaching() override { return S_OK; }
  HRESULT Optimize() override { return S_OK; }
  HRESULT get_CacheFolder(BSTR* v) override {
    *v = SysAllocStringLen(url_.data(), static_cast<UINT>(url_.size()));
    return S_OK;
  }
  HRESULT put_CacheFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_CacheSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_CacheSize(LONG) override { return E_NOTIMPL; }
  HRESULT get_StockDiskSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_StockDiskSize(LONG) override { return E_NOTIMPL; }
  HRESULT get_DataSize(LONG*) override { return E_NOTIMPL; }
  HRESULT Reduce(LONG size, VARIANT_BOOL optimize, LONG* left) override {
    *left = optimize == VARIANT_TRUE ? size - 1 : size;
    return S_OK;
  }

  std::u16string url_;
  com::ComPtr<IMemoryBlockObject> header_, body_;
  CacheEntryInfo info_{};
  struct {
    tagCLEARTYPE condition;
    DATE from, to;
  } cleared_{};
};

// A server object that keeps the ILoaderProxy sinks advised to it; its
// GetINetSite hands the first one back, with its own hold on it dropped
// first (so the reply holds the last one).
class Relay : public com::Object<ILoaderProxy, com::ConnectionPointContainerImpl> {
 public:
  Relay() { AddConnectionPoint(&sinks_); }

  com::ComPtr<ILoaderProxy> Sink() {
    com::ComPtr<ILoaderProxy> first;
    sinks_.Fire([&](ILoaderProxy* sink) {
      if (!first) first = sink;
    });
    return first;
  }

  HRESULT GetINetSite(REFIID riid, void** ppv) override {
    com::ComPtr<ILoaderProxy> sink = Sink();
    sinks_.UnadviseAll();
    return sink ? sink->QueryInterface(riid, ppv) : E_FAIL;
  }
  HRESULT GetCacheSite(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT get_NetworkConnect(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_NetworkConnect(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_WholeUpdateDate(DATE*) override { return E_NOTIMPL; }
  HRESULT put_WholeUpdateDate(DATE) override { return E_NOTIMPL; }

 private:
  com::ConnectionPoint<ILoaderProxy> sinks_{GetUnknown()};
};

// The current reference count of `object`.
ULONG RefsOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

com::ComPtr<IMemoryBlockObject> Block(std::string_view bytes) {
  com::ComPtr<IMemoryBlockObject> block;
  EXPECT_EQ(com::CreateInstance(CLSID_MemoryBlockObject, &block, CLSCTX_INPROC_SERVER), S_OK);
  if (block)
    block->SetBuffer(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()));
  return block;
}

std::string Bytes(IMemoryBlockObject* block) { return memblock::ReadBlock(block).value_or("(none)"); }

template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLoaderMarshalers();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    port_ = com::Make<Port>();
    cache_ = com::Make<OneEntryCache>();
    relay_ = com::Make<Relay>();
    base_refs_ = RemoteReferenceCount();
    server_ = Connection::Start(UniqueFd(fds[0]), [this](REFIID iid, IUnknown** out) {
      if (iid == ICacheAccessCtrl::iid) return cache_->QueryInterface(iid, reinterpret_cast<void**>(out));
      if (iid == IConnectionPointContainer::iid) return relay_->QueryInterface(iid, reinterpret_cast<void**>(out));
      return port_->QueryInterface(iid, reinterpret_cast<void**>(out));
    });
    client_ = Connection::Start(UniqueFd(fds[1]));
  }
  void TearDown() override {
    container_.Reset();
    client_->Close();
    server_->Close();
    EXPECT_TRUE(WaitFor([&] { return RemoteReferenceCount() == base_refs_; }));
  }

  // A proxy for the server's root object as I.
  template <class I = ILoaderProxy>
  com::ComPtr<I> Bootstrap() {
    std::vector<uint8_t> out;
    EXPECT_EQ(client_->Call(0, I::iid, 0, {}, &out), S_OK);
    Reader r(out);
    com::ComPtr<I> proxy;
    EXPECT_EQ(ReadInterface(r, client_, &proxy), S_OK);
    return proxy;
  }

  // Proxies of the relay: its connection point and the relay as ILoaderProxy
  // (the container's proxy is kept, so that no release is still on its way).
  void RelayProxies(com::ComPtr<IConnectionPoint>* point, com::ComPtr<ILoaderProxy>* relay) {
    container_ = Bootstrap<IConnectionPointContainer>();
    ASSERT_TRUE(container_);
    ASSERT_EQ(container_->FindConnectionPoint(ILoaderProxy::iid, point->ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(container_.As(relay), S_OK);
  }

  com::ComPtr<Port> port_;
  com::ComPtr<OneEntryCache> cache_;
  com::ComPtr<Relay> relay_;
  com::ComPtr<IConnectionPointContainer> container_;
  int64_t base_refs_ = 0;
  std::shared_ptr<Connection> server_, client_;
};

TEST_F(ConnectionTest, EveryRemoteReferenceCountsUntilItsProxyGoes) {
  com::ComPtr<ILoaderProxy> proxy = Bootstrap();
  ASSERT_TRUE(proxy);
  EXPECT_EQ(RemoteReferenceCount(), base_refs_ + 1);
  EXPECT_EQ(proxy->put_NetworkConnect(VARIANT_TRUE), S_OK);
  VARIANT_BOOL on = 0;
  EXPECT_EQ(proxy->get_NetworkConnect(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);

  // An interface pointer handed back is one more reference to the same object.
  com::ComPtr<ILoaderProxy> again;
  EXPECT_EQ(proxy->GetCacheSite(ILoaderProxy::iid, reinterpret_cast<void**>(again.ReleaseAndGetAddressOf())), S_OK);
  ASSERT_TRUE(again);
  EXPECT_EQ(RemoteReferenceCount(), base_refs_ + 2);
  // Asking the peer for an interface it lacks, or one that cannot travel.
  com::ComPtr<INetAccessCtrl> missing;
  EXPECT_EQ(proxy.As(&missing), E_NOINTERFACE);
  com::ComPtr<IMemoryBlockObject> by_value_only;
  EXPECT_EQ(proxy.As(&by_value_only), E_NOINTERFACE);

  again.Reset();
  proxy.Reset();
  EXPECT_TRUE(WaitFor([&] { return RemoteReferenceCount() == base_refs_; }));
}

TEST_F(ConnectionTest, AReferenceBackInItsOwnProcessIsTheOriginalObject) {
  com::ComPtr<IConnectionPoint> point;
  com::ComPtr<ILoaderProxy> relay;
  RelayProxies(&point, &relay);
  ASSERT_TRUE(point && relay);
  const int64_t refs_with_proxies = RemoteReferenceCount();
  ILoaderProxy* const port = port_.Get();
  const ULONG port_refs = RefsOf(port);

  // The server's own object, through the client's proxy, back to the server:
  // the server keeps the object itself, and no reference is left over for
  // the round trip.
  com::ComPtr<ILoaderProxy> port_proxy = Bootstrap();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(port_proxy.Get(), &cookie), S_OK);
  EXPECT_EQ(relay_->Sink().Get(), port);
  EXPECT_EQ(RefsOf(port), port_refs + 2);  // the client's proxy and the advised sink
  EXPECT_EQ(RemoteReferenceCount(), refs_with_proxies + 1);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  port_proxy.Reset();
  EXPECT_TRUE(WaitFor([&] { return RefsOf(port) == port_refs && RemoteReferenceCount() == refs_with_proxies; }));

  // A client object, kept by the server as a proxy, back to the client as a
  // result whose last server reference goes while the reply is on its way.
  auto mine = com::Make<Port>();
  const ULONG mine_refs = RefsOf(mine.Get());
  ASSERT_EQ(point->Advise(mine->GetUnknown(), &cookie), S_OK);
  com::ComPtr<ILoaderProxy> back;
  ASSERT_EQ(relay->GetINetSite(ILoaderProxy::iid, reinterpret_cast<void**>(back.ReleaseAndGetAddressOf())), S_OK);
  EXPECT_EQ(back.Get(), static_cast<ILoaderProxy*>(mine.Get()));
  back.Reset();
  EXPECT_TRUE(WaitFor([&] { return RefsOf(mine.Get()) == mine_refs && RemoteReferenceCount() == refs_with_proxies; }));
}

TEST_F(ConnectionTest, CacheCallsCarryBlocksRecordsTextsAndEnumsByValue) {
  com::ComPtr<ICacheAccessCtrl> cache = Bootstrap<ICacheAccessCtrl>();
  ASSERT_TRUE(cache);

  // Nothing stored yet: S_FALSE and no blocks.
  com::ComPtr<IMemoryBlockObject> header, body;
  EXPECT_EQ(cache->Read(nullptr, header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(header);
  EXPECT_FALSE(body);

  auto sent_body = Block(std::string("body\0bytes", 10));
  automation::Bstr url(u"http://h/ユニット");
  EXPECT_EQ(cache->Write(url.Get(), Block("HTTP/1.0 200 OK").Get(), sent_body.Get()), S_OK);
  EXPECT_EQ(cache_->url_, u"http://h/ユニット");
  EXPECT_NE(cache_->body_.Get(), sent_body.Get());  // the receiver got its own block
  sent_body->SetBuffer(nullptr, 0);                 // ... so changing ours does not reach it
  EXPECT_EQ(cache->Read(url.Get(), header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(Bytes(header.Get()), "HTTP/1.0 200 OK");
  EXPECT_EQ(Bytes(body.Get()), std::string("body\0bytes", 10));

  // A null text stays null; an empty one stays empty.
  EXPECT_EQ(cache->Write(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(cache_->url_, u"(null)");
  automation::Bstr folder;
  EXPECT_EQ(cache->get_CacheFolder(folder.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(folder.View(), u"(null)");

  CacheEntryInfo info{45000.5, 45001.25, -1.0, 0.0};
  EXPECT_EQ(cache->PutInfo(url.Get(), &info), S_OK);
  CacheEntryInfo back{};
  EXPECT_EQ(cache->GetInfo(url.Get(), &back), S_OK);
  EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
  EXPECT_EQ(cache->GetInfo(url.Get(), nullptr), E_POINTER);  // refused before the call

  EXPECT_EQ(cache->Clear(AccessDate, 1.5, 2.5), S_OK);
  EXPECT_EQ(cache_->cleared_.condition, AccessDate);
  EXPECT_EQ(cache_->cleared_.to, 2.5);
  EXPECT_EQ(cache->Clear(static_cast<tagCLEARTYPE>(9), 0, 0), E_INVALIDARG);  // the callee's result
  LONG left = 0;
  EXPECT_EQ(cache->Reduce(100, VARIANT_TRUE, &left), S_OK);
  EXPECT_EQ(left, 99);
}

TEST_F(ConnectionTest, MalformedRequestsAreRefusedNotServed) {
  com::ComPtr<ILoaderProxy> proxy = Bootstrap();
  struct Case {
    const char* name;
    uint64_t object;
    IID iid;
    uint32_t method;
    std::vector<uint8_t> payload;
    HRESULT expected;
  };
  const std::vector<uint8_t> one_byte{1};
  const std::vector<uint8_t> bool_and_extra{0xff, 0xff, 0};
  const Case cases[] = {
      {"unknown object", 999, ILoaderProxy::iid, 5, {}, RPC_E_INVALID_OBJECT},
      {"missing argument", 1, ILoaderProxy::iid, 6, {}, RPC_E_INVALID_DATAPACKET},
      {"short argument", 1, ILoaderProxy::iid, 6, one_byte, RPC_E_INVALID_DATAPACKET},
      {"trailing bytes", 1, ILoaderProxy::iid, 6, bool_and_extra, RPC_E_INVALID_DATAPACKET},
      {"method past the last slot", 1, ILoaderProxy::iid, 99, {}, RPC_E_INVALID_DATAPACKET},
      {"interface the object lacks", 1, INetAccessCtrl::iid, 3, {}, E_NOINTERFACE},
      {"bootstrap with a method", 0, ILoaderProxy::iid, 3, {}, RPC_E_INVALID_OBJECT},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out{9};
    EXPECT_EQ(client_->Call(c.object, c.iid, c.method, c.payload, &out), c.expected) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;  // a failed call carries no results
  }
  VARIANT_BOOL on = VARIANT_TRUE;
  EXPECT_EQ(proxy->get_NetworkConnect(&on), S_OK);  // still serving
  EXPECT_EQ(on, 0);
}

TEST_F(ConnectionTest, APeerThatGoesAwayDropsItsReferencesAndFailsLaterCalls) {
  // (A peer dying in the middle of a call is covered with real processes.)
  com::ComPtr<ILoaderProxy> proxy = Bootstrap();
  DATE d = 0;
  EXPECT_EQ(proxy->get_WholeUpdateDate(&d), S_OK);
  EXPECT_EQ(d, 45000.25);
  server_->Close();
  EXPECT_TRUE(WaitFor([&] { return RemoteReferenceCount() == base_refs_ && client_->closed(); }));
  VARIANT_BOOL on = 0;
  EXPECT_EQ(proxy->get_NetworkConnect(&on), RPC_E_DISCONNECTED);
}

}  // namespace
}  // namespace rpc
