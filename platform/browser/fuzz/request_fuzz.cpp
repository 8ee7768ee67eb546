// Feeds arbitrary requests to the bridge: the parser, then the answer on a
// real object whose page never answers calls into it.
#include <browser/bridge_protocol.h>
#include <browser/script_bridge.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge_test/test_object.h"

namespace {

class SilentPage : public browser::PageCalls {
 public:
  std::optional<browser::BridgeRequest> CallPage(const std::string&) override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentPage page;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto request = browser::ParseBridgeRequest(text);
  if (!request) return 0;
  browser::ScriptBridge bridge(&page, nullptr);
  const auto object = com::Make<browser_test::TestObject>();
  bridge.SetExternal(object.Get());
  // The request twice, so that handles from the first answer exist.
  bridge.Answer(*request);
  bridge.Answer(*request);
  return 0;
}
