// The call core over a socket pair inside one process: bootstrap, references
// and their release, malformed requests, and a peer that goes away.
#include <memblock/blocks.h>
#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/marshal.h>
#include <rpc/rpc_test_rpc.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/taskmem.h>
#include <rpc_test/rpc_test.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>

namespace rpc {
namespace {

using namespace std::chrono_literals;

class Port : public com::Object<IRpcTestNode> {
 public:
  HRESULT GetSelf(REFIID riid, void** ppv) override { return QueryInterface(riid, ppv); }
  HRESULT GetAdvised(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT get_Flag(VARIANT_BOOL* v) override { return *v = flag_, S_OK; }
  HRESULT put_Flag(VARIANT_BOOL v) override { return flag_ = v, S_OK; }
  HRESULT get_Stamp(DATE* v) override { return *v = 45000.25, S_OK; }

 private:
  VARIANT_BOOL flag_ = 0;
};

// A store that keeps one entry, to carry every parameter shape through the
// generated proxy and stub.
class OneEntryStore : public com::Object<IRpcTestStore> {
 public:
  HRESULT Write(BSTR key, IMemoryBlockObject* header, IMemoryBlockObject* body) override {
    key_ = key ? std::u16string(key, SysStringLen(key)) : u"(null)";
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
  HRESULT GetRecord(BSTR, RpcTestRecord* record) override { return *record = record_, S_OK; }
  HRESULT PutRecord(BSTR, RpcTestRecord* record) override { return record_ = *record, S_OK; }
  HRESULT Select(RpcTestMode mode, DATE from, DATE to) override {
    selected_ = {mode, from, to};
    return mode > ModeBetween ? E_INVALIDARG : S_OK;
  }
  HRESULT get_LastKey(BSTR* v) override {
    *v = SysAllocStringLen(key_.data(), static_cast<UINT>(key_.size()));
    return S_OK;
  }
  HRESULT Shrink(LONG size, VARIANT_BOOL exact, LONG* left) override {
    *left = exact == VARIANT_TRUE ? size - 1 : size;
    return S_OK;
  }

  std::u16string key_;
  com::ComPtr<IMemoryBlockObject> header_, body_;
  RpcTestRecord record_{};
  struct {
    RpcTestMode mode;
    DATE from, to;
  } selected_{};
};

// A server object that keeps the IRpcTestNode sinks advised to it; its
// GetAdvised hands the first one back, with its own hold on it dropped
// first (so the reply holds the last one).
class Relay : public com::Object<IRpcTestNode, com::ConnectionPointContainerImpl> {
 public:
  Relay() { AddConnectionPoint(&sinks_); }

  com::ComPtr<IRpcTestNode> Sink() {
    com::ComPtr<IRpcTestNode> first;
    sinks_.Fire([&](IRpcTestNode* sink) {
      if (!first) first = sink;
    });
    return first;
  }

