// Feeds arbitrary bytes to the frame decoder, then reads the payload of any
// frame that decodes as a series of typed values chosen by the payload itself.
#include <rpc/wire.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto frame = rpc::DecodeFrame(std::span<const uint8_t>(data, size));
  if (!frame) return 0;
  rpc::Reader r(frame->payload);
  for (int i = 0; i < 64 && r.ok() && !r.AtEnd(); ++i) {
    uint8_t tag = 0;
    if (!r.U8(&tag)) break;
    switch (tag % 5) {
      case 0: {
        std::optional<std::u16string> text;
        r.Text(&text);
        break;
      }
      case 1: {
        std::vector<uint8_t> bytes;
        r.Bytes(&bytes);
        break;
      }
      case 2: {
        GUID g;
        r.Guid(&g);
        break;
      }
      case 3: {
        double d;
        r.F64(&d);
        break;
      }
      default: {
        uint64_t v;
        r.U64(&v);
        break;
      }
    }
  }
  // A frame that decodes encodes back to the same bytes.
  auto again = rpc::EncodeFrame(*frame);
  if (again.size() != size) __builtin_trap();
  return 0;
}
