#include <rpc/wire.h>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the wire format is written as the host stores it");

namespace rpc {

namespace {

template <class T>
void Put(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

}  // namespace

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  std::vector<uint8_t> out;
  out.reserve(kPrefixSize + kHeaderTailSize + frame.payload.size());
  Put(out, kFrameMagic);
  Put(out, static_cast<uint32_t>(kHeaderTailSize + frame.payload.size()));
  Put(out, static_cast<uint8_t>(frame.kind));
  Put(out, frame.flags);
  Put(out, uint16_t{0});
  Put(out, frame.method);
  Put(out, frame.call);
  Put(out, frame.chain);
  Put(out, frame.object);
  Put(out, frame.iid);
  Put(out, frame.result);
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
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
  if (!r.AtEnd() || zero != 0) return std::nullopt;
  if (kind < static_cast<uint8_t>(FrameKind::kRequest) || kind > static_cast<uint8_t>(FrameKind::kRelease))
    return std::nullopt;
  f.kind = static_cast<FrameKind>(kind);
  f.payload.assign(body.begin() + kHeaderTailSize, body.end());
  return f;
}

std::optional<Frame> DecodeFrame(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPrefixSize) return std::nullopt;
  auto length = DecodePrefix(bytes.first(kPrefixSize));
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
  if (length == Writer::kNullLength) {
    text->reset();
    return true;
  }
  if ((in_.size() - pos_) / sizeof(char16_t) < length) {
    ok_ = false;
    return false;
  }
  std::u16string s(length, u'\0');
  return Raw(s.data(), size_t{length} * sizeof(char16_t)) && (*text = std::move(s), true);
}

bool Reader::Bytes(std::vector<uint8_t>* bytes) {
  uint32_t length = 0;
  if (!U32(&length)) return false;
  if (in_.size() - pos_ < length) {
    ok_ = false;
    return false;
  }
  bytes->assign(in_.begin() + pos_, in_.begin() + pos_ + length);
  pos_ += length;
  return true;
}

}  // namespace rpc
