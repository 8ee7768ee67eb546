/*
 * Turns frames into bytes and back, and codes the values inside payloads. A frame is a prefix
 * (magic and length), a fixed header tail and the payload: DecodePrefix tells a stream reader how
 * much to wait for, and DecodeBody takes the rest. Reader advances a position through its input,
 * and once a read runs short, ok_ makes every later Raw fail.
 */
#include <rpc/wire.h>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the wire format is written as the host stores it");

namespace rpc {

namespace {

// Writes `v` at `*at` and moves past it.
template <class T>
void Put(uint8_t*& at, const T& v) {
  std::memcpy(at, &v, sizeof v);
  at += sizeof v;
}

}  // namespace

// Fields carry no tags, so their order and widths must match DecodeBody, and together fill exactly
// kHeaderSize bytes: Put checks no bounds.
void EncodeHeader(const Frame& frame, uint8_t (&out)[kHeaderSize]) {
  uint8_t* at = out;
  Put(at, kFrameMagic);
  // Counts what follows the prefix: 10 payload bytes give kHeaderTailSize + 10.
  Put(at, static_cast<uint32_t>(kHeaderTailSize + frame.payload.size()));
  Put(at, static_cast<uint8_t>(frame.kind));
  Put(at, frame.flags);
  Put(at, uint16_t{0});
  Put(at, frame.method);
  Put(at, frame.call);
  Put(at, frame.chain);
  Put(at, frame.object);
  Put(at, frame.iid);
  Put(at, frame.result);
}

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  uint8_t header[kHeaderSize];
  EncodeHeader(frame, header);
  std::vector<uint8_t> out(kHeaderSize + frame.payload.size());
  std::memcpy(out.data(), header, kHeaderSize);
  if (!frame.payload.empty()) std::memcpy(out.data() + kHeaderSize, frame.payload.data(), frame.payload.size());
  return out;
}

std::optional<uint32_t> DecodePrefix(std::span<const uint8_t> prefix) {
  Reader r(prefix);
  uint32_t magic = 0, length = 0;
  if (!r.U32(&magic) || !r.U32(&length)) return std::nullopt;
  if (magic != kFrameMagic || length < kHeaderTailSize || length > kMaxFrameLength) return std::nullopt;
  return length;
}

std::optional<Frame> DecodeBody(std::span<const uint8_t> body) {
  if (body.size() < kHeaderTailSize || body.size() > kMaxFrameLength) return std::nullopt;
  Reader r(body.first(kHeaderTailSize));
  Frame f;
  uint8_t kind = 0;
  // Starts at 1, so the check below needs a 0 that was really read.
  uint16_t zero = 1;
  r.U8(&kind);
  r.U8(&f.flags);
  r.U16(&zero);
  r.U32(&f.method);
  r.U64(&f.call);
  r.U64(&f.chain);
  r.U64(&f.object);
  r.Guid(&f.iid);
  r.I32(&f.result);
  // The span holds exactly the tail, so this one check covers the reads above.
  if (!r.AtEnd() || zero != 0) return std::nullopt;
  if (kind < static_cast<uint8_t>(FrameKind::kRequest) || kind > static_cast<uint8_t>(FrameKind::kAddRef))
    return std::nullopt;
  f.kind = static_cast<FrameKind>(kind);
  f.payload.assign(body.begin() + kHeaderTailSize, body.end());
  return f;
}

std::optional<Frame> DecodeFrame(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPrefixSize) return std::nullopt;
  auto length = DecodePrefix(bytes.first(kPrefixSize));
  // The bytes must be one whole frame, with nothing after it.
  if (!length || *length != bytes.size() - kPrefixSize) return std::nullopt;
  return DecodeBody(bytes.subspan(kPrefixSize));
}

void Writer::Raw(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out_.insert(out_.end(), b, b + n);
}

void Writer::Text(const char16_t* text, uint32_t length) {
  if (!text) length = 0;  // a null pointer with a length is the empty text
  U32(length);
  if (length) Raw(text, size_t{length} * sizeof(char16_t));
}

void Writer::Bytes(std::span<const uint8_t> bytes) {
  U32(static_cast<uint32_t>(bytes.size()));
  Raw(bytes.data(), bytes.size());
}

bool Reader::Raw(void* p, size_t n) {
  // Subtracting cannot wrap, as pos_ never passes the end; pos_ + n could overflow.
  if (!ok_ || in_.size() - pos_ < n) {
    ok_ = false;
    return false;
  }
  std::memcpy(p, in_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool Reader::Text(std::optional<std::u16string>* text) {
  uint32_t length = 0;
  if (!U32(&length)) return false;
  // Null and empty text stay distinct: this length resets the optional, while 0 gives an empty
  // string.
  if (length == Writer::kNullLength) {
    text->reset();
    return true;
  }
  // Checked before allocating, so a false length costs no memory: with 10 bytes left, 5 characters
  // fit and a length of 6 is refused.
  if ((in_.size() - pos_) / sizeof(char16_t) < length) {
    ok_ = false;
    return false;
  }
  std::u16string s(length, u'\0');
  return Raw(s.data(), size_t{length} * sizeof(char16_t)) && (*text = std::move(s), true);
}

bool Reader::Bytes(std::vector<uint8_t>* bytes) {
  std::span<const uint8_t> view;
  if (!BytesView(&view)) return false;
  bytes->assign(view.begin(), view.end());
  return true;
}

// The view points into the reader's input and is valid only as long as those bytes; Bytes makes a
// copy instead.
bool Reader::BytesView(std::span<const uint8_t>* bytes) {
  uint32_t length = 0;
  if (!U32(&length)) return false;
  if (in_.size() - pos_ < length) {
    ok_ = false;
    return false;
  }
  *bytes = in_.subspan(pos_, length);
  pos_ += length;
  return true;
}

}  // namespace rpc
