// Feeds arbitrary payloads to the decoders proxies and stubs use for their
// arguments: texts, numbers, memory blocks and interface references.
#include <rpc/connection.h>
#include <rpc/marshal.h>

#include <automation/bstr.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

// A connection whose peer is gone: references read from a payload become
// proxies whose releases go nowhere.
const std::shared_ptr<rpc::Connection>& DeadConnection() {
  static const std::shared_ptr<rpc::Connection> connection = [] {
    int fds[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    rpc::UniqueFd(fds[1]).Close();
    return rpc::Connection::Start(rpc::UniqueFd(fds[0]));
  }();
  return connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rpc::Reader in(std::span<const uint8_t>(data, size));
  for (int i = 0; i < 32 && in.ok() && !in.AtEnd(); ++i) {
    uint8_t tag = 0;
    if (!in.U8(&tag)) break;
    switch (tag % 4) {
      case 0: {
        automation::Bstr text;
        rpc::ReadBstr(in, text.ReleaseAndGetAddressOf());
        break;
      }
      case 1: {
        double field;  // how generated stubs read records and numbers
        rpc::ReadValue(in, &field);
        break;
      }
      case 2: {
        com::ComPtr<IMemoryBlockObject> block;
        rpc::ReadMemoryBlock(in, &block);
        break;
      }
      default: {
        com::ComPtr<IClassFactory> factory;
        rpc::ReadInterface(in, DeadConnection(), &factory);
        break;
      }
    }
  }
  return 0;
}
