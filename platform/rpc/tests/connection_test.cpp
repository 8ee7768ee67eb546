// The call core over a socket pair inside one process: bootstrap, references
// and their release, malformed requests, and a peer that goes away.
#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/loader_rpc.h>
#include <rpc/marshal.h>

#include <com/object.h>
#include <interfaces/loader.h>

#include <gtest/gtest.h>

#include <chrono>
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
    base_refs_ = RemoteReferenceCount();
    server_ = Connection::Start(UniqueFd(fds[0]), [this](REFIID iid, IUnknown** out) {
      return port_->QueryInterface(iid, reinterpret_cast<void**>(out));
    });
    client_ = Connection::Start(UniqueFd(fds[1]));
  }
  void TearDown() override {
    client_->Close();
    server_->Close();
    EXPECT_TRUE(WaitFor([&] { return RemoteReferenceCount() == base_refs_; }));
  }

  com::ComPtr<ILoaderProxy> Bootstrap() {
    std::vector<uint8_t> out;
    EXPECT_EQ(client_->Call(0, ILoaderProxy::iid, 0, {}, &out), S_OK);
    Reader r(out);
    com::ComPtr<ILoaderProxy> proxy;
    EXPECT_EQ(ReadInterface(r, client_, &proxy), S_OK);
    return proxy;
  }

  com::ComPtr<Port> port_;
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
