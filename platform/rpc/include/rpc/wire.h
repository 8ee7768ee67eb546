// The framed message format spoken over the local sockets.
//
// A frame is a fixed header followed by a payload of typed values:
//
//   u32 magic "ZNR2"   u32 length of the rest (header tail + payload)
//   u8 kind  u8 flags  u16 zero  u32 method  u64 call  u64 chain  u64 object
//   16-byte interface id  i32 result  payload...
//
// All integers are little-endian. Every read from a frame is bounds-checked:
// a short or malformed input yields no frame or a failed read, never a read
// past the end.
#pragma once

#include <com/guid.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rpc {

inline constexpr uint32_t kFrameMagic = 0x32524e5a;  // "ZNR2"
inline constexpr size_t kPrefixSize = 8;             // magic + length
inline constexpr size_t kHeaderTailSize = 1 + 1 + 2 + 4 + 8 + 8 + 8 + 16 + 4;
inline constexpr size_t kHeaderSize = kPrefixSize + kHeaderTailSize;
// Bounded so a peer cannot make us allocate without limit; a frame carries at
// most one cache entry's body with room to spare.
inline constexpr uint32_t kMaxFrameLength = 64u << 20;

enum class FrameKind : uint8_t {
  kRequest = 1,  // call `method` of interface `iid` on exported object `object`
  kReply = 2,    // answer to the request with the same `call`; `result` is its HRESULT
  kRelease = 3,  // the peer drops `method` (a count) references to `object`
  kAddRef = 4,   // the peer adds one reference to `object`, which a later frame hands back to us
};

// Flags of a request: the sender waits for no reply (a call whose result
// its caller ignores, sent ahead of the reply to the call it answers).
inline constexpr uint8_t kNoReply = 1;

struct Frame {
  FrameKind kind = FrameKind::kRequest;
  uint8_t flags = 0;
  uint32_t method = 0;
  uint64_t call = 0;
  uint64_t chain = 0;
  uint64_t object = 0;
  IID iid{};
  int32_t result = 0;
  std::vector<uint8_t> payload;
};

// The prefix and header of `frame` (its payload follows them on the wire).
void EncodeHeader(const Frame& frame, uint8_t (&out)[kHeaderSize]);
// The whole encoded frame, prefix included.
std::vector<uint8_t> EncodeFrame(const Frame& frame);
// The length the prefix announces, when the magic is right and the length is
// within bounds; `prefix` must hold kPrefixSize bytes.
std::optional<uint32_t> DecodePrefix(std::span<const uint8_t> prefix);
// A frame from its header tail and payload (the bytes after the prefix).
std::optional<Frame> DecodeBody(std::span<const uint8_t> body);
// A frame from a complete encoding, prefix included; the length must match.
std::optional<Frame> DecodeFrame(std::span<const uint8_t> bytes);

// Appends typed values to a payload.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { Raw(&v, 1); }
  void I16(int16_t v) { Raw(&v, 2); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void I32(int32_t v) { Raw(&v, 4); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void F64(double v) { Raw(&v, 8); }
  void Guid(const GUID& g) { Raw(&g, sizeof g); }
  // A BSTR-like text: a null one is distinct from an empty one.
  void Text(const char16_t* text, uint32_t length);
  void NullText() { U32(kNullLength); }
  void Bytes(std::span<const uint8_t> bytes);
  // Makes room for `more` bytes beyond those written, at once.
  void Reserve(size_t more) {
    if (out_.capacity() - out_.size() < more) out_.reserve(out_.size() + more);
  }

  static constexpr uint32_t kNullLength = 0xFFFFFFFFu;

 private:
  void Raw(const void* p, size_t n);
  std::vector<uint8_t>& out_;
};

// Reads typed values from a payload; after the first failed read every
// further read fails too, so a caller may check once at the end.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool U8(uint8_t* v) { return Raw(v, 1); }
  bool I16(int16_t* v) { return Raw(v, 2); }
  bool U16(uint16_t* v) { return Raw(v, 2); }
  bool I32(int32_t* v) { return Raw(v, 4); }
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool U64(uint64_t* v) { return Raw(v, 8); }
  bool F64(double* v) { return Raw(v, 8); }
  bool Guid(GUID* g) { return Raw(g, sizeof *g); }
  // A text written by Writer::Text; nothing (and true) for a null text.
  bool Text(std::optional<std::u16string>* text);
  bool Bytes(std::vector<uint8_t>* bytes);
  // Bytes written by Writer::Bytes, seen where they lie in the payload.
  bool BytesView(std::span<const uint8_t>* bytes);

  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == in_.size(); }

 private:
  bool Raw(void* p, size_t n);
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace rpc
