// Reading and writing whole messages on a local socket within a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace instance {

// Fills `buffer` from `fd`, waiting at most until `deadline`; false on end of
// stream, an error, the deadline, or `stop_fd` (when not -1) turning readable.
bool ReadExactly(int fd, std::span<uint8_t> buffer, std::chrono::steady_clock::time_point deadline, int stop_fd = -1);
// Writes all of `bytes` to `fd` within `deadline`; false when it could not.
bool WriteExactly(int fd, std::span<const uint8_t> bytes, std::chrono::steady_clock::time_point deadline);

}  // namespace instance
