/*
 * Turns requests and answers into bytes and back, field by field, so no struct padding reaches the
 * socket. The decoders check sizes and ranges before they read or cast.
 */
#include "copy_data_wire.h"

#include <cstring>

namespace instance {
namespace {

template <class T>
void Put(std::vector<uint8_t>& out, T value) {
  uint8_t raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  out.insert(out.end(), raw, raw + sizeof value);
}

// Copies instead of casting the pointer, since a field may be unaligned, as the i64 at offset 4
// can be. The caller must have checked that the bytes reach that far.
template <class T>
T Get(std::span<const uint8_t> bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

std::vector<uint8_t> EncodeRequest(const CopyData& request) {
  std::vector<uint8_t> out;
  Put(out, request.data);
  Put(out, static_cast<uint32_t>(request.bytes.size()));
  out.insert(out.end(), request.bytes.begin(), request.bytes.end());
  return out;
}

std::optional<uint32_t> PayloadSize(std::span<const uint8_t, kRequestHeaderSize> header) {
  const auto size = Get<uint32_t>(header, 4);
  if (size > kMaxCopyData) return std::nullopt;
  return size;
}

std::optional<CopyData> DecodeRequest(std::span<const uint8_t> bytes) {
  if (bytes.size() < kRequestHeaderSize) return std::nullopt;
  const auto size = PayloadSize(bytes.first<kRequestHeaderSize>());
  // The first check keeps this subtraction from wrapping. A header announcing 3 bytes needs 11 in
  // all; 10 or 12 are refused.
  if (!size || bytes.size() - kRequestHeaderSize != *size) return std::nullopt;
  CopyData request;
  request.data = Get<uint32_t>(bytes, 0);
  request.bytes.assign(bytes.begin() + kRequestHeaderSize, bytes.end());
  return request;
}

std::vector<uint8_t> EncodeAnswer(const Answer& answer) {
  std::vector<uint8_t> out;
  Put(out, static_cast<uint32_t>(answer.outcome));
  Put(out, answer.result);
  return out;
}

std::optional<Answer> DecodeAnswer(std::span<const uint8_t> bytes) {
  if (bytes.size() != kAnswerSize) return std::nullopt;
  const auto outcome = Get<uint32_t>(bytes, 0);
  // Checked while still a number, so no value outside Outcome is made.
  if (outcome > static_cast<uint32_t>(Outcome::kNoWindow)) return std::nullopt;
  return Answer{static_cast<Outcome>(outcome), Get<int64_t>(bytes, 4)};
}

}  // namespace instance