  HRESULT GetSelf(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAdvised(REFIID riid, void** ppv) override {
    com::ComPtr<IRpcTestNode> sink = Sink();
    sinks_.UnadviseAll();
    return sink ? sink->QueryInterface(riid, ppv) : E_FAIL;
  }
  HRESULT get_Flag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Flag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Stamp(DATE*) override { return E_NOTIMPL; }

 private:
  com::ConnectionPoint<IRpcTestNode> sinks_{GetUnknown()};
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
    RegisterRpcTestMarshalers();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    port_ = com::Make<Port>();
    store_ = com::Make<OneEntryStore>();
    relay_ = com::Make<Relay>();
    base_refs_ = RemoteReferenceCount();
    server_ = Connection::Start(UniqueFd(fds[0]), [this](REFIID iid, IUnknown** out) {
      if (iid == IRpcTestStore::iid) return store_->QueryInterface(iid, reinterpret_cast<void**>(out));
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
  template <class I = IRpcTestNode>
  com::ComPtr<I> Bootstrap() {
    std::vector<uint8_t> out;
    EXPECT_EQ(client_->Call(0, I::iid, 0, {}, &out), S_OK);
    Reader r(out);
    com::ComPtr<I> proxy;
    EXPECT_EQ(ReadInterface(r, client_, &proxy), S_OK);
    return proxy;
  }

  // Proxies of the relay: its connection point and the relay as IRpcTestNode
  // (the container's proxy is kept, so that no release is still on its way).
  void RelayProxies(com::ComPtr<IConnectionPoint>* point, com::ComPtr<IRpcTestNode>* relay) {
    container_ = Bootstrap<IConnectionPointContainer>();
    ASSERT_TRUE(container_);
    ASSERT_EQ(container_->FindConnectionPoint(IRpcTestNode::iid, point->ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(container_.As(relay), S_OK);
  }

  com::ComPtr<Port> port_;
  com::ComPtr<OneEntryStore> store_;
  com::ComPtr<Relay> relay_;
  com::ComPtr<IConnectionPointContainer> container_;
  int64_t base_refs_ = 0;
  std::shared_ptr<Connection> server_, client_;
};

TEST_F(ConnectionTest, EveryRemoteReferenceCountsUntilItsProxyGoes) {
  com::ComPtr<IRpcTestNode> proxy = Bootstrap();
  ASSERT_TRUE(proxy);
  EXPECT_EQ(RemoteReferenceCount(), base_refs_ + 1);
  EXPECT_EQ(proxy->put_Flag(VARIANT_TRUE), S_OK);
  VARIANT_BOOL on = 0;
  EXPECT_EQ(proxy->get_Flag(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);

  // An interface pointer handed back is one more reference to the same object.
  com::ComPtr<IRpcTestNode> again;
  EXPECT_EQ(proxy->GetSelf(IRpcTestNode::iid, reinterpret_cast<void**>(again.ReleaseAndGetAddressOf())), S_OK);
  ASSERT_TRUE(again);
  EXPECT_EQ(RemoteReferenceCount(), base_refs_ + 2);
  // Asking the peer for an interface it lacks, or one that cannot travel.
  com::ComPtr<IRpcTestServer> missing;
  EXPECT_EQ(proxy.As(&missing), E_NOINTERFACE);
  com::ComPtr<IMemoryBlockObject> by_value_only;
  EXPECT_EQ(proxy.As(&by_value_only), E_NOINTERFACE);

  again.Reset();
  proxy.Reset();
  EXPECT_TRUE(WaitFor([&] { return RemoteReferenceCount() == base_refs_; }));
}

TEST_F(ConnectionTest, AReferenceBackInItsOwnProcessIsTheOriginalObject) {
  com::ComPtr<IConnectionPoint> point;
  com::ComPtr<IRpcTestNode> relay;
  RelayProxies(&point, &relay);
  ASSERT_TRUE(point && relay);
  const int64_t refs_with_proxies = RemoteReferenceCount();
  IRpcTestNode* const port = port_.Get();
  const ULONG port_refs = RefsOf(port);

  // The server's own object, through the client's proxy, back to the server:
  // the server keeps the object itself, and no reference is left over for
  // the round trip.
  com::ComPtr<IRpcTestNode> port_proxy = Bootstrap();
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
  com::ComPtr<IRpcTestNode> back;
  ASSERT_EQ(relay->GetAdvised(IRpcTestNode::iid, reinterpret_cast<void**>(back.ReleaseAndGetAddressOf())), S_OK);
  EXPECT_EQ(back.Get(), static_cast<IRpcTestNode*>(mine.Get()));
  back.Reset();
  EXPECT_TRUE(WaitFor([&] { return RefsOf(mine.Get()) == mine_refs && RemoteReferenceCount() == refs_with_proxies; }));
}

TEST_F(ConnectionTest, CallsCarryBlocksRecordsTextsAndEnumsByValue) {
  com::ComPtr<IRpcTestStore> store = Bootstrap<IRpcTestStore>();
  ASSERT_TRUE(store);

  // Nothing stored yet: S_FALSE and no blocks.
  com::ComPtr<IMemoryBlockObject> header, body;
  EXPECT_EQ(store->Read(nullptr, header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(header);
  EXPECT_FALSE(body);

  auto sent_body = Block(std::string("body\0bytes", 10));
  automation::Bstr key(u"http://h/ユニット");
  EXPECT_EQ(store->Write(key.Get(), Block("HTTP/1.0 200 OK").Get(), sent_body.Get()), S_OK);
  EXPECT_EQ(store_->key_, u"http://h/ユニット");
  EXPECT_NE(store_->body_.Get(), sent_body.Get());  // the receiver got its own block
  sent_body->SetBuffer(nullptr, 0);                 // ... so changing ours does not reach it
  EXPECT_EQ(store->Read(key.Get(), header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(Bytes(header.Get()), "HTTP/1.0 200 OK");
  EXPECT_EQ(Bytes(body.Get()), std::string("body\0bytes", 10));

  // A null text stays null; an empty one stays empty.
  EXPECT_EQ(store->Write(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(store_->key_, u"(null)");
  automation::Bstr last;
  EXPECT_EQ(store->get_LastKey(last.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(last.View(), u"(null)");

  RpcTestRecord record{45000.5, 45001.25, -1.0, 0.0};
  EXPECT_EQ(store->PutRecord(key.Get(), &record), S_OK);
  RpcTestRecord back{};
  EXPECT_EQ(store->GetRecord(key.Get(), &back), S_OK);
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
  EXPECT_EQ(store->GetRecord(key.Get(), nullptr), E_POINTER);  // refused before the call

  EXPECT_EQ(store->Select(ModeNewer, 1.5, 2.5), S_OK);
  EXPECT_EQ(store_->selected_.mode, ModeNewer);
  EXPECT_EQ(store_->selected_.to, 2.5);
  EXPECT_EQ(store->Select(static_cast<RpcTestMode>(9), 0, 0), E_INVALIDARG);  // the callee's result
  LONG left = 0;
  EXPECT_EQ(store->Shrink(100, VARIANT_TRUE, &left), S_OK);
  EXPECT_EQ(left, 99);
}

TEST_F(ConnectionTest, MalformedRequestsAreRefusedNotServed) {
  com::ComPtr<IRpcTestNode> proxy = Bootstrap();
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
      {"unknown object", 999, IRpcTestNode::iid, 5, {}, RPC_E_INVALID_OBJECT},
      {"missing argument", 1, IRpcTestNode::iid, 6, {}, RPC_E_INVALID_DATAPACKET},
      {"short argument", 1, IRpcTestNode::iid, 6, one_byte, RPC_E_INVALID_DATAPACKET},
      {"trailing bytes", 1, IRpcTestNode::iid, 6, bool_and_extra, RPC_E_INVALID_DATAPACKET},
      {"method past the last slot", 1, IRpcTestNode::iid, 99, {}, RPC_E_INVALID_DATAPACKET},
      {"interface the object lacks", 1, IRpcTestServer::iid, 3, {}, E_NOINTERFACE},
      {"bootstrap with a method", 0, IRpcTestNode::iid, 3, {}, RPC_E_INVALID_OBJECT},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out{9};
    EXPECT_EQ(client_->Call(c.object, c.iid, c.method, c.payload, &out), c.expected) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;  // a failed call carries no results
  }
  VARIANT_BOOL on = VARIANT_TRUE;
  EXPECT_EQ(proxy->get_Flag(&on), S_OK);  // still serving
  EXPECT_EQ(on, 0);
}

TEST_F(ConnectionTest, APeerThatGoesAwayDropsItsReferencesAndFailsLaterCalls) {
  // (A peer dying in the middle of a call is covered with real processes.)
  com::ComPtr<IRpcTestNode> proxy = Bootstrap();
  DATE d = 0;
  EXPECT_EQ(proxy->get_Stamp(&d), S_OK);
  EXPECT_EQ(d, 45000.25);
  server_->Close();
  EXPECT_TRUE(WaitFor([&] { return RemoteReferenceCount() == base_refs_ && client_->closed(); }));
  VARIANT_BOOL on = 0;
  EXPECT_EQ(proxy->get_Flag(&on), RPC_E_DISCONNECTED);
}

}  // namespace
}  // namespace rpc
