// The hand-over of WM_COPYDATA between two processes of one user, over a
// local stream socket:
//
//   request  u32 dwData, u32 cbData, cbData bytes          (sender to window)
//   answer   u32 outcome, i64 what the window procedure answered
//
// in the machine's own byte order (both ends run on one machine). The answer
// is sent once the window's procedure has returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace instance {

// The most bytes one hand-over carries; a longer request is refused.
inline constexpr uint32_t kMaxCopyData = 64 * 1024;

inline constexpr size_t kRequestHeaderSize = 8;
inline constexpr size_t kAnswerSize = 12;

enum class Outcome : uint32_t {
  kDelivered = 0,  // the window's procedure took the message
  kNoWindow = 1,   // the window was gone when the message came to it
};

struct CopyData {
  uint32_t data = 0;  // dwData
  std::vector<uint8_t> bytes;
  bool operator==(const CopyData&) const = default;
};

struct Answer {
  Outcome outcome = Outcome::kDelivered;
  int64_t result = 0;
  bool operator==(const Answer&) const = default;
};

std::vector<uint8_t> EncodeRequest(const CopyData& request);
// The payload size a request header announces; nothing when it is over
// kMaxCopyData.
std::optional<uint32_t> PayloadSize(std::span<const uint8_t, kRequestHeaderSize> header);
// A whole request: its header and exactly the payload it announces.
std::optional<CopyData> DecodeRequest(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodeAnswer(const Answer& answer);
// Nothing for a size other than kAnswerSize or an unknown outcome.
std::optional<Answer> DecodeAnswer(std::span<const uint8_t> bytes);

}  // namespace instance
